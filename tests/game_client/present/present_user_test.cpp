// Present NPCs and present users: the HUD by kind, the corpse mark through
// loot, taking and revival, the "Select" rule and open doors, the hidden-GM
// alpha, the appearance bounds, the party and weapon pose names, and the
// equipment looks (weapons, helmet effects, armour skins) with their "Present"
// lines for bad items.
#include <string>
#include <vector>

#include "game_client/present/present_scene_test_support.h"
#include "game_client/present/present_test_support.h"
#include "present/present_equip.h"
#include "present/present_user.h"
#include "shared/gs_creature/game_world.h"
#include "shared/gs_item/item_container.h"
#include "shared/gs_item/item_test_system.h"
#include "shared/gs_npc/npc_kinds.h"
#include "support/call_log.h"

// A creature of a chosen kind for the present NPC's rules.
class CDressTestNpc : public CPresentTestNpc {
  EV_OBJECT_DECLARE(CDressTestNpc)

 public:
  enum { CLASS_ID = 1994 };
  bool IsNpc() const override { return m_bNpc; }
  bool IsUserPet() const override { return m_bPet; }
  bool m_bNpc = true;
  bool m_bPet = false;
};
EV_OBJECT_IMPLEMENT(CDressTestNpc, CPresentTestNpc, CDressTestNpc::CLASS_ID, nullptr)

// The real NPC classes with a row of the test instead of the NPC table's.
#define DRESS_KIND(Name, Base, Id)                                         \
  class Name : public Base {                                               \
    EV_OBJECT_DECLARE(Name)                                                \
                                                                           \
   public:                                                                 \
    enum { CLASS_ID = Id };                                                \
    Name() {                                                               \
      m_npcRow.Select = 1;                                                 \
      m_pNpc = &m_npcRow;                                                  \
    }                                                                      \
    bool Init(int32_t a, int32_t b) override {                             \
      return CGameCreature::Init(a, b);                                    \
    }                                                                      \
    SNpc m_npcRow;                                                         \
  };                                                                       \
  EV_OBJECT_IMPLEMENT(Name, Base, Name::CLASS_ID, nullptr)
DRESS_KIND(CDressTestCorpse, CGameNpc, 1962)
DRESS_KIND(CDressTestDoor, CGameDoor, 1963)
DRESS_KIND(CDressTestFlag, CGameFlagNpc, 1964)
#undef DRESS_KIND

namespace presenttest {
namespace {

class PresentUserNpcTest : public PresentTest {
 protected:
  void SetUp() override {
    PresentTest::SetUp();
    PutEffectActor("m/", "eff_corpse");
    PutEffectActor("m/", "helm_fx");
    PutPosedActor("m/sword.koa", "body", false, {"wait"});
    PutPosedActor("m/dagger.koa", "body", false, {"wait"});
    present.SetScene(&presentScene);
    previousSystems = CGameSystemMgr::GetCurrent();
    ASSERT_TRUE(items.Start(false));
    CallLog().clear();
    lines.clear();
  }
  void TearDown() override {
    items.Stop();
    CGameSystemMgr::SetCurrent(previousSystems);
    PresentTest::TearDown();
  }

