// Weapons on their owner: a normal weapon's links and fall-back poses, the
// path weapon's eleven states with one hit report per flight, and the soul
// flash's link entry (party x 2 + sex) and its showing and hiding.
#include <memory>
#include <string>
#include <vector>

#include "actor/ev_actor_instance.h"
#include "game_client/present/present_action_test_support.h"
#include "present_creature_test_support.h"
#include "sdk/actor/actor_test_support.h"
#include "shared/gs_creature/game_creature.h"
#include "present/present_soulflash.h"
#include "shared/gs_item/gs_item.h"
#include "shared/gs_item/gs_item_soulflash.h"
#include "shared/gs_item/item_instance.h"
#include "shared/gs_item/item_test_system.h"
#include "shared/gs_item/soul_flash_class.h"
#include "support/graph/call_log_graph_device.h"

using presenttest::PresentCreatureTest;

namespace present_weapon_test {

SPose Pose(const char* name, int first, int last, std::vector<const char*> events = {}) {
  SPose pose;
  pose.m_name = name;
  pose.m_first = first;
  pose.m_last = last;
  for (const char* event : events) {
    SPoseEvent e;
    e.m_name = event;
    e.m_frame = first + 2;
    pose.m_events.push_back(e);
  }
  return pose;
}

void WriteActor(const char* name, const std::vector<SPose>& poses, const std::vector<const char*>& links) {
  EV_Actor def;
  def.m_frameCount = 80;
  def.m_bones.push_back(actortest::MakeBone("root", "NULL", {}));
  for (const char* link : links) def.m_bones.push_back(actortest::MakeBone(link, "root", {}));
  for (int f = 0; f < 80; ++f) def.m_frameBoxes.push_back({EvVector3(5, 5, 5), EvVector3(0, 0, 5)});
  for (const SPose& pose : poses) def.m_poses.Set(pose.m_name.c_str(), pose);
  def.Build();
  actortest::WriteBytes(std::string("m/") + name + ".koa", actortest::ActorFileBytes(def));
}

// Counts the models drawn: each draw of a model sets its world transform
// once per pass.
class CountingDevice : public CCallLogGraphDevice {
 public:
  int32_t SetTransform(ev_graph::EvgTransformMode mode, const EvMatrix4& m) override {
    if (mode == ev_graph::EVGTS_WORLD) ++worlds;
    return CCallLogGraphDevice::SetTransform(mode, m);
  }
  int worlds = 0;
};

// The world transforms one render of the weapon sets.
int WorldsOfOneRender(CNormalWeapon& weapon, int32_t pass) {
  CountingDevice device;
  weapon.Render(nullptr, &device, pass);
  return device.worlds;
}

std::string Current(const EV_ActorInstance* instance) {
  const SPose* pose = instance ? instance->GetCurrentPose() : nullptr;
  return pose ? pose->m_name : std::string("(none)");
}

class WeaponTest : public PresentCreatureTest {
 protected:
  void SetUp() override {
    PresentCreatureTest::SetUp();
    WriteActor("path_idle",
               {Pose("effect", 0, 9), Pose("wait", 10, 19), Pose("waiting", 20, 29), Pose("walk", 30, 39),
                Pose("sit", 40, 49), Pose("sitdown", 50, 59), Pose("situp", 60, 69)},
               {"w1", "w2"});
    WriteActor("path_fly", {Pose("effect", 0, 9, {"hit", "shit"})}, {"w1", "w2"});
    WriteActor("path_start", {Pose("effect", 0, 9)}, {"w1", "w2"});
    WriteActor("blade", {Pose("wait", 0, 9), Pose("attack", 10, 39), Pose("backward", 39, 10)}, {});
    graph.graph_StartPath = "path_start";
    graph.graph_FlyMWPath = "path_fly";
    graph.graph_PreStartWMPath = "path_start";
    graph.graph_HitEff = "eff";
    owner = MakePresent(&Row(), 7);
    target = MakePresent(&Row(), 8);
    ASSERT_TRUE(owner && target) << All();
    m_present.m_mapPresentCre[7] = owner;
    m_present.m_mapPresentCre[8] = target;
    hit.targetId = 8;
    hits.push_back(hit);
  }
  void TearDown() override {
    if (path) {
      path->Shutdown(0);
      delete path;
    }
    m_present.m_mapPresentCre.clear();
    PresentCreatureTest::TearDown();
  }
  CPathWeapon* MakePath(int32_t count = 2) {
    path = new CPathWeapon(count, {"w1", "w2"}, "path_idle");
    if (!path->Init(&m_present, m_scene, owner, "blade", nullptr)) {
      delete path;
      path = nullptr;
    }
    return path;
  }
  int32_t HitId() { return target->GetEffect("eff", 0).id; }

