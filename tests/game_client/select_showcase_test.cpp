// The showcase roles of the select-character stage over the sample login
// scene: the roles of a role list stand on "Box01".."Box06" of the "login"
// actor (found through the client's own actor search folder), a seventh
// finds no slot, the last role is preselected, named effects get ids from 1,
// "spawn" pose events make short effects, and a segment through two bodies
// picks the nearer one.
#include <filesystem>
#include <string>
#include <vector>

#include "actor/actor_sys.h"
#include "base/core/ev_mem_packet.h"
#include "base/data/ev_dict.h"
#include "base/math/evm_vertex.h"
#include "client_test_support.h"
#include "game_client.h"
#include "game_main.h"
#include "gs_loginsession/game_stage_select_char.h"
#include "present/present_tables.h"
#include "shared/gs_creature/cre_tables.h"
#include "shared/gs_creature/game_user.h"
#include "shared/gs_item/gs_item_equipment.h"
#include "shared/gs_item/item_class.h"
#include "shared/gs_item/item_container.h"
#include "shared/gs_item/item_test_system.h"
#include "shared/misc/game_system.h"

namespace {

using clienttest::Put;
using clienttest::Read;

void WriteRoles(ev_base::EvMemPacket& p, int count, int64_t lastRole) {
  p.BeginWrite();
  p.WriteByte(count);
  for (int n = 0; n < count; ++n) {
    ev_base::EvDict dict;
    ev_base::EvDictValue* id = dict.GetOrAdd("dbid");
    id->m_iType = ev_base::EVDICT_INT64;
    id->m_data.i64 = 100 + n;
    dict.GetOrAdd("name")->AllocString(("role" + std::to_string(n)).c_str());
    const std::pair<const char*, int> ints[] = {{"party", n % 6}, {"appearance", (n % 2) << 6}, {"level", n}};
    for (const auto& entry : ints) {
      ev_base::EvDictValue* v = dict.GetOrAdd(entry.first);
      v->m_iType = ev_base::EVDICT_INT;
      v->m_data.i = entry.second;
    }
    ev_base::EvDict::SerializePacket(p, dict);
  }
  uint32_t time = 5, beside = 6;
  uint8_t mask = 0;
  p.SerializeValue(lastRole);
  p.SerializeValue(time);
  p.SerializeValue(beside);
  p.SerializeValue(mask);
  p.BeginRead();
}

class SelectShowcaseTest : public clienttest::ClientTest {
 protected:
  void SetUp() override {
    ClientTest::SetUp();
    clienttest::PutSampleCreatureTables();
    clienttest::PutSampleLoginScript("select_role.lua");
    clienttest::PutSampleActors({"login.koa", "hero.koa", "hero_run.koa"});
    ASSERT_TRUE(StartClient()) << All();
    ASSERT_TRUE(CreTables_Load()) << All();
    CreateNetPacket();
    client->SetSessionText(CGameClient::SESSION_ACCOUNT, "acc");
    client->SetSessionText(CGameClient::SESSION_SERVER_NAME, "w");
    Put("misc/account/acc/.keep", "");
    client->SetStage("gs_select_char");
    stage = dynamic_cast<CGameStageSelectChar*>(client->GetCurrentStage());
    ASSERT_NE(stage, nullptr);
  }
  void TearDown() override {
    if (client) client->SetStage("gs_start");
    ClientTest::TearDown();
    DeleteNetPacket();
  }
  CGameStageSelectChar* stage = nullptr;
};

TEST_F(SelectShowcaseTest, RolesStandOnTheSixBoxesOfTheLoginActorAndASeventhFindsNoSlot) {
  EV_ActorInstance* login = stage->GetRender().m_pLoginActor;
  ASSERT_NE(login, nullptr) << "the login actor loads through the client's search folder\n" << All();
  ev_base::EvMemPacket p(8192, 64);
  WriteRoles(p, 7, 102);
  ASSERT_TRUE(stage->OnCmd(CGameStageSelectChar::MSG_LIST_CHAR, &p)) << All();
  EXPECT_EQ(client->GetRoleList().size(), 7u) << "the list keeps every role";
  EXPECT_EQ(stage->GetShowcaseCounter(), 6);
  for (int slot = 0; slot < 6; ++slot) {
    SSelectRole& role = stage->GetShowcaseRole(slot);
    const std::string box = "Box0" + std::to_string(slot + 1);
    ASSERT_NE(role.pRole, nullptr) << slot << "\n" << All();
    EXPECT_EQ(role.nIndex, slot);
    EXPECT_EQ(role.RoleInfo.strName, "role" + std::to_string(slot));
    EXPECT_EQ(role.pRole->GetParent(), login) << box;
    EXPECT_EQ(role.pRole->GetLinkName(), box);
    // The sample hero has no "wait" pose; a body that has one idles in it.
    if (role.pRole->FindPose("wait")) {
      ASSERT_NE(role.pRole->GetCurrentPose(), nullptr);
      EXPECT_EQ(role.pRole->GetCurrentPose()->m_name, "wait");
    }
    login->UpdateMatrices();
    role.pRole->UpdateMatrices();
    const EvVector3 scale = role.pRole->GetWorldScale(), stand = login->GetWorldScale();
    EXPECT_NEAR(scale.x / stand.x, 0.88f, 1e-4f) << box;
    EXPECT_NEAR(scale.z / stand.z, 0.88f, 1e-4f) << box;
    EXPECT_EQ(stage->GetRender().FindRole2(role.RoleInfo.strName), &role);
  }
  EXPECT_EQ(Count("WARN No showcase model for role [role6]"), 1) << All();
  ASSERT_NE(stage->GetSelectedRole(), nullptr);
  EXPECT_EQ(stage->GetSelectedRole()->RoleInfo.llDbid, 102);
  EXPECT_EQ(stage->GetSelectedIndex(), 2);
  EXPECT_EQ(stage->GetRender().m_nCurRoleIndex, 2);
  // Leaving remembers the index; entering again (from the creation stage,
  // which keeps the list) shows the same roles.
  client->SetStage("gs_create_char");
  EXPECT_EQ(stage->GetRememberedIndex(), 2);
  EXPECT_EQ(stage->GetShowcaseRole(0).pRole, nullptr);
  client->SetStage("gs_select_char");
  ASSERT_NE(stage->GetSelectedRole(), nullptr);
  EXPECT_EQ(stage->GetSelectedIndex(), 2);
  EXPECT_NE(stage->GetShowcaseRole(5).pRole, nullptr);
}

TEST_F(SelectShowcaseTest, NamedEffectsCountFromOneAndAreRemovedByNameOrId) {
  ev_base::EvMemPacket p(4096, 64);
  WriteRoles(p, 1, 0);
  ASSERT_TRUE(stage->OnCmd(CGameStageSelectChar::MSG_LIST_CHAR, &p)) << All();
  SSelectRole* role = &stage->GetShowcaseRole(0);
  ASSERT_NE(role->pRole, nullptr) << All();
  EXPECT_EQ(stage->AddEffect(role, "hero_run.koa", true, "", 5, false, "t"), 1);
  EXPECT_EQ(stage->AddEffect(role, "hero_run.koa", false, "", 6, false, "t"), 2);
  EXPECT_EQ(stage->GetEffect(role, "hero_run.koa", 2).nValue, 6);
  EXPECT_EQ(stage->GetEffect(role, "hero_run.koa", 3).pGraph, nullptr);
  EXPECT_EQ(stage->AddEffect(role, "missing.koa", true, "", 0, false, ""), 0);
  EXPECT_EQ(Count("INFO Can not find the effect missing.koa."), 1) << All();
  EXPECT_EQ(stage->AddEffect(role, nullptr, true, "", 0, false, ""), 0);
  EXPECT_EQ(stage->RemoveEffect(role, "hero_run.koa", 2), 1);
  EXPECT_EQ(role->mapEffects.size(), 1u);
  EXPECT_EQ(stage->RemoveEffect(role, "hero_run.koa", 0), 1);
  EXPECT_TRUE(role->mapEffects.empty());
  EXPECT_EQ(stage->RemoveEffect(role, "hero_run.koa", 0), 0);
  EXPECT_EQ(stage->AddEffect(role, "hero_run.koa", true, "", 0, true, ""), 3) << "ids keep counting";
}

TEST_F(SelectShowcaseTest, SpawnEventsMakeShortEffectsForTheRightSex) {
  ev_base::EvMemPacket p(4096, 64);
  WriteRoles(p, 1, 0);  // role0: sex 0
  ASSERT_TRUE(stage->OnCmd(CGameStageSelectChar::MSG_LIST_CHAR, &p)) << All();
  SSelectRole& role = stage->GetShowcaseRole(0);
  ASSERT_NE(role.pRole, nullptr);
  role.HandlePoseEvent("spawn", "hero_run.koa 1 2");
  ASSERT_EQ(role.listSpawnEffects.size(), 1u);
  EXPECT_EQ(role.listSpawnEffects.back()->GetParent(), role.pRole);
  role.HandlePoseEvent("spawn", "hero_run.koa 0 1");
  EXPECT_EQ(role.listSpawnEffects.size(), 1u) << "only for sex 1";
  role.HandlePoseEvent("spawn", "hero_run.koa 0 0");
  ASSERT_EQ(role.listSpawnEffects.size(), 2u);
  EXPECT_NE(role.listSpawnEffects.back()->GetParent(), role.pRole);
  role.HandlePoseEvent("spawn", "");
  EXPECT_EQ(Count("INFO PoseEvent: spawn effect param error()"), 1) << All();
  role.HandlePoseEvent("other", "hero_run.koa");
  EXPECT_EQ(role.listSpawnEffects.size(), 2u);
  // A rebuild takes the spawned effects with the bodies.
  stage->ClearRoles();
  EXPECT_TRUE(role.listSpawnEffects.empty());
}

TEST_F(SelectShowcaseTest, ASegmentThroughTwoBodiesPicksTheNearerOne) {
  ev_base::EvMemPacket p(4096, 64);
  WriteRoles(p, 2, 0);
  ASSERT_TRUE(stage->OnCmd(CGameStageSelectChar::MSG_LIST_CHAR, &p)) << All();
  SSelectRole& a = stage->GetShowcaseRole(0);
  SSelectRole& b = stage->GetShowcaseRole(1);
  ASSERT_TRUE(a.pRole && b.pRole);
  for (EV_ActorInstance* body : {stage->GetRender().m_pLoginActor, a.pRole, b.pRole}) body->UpdateMatrices();
  // The centres of the two hit boxes in the world.
  auto centre = [](EV_ActorInstance* body) {
    EvVector3 c;
    EvVector3_MulMatrix43(c, body->GetHitBox().m_centre, body->GetWorldMatrix());
    return c;
  };
  const EvVector3 ca = centre(a.pRole), cb = centre(b.pRole);
  const EvVector3 d(cb.x - ca.x, cb.y - ca.y, cb.z - ca.z);
  ASSERT_GT(d.x * d.x + d.y * d.y + d.z * d.z, 1.0f) << "the boxes stand apart";
  const EvVector3 beforeA(ca.x - d.x, ca.y - d.y, ca.z - d.z), afterB(cb.x + d.x, cb.y + d.y, cb.z + d.z);
  EXPECT_EQ(stage->PickNearest(beforeA, afterB), &a);
  EXPECT_EQ(stage->PickNearest(afterB, beforeA), &b);
  const EvVector3 aside(ca.x + 5000.0f, ca.y + 5000.0f, ca.z + 5000.0f);
  const EvVector3 aside2(aside.x + 1.0f, aside.y, aside.z);
  EXPECT_EQ(stage->PickNearest(aside, aside2), nullptr);
}

// A role record wearing items of the given templates in the given slots,
// written as the server saves it.
struct SWorn {
  int slot;
  uint16_t id;
};

TEST_F(SelectShowcaseTest, SavedWeaponsHangOnTheirLinksAndShouldersAreEffects) {
  clienttest::PutSampleActors({"sword.koa", "eff_pitch.koa"});
  CGameSystemMgr* own = CGameSystemMgr::GetCurrent();
  SItemTestSystem items;
  ASSERT_TRUE(items.Start(false));
  // A path weapon asking for more paths than a showcase role holds parts.
  CItemClass& path = items.AddClass(910, 1);
  path.m_iPathNum = 6;
  path.m_strInitPath = "sword";
  path.m_vstrPathLinks = {"tip", "tip", "root", "tip", "root", "tip"};
  path.m_Models[0] = "sword";
  // One model a hand: the first at its sheath, the second (two models) held.
  CItemClass& blade = items.AddClass(911, 1);
  blade.m_Models[0] = "sword";
  blade.m_Weapon1DrawInLink = "body;hat";
  blade.m_Models[4] = "sword;sword";
  blade.m_WeaponLink2 = "hand";
  CItemClass& pads = items.AddClass(912, 3);
  pads.m_Models[0] = "[0;0;eff_pitch;body;0.5]";

  auto dressed = [&](std::initializer_list<SWorn> worn) -> SSelectRole& {
    CGameUser owner;
    for (const SWorn& w : worn)
      EXPECT_TRUE(owner.GetEquipments()->EquipAt(items.system->CreateItem(w.id, 0, 0, 0), w.slot, false, 0));
    ev_base::EvDict saved;
    EXPECT_TRUE(owner.GetEquipments()->Save(saved));
    owner.GetEquipments()->UnequipAll(true, false, 0);
    owner.GetBag()->Destroy();
    SRoleInfo info;
    info.strName = "worn";
    info.Equipment = *saved.Find("equipment");
    stage->ClearRoles();
    EXPECT_TRUE(stage->_AddRole(info)) << All();
    return stage->GetShowcaseRole(0);
  };

  SSelectRole& onPaths = dressed({{0, 910}});
  ASSERT_NE(onPaths.pWeaponRoot, nullptr) << All();
  EXPECT_EQ(onPaths.pWeaponRoot->GetParent(), onPaths.pRole);
  EXPECT_EQ(onPaths.pWeaponRoot->GetLinkName(), "root");
  for (int i = 0; i < SSelectRole::PARTS; ++i) {
    ASSERT_NE(onPaths.apPart[i], nullptr) << i;
    EXPECT_EQ(onPaths.apPart[i]->GetParent(), onPaths.pWeaponRoot) << i;
    EXPECT_EQ(onPaths.apPart[i]->GetLinkName(), path.m_vstrPathLinks[i]) << i;
  }

  SSelectRole& twoHands = dressed({{0, 911}, {2, 912}});
  EXPECT_EQ(twoHands.pWeaponRoot, nullptr);
  ASSERT_NE(twoHands.apPart[0], nullptr) << All();
  EXPECT_EQ(twoHands.apPart[0]->GetLinkName(), "body");
  ASSERT_NE(twoHands.apPart[1], nullptr);
  EXPECT_EQ(twoHands.apPart[1]->GetLinkName(), "hand");
  EXPECT_EQ(twoHands.apPart[2], nullptr);
  ASSERT_EQ(twoHands.mapEffects.count("eff_pitch"), 1u);
  const SEffectData& shoulder = twoHands.mapEffects.find("eff_pitch")->second;
  EXPECT_EQ(shoulder.strTag, "shoulder");
  EXPECT_EQ(shoulder.pGraph->GetLinkName(), "body");
  for (const char* line : {"ERRO LOG_PROCESS_ERROR", "ERRO [CCreatureEquipments", "ERRO [CItemContainer"})
    EXPECT_EQ(Count(line), 0) << line << All();

  stage->ClearRoles();
  items.Stop();
  CGameSystemMgr::SetCurrent(own);
}

// A helmet whose descriptor sets the hide-hair flag takes the wearer's hair
// skin off the showcase body; one without the flag leaves the hair on.
TEST_F(SelectShowcaseTest, AHelmetThatHidesTheHairTakesTheHairSkinOff) {
  clienttest::PutSampleActors({"hair_0.kos", "eff_pitch.koa"});
  CGameSystemMgr* own = CGameSystemMgr::GetCurrent();
  SItemTestSystem items;
  ASSERT_TRUE(items.Start(false));
  CPresentTables& tables = GetPresentTables();
  const SHairInfo saved = *tables.GetHair(0, 0, 0);
  SHairInfo style;
  style.strSkin = "hair_0";
  ASSERT_TRUE(tables.SetHairRow(0, 0, 0, style));
  struct Case {
    const char* helmet;  // null: bare-headed
    bool hairShown;
  } cases[] = {{nullptr, true}, {"[0;0;eff_pitch;body;1;1]", false}, {"[0;0;eff_pitch;body;1;0]", true},
               {"[1;0;eff_pitch;body;1;1]", true}};
  uint16_t id = 920;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.helmet ? c.helmet : "bare");
    CGameUser owner;
    if (c.helmet) {
      items.AddClass(id, 2).m_Models[0] = c.helmet;
      EXPECT_TRUE(owner.GetEquipments()->EquipAt(items.system->CreateItem(id++, 0, 0, 0), 1, false, 0));
    }
    ev_base::EvDict worn;
    EXPECT_TRUE(owner.GetEquipments()->Save(worn));
    owner.GetEquipments()->UnequipAll(true, false, 0);
    owner.GetBag()->Destroy();
    SRoleInfo info;
    info.strName = "helmed";
    if (const ev_base::EvDictValue* equipment = worn.Find("equipment")) info.Equipment = *equipment;
    stage->ClearRoles();
    ASSERT_TRUE(stage->_AddRole(info)) << All();
    SSelectRole& role = stage->GetShowcaseRole(0);
    EXPECT_EQ(role.pRole->FindSkin("hair_0") != nullptr, c.hairShown);
  }
  stage->ClearRoles();
  tables.SetHairRow(0, 0, 0, saved);
  items.Stop();
  CGameSystemMgr::SetCurrent(own);
}