  CDressTestNpc* NewNpc(bool npc, bool pet, int32_t kind = 2) {
    CDressTestNpc* cre = static_cast<CDressTestNpc*>(world->CreateObject(CDressTestNpc::CLASS_ID, 0, 0, 0));
    cre->m_bNpc = npc;
    cre->m_bPet = pet;
    cre->m_creType = kind;
    cre->m_pModel = &row;
    cre->OnEnterWorld();
    cre->EnterScene(scene, 10, 10, 0);
    return cre;
  }
  // One of the real NPC classes, placed like NewNpc's.
  template <class T>
  T* NewKind() {
    T* cre = static_cast<T*>(world->CreateObject(T::CLASS_ID, 0, 0, 0));
    cre->m_pModel = &row;
    cre->OnEnterWorld();
    cre->EnterScene(scene, 10, 10, 0);
    return cre;
  }
  // A loot record on the corpse that the user (by role) may take from while
  // it holds something.
  static void GiveLoot(CGameNpc* corpse, int64_t role, int32_t items) {
    if (!corpse->m_pLoot) corpse->m_pLoot = new SLootBody();
    corpse->m_pLoot->m_owners = {SLootOwner{static_cast<uint64_t>(role), 0}};
    corpse->m_pLoot->m_itemCount = items;
  }
  static std::string Pose(CPresentCreature* shown) {
    const SPose* pose = shown->m_pGraph ? shown->m_pGraph->GetCurrentPose() : nullptr;
    return pose ? pose->m_name : std::string();
  }
  // An item of a new template worn in the slot; its first model set is `model`.
  CItemInstance* Wear(CGameCreature* cre, int slot, const std::string& model, const std::string& second = "",
                      int weaponType = 0) {
    const uint16_t id = nextItem++;
    CItemClass& c = items.AddClass(id, slot == 0 ? 1 : 4);
    for (int i = 0; i < 4; ++i) c.m_Models[i] = model;
    for (int i = 4; i < 8; ++i) c.m_Models[i] = second;
    c.m_WeaponType = weaponType;
    CItemInstance* item = items.system->CreateItem(id, 0, 0, 0);
    cre->GetEquipments()->EquipAt(item, slot, false, 0);
    return item;
  }