  SReleaseParam release;
  SSkillPresentParam graph;
  SActionResult hit;
  std::list<SActionResult> hits;
  CPresentCreature* owner = nullptr;
  CPresentCreature* target = nullptr;
  CPathWeapon* path = nullptr;
};

TEST_F(WeaponTest, ANormalWeaponFallsBackToWaitAndStretchesNoPoseBeyondItsLength) {
  CNormalWeapon weapon;
  char link[] = "hit";
  ASSERT_EQ(weapon.Init(&m_present, m_scene, owner, "blade", link), 1) << All();
  EXPECT_EQ(weapon.IsDrawOut(), 1);
  EXPECT_EQ(weapon.GetActor()->GetLinkName(), "hit");
  EXPECT_EQ(weapon.DrawOut(), 1) << "twice links once";
  weapon.OnPlayPose("walk", true, 1.0f);
  EXPECT_EQ(Current(weapon.GetActor()), "wait") << "a pose it lacks";
  weapon.OnPlayPoseInTime("attack", 5000, false);
  EXPECT_EQ(Current(weapon.GetActor()), "attack");
  // Frames 10 to 39 at 30 a second: at most 966 ms whatever was asked.
  weapon.GetActor()->Update(950);
  EXPECT_EQ(Current(weapon.GetActor()), "attack");
  weapon.GetActor()->Update(20);
  EXPECT_NE(Current(weapon.GetActor()), "attack");
  // "sit" stows it first; the draw-in link the owner's model lacks is logged.
  weapon.SetDrawInLink("back");
  weapon.OnPlayPose("sitdown", false, 1.0f);
  EXPECT_EQ(weapon.IsDrawOut(), 0);
  EXPECT_EQ(Count("The weapon blade can not link back.Draw in error."), 1) << All();
  weapon.Shutdown(0);
  EXPECT_EQ(weapon.GetActor(), nullptr);
}

// A weapon of several models: the files and the links split at ";", the
// first model drawn out at the first link, the second stowed at the second
// draw-in link, the third (when there is one) attached at the third link and
// shown only while the weapon is out.
TEST_F(WeaponTest, AWeaponOfSeveralModelsDrawsOutTheFirstStowsTheSecondAndShowsTheThirdOnlyWhileOut) {
  WriteActor("sword_out", {Pose("wait", 0, 9)}, {});
  WriteActor("sword_in", {Pose("wait", 0, 9)}, {});
  WriteActor("sword_gem", {Pose("wait", 0, 9)}, {});
  CNormalWeapon weapon;
  char links[] = "hit;nowhere;root";
  ASSERT_EQ(weapon.Init(&m_present, m_scene, owner, "sword_out;sword_in;sword_gem", links), 1) << All();
  ASSERT_TRUE(weapon.m_pDrawOutGraph && weapon.m_pDrawInGraph && weapon.m_pAttachGraph);
  EXPECT_NE(weapon.m_pDrawOutGraph, weapon.m_pDrawInGraph);
  EXPECT_EQ(weapon.GetActor(), weapon.m_pDrawOutGraph);
  EXPECT_EQ(weapon.m_pDrawOutGraph->GetLinkName(), "hit");
  EXPECT_EQ(weapon.m_pAttachGraph->GetLinkName(), "root");
  EXPECT_FLOAT_EQ(weapon.m_pAttachGraph->GetAlphaFactor(), 1.0f);
  // Stowing takes the second draw-in name; the first is not tried.
  weapon.SetDrawInLink("nowhere;root");
  ASSERT_EQ(weapon.DrawIn(), 1) << All();
  EXPECT_EQ(weapon.IsDrawOut(), 0);
  EXPECT_EQ(weapon.GetActor(), weapon.m_pDrawInGraph);
  EXPECT_EQ(weapon.m_pDrawInGraph->GetLinkName(), "root");
  EXPECT_FLOAT_EQ(weapon.m_pAttachGraph->GetAlphaFactor(), 0.0f);
  EXPECT_EQ(Count("Draw in error."), 0) << All();
  // Stowed, the attachment at transparency 0 is not drawn: one model only.
  const int oneModel = WorldsOfOneRender(weapon, 3);
  ASSERT_GT(oneModel, 0);
  // Out again: the first model is the weapon's and the attachment shows.
  ASSERT_EQ(weapon.DrawOut(), 1) << All();
  EXPECT_EQ(weapon.GetActor(), weapon.m_pDrawOutGraph);
  EXPECT_FLOAT_EQ(weapon.m_pAttachGraph->GetAlphaFactor(), 1.0f);
  EXPECT_EQ(WorldsOfOneRender(weapon, 3), 2 * oneModel) << "the attachment is drawn too";
  // Whatever made it transparent, at 0 it is left out; a little above, drawn.
  weapon.m_pAttachGraph->SetAlpha(0.0f);
  EXPECT_EQ(WorldsOfOneRender(weapon, 3), oneModel);
  weapon.m_pAttachGraph->SetAlpha(0.25f);
  EXPECT_EQ(WorldsOfOneRender(weapon, 3), 2 * oneModel);
  weapon.m_pAttachGraph->SetAlpha(1.0f);
  // A hidden weapon draws neither.
  weapon.Hide();
  EXPECT_EQ(WorldsOfOneRender(weapon, 3), 0);
  weapon.Show();
  weapon.Shutdown(0);
  EXPECT_EQ(weapon.GetActor(), nullptr);
  EXPECT_EQ(weapon.m_pAttachGraph, nullptr);

  // Two models: nothing attached, and a single draw-in name is the one used.
  CNormalWeapon pair;
  char pairLinks[] = "hit";
  ASSERT_EQ(pair.Init(&m_present, m_scene, owner, "sword_out;sword_in", pairLinks), 1) << All();
  EXPECT_EQ(pair.m_pAttachGraph, nullptr);
  pair.SetDrawInLink("root");
  ASSERT_EQ(pair.DrawIn(), 1) << All();
  EXPECT_EQ(pair.GetActor(), pair.m_pDrawInGraph);
  EXPECT_EQ(pair.m_pDrawInGraph->GetLinkName(), "root");
  pair.Shutdown(0);

  // One name between the separators is not several models.
  CNormalWeapon lone;
  m_lines.clear();
  EXPECT_EQ(lone.Init(&m_present, m_scene, owner, "sword_out;", pairLinks), 0);
  EXPECT_EQ(Count("vecActFile.size() >= 2"), 1) << All();
}

// A model file's pose that ends before it starts has no length to play in.
TEST_F(WeaponTest, AWeaponPoseThatEndsBeforeItStartsHasNoLengthToPlayIn) {
  CNormalWeapon weapon;
  char link[] = "hit";
  ASSERT_EQ(weapon.Init(&m_present, m_scene, owner, "blade", link), 1) << All();
  EXPECT_EQ(weapon.OnPlayPoseInTime("backward", 5000, false), 1);
  EXPECT_NE(Current(weapon.GetActor()), "backward");
  EXPECT_EQ(weapon.OnPlayPoseInTime("attack", 5000, false), 1);
  EXPECT_EQ(Current(weapon.GetActor()), "attack");
  weapon.Shutdown(0);
}

TEST_F(WeaponTest, AWeaponHidesDuringTheOwnersPracticePoseAndShowsWhenItIsReplaced) {
  CNormalWeapon weapon;
  char link[] = "hit";
  ASSERT_EQ(weapon.Init(&m_present, m_scene, owner, "blade", link), 1) << All();
  SPose practice = Pose("practice_sword", 0, 1), walk = Pose("walk", 0, 1);
  weapon.OnOwnerPoseStart(&walk);
  EXPECT_TRUE(weapon.IsShown());
  weapon.OnOwnerPoseStart(&practice);
  EXPECT_FALSE(weapon.IsShown());
  weapon.OnOwnerPoseChange(&practice, &walk);
  EXPECT_TRUE(weapon.IsShown());
  weapon.Shutdown(0);
}

TEST_F(WeaponTest, APathWeaponIdlesOnItsPathAndWalksBySwitchingThePoseOnly) {
  ASSERT_NE(MakePath(), nullptr) << All();
  EXPECT_EQ(path->m_nState, CPathWeapon::STATE_IDLE);
  EXPECT_EQ(path->m_pPath->GetParent(), owner->m_pGraph);
  EXPECT_EQ(path->m_pPath->GetLinkName(), "root");
  EXPECT_EQ(path->GetActor()->GetParent(), path->m_pPath);
  EXPECT_EQ(path->GetActor()->GetLinkName(), "w1");
  ASSERT_EQ(path->m_vecExtraGraph.size(), 1u);
  EXPECT_EQ(path->m_vecExtraGraph[0]->GetLinkName(), "w2");
  EV_ActorInstance* idle = path->m_pPath;
  EXPECT_EQ(path->SetPath(CPathWeapon::STATE_WALK, nullptr, nullptr, nullptr, 0, nullptr), 1);
  EXPECT_EQ(path->m_pPath, idle);
  EXPECT_EQ(Current(path->m_pPath), "walk");
  EXPECT_EQ(path->SetPath(CPathWeapon::STATE_IDLE, nullptr, nullptr, nullptr, 0, nullptr), 1);
  EXPECT_EQ(path->m_pPath, idle);
}

TEST_F(WeaponTest, APathWeaponTakesThePreStartOnlyFromIdleAndFailsWithoutRelease) {
  ASSERT_NE(MakePath(), nullptr) << All();
  ASSERT_EQ(path->SetPath(CPathWeapon::STATE_START, &release, &graph, nullptr, 0, nullptr), 1) << All();
  EXPECT_EQ(path->m_nState, CPathWeapon::STATE_START);
  EXPECT_EQ(path->SetPath(CPathWeapon::STATE_PRE_START, &release, &graph, nullptr, 0, nullptr), 1);
  EXPECT_EQ(path->m_nState, CPathWeapon::STATE_START) << "ignored";
  // The start path's pose ends: back to idle.
  path->m_pPath->Update(1000);
  owner->m_bActive = 1;
  EXPECT_EQ(path->Tick(16), 1);
  EXPECT_EQ(path->m_nState, CPathWeapon::STATE_IDLE);
  EXPECT_EQ(path->SetPath(CPathWeapon::STATE_FLY, nullptr, &graph, nullptr, 0, nullptr), 0);
  EXPECT_EQ(path->m_nActiveFlag, 0);
  EXPECT_EQ(Count("LOG_PROCESS_ERROR(pReleaseParam)"), 1) << All();
}

TEST_F(WeaponTest, AFlightReportsItsHitsOnceAtTheHitEventAndReturnsToIdle) {
  ASSERT_NE(MakePath(), nullptr) << All();
  const EvVector3 far(owner->m_vPos.x + 600, owner->m_vPos.y, owner->m_vPos.z);
  ASSERT_EQ(path->SetPath(CPathWeapon::STATE_FLY, &release, &graph, &far, 1, &hits), 1) << All();
  EXPECT_EQ(path->m_nPoseDone, 0);
  EXPECT_FLOAT_EQ(path->m_fPathScale, 2.0f) << "600 units stretch the path twice";
  const int32_t before = HitId();
  // "hit" and "shit" fire on one frame, then the pose ends: one report.
  path->m_pPath->Update(200);
  EXPECT_EQ(HitId(), before + 1) << All();
  path->m_pPath->Update(1000);
  EXPECT_EQ(HitId(), before + 1);
  EXPECT_EQ(path->Tick(16), 1);
  EXPECT_EQ(path->m_nState, CPathWeapon::STATE_IDLE);
  EXPECT_FLOAT_EQ(path->m_fPathScale, 1.0f);
}

TEST_F(WeaponTest, AFlightInterruptedByAnotherPathReportsAtOnceWithItsOwnRelease) {
  ASSERT_NE(MakePath(), nullptr) << All();
  ASSERT_EQ(path->SetPath(CPathWeapon::STATE_FLY, &release, &graph, nullptr, 0, &hits), 1) << All();
  const int32_t before = HitId();
  SSkillPresentParam other = graph;
  other.graph_HitEff = "";
  ASSERT_EQ(path->SetPath(CPathWeapon::STATE_START, &release, &other, nullptr, 0, nullptr), 1);
  EXPECT_EQ(HitId(), before + 1) << "shown with the flight's record, which names the hit effect";
  EXPECT_EQ(path->SetTargetPos(0, 0, 50, 1), 0);
}

TEST_F(WeaponTest, APathWeaponShutDownBeforeItsFlightStrikesDropsTheHits) {
  ASSERT_NE(MakePath(), nullptr) << All();
  ASSERT_EQ(path->SetPath(CPathWeapon::STATE_FLY, &release, &graph, nullptr, 0, &hits), 1) << All();
  const int32_t before = HitId();
  path->Shutdown(0);
  EXPECT_EQ(HitId(), before);
  EXPECT_TRUE(path->m_listHit.empty());
  delete path;
  path = nullptr;
}

// The root log's lines with their levels while it lives.
struct LevelCapture {
  LevelCapture() {
    EvGetBase()->GetRootLog()->AddOutput(ev_base::SmartPtr<ev_base::EvLogOutput>(
        new evtest::LineCapture(&lines, evtest::LineCapture::WITH_PRIORITY, "levels")));
  }
  ~LevelCapture() { EvGetBase()->GetRootLog()->RemoveOutput("levels"); }
  std::vector<std::string> lines;
};

TEST_F(WeaponTest, APathWeaponIgnoresThePreparationFromLoadingAndAnAimAtTheOrigin) {
  WriteActor("path_loading", {Pose("effect", 0, 9)}, {"w1", "w2"});
  WriteActor("path_pre", {Pose("effect", 0, 9)}, {"w1", "w2"});
  graph.graph_LoadingPath = "path_loading";
  graph.graph_PreMWPath = "path_pre";
  ASSERT_NE(MakePath(), nullptr) << All();
  ASSERT_EQ(path->SetPath(CPathWeapon::STATE_LOADING, &release, &graph, nullptr, 0, nullptr), 1) << All();
  EV_ActorInstance* loading = path->m_pPath;
  EXPECT_EQ(path->SetPath(CPathWeapon::STATE_PREPARE, &release, &graph, nullptr, 0, nullptr), 1);
  EXPECT_EQ(path->m_nState, CPathWeapon::STATE_LOADING) << "ignored";
  EXPECT_EQ(path->m_pPath, loading);
  EXPECT_EQ(Count("SetPath Called Start: prepose"), 1) << All();
  // Loading loops: its pose never ends, the state stays.
  owner->m_bActive = 1;
  path->m_pPath->Update(5000);
  EXPECT_EQ(path->Tick(16), 1);
  EXPECT_EQ(path->m_nState, CPathWeapon::STATE_LOADING);
  const EvVector3 far(owner->m_vPos.x + 300, owner->m_vPos.y, owner->m_vPos.z);
  ASSERT_EQ(path->SetTargetPos(far.x, far.y, far.z, 0), 1);
  EXPECT_EQ(path->SetTargetPos(0, 0, 70, 1), 0);
  EXPECT_FLOAT_EQ(path->m_vTargetPos.x, far.x);
  EXPECT_FLOAT_EQ(path->m_vTargetPos.z, far.z);
  EXPECT_FLOAT_EQ(path->m_fPathScale, 1.0f);
}

TEST_F(WeaponTest, AnIdlePathRepicksWaitAboutFourFifthsOfTheTimeAndRestsWhileItsOwnerIsNotActive) {
  ASSERT_NE(MakePath(), nullptr) << All();
  owner->m_bActive = 1;
  int waits = 0, waitings = 0;
  for (int i = 0; i < 1000; ++i) {
    path->m_pPath->Update(2000);
    ASSERT_EQ(path->Tick(16), 1);
    const std::string pose = Current(path->m_pPath);
    if (pose == "wait") ++waits;
    else if (pose == "waiting") ++waitings;
  }
  EXPECT_EQ(waits + waitings, 1000);
  EXPECT_GT(waits, 740);
  EXPECT_LT(waits, 880);
  path->m_pPath->Update(2000);
  owner->m_bActive = 0;
  EXPECT_EQ(path->Tick(16), 1);
  EXPECT_EQ(Current(path->m_pPath), "(none)") << "nothing picked for an owner not shown";
  EXPECT_EQ(path->m_nState, CPathWeapon::STATE_IDLE);
}

TEST_F(WeaponTest, APathWeaponsReplacedPoseIsAnErrorAndItsOwnersPosesHideAndShowIt) {
  LevelCapture capture;
  const std::vector<std::string>& lines = capture.lines;
  ASSERT_NE(MakePath(), nullptr) << All();
  ASSERT_EQ(path->SetPath(CPathWeapon::STATE_WALK, nullptr, nullptr, nullptr, 0, nullptr), 1);
  int broken = 0;
  for (const std::string& line : lines)
    if (line.find("Path weapon pose has been broken.") != std::string::npos) {
      ++broken;
      EXPECT_EQ(line.rfind("ERRO ", 0), 0u) << line;
    }
  EXPECT_GE(broken, 1) << All();
  EXPECT_EQ(path->OnPlayPoseInTime("sitdown", 500, false), 1);
  EXPECT_FALSE(path->IsShown());
  SPose situp = Pose("situp", 0, 1), sit = Pose("sit", 0, 1), walk = Pose("walk", 0, 1);
  path->OnOwnerPoseEnd(&situp);
  EXPECT_TRUE(path->IsShown());
  path->OnPlayPoseInTime("dead", 500, true);
  EXPECT_FALSE(path->IsShown());
  path->OnOwnerPoseChange(&sit, &walk);
  EXPECT_TRUE(path->IsShown());
  EXPECT_EQ(path->OnPlayPose(nullptr, false, 1.0f), 0);
  EXPECT_EQ(Count("LOG_PROCESS_ERROR(pcszName) at line"), 1) << All();
}

struct LinkCase {
  int32_t party, sex;
  const char* link;
};

TEST(SoulFlashLinkTest, TheLinkIsEntryPartyTimesTwoPlusSexAndAnOtherSexCountsAsZero) {
  CSoulFlashClass flash;
  ReadSoulFlashLinks("p0a&p0b;p1a&p1b;p2a&p2b;p3a&p3b;p4a&p4b;p5a", flash.m_Links);
  const LinkCase cases[] = {
      {3, 1, "p3b"}, {3, 0, "p3a"}, {3, 2, "p3a"}, {0, 1, "p0b"}, {5, 1, "p5a"}, {6, 0, "root"}, {-1, 0, "root"},
  };
  for (const LinkCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.party) + "/" + std::to_string(c.sex));
    EXPECT_EQ(CPresentSoulFlash::LinkName(flash, c.party, c.sex, false), c.link);
  }
  ReadSoulFlashLinks("", flash.m_ActiveLinks);
  EXPECT_EQ(CPresentSoulFlash::LinkName(flash, 3, 1, true), "root");
}