// A worn body item names its skin for the wearer; a descriptor without an
// entry for this wearer names no file, and the body is not asked for one.
TEST_F(SelectShowcaseTest, ABodyItemWithoutAnEntryForTheWearerAddsNoSkin) {
  clienttest::PutSampleActors({"robe1.kos"});
  CGameSystemMgr* own = CGameSystemMgr::GetCurrent();
  SItemTestSystem items;
  ASSERT_TRUE(items.Start(false));
  struct Case {
    const char* descriptor;
    bool robed;
  } cases[] = {{"[0;0;robe1]", true}, {"[1;1;robe1]", false}};
  uint16_t id = 940;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.descriptor);
    CGameUser owner;
    items.AddClass(id, 4).m_Models[0] = c.descriptor;
    EXPECT_TRUE(owner.GetEquipments()->EquipAt(items.system->CreateItem(id++, 0, 0, 0), 3, false, 0));
    ev_base::EvDict worn;
    EXPECT_TRUE(owner.GetEquipments()->Save(worn));
    owner.GetEquipments()->UnequipAll(true, false, 0);
    owner.GetBag()->Destroy();
    SRoleInfo info;
    info.strName = "robed";
    info.Equipment = *worn.Find("equipment");
    stage->ClearRoles();
    lines.clear();
    ASSERT_TRUE(stage->_AddRole(info)) << All();
    SSelectRole& role = stage->GetShowcaseRole(0);
    EXPECT_EQ(role.pRole->FindSkin("robe1") != nullptr, c.robed);
    EXPECT_EQ(role.pRole->FindSkin("param error"), nullptr);
    for (const std::string& line : lines) EXPECT_EQ(line.find("param error"), std::string::npos) << line;
  }
  stage->ClearRoles();
  items.Stop();
  CGameSystemMgr::SetCurrent(own);
}

}  // namespace