  SItemTestSystem items;
  CGameSystemMgr* previousSystems = nullptr;
  uint16_t nextItem = 500;
};

namespace {
std::string HudKind(CHud* hud) {
  if (dynamic_cast<CHudNpc*>(hud)) return "CHudNpc";
  if (dynamic_cast<CHudPet*>(hud)) return "CHudPet";
  if (dynamic_cast<CHudUser*>(hud)) return "CHudUser";
  return hud ? "CHud" : "";
}
}  // namespace

TEST_F(PresentUserNpcTest, EachKindGetsItsHudAndACreatureOfNoKindNone) {
  struct Case {
    const char* what;
    bool npc, pet;
    const char* hud;
  } cases[] = {
      {"an NPC", true, false, "CHudNpc"},
      {"a player's pet", false, true, "CHudPet"},
      {"neither", false, false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CPresentCreature* shown = Enter(NewNpc(c.npc, c.pet));
    ASSERT_NE(shown, nullptr) << All();
    EXPECT_TRUE(shown->IsKindOf(&CPresentNpc::ms_classType));
    EXPECT_EQ(HudKind(shown->m_pHud), std::string(c.hud));
  }
  CPresentCreature* mine = Enter(NewUser(0, 0));
  ASSERT_NE(mine, nullptr) << All();
  EXPECT_EQ(HudKind(mine->m_pHud), "CHudUser");
  // A HUD that fails its Init fails the NPC's and leaves nothing shown.
  CHud::s_bFailInit = true;
  CGameCreature* refused = NewNpc(true, false);
  EXPECT_EQ(Enter(refused), nullptr);
  CHud::s_bFailInit = false;
  EXPECT_TRUE(LoggedError("nHudIniFlag", "CPresentNpc::Init")) << All();
}

TEST_F(PresentUserNpcTest, ACreatureWithoutNpcRowIsNotShown) {
  CGameCreature* plain = static_cast<CGameCreature*>(world->CreateObject(1004, 0, 0, 0));
  plain->m_pModel = &row;
  plain->OnEnterWorld();
  plain->EnterScene(scene, 10, 10, 0);
  EXPECT_EQ(Enter(plain), nullptr);
  EXPECT_TRUE(LoggedError("m_pNpcInfo", "CPresentNpc::Init")) << All();
}

TEST_F(PresentUserNpcTest, TheCorpseMarkFollowsLootTakingAndRevival) {
  CGameUser* user = NewUser(0, 0);
  user->m_dbid = 777;  // loot owners are roles
  CDressTestCorpse* corpse = NewKind<CDressTestCorpse>();
  corpse->m_bDead = 1;
  GiveLoot(corpse, user->m_dbid, 2);
  CPresentNpc* shown = static_cast<CPresentNpc*>(Enter(corpse));
  ASSERT_NE(shown, nullptr) << All();
  ASSERT_NE(shown->m_nCorpseEffFlag, 0) << "marked at Init";
  EXPECT_NE(shown->GetEffect("eff_corpse", shown->m_nCorpseEffFlag).pGraph, nullptr);
  // A model rebuild keeps the mark under a new id.
  const int32_t before = shown->m_nCorpseEffFlag;
  SModel other = row;
  other.id = 2;
  corpse->m_pModel = &other;
  ASSERT_EQ(shown->OnDataChange(), 1) << All();
  EXPECT_NE(shown->m_nCorpseEffFlag, 0);
  EXPECT_NE(shown->m_nCorpseEffFlag, before);
  // The player took everything: the next second takes the mark off.
  GiveLoot(corpse, user->m_dbid, 0);
  shown->OnTimer(0, CPresentNpc::LOOT_TIMER, 1000);
  EXPECT_EQ(shown->m_nCorpseEffFlag, 0);
  // Loot again, then a revival: the mark goes at the next check.
  GiveLoot(corpse, user->m_dbid, 1);
  shown->OnTimer(0, CPresentNpc::LOOT_TIMER, 1000);
  ASSERT_NE(shown->m_nCorpseEffFlag, 0);
  corpse->m_bDead = 0;
  shown->OnTimer(0, CPresentNpc::LOOT_TIMER, 1000);
  EXPECT_EQ(shown->m_nCorpseEffFlag, 0);
  // Loot for somebody else shows nothing, nor does a corpse without a record.
  corpse->m_bDead = 1;
  GiveLoot(corpse, user->m_dbid + 1000, 3);
  shown->OnTimer(0, CPresentNpc::LOOT_TIMER, 1000);
  EXPECT_EQ(shown->m_nCorpseEffFlag, 0);
  delete corpse->m_pLoot;
  corpse->m_pLoot = nullptr;
  shown->OnTimer(0, CPresentNpc::LOOT_TIMER, 1000);
  EXPECT_EQ(shown->m_nCorpseEffFlag, 0);
}

TEST_F(PresentUserNpcTest, AnOpenDoorAndAnEvenSelectValueAreNeverPicked) {
  NewUser(0, 0);
  struct Case {
    const char* what;
    bool door;
    int32_t select;
    bool open, picked;
  } cases[] = {
      {"a plain NPC with Select 1", false, 1, false, true},
      {"Select 2 is even", false, 2, false, false},
      {"a closed door", true, 1, false, true},
      {"an open door", true, 1, true, false},
      {"an open door with Select 3", true, 3, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CGameCreature* cre = nullptr;
    if (c.door) {
      CDressTestDoor* door = NewKind<CDressTestDoor>();
      door->m_npcRow.Select = c.select;
      if (c.open) door->Open();
      cre = door;
    } else {
      CDressTestNpc* npc = NewNpc(true, false);
      npc->m_npcRow.Select = c.select;
      cre = npc;
    }
    CPresentCreature* shown = Enter(cre);
    ASSERT_NE(shown, nullptr) << All();
    EXPECT_EQ(shown->IsNeedHitTest(), c.picked);
  }
}

TEST_F(PresentUserNpcTest, AnOpenDoorAndAPlantedFlagLoopTheirPoses) {
  NewUser(0, 0);
  PutPosedActor("m/gate.koa", "body", false, {"wait", "opened", "flap"});
  SModel gate = row;
  gate.id = 2;
  gate.act = "gate";
  CDressTestDoor* door = NewKind<CDressTestDoor>();
  CDressTestFlag* flag = NewKind<CDressTestFlag>();
  door->m_pModel = flag->m_pModel = &gate;
  CPresentNpc* shownDoor = static_cast<CPresentNpc*>(Enter(door));
  CPresentNpc* shownFlag = static_cast<CPresentNpc*>(Enter(flag));
  ASSERT_NE(shownDoor, nullptr) << All();
  ASSERT_NE(shownFlag, nullptr) << All();
  ASSERT_EQ(shownDoor->OnDataChange(), 1);
  ASSERT_EQ(shownFlag->OnDataChange(), 1);
  EXPECT_NE(Pose(shownDoor), "opened");
  EXPECT_NE(Pose(shownFlag), "flap");
  door->Open();
  flag->StickFlag();
  ASSERT_EQ(shownDoor->OnDataChange(), 1);
  ASSERT_EQ(shownFlag->OnDataChange(), 1);
  EXPECT_EQ(Pose(shownDoor), "opened");
  EXPECT_EQ(Pose(shownFlag), "flap");
  // The flag's death pulls it down: the next change leaves the pose alone.
  flag->m_bStuck = false;
  shownFlag->PlayPose("wait", 1, 1.0f, false);
  ASSERT_EQ(shownFlag->OnDataChange(), 1);
  EXPECT_EQ(Pose(shownFlag), "wait");
}

TEST_F(PresentUserNpcTest, AHiddenGmIsHalfSeenAndABadHairIndexFailsTheBuild) {
  struct Case {
    int32_t priv;
    bool show;
    float alpha;
  } cases[] = {{0, false, 1.0f}, {3, true, 1.0f}, {3, false, 0.5f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.priv * 10 + c.show);
    CGameUser* user = NewUser(0, 0);
    user->m_privLevel = c.priv;
    user->m_bGmShow = c.show;
    CPresentCreature* shown = Enter(user);
    ASSERT_NE(shown, nullptr) << All();
    EXPECT_FLOAT_EQ(shown->m_fAlphaTarget, c.alpha);
  }
  CGameUser* bad = NewUser(0, 0);
  bad->GetData().m_hair = 5;
  EXPECT_EQ(Enter(bad), nullptr);
  EXPECT_TRUE(LoggedError("(cHair < MAX_HAIR) && (cHair >= 0)", "CPresentUser::_LoadAppearance")) << All();
}

TEST_F(PresentUserNpcTest, PoseNamesFollowPartyWeaponTypeDrawnBattleAndStance) {
  struct Case {
    const char* pose;
    int32_t party, type;
    bool weapon, drawn, battle, fight, peace;
    const char* expected;
  } cases[] = {
      {"walk", 3, 7, true, true, false, false, false, "walk_dao"},
      {"walk", 3, 7, true, false, false, false, false, "walk_non_dao"},
      {"walk", 1, 7, true, true, false, false, false, "walk"},
      {"walk", 1, 7, false, false, false, false, false, "walk_non"},
      {"attack", 2, 5, true, true, false, false, false, "attack_s"},
      {"attack", 1, 5, false, false, false, false, false, "attack_non"},
      {"attack", 1, 5, true, true, false, false, false, "attack"},
      {"die", 3, 8, true, true, false, false, false, "die_ci"},
      {"die", 4, 9, false, false, false, false, false, "die_gong"},
      {"die", 1, 9, true, true, false, false, false, "die"},
      {"hurt", 4, 10, true, true, false, false, false, "hurt_pao"},
      {"dead", 4, 9, true, true, false, false, false, "dead_non"},  // the model lacks "dead_gong"
      {"wait", 3, 7, true, true, false, false, false, "wait_dao"},
      {"wait", 3, 7, true, true, true, false, false, "wait_fight_dao"},
      {"wait", 3, 7, true, true, true, false, true, "wait_dao"},
      {"wait", 1, 7, true, false, false, true, false, "wait_fight"},
      {"waiting", 1, 7, true, false, false, false, false, "wait"},
      {"waiting", 3, 5, true, false, false, false, false, "waiting"},
      {"wait", 1, 0, false, false, true, false, false, "wait_fight_non"},
      {"wait", 1, 0, false, false, false, false, false, "wait"},
  };
  row.dynamic = true;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.pose) + " party " + std::to_string(c.party) + " type " + std::to_string(c.type));
    CGameUser* user = NewUser(0, 0);
    CPresentCreature* shown = Enter(user);
    ASSERT_NE(shown, nullptr) << All();
    user->GetData().m_party = static_cast<uint8_t>(c.party);
    // A weapon type means an item is worn; `weapon` whether its model is shown.
    if (c.type) Wear(user, 0, "", "", c.type);
    if (c.weapon) {
      shown->m_apWeapon[0] = new CNormalWeapon();
      shown->m_apWeapon[0]->m_nDrawOut = c.drawn ? 1 : 0;
    }
    user->m_bInBattle = c.battle;
    shown->m_bFightStance = c.fight;
    shown->m_bPeaceStance = c.peace;
    std::string name = c.pose;
    EXPECT_TRUE(shown->GetRealPoseName(name));
    EXPECT_EQ(name, c.expected);
  }
}

TEST_F(PresentUserNpcTest, WeaponsArmourAndHelmetsDressTheModelAndBadItemsSayWhy) {
  row.dynamic = true;
  row.bodySkin = "row_body";
  CGameUser* user = NewUser(0, 0);
  CPresentCreature* shown = Enter(user);
  ASSERT_NE(shown, nullptr) << All();
  // Both hands, then a weapon whose second set is empty keeps the old second.
  Wear(user, 0, "sword", "dagger");
  ASSERT_EQ(shown->Equip(0), 1) << All();
  ASSERT_NE(shown->GetWeapon(1), nullptr);
  EXPECT_EQ(shown->GetWeapon(1)->m_strActFile, "dagger");
  CPresentWeapon* second = shown->GetWeapon(1);
  Wear(user, 0, "sword", "");
  ASSERT_EQ(shown->Equip(0), 1) << All();
  EXPECT_EQ(shown->GetWeapon(1), second);
  EXPECT_FALSE(shown->GetWeapon(0)->IsDrawOut()) << "a new weapon is drawn in";
  // A missing weapon model says which item.
  CItemInstance* broken = Wear(user, 0, "no_such_sword");
  EXPECT_EQ(shown->Equip(0), 0);
  EXPECT_NE(All().find("The item " + std::to_string(broken->m_ItemId) + " can not be equipped."), std::string::npos);
  // A helmet for party 0, sex 0 hangs its effect, scaled and tagged.
  Wear(user, 1, "[1;1;other;root;2;0][0;0;helm_fx;root;1.5;1]");
  ASSERT_EQ(shown->Equip(1), 1);
  const CPresentCreature::SEffectData helm = shown->GetEffect("helm_fx", 0);
  ASSERT_NE(helm.pGraph, nullptr) << All();
  EXPECT_EQ(helm.scheme, "armet");
  shown->m_pGraph->UpdateMatrices();
  helm.pGraph->UpdateMatrices();
  EXPECT_NEAR(helm.pGraph->GetWorldScale().x / shown->m_pGraph->GetWorldScale().x, 1.5f, 1e-4);
  // Armour without an entry for the wearer falls back to the row's body skin.
  CItemInstance* robe = Wear(user, 3, "[5;1;robe_skin]");
  lines.clear();
  EXPECT_EQ(shown->Equip(3), 1);
  EXPECT_NE(All().find("The item " + std::to_string(robe->m_ItemId) + " model error."), std::string::npos);
  // An item without a template, a part out of range and a part with no look.
  CItemInstance* unknown = new CItemInstance();
  unknown->m_ItemId = 65000;
  user->GetEquipments()->EquipAt(unknown, 2, false, 0);
  EXPECT_EQ(shown->Equip(2), 0);
  EXPECT_TRUE(LoggedError("pItemClass", "CPresentCreature::Equip")) << All();
  EXPECT_EQ(shown->Equip(13), 0);
  EXPECT_EQ(shown->Equip(7), 0) << "an empty slot";
  Wear(user, 7, "anything");
  EXPECT_EQ(shown->Equip(7), 1) << "slot 7 has no look";
}

}  // namespace
}  // namespace presenttest