TEST_F(WeaponTest, ASoulFlashHidesWhileItsOwnerPractisesOrSitsAndShowsAgain) {
  CPresentSoulFlash flash(1);
  ASSERT_EQ(flash.Init(&m_present, m_scene, owner, "blade", nullptr), 1) << All();
  EXPECT_EQ(flash.m_nState, 1);
  SPose practice = Pose("practice", 0, 1), situp = Pose("situp", 0, 1), dead = Pose("dead", 0, 1);
  flash.OnOwnerPoseStart(&practice);
  EXPECT_FALSE(flash.IsShown());
  flash.OnOwnerPoseChange(&practice, &situp);
  EXPECT_TRUE(flash.IsShown());
  flash.OnPlayPoseInTime("sitdown", 100, false);
  EXPECT_FALSE(flash.IsShown());
  flash.OnOwnerPoseEnd(&situp);
  EXPECT_TRUE(flash.IsShown());
  flash.Hide();
  flash.OnOwnerPoseChange(&dead, &situp);
  EXPECT_TRUE(flash.IsShown());
  EXPECT_EQ(flash.OnPlayPose(nullptr, false, 1.0f), 0);
  // Without a template the placement fails and the flash deactivates.
  owner->m_bActive = 1;
  EXPECT_EQ(flash.Tick(16), 0);
  EXPECT_EQ(flash.m_nActiveFlag, 0);
  flash.Shutdown(0);
}

