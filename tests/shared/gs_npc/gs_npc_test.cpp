// The NPC game system: abstract by name, found as "npc" through a
// subclass, the seven tables loaded in order with the localised common
// file for the NPC and pet tables only, each missing table stopping Init
// with its own line, Exit releasing what was made; and the NPC events.
#include <cstdio>
#include <set>
#include <string>

#include "npc_test_support.h"
#include "shared/gs_creature/cre_events.h"
#include "shared/gs_npc/npc_events.h"

namespace {

using npctest::NpcTest;
using npctest::SNpcFiles;

std::string AssertionText(void (*call)()) {
  try {
    call();
  } catch (const char* text) {
    return text;
  } catch (...) {
    return "thrown";
  }
  return "";
}

class GsNpcTest : public NpcTest {
 protected:
  void SetUp() override {
    NpcTest::SetUp();
    PutLanguage();
    ASSERT_TRUE(StartLocalize());
    lines.clear();
  }
  bool AllTablesAbsent() const {
    return !GetItemDropBagTable() && !GetDropColorTable() && !GetWorldDropTable() && !GetNpcTable() &&
           !GetForceTable() && !GetSmallPetTable() && !GetPetTable();
  }
};

TEST_F(GsNpcTest, TheSharedClassRefusesToBeMadeByName) {
  EXPECT_EQ(EvClassType::CreateInstanceByName("CGsNpc"), nullptr);
  EXPECT_TRUE(Logged("ERRO Cannot instanciate abstract class CGsNpc.")) << All();
  EXPECT_TRUE(CGsNpc::ms_classType.IsDerivedFrom(&CGameSystemImp::ms_classType));
  // The test subclass is made by name.
  ev_base::EvObject* made = EvClassType::CreateInstanceByName("CGsNpcTest");
  ASSERT_NE(made, nullptr);
  EXPECT_TRUE(made->IsKindOf(&CGsNpc::ms_classType));
  delete made;
}

TEST_F(GsNpcTest, TheSevenTablesLoadAndAnswerTheirLookups) {
  SNpcFiles::PutAll();
  ASSERT_TRUE(StartSystems("npc = \"CGsNpcTest\"\n")) << All();
  CGsNpc* npc = GetGsNpc();
  ASSERT_NE(npc, nullptr);
  EXPECT_EQ(npc, manager->FindByName("npc"));
  EXPECT_EQ(npc->m_pAIMgr, nullptr);
  ASSERT_NE(GetNpcData(101), nullptr);
  EXPECT_EQ(GetNpcData(101)->Name, "Guard");
  EXPECT_EQ(GetNpcData(102), nullptr);
  ASSERT_NE(GetForceData(1), nullptr);
  EXPECT_EQ(GetForceData(1)->credit, 10);
  ASSERT_NE(GetItemDropBag(1), nullptr);
  EXPECT_EQ(GetItemDropBag(1)->items, std::vector<int32_t>{101});
  ASSERT_NE(GetSmallPetExp(1), nullptr);
  EXPECT_EQ(GetSmallPetExp(1)->NEXT_LEV_TIME, 5400);
  ASSERT_NE(GetPetTypeData(1), nullptr);
  EXPECT_EQ(GetPetTypeData(1)->Skills.size(), 1u);
  EXPECT_EQ(GetColorDropList().size(), 8u);
  EXPECT_EQ(GetWorldDropList().size(), 1u);
  EXPECT_EQ(GetColorDropRates(3, 5) ? GetColorDropRates(3, 5)[0] : -1.0f, 1.0f);
  EXPECT_EQ(GetColorDropRates(3, 11), nullptr);
  StopSystems();
  // Exit released every table, and the look-ups answer null.
  EXPECT_TRUE(AllTablesAbsent());
  EXPECT_EQ(GetNpcData(101), nullptr);
  EXPECT_EQ(GetForceData(1), nullptr);
  EXPECT_EQ(GetPetTypeData(1), nullptr);
  EXPECT_EQ(GetSmallPetExp(1), nullptr);
  EXPECT_EQ(GetItemDropBag(1), nullptr);
  // The cache went with the system: without a manager the assertion fails.
  EXPECT_NE(AssertionText([] { GetGsNpc(); }).find("pGsNpc"), std::string::npos);
}

TEST_F(GsNpcTest, WithoutAnNpcSystemTheAccessorAsserts) {
  ASSERT_TRUE(StartSystems("")) << All();
  const std::string text = AssertionText([] { GetGsNpc(); });
  EXPECT_NE(text.find("pGsNpc"), std::string::npos) << text;
}

TEST_F(GsNpcTest, LoadingAgainRefillsTheDropListsInsteadOfDoublingThem) {
  SNpcFiles::PutAll();
  ASSERT_TRUE(StartSystems("npc = \"CGsNpcTest\"\n")) << All();
  const size_t colours = GetColorDropList().size(), drops = GetWorldDropList().size();
  ASSERT_TRUE(GetGsNpc()->Init(nullptr));
  EXPECT_EQ(GetColorDropList().size(), colours);
  EXPECT_EQ(GetWorldDropList().size(), drops);
  ASSERT_NE(GetNpcData(101), nullptr);
}

// Each table missing in turn: Init stops there with its line, the tables
// before it stay (until Exit) and none after it is made.
struct MissingCase {
  const char* file;
  const char* line;
  int made;  // tables made before the failure, the failing one included
};

const MissingCase kMissing[] = {
    {"local/chs/npc/item_drop_bag.csv", "ERRO 初始化[item_drop_bag.csv]出错\n", 1},
    {"local/chs/npc/item_drop_color.csv", "ERRO 初始化[item_drop_color.csv]出错\n", 2},
    {"local/chs/npc/world_drop.csv", "ERRO 初始化[good_item_drop.csv]出错\n", 3},
    {"local/common/npc/npc.csv", "ERRO 初始化 [NPC] 表格出错\n", 4},
    {"local/chs/npc/force.csv", "ERRO 初始化 [Force] 表格出错\n", 5},
    {"local/chs/npc/small_pet.csv", "ERRO 初始化 [small_pet] 表格出错\n", 6},
    {"local/common/npc/pet.csv", "ERRO 初始化 [宠物] 表格出错\n", 7},
};

TEST_F(GsNpcTest, InitStopsAtEachMissingTableWithItsLine) {
  for (const MissingCase& c : kMissing) {
    SNpcFiles::PutAll();
    ASSERT_EQ(remove(c.file), 0) << c.file;
    lines.clear();
    EXPECT_FALSE(StartSystems("npc = \"CGsNpcTest\"\n")) << c.file;
    EXPECT_TRUE(Logged(c.line)) << c.file << All();
    const void* tables[] = {GetItemDropBagTable(), GetDropColorTable(), GetWorldDropTable(), GetNpcTable(),
                            GetForceTable(),       GetSmallPetTable(),  GetPetTable()};
    for (int i = 0; i < 7; ++i) EXPECT_EQ(tables[i] != nullptr, i < c.made) << c.file << " table " << i;
    StopSystems();
    EXPECT_TRUE(AllTablesAbsent()) << c.file;
  }
}

TEST_F(GsNpcTest, TheNpcTableFallsBackToTheCommonFileButTheForceTableDoesNot) {
  SNpcFiles::PutAll(true);
  ASSERT_TRUE(StartSystems("npc = \"CGsNpcTest\"\n")) << All();
  ASSERT_NE(GetNpcData(101), nullptr);
  StopSystems();
  // The language directory's own copy wins over the common one.
  Put("local/chs/npc/npc.csv", "ID,Type,Name\n101,1,Localised\n");
  ASSERT_TRUE(StartSystems("npc = \"CGsNpcTest\"\n")) << All();
  ASSERT_NE(GetNpcData(101), nullptr);
  EXPECT_EQ(GetNpcData(101)->Name, "Localised");
  StopSystems();
  // A force table in the common directory only is not found.
  ASSERT_EQ(rename("local/chs/npc/force.csv", "local/common/npc/force.csv"), 0);
  lines.clear();
  EXPECT_FALSE(StartSystems("npc = \"CGsNpcTest\"\n"));
  EXPECT_TRUE(Logged("ERRO 初始化 [Force] 表格出错\n")) << All();
}

// ---- events ----

struct EventCase {
  const EvEvent* ev;
  const char* name;
  const char* format;
  uint32_t flags;
};

const EventCase kEvents[] = {
    {&g_evC2SCancelInteractive, "EV_C2S_Cancel_Interactive", "d", ED_CLIENT_TO_SERVER},
    {&g_evS2CCancelInteractive, "EV_S2C_Cancel_Interactive", "d", ED_SERVER_TO_CLIENT},
    {&g_evC2SUseGroupTaskItem, "EV_C2S_UseGroupTaskItem", "d", ED_CLIENT_TO_SERVER},
    {&g_evPetSkillAutoRelease, "EV_PetSkillAutoRelease", "dii", ED_CLIENT_TO_SERVER},
    {&g_evUserPetReturn, "UserPet Return", "p", ED_LOCAL},
    {&g_evDropItemInfo, "EV_DropItemInfo", "pp", ED_LOCAL},
    {&g_evAutoLootItem, "EV_AutoLootItem", "pp", ED_LOCAL},
    {&g_evC2SLootBodyOne, "EV_C2S_LootBody_One", "dd", ED_CLIENT_TO_SERVER},
    {&g_evC2SLootBodyAll, "EV_C2S_LootBody_All", "d", ED_CLIENT_TO_SERVER},
    {&g_evC2SViewDropItem, "EV_C2S_ViewDropItem", "d", ED_CLIENT_TO_SERVER},
    {&g_evC2SCancelViewDropItem, "EV_C2S_CancelViewDropItem", "d", ED_CLIENT_TO_SERVER},
    {&g_evC2SUserRoll, "EV_C2S_UserRoll", "dd", ED_CLIENT_TO_SERVER},
    {&g_evC2SUserCancelRoll, "EV_C2S_UserCancelRoll", "dd", ED_CLIENT_TO_SERVER},
    {&g_evC2SCaptainAssign, "EV_C2S_CaptainAssign", "dds", ED_CLIENT_TO_SERVER},
    {&g_evS2CLootBodyOne, "EV_S2C_LootBody_One", "dd", ED_SERVER_TO_CLIENT},
    {&g_evS2CLootBodyAll, "EV_S2C_LootBody_All", "d", ED_SERVER_TO_CLIENT},
    {&g_evS2CViewDropItem, "EV_S2C_ViewDropItem", "dm", ED_SERVER_TO_CLIENT},
    {&g_evS2CGetNimbus, "EV_S2C_GetNimbus", "dm", ED_SERVER_TO_CLIENT},
    {&g_evS2CRoll, "EV_S2C_Roll", "dm", ED_SERVER_TO_CLIENT},
    {&g_evS2CDropItem, "EV_S2C_DropItem", "dm", ED_SERVER_TO_CLIENT},
    {&g_evS2CNpcBeGrasped, "EV_S2C_NpcBeGrasped", "dm", ED_SERVER_TO_CLIENT},
    {&g_evS2CNpcAttackFlagChanged, "EV_S2C_NpcAttackFlagChanged", "dm", ED_SERVER_TO_CLIENT},
    {&g_evS2CDoorOpened, "EV_S2C_DoorOpened", "d", ED_SERVER_TO_CLIENT},
    {&g_evS2CDoorClosed, "EV_S2C_DoorClosed", "d", ED_SERVER_TO_CLIENT},
    {&g_evS2CStickFlag, "EV_S2C_StickFlag", "d", ED_SERVER_TO_CLIENT},
    {&g_evDoorOpened, "EV_DoorOpened", "p", ED_LOCAL},
    {&g_evDoorClosed, "EV_DoorClosed", "p", ED_LOCAL},
    {&g_evStickFlag, "EV_StickFlag", "p", ED_LOCAL},
    {&g_evUpdateUserPetExp, "EV_UpdateUserPetExp", "pi", ED_LOCAL},
    {&g_evUpdateUserPetEnjoyRate, "EV_UpdateUserPetEnjoyRate", "pi", ED_LOCAL},
    {&g_evUpdateUserPetDpsArm, "EV_UpdateUserPetDpsArm", "p", ED_LOCAL},
    {&g_evUpdateUserPetClose, "EV_UpdateUserPetClose", "p", ED_LOCAL},
    {&g_evC2SReCallPet, "EV_C2S_ReCallPet", "d", ED_CLIENT_TO_SERVER},
    {&g_evC2SPetCommand, "EV_C2S_PetCommand", "dd", ED_CLIENT_TO_SERVER},
    {&g_evC2SRenamePet, "EV_C2S_RenamePet", "s", ED_CLIENT_TO_SERVER},
    {&g_evC2SRenameSmallPet, "EV_C2S_RenameSmallPet", "s", ED_CLIENT_TO_SERVER},
    {&g_evC2SSavePet, "EV_C2S_SavePet", "", ED_CLIENT_TO_SERVER},
    {&g_evC2SFreePet, "EV_C2S_FreePet", "i", ED_CLIENT_TO_SERVER},
    {&g_evC2SFreeCurrentPet, "EV_C2S_FreeCurrentPet", "", ED_CLIENT_TO_SERVER},
    {&g_evC2SCarryPet, "EV_C2S_CarryPet", "i", ED_CLIENT_TO_SERVER},
    {&g_evC2SReleasePet, "EV_C2S_ReleasePet", "", ED_CLIENT_TO_SERVER},
    {&g_evC2SRecallPet, "EV_C2S_RecallPet", "", ED_CLIENT_TO_SERVER},
    {&g_evC2SAddPoint, "EV_C2S_AddPoint", "i", ED_CLIENT_TO_SERVER},
    {&g_evC2SFeedPet, "EV_C2S_FeedPet", "di", ED_CLIENT_TO_SERVER},
    {&g_evC2SPetLoot, "EV_C2S_PetLoot", "d", ED_CLIENT_TO_SERVER},
    {&g_evS2CNpcBeTamed, "EV_S2C_NpcBeTamed", "dd", ED_SERVER_TO_CLIENT},
    {&g_evS2CPetView, "EV_S2C_PetView", "d", ED_SERVER_TO_CLIENT},
    {&g_evS2CPetUpdateSingle, "EV_S2C_PetUpdateSingle", "ibm", ED_SERVER_TO_CLIENT},
    {&g_evS2CPetCall, "EV_S2C_PetCall", "biddb", ED_SERVER_TO_CLIENT},
    {&g_evSevPetLevelUp, "SEV_PetLevelUp", "di", ED_LOCAL},
    {&g_evPetCallBack, "EV_PetCallBack", "db", ED_LOCAL},
    {&g_evS2CCombatPetHungry, "EV_S2C_CombatPetHungry", "db", ED_SERVER_TO_CLIENT},
    {&g_evC2SPetFeedAuto, "EV_C2S_PetFeedAuto", "iw", ED_CLIENT_TO_SERVER},
    {&g_evS2CPetFeedAuto, "EV_S2C_PetFeedAuto", "iw", ED_SERVER_TO_CLIENT},
    {&g_evSevNpcBeTamed, "SEV_NpcBeTamed", "pp", ED_LOCAL},
    {&g_evSevNpcPreBeTamed, "SEV_NpcPreBeTamed", "pp", ED_LOCAL},
    {&g_evSevPetHpMpChanged, "SEV_Pet_HpMpChanged", "p", ED_LOCAL},
    {&g_evNpcBeTamedShowLocal, "EV_NpcBeTamed_Show", "pp", ED_LOCAL},
    {&g_evSevPetLeaveView, "SEV_PetLeaveView", "pd", ED_LOCAL},
};

TEST(NpcEvents, EveryEventCarriesItsFormatDirectionAndSet) {
  int network = 0, local = 0;
  std::set<std::string> names;
  for (const EventCase& c : kEvents) {
    EXPECT_TRUE(names.insert(c.name).second) << c.name;
    const EvEvent* found = EvEvent::Find(c.name);
    EXPECT_EQ(found, c.ev) << c.name;
    EXPECT_STREQ(c.ev->GetName(), c.name);
    EXPECT_STREQ(c.ev->GetFormat(), c.format) << c.name;
    EXPECT_EQ(c.ev->GetFlags(), c.flags) << c.name;
    if (c.flags == ED_LOCAL) {
      ++local;
      EXPECT_EQ(c.ev->GetEventSet(), nullptr) << c.name;
    } else {
      ++network;
      EXPECT_EQ(c.ev->GetEventSet(), GetServerClientEventSet()) << c.name;
    }
  }
  EXPECT_EQ(network, GetNpcNetEventCount());
  EXPECT_EQ(local, g_npcLocalEventCount);
  for (int i = 0; i < GetNpcNetEventCount(); ++i) EXPECT_TRUE(names.count(g_npcNetEvents[i]->GetName()));
  for (int i = 0; i < g_npcLocalEventCount; ++i) EXPECT_TRUE(names.count(g_npcLocalEvents[i]->GetName()));
  EXPECT_FALSE(EvEvent::HasDefinitionError()) << EvEvent::GetDefinitionError();
}

// The few NPC events the creature module declared first keep one definition.
TEST(NpcEvents, TheCreatureModulesNpcEventsAreTheOnlyDefinitions) {
  const EventCase kCases[] = {
      {&g_evVidwDropItem, "CEV_VidwDropItem", "pd", ED_LOCAL},
      {&g_evC2SInteractive, "EV_C2S_Interactive", "d", ED_CLIENT_TO_SERVER},
      {&g_evPetCommand, "EV_PetCommand", "dd", ED_CLIENT_TO_SERVER},
      {&g_evPetState, "EV_PetState", "d", ED_CLIENT_TO_SERVER},
      {&g_evPetUseSkill, "EV_PetUseSKill", "dd", ED_CLIENT_TO_SERVER},
      {&g_evUserPetAttack, "UserPet Attack", "ppb", ED_LOCAL},
  };
  for (const EventCase& c : kCases) {
    EXPECT_EQ(EvEvent::Find(c.name), c.ev) << c.name;
    EXPECT_STREQ(c.ev->GetFormat(), c.format) << c.name;
    EXPECT_EQ(c.ev->GetFlags(), c.flags) << c.name;
  }
}

}  // namespace