TEST_F(WeaponTest, TheOwnersSoulFlashItemMakesTheCompanionOfItsTemplateAtItsLinkOrInCombatItsActiveLink) {
  auto* flashes = new CTestSoulFlashTable();
  m_items.system->SetSoulFlashTable(flashes);
  CSoulFlashClass& cls = flashes->Add(6);
  cls.m_ItemResId = 190;
  cls.m_Model = "path_idle";
  cls.m_ActiveModel = "path_idle";
  ReadSoulFlashLinks("root", cls.m_Links);
  ReadSoulFlashLinks("nolink", cls.m_ActiveLinks);  // a point the owner's body lacks
  m_items.AddClass(190, ITEM_TYPE_SOULFLASH).m_InitValue = "6";
  CItemInstance* item = m_items.system->CreateItem(190, 0, 0, 0);
  ASSERT_NE(item, nullptr);
  SSoulFlashData data;
  ASSERT_TRUE(CSoulFlash::SaveSoulFlashToItem(item, data));
  CSoulFlash* held = owner->m_pGameCre->m_pSoulFlash;
  held->m_pEquipment = item;
  owner->m_pGameCre->GetData().m_party = 0;
  owner->m_bActive = 1;
  owner->RefreshSoulFlash();
  CPresentSoulFlash* flash = owner->GetSoulFlash();
  ASSERT_NE(flash, nullptr) << All();
  EXPECT_EQ(flash->m_nSoulFlashId, 6u) << "made for the item's template";
  EXPECT_EQ(Count("Path weapon pose has been broken."), 1) << "Init starts \"effect\" twice";
  EXPECT_EQ(flash->Tick(16), 1) << All();
  EXPECT_EQ(flash->m_nActiveFlag, 1);
  const EvMatrix43& world = owner->GetActor()->GetWorldMatrix();
  EXPECT_FLOAT_EQ(flash->m_vPos.x, world.row[3].x) << "at the owner's root";
  EXPECT_FLOAT_EQ(flash->m_vPos.y, world.row[3].y);
  // In combat the active links are taken: the missing point ends it.
  held->m_bInCombat = true;
  EXPECT_EQ(flash->Tick(16), 0);
  EXPECT_EQ(flash->m_nActiveFlag, 0);
  EXPECT_EQ(flash->m_nUseActiveLink, 1);
  held->m_bInCombat = false;
  held->m_pEquipment = nullptr;
  owner->ReleaseSoulFlash();
  CGsItem::DeleteItem(item);
}

TEST_F(WeaponTest, ADataChangeKeepsTheHeldSoulFlashsCompanionAndDropsItOnceTheItemIsGone) {
  auto* flashes = new CTestSoulFlashTable();
  m_items.system->SetSoulFlashTable(flashes);
  for (int32_t id : {6, 7}) {
    CSoulFlashClass& cls = flashes->Add(id);
    cls.m_ItemResId = static_cast<uint16_t>(184 + id);
    cls.m_Model = "path_idle";
    cls.m_ActiveModel = "path_idle";
    ReadSoulFlashLinks("root", cls.m_Links);
    m_items.AddClass(184 + id, ITEM_TYPE_SOULFLASH).m_InitValue = std::to_string(id);
  }
  CItemInstance* first = m_items.system->CreateItem(190, 0, 0, 0);
  CItemInstance* second = m_items.system->CreateItem(191, 0, 0, 0);
  ASSERT_TRUE(first && second);
  SSoulFlashData data;
  ASSERT_TRUE(CSoulFlash::SaveSoulFlashToItem(first, data));
  ASSERT_TRUE(CSoulFlash::SaveSoulFlashToItem(second, data));
  CSoulFlash* held = owner->m_pGameCre->m_pSoulFlash;
  held->m_pEquipment = first;
  ASSERT_EQ(owner->OnDataChange(), 1) << All();
  CPresentSoulFlash* flash = owner->GetSoulFlash();
  ASSERT_NE(flash, nullptr) << "a data change shows the held soul flash" << All();
  EXPECT_EQ(flash->m_nSoulFlashId, 6u);
  ASSERT_EQ(owner->OnDataChange(), 1);
  EXPECT_EQ(owner->GetSoulFlash(), flash) << "the same companion stays through a later data change";
  held->m_pEquipment = second;
  ASSERT_EQ(owner->OnDataChange(), 1);
  ASSERT_NE(owner->GetSoulFlash(), nullptr);
  EXPECT_EQ(owner->GetSoulFlash()->m_nSoulFlashId, 7u) << "another template makes a new companion";
  held->m_pEquipment = nullptr;
  ASSERT_EQ(owner->OnDataChange(), 1);
  EXPECT_EQ(owner->GetSoulFlash(), nullptr) << "no item, no companion";
  CGsItem::DeleteItem(first);
  CGsItem::DeleteItem(second);
}

}  // namespace present_weapon_test
