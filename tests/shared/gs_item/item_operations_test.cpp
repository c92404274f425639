// The refinement operations, smithing, soul stones, the use check and the
// container's timers with their events and the server's replies.
#include "item_rules_support.h"
#include "shared/gs_chat/chat_test_support.h"

#include "base/core/ev_clock.h"
#include <set>

#include "base/core/ev_random.h"
#include "shared/gs_item/item_events.h"
#include "shared/gs_item/item_names.h"
#include "shared/misc/game_expression.h"
#include "item_test_support.h"

namespace {

using namespace rulestest;

struct SReply {
  std::string name;
  std::vector<uintptr_t> args;
};
std::vector<SReply> g_replies;
void RecordReply(CGameCreature*, const EvEvent* ev, int count, const EvArg* args) {
  SReply r{ev->GetName(), {}};
  for (int i = 0; i < count; ++i) r.args.push_back(args[i].m_value);
  g_replies.push_back(r);
}

class OperationsTest : public RulesTest {
 protected:
  void SetUp() override {
    RulesTest::SetUp();
    g_replies.clear();
    SetItemReplySender(&RecordReply);
    Attrib(1, 3, 3);
    CItemClass& armour = items.AddClass(100, 5);
    armour.m_Party = ITEM_PARTY_ANY;
    armour.m_UseType = 1;  // worn
    CItemClass& tool = items.AddStackable(303, 1, 10, 32);
    tool.m_OtherParam = "0";
  }
  void TearDown() override {
    SetItemReplySender(nullptr);
    RulesTest::TearDown();
  }
};

TEST_F(OperationsTest, IdentifyingWithTheLastToolRemovesItsSlotAndRaisesTheLinesOnce) {
  const uint32_t item = Put(100, 1), tool = Put(303);
  itemtest::CItemEventRecorder heard;
  heard.Listen<&g_evBagItemRemoved>();
  heard.Listen<&g_evBagItemUpdate>();
  ASSERT_TRUE(bag->IdentifyItemEnd(item, tool, true)) << bag->GetLastError();
  EXPECT_EQ(Item(item)->m_AttribNum, 2);
  EXPECT_EQ(Item(tool), nullptr);
  EXPECT_EQ(heard.names, (std::vector<std::string>{"bag_item_removed", "bag_item_update"}));
  EXPECT_EQ(heard.Int(1, 5), 106);
  EXPECT_FALSE(bag->IdentifyItemEnd(item, 9999, false)) << "an unknown serial";
  EXPECT_EQ(Item(item)->m_AttribNum, 2);
}

TEST_F(OperationsTest, AnUnplaceableProductStillCostsItsMaterialsAndStartsTheCoolDown) {
  items.AddStackable(2, 1, 10);
  items.AddClass(101, 5).m_bTaskItem = true;  // the product goes to the task bag
  items.AddClass(102, 5).m_bTaskItem = true;
  SItemCompose& recipe = items.AddRecipe(7);
  recipe.Product = 101;
  recipe.NeedSkill = 3;
  recipe.Materials = {2};
  recipe.MaterialNums = {2};
  ASSERT_TRUE(user->GetSkills()->AddComposingById(7));
  ASSERT_NE(user->GetSkills()->FindOrAddSkill(items.AddSkill(3).ID, 1), nullptr);
  recipe.CDTime = GetGameExpression()->Compile("30");
  ASSERT_NE(recipe.CDTime, nullptr);
  for (int i = 0; i < 4; ++i) Put(2);
  while (bag->GetFreeSlotCount(false, true) > 0) Put(102);
  EvNowTick = 1000;
  lines.clear();
  ASSERT_TRUE(bag->ComposeItemEnd(7)) << bag->GetLastError();
  EXPECT_TRUE(Logged("ERRO [CItemContainer::ComposeItemEnd] Add Item Error!\n")) << All();
  EXPECT_EQ(bag->GetItemCount(2), 2) << "two of four used";
  EXPECT_EQ(bag->GetItemCount(101), 0);
  EXPECT_EQ(user->GetSkills()->GetComposingCdEndTime(7), 1000u + 30000u);
  // The cool-down now refuses the next compose without a text.
  EXPECT_FALSE(bag->CheckCompose(7, false));
  EXPECT_EQ(bag->GetLastError(), "");
}

TEST_F(OperationsTest, ComposeBeginRecordsTheRecipeAndCancelFiresOnlyWhileComposing) {
  items.AddRecipe(9);
  itemtest::CItemEventRecorder heard;
  heard.Listen<&g_evItemComposeBegin>();
  heard.Listen<&g_evItemComposeEnd>();
  bag->CancelCompose();
  EXPECT_TRUE(heard.names.empty());
  ASSERT_TRUE(bag->ComposeItemBegin(9, false));
  EXPECT_EQ(bag->GetComposing(), 9);
  bag->CancelCompose();
  EXPECT_EQ(heard.names, (std::vector<std::string>{"item_compose_begin", "item_compose_end"}));
  EXPECT_EQ(heard.Int(1, 1), 9);
  EXPECT_EQ(heard.Int(1, 2), 0);
  EXPECT_EQ(bag->GetComposing(), 0);
  EXPECT_FALSE(bag->ComposeItemBegin(10, false)) << "no such recipe";
}

TEST_F(OperationsTest, ClearingAnEnchantmentUnbindsAndEnchantingBinds) {
  items.AddClass(500, 56);
  items.AddClass(501, 55).m_OtherParam = "1";
  items.AddClass(502, 84);
  const uint32_t item = Put(100);
  ASSERT_TRUE(bag->EnchantItem(item, Put(500), Put(501), true)) << bag->GetLastError();
  EXPECT_EQ(Item(item)->m_Bind, ITEM_BIND_BOUND);
  EXPECT_EQ(Item(item)->m_EnchantAttrib, 1);
  EXPECT_EQ(bag->GetUsedSlotCount(true, false), 1) << "both materials used";
  ASSERT_TRUE(bag->EnchantClear(item, Put(502), true)) << bag->GetLastError();
  EXPECT_EQ(Item(item)->m_Bind, 0);
  EXPECT_EQ(Item(item)->m_EnchantAttrib, 0);
  EXPECT_EQ(bag->GetUsedSlotCount(true, false), 1);
  // An enchant attribute that does not exist.
  items.AddClass(503, 55).m_OtherParam = "77";
  lines.clear();
  EXPECT_FALSE(bag->EnchantItem(item, Put(500), Put(503), true));
  EXPECT_TRUE(Logged("ERRO [CItemContainer::EnchantItem] the Attrib NOT EXIST (attrib = 77)\n")) << All();
}

TEST_F(OperationsTest, ASoulFlashCyclesThroughItsAttributeLines) {
  items.AddClass(190, ITEM_TYPE_SOULFLASH);
  items.AddStackable(570, 1, 10, 57);
  const uint32_t flash = Put(190);
  SSoulFlashData data;
  data.m_AttribId = 1;  // three lines
  data.m_AttribNum = 1;
  ASSERT_TRUE(CSoulFlash::SaveSoulFlashToItem(Item(flash), data));
  std::vector<int> seen;
  for (int i = 0; i < 4; ++i) {
    ASSERT_TRUE(bag->RandomSFAttrib(flash, Put(570))) << i;
    ASSERT_TRUE(LoadSoulFlashData(Item(flash), &data));
    seen.push_back(data.m_AttribNum);
  }
  EXPECT_EQ(seen, (std::vector<int>{2, 3, 1, 2}));
  EXPECT_EQ(bag->GetItemCount(570), 0) << "each scroll used";
  const uint32_t plain = Put(100);
  EXPECT_FALSE(bag->RandomSFAttrib(plain, Put(570)));
  EXPECT_EQ(bag->GetLastError(), "msg_randomsfattrib_err1");
}

TEST_F(OperationsTest, TakingOffTwoGemsGivesTwoStonesForOneFee) {
  SoulLua("function GetSoulStonePickOffNeedMoney(l) return 70 end");
  items.system->m_SoulStoneTypes[1] = SSoulStoneType{1, 1.0, {}, {{0, {800, 801}}}};
  items.AddClass(800, ITEM_TYPE_SOULSTONE).m_DefaultAttrib = {20};
  items.AddClass(801, ITEM_TYPE_SOULSTONE).m_DefaultAttrib = {21};
  Attrib(20, 3);
  Attrib(21, 3);
  const uint32_t item = Put(100);
  Item(item)->SetGemAttrib1(20);
  Item(item)->SetGemAttrib3(21);
  user->GetData().m_money = 100;
  ASSERT_TRUE(bag->GemmyPickOff(item, true)) << bag->GetLastError();
  EXPECT_EQ(user->GetData().m_money, 30);
  EXPECT_EQ(Item(item)->GetGemCount(), 0);
  EXPECT_EQ(bag->GetItemCount(800), 1);
  EXPECT_EQ(bag->GetItemCount(801), 1);
}

class DecomposeTest : public OperationsTest {
 protected:
  void SetUp() override {
    OperationsTest::SetUp();
    items.classes->Find(100)->m_MinLevel = 20;
    items.AddStackable(301, 1, 10, 32);
    items.AddStackable(302, 1, 10, 32);
    rules = new CTestResTable<SItemDecompose>();
    items.system->UseDecomposeTable()->SetTable(rules);
  }
  void Rule(int colour) {
    SItemDecompose& row = rules->Add(1);
    row = {1, colour, 0, 99, {301, 302}, {1.0f, 1.0f}};
  }
  void Learn(int level) { ASSERT_NE(user->GetSkills()->FindOrAddSkill(items.AddSkill(18).ID, level), nullptr); }
  // The position of the item in the normal bags.
  bool DecomposeAt(uint32_t serial) {
    const SItemPos pos = bag->GetItemPos(serial);
    return bag->DecomposeItem(pos.bag, pos.row, pos.column);
  }
  CTestResTable<SItemDecompose>* rules = nullptr;
};

TEST_F(DecomposeTest, RefusalsComeInTheirOrderAndKeepTheItem) {
  const uint32_t item = Put(100);
  EXPECT_FALSE(DecomposeAt(item)) << "the skill is not learned";
  EXPECT_EQ(bag->GetLastError(), "");
  Learn(1);
  Item(item)->m_Bind = ITEM_BIND_BOUND;  // also bound: the level comes first
  EXPECT_FALSE(DecomposeAt(item));
  EXPECT_EQ(bag->GetLastError(), "MSG_DECOMP_ERROR4") << "level 1 reaches items of level 10";
  items.classes->Find(100)->m_MinLevel = 10;
  EXPECT_FALSE(DecomposeAt(item));
  EXPECT_EQ(bag->GetLastError(), "MSG_DECOMP_ERROR1") << "no rule gives a product";
  Rule(Item(item)->GetColor());
  EXPECT_FALSE(DecomposeAt(item));
  EXPECT_EQ(bag->GetLastError(), "MSG_DECOMP_ERROR3") << "products rolled, but the item is bound";
  ASSERT_NE(Item(item), nullptr);
  Item(item)->m_Bind = 0;
  while (bag->GetFreeSlotCount(true, false) > 0) Put(100);
  EXPECT_FALSE(DecomposeAt(item));
  EXPECT_EQ(bag->GetLastError(), "MSG_DECOMP_ERROR2") << "two products, one slot freed";
  EXPECT_NE(Item(item), nullptr);
  EXPECT_EQ(bag->GetItemCount(301) + bag->GetItemCount(302), 0);
}

TEST_F(DecomposeTest, TheItemGivesWayToItsProductsAndTheEventCarriesTheTemplateLevel) {
  Learn(3);
  const uint32_t item = Put(100);
  Rule(Item(item)->GetColor());
  // One free slot left: with the decomposed item's own slot the two products fit.
  while (bag->GetFreeSlotCount(true, false) > 1) Put(100);
  itemtest::CItemEventRecorder heard;
  heard.Listen<&g_evBagItemRemoved>();
  heard.Listen<&g_evItemDecompose>();
  ASSERT_TRUE(DecomposeAt(item)) << bag->GetLastError();
  EXPECT_EQ(Item(item), nullptr);
  EXPECT_EQ(bag->GetItemCount(301), 1);
  EXPECT_EQ(bag->GetItemCount(302), 1);
  ASSERT_EQ(heard.names, (std::vector<std::string>{"bag_item_removed", "item_decompose"}));
  EXPECT_EQ(heard.Int(0, 6), 108);
  EXPECT_EQ(heard.words[1][0], reinterpret_cast<uintptr_t>(static_cast<CGameCreature*>(user)));
  EXPECT_EQ(heard.Int(1, 1), 20);
}

TEST_F(OperationsTest, AGemGoesIntoTheFirstEmptySlotWithinTheHolesAndTheStoneIsUsed) {
  items.AddClass(800, ITEM_TYPE_SOULSTONE);
  Attrib(20, 3);
  Attrib(21, 3);
  const uint32_t item = Put(100);
  Item(item)->m_HoleCount = 2;
  Item(item)->SetGemAttrib1(20);
  Item(item)->SetGemValue2(7);
  const uint32_t stone = Put(800, 21);
  itemtest::CItemEventRecorder heard;
  heard.Listen<&g_evBagItemUpdate>();
  const SItemPos at = bag->GetItemPos(item), from = bag->GetItemPos(stone);
  ASSERT_TRUE(bag->GemmyItem(at.bag, at.row, at.column, from.bag, from.row, from.column, false));
  EXPECT_EQ(Item(item)->m_Gems[0].attrib, 20);
  EXPECT_EQ(Item(item)->m_Gems[1].attrib, 21);
  EXPECT_EQ(Item(item)->m_Gems[1].value, 7) << "the slot's value stays";
  EXPECT_EQ(Item(stone), nullptr) << "the stone is used";
  ASSERT_FALSE(heard.names.empty());
  EXPECT_EQ(heard.names[0], "bag_item_update");
  EXPECT_EQ(heard.Int(0, 5), 112);
  // Both holes taken: the third slot stays empty, and the stone is used all the same.
  const uint32_t another = Put(800, 20);
  const SItemPos next = bag->GetItemPos(another);
  ASSERT_TRUE(bag->GemmyItem(at.bag, at.row, at.column, next.bag, next.row, next.column, false));
  EXPECT_EQ(Item(item)->m_Gems[2].attrib, 0);
  EXPECT_EQ(Item(another), nullptr);
  // A stone whose attribute is unknown changes nothing.
  const uint32_t odd = Put(800);
  Item(odd)->m_AttribId = 77;
  Item(item)->m_Gems[1].attrib = 0;
  const SItemPos oddAt = bag->GetItemPos(odd);
  lines.clear();
  EXPECT_FALSE(bag->GemmyItem(at.bag, at.row, at.column, oddAt.bag, oddAt.row, oddAt.column, false));
  EXPECT_TRUE(Logged("ERRO [CItemContainer::GemmyItem] the Attrib NOT EXIST (attrib = 77)\n")) << All();
  EXPECT_EQ(Item(item)->m_Gems[1].attrib, 0);
  EXPECT_NE(Item(odd), nullptr);
  EXPECT_FALSE(bag->GemmyItem(at.bag, at.row, at.column, 5, 0, 0, false)) << "no stone there";
}

TEST_F(OperationsTest, ADrillAddsOneHoleUpToTheColoursLimit) {
  CItemClass& drill = items.AddStackable(690, 1, 10, 69);
  drill.m_InitValue = "1;2";
  drill.m_OtherParam = "5";
  Attrib(31, 1);
  const uint32_t item = Put(100, 31);  // colour 1: one hole at most
  ASSERT_EQ(Item(item)->GetColor(), 1);
  // The attribute rolls its holes from the process's random numbers; this
  // item starts without one whatever earlier tests drew.
  Item(item)->SetHoleCount(0);
  ASSERT_EQ(Item(item)->m_HoleCount, 0);
  const uint32_t drills = Put(690);
  Item(drills)->m_Count = 2;
  itemtest::CItemEventRecorder heard;
  heard.Listen<&g_evBagItemUpdate>();
  ASSERT_TRUE(bag->AddHole(item, drills, true)) << bag->GetLastError();
  EXPECT_EQ(Item(item)->m_HoleCount, 1);
  EXPECT_EQ(Item(drills)->m_Count, 1) << "one drill used";
  ASSERT_FALSE(heard.names.empty());
  EXPECT_EQ(heard.Int(0, 5), 119);
  EXPECT_FALSE(bag->AddHole(item, drills, true));
  EXPECT_EQ(bag->GetLastError(), "MSG_ITEMXXX_1");
  EXPECT_EQ(Item(drills)->m_Count, 1);
  // Unchecked, the count is still held to the limit.
  ASSERT_TRUE(bag->AddHole(item, drills, false));
  EXPECT_EQ(Item(item)->m_HoleCount, 1);
  EXPECT_FALSE(bag->AddHole(item, 4321, false)) << "no such drill";
}

TEST_F(OperationsTest, TheComposeTimerEndsThePendingRecipeAndRepliesWithItsResult) {
  items.AddStackable(2, 1, 10);
  SItemCompose& recipe = items.AddRecipe(7);
  recipe.Product = 101;
  items.AddClass(101, 5);
  recipe.NeedSkill = 3;
  recipe.Materials = {2};
  recipe.MaterialNums = {1};
  ASSERT_TRUE(user->GetSkills()->AddComposingById(7));
  ASSERT_NE(user->GetSkills()->FindOrAddSkill(items.AddSkill(3).ID, 1), nullptr);
  Put(2);
  itemtest::CItemEventRecorder heard;
  heard.Listen<&g_evItemComposeEnd>();
  CItemContainer::SPending& pending = bag->GetPending();
  pending.composeId = 7;
  bag->SetTimer(CItemContainer::TIMER_COMPOSE, 10);
  bag->OnTimer(CItemContainer::TIMER_COMPOSE);
  EXPECT_EQ(bag->GetItemCount(101), 1);
  EXPECT_EQ(bag->GetItemCount(2), 0);
  EXPECT_EQ(pending.composeId, 0);
  const STimerEntry* timer = bag->FindTimer(CItemContainer::TIMER_COMPOSE);
  EXPECT_TRUE(timer == nullptr || !timer->m_bActive) << "disarmed";
  ASSERT_EQ(heard.names, std::vector<std::string>{"item_compose_end"});
  EXPECT_EQ(heard.Int(0, 1), 7);
  EXPECT_EQ(heard.Int(0, 2), 1);
  // Nothing pending: nothing fired, the timer is still disarmed.
  bag->SetTimer(CItemContainer::TIMER_COMPOSE, 10);
  bag->OnTimer(CItemContainer::TIMER_COMPOSE);
  EXPECT_EQ(heard.names.size(), 1u);
  timer = bag->FindTimer(CItemContainer::TIMER_COMPOSE);
  EXPECT_TRUE(timer == nullptr || !timer->m_bActive);
}

class MakeStoneTest : public OperationsTest {
 protected:
  void SetUp() override {
    OperationsTest::SetUp();
    SoulLua("function GetMakeSoulStoneNeed_Base(l) return l * 2 end");
    items.system->m_SoulStoneTypes[3] = SSoulStoneType{3, 1.5, {}, {{0, {850, 851}}}};
    items.system->m_Soul_MakeStone_MinLevel = 30;
    items.system->m_Soul_MakeStone_LowerLev = 10;
    items.AddClass(850, ITEM_TYPE_SOULSTONE).m_MinLevel = 45;
    items.AddClass(851, ITEM_TYPE_SOULSTONE).m_MinLevel = 20;  // too far below level 50
    user->GetData().m_party = 0;
  }
};

TEST_F(MakeStoneTest, AStoneOfTheLevelIsMadeForItsNimbus) {
  user->GetData().m_nimbus = 200;
  EXPECT_EQ(bag->SoulMakeStone(3, true), 850);
  EXPECT_EQ(bag->GetItemCount(850), 1);
  EXPECT_EQ(user->GetData().m_nimbus, 50) << "50 * 2 * 1.5 taken";
  EXPECT_EQ(bag->SoulMakeStone(3, true), 0) << "not enough nimbus left";
  EXPECT_EQ(bag->GetLastError(), "MSG_SOUL_MAKESTONE_ERR2");
  EXPECT_EQ(bag->SoulMakeStone(2, false), 0) << "no such kind";
  user->GetData().m_level = 29;
  user->GetData().m_nimbus = 200;
  EXPECT_EQ(bag->SoulMakeStone(3, false), 0) << "below the least level";
  EXPECT_EQ(user->GetData().m_nimbus, 200);
}

TEST_F(MakeStoneTest, AShortNimbusUncheckedIsTakenAndLoggedAndMakesNothing) {
  user->GetData().m_nimbus = 100;
  lines.clear();
  EXPECT_EQ(bag->SoulMakeStone(3, false), 0);
  EXPECT_EQ(user->GetData().m_nimbus, 0) << "what was taken is not given back";
  EXPECT_EQ(bag->GetItemCount(850), 0);
  const std::string line = "ERRO [SoulMakeStone]: User [" + user->GetData().m_name +
                           "] make stone ERROR! (nimbus1 = 150, nimbus2 = 100) \n";
  EXPECT_TRUE(Logged(line.c_str())) << All();
}

TEST_F(MakeStoneTest, TheMakeStoneTimerFiresItsEventAndRepliesWithTheStone) {
  user->GetData().m_nimbus = 150;
  itemtest::CItemEventRecorder heard;
  heard.Listen<&g_evSoulMakeStoneEnd>();
  CItemContainer::SPending& pending = bag->GetPending();
  pending.makeStoneKind = 3;
  bag->SetTimer(CItemContainer::TIMER_MAKE_STONE, 10);
  bag->OnTimer(CItemContainer::TIMER_MAKE_STONE);
  EXPECT_EQ(bag->GetItemCount(850), 1);
  EXPECT_EQ(pending.makeStoneKind, 0);
  ASSERT_EQ(heard.names, std::vector<std::string>{"soul_makestone_end"});
  EXPECT_EQ(heard.words[0][1], 1u);
  EXPECT_EQ(heard.Int(0, 2), 850);
  ASSERT_EQ(g_replies.size(), 1u);
  EXPECT_EQ(g_replies[0].name, "sev_soul_makestone_result");
  EXPECT_EQ(g_replies[0].args, (std::vector<uintptr_t>{1, 850}));
  const STimerEntry* timer = bag->FindTimer(CItemContainer::TIMER_MAKE_STONE);
  EXPECT_TRUE(timer == nullptr || !timer->m_bActive) << "disarmed";
  // A second round without the nimbus: made false, id 0.
  pending.makeStoneKind = 3;
  bag->OnTimer(CItemContainer::TIMER_MAKE_STONE);
  ASSERT_EQ(g_replies.size(), 2u);
  EXPECT_EQ(g_replies[1].args, (std::vector<uintptr_t>{0, 0}));
  EXPECT_EQ(bag->GetItemCount(850), 1);
}

class SmithingTest : public OperationsTest {
 protected:
  void SetUp() override {
    OperationsTest::SetUp();
    items.classes->Find(100)->m_MinLevel = 40;
    for (int level = 1; level <= 12; ++level) {
      SItemSmithing& row = Row(level);
      row.Gem_Armor = 40;
      row.Falling_Min = 1;
      row.Falling_Max = 3;
    }
    items.AddStackable(400, 1, 99, 40);
    CItemClass& luck = items.AddClass(450, 46);
    luck.m_OtherParam2 = "1";  // protects all but one level
    luck.m_MaxLevel = 99;
    ItemLua("fails = {} function OnSmithingFail(o, s, l, n, m, p) fails[#fails + 1] = n * 10 + p end\n"
            "function OnSmithingSuccess() end function GetSmithingBonusRateOn() return 0 end");
    user->GetData().m_money = 1000000;
  }
  std::vector<int> Fails() {
    std::vector<int> out;
    EXPECT_TRUE(itemScript->DoString("n = #fails"));
    const int n = static_cast<int>(LuaNumber(itemScript, "n"));
    for (int i = 1; i <= n; ++i) {
      EXPECT_TRUE(itemScript->DoString(("v = fails[" + std::to_string(i) + "]").c_str()));
      out.push_back(static_cast<int>(LuaNumber(itemScript, "v")));
    }
    return out;
  }
};

TEST_F(SmithingTest, AFailureAtNineDropsOneToThreeLevelsOrOneWithALuckStone) {
  std::set<int> ends;
  for (int i = 0; i < 60; ++i) {
    const uint32_t item = Put(100);
    Item(item)->m_SmithLevel = 9;
    EXPECT_FALSE(bag->SmithingItem(item, Put(400), 0, 0, 0, 0, true)) << "rate 0 never succeeds";
    ends.insert(Item(item)->m_SmithLevel);
    bag->RemoveItemBySerial(item, true, 0);
  }
  EXPECT_EQ(ends, (std::set<int>{6, 7, 8}));
  for (int i = 0; i < 30; ++i) {
    const uint32_t item = Put(100);
    Item(item)->m_SmithLevel = 9;
    EXPECT_FALSE(bag->SmithingItem(item, Put(400), Put(450), 0, 0, 0, true));
    EXPECT_EQ(Item(item)->m_SmithLevel, 8);
    bag->RemoveItemBySerial(item, true, 0);
  }
  // The script saw the new level and whether the stone protected it.
  std::vector<int> fails = Fails();
  ASSERT_EQ(fails.size(), 90u);
  for (size_t i = 60; i < 90; ++i) EXPECT_TRUE(fails[i] == 80 || fails[i] == 81) << fails[i];
  EXPECT_EQ(bag->GetItemCount(400), 0);
  EXPECT_EQ(bag->GetItemCount(450), 0);
}

// A manager listing a recording chat system beside the item system.
class SmithingMediaTest : public SmithingTest {
 protected:
  SmithingMediaTest() { items.moreSystems = "chat = ChatRecordingSystem\n"; }
  void SetUp() override {
    SmithingTest::SetUp();
    const std::string table =
        "STRID,LAN\nmsg_media_smithing,%s made %s +%d\nmsg_media_smithing_1,%s lost %s +%d to +%d\n";
    ASSERT_TRUE(AddLanguageTableFromMemory("media.csv", table.data(), static_cast<int>(table.size()), nullptr));
    user->GetData().m_name = "Ann";
    items.classes->Find(100)->m_Name = "Blade";
    chattest::ChatTestSystem::Calls().clear();
  }
};

TEST_F(SmithingMediaTest, ASmithingToSevenOrMoreIsAnnouncedWithTheItem) {
  struct Case {
    const char* what;
    int level;  // before
    int rate;
    bool failMedia;
    bool gm;
    const char* text;  // null: no announcement
    int kind;
  };
  const Case cases[] = {
      {"a success to +7", 6, 100, false, false, "Ann made Blade +7", 1},
      {"a success to +6 is not news", 5, 100, false, false, nullptr, 0},
      {"a failure with the switch off", 8, 0, false, false, nullptr, 0},
      {"a failure with the switch on", 8, 0, true, false, "Ann lost Blade +9 to +7", 2},
      {"a GM's success", 6, 100, false, true, nullptr, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    chattest::ChatTestSystem::Calls().clear();
    Row(c.level + 1).Rate = c.rate;
    Row(c.level + 1).Falling_Min = Row(c.level + 1).Falling_Max = 1;
    items.system->m_bSmithingFailMedia = c.failMedia;
    s_PrivCfg[4].isGM = c.gm;
    user->SetPrivLevel(c.gm ? 4 : 0);
    const uint32_t item = Put(100);
    Item(item)->m_SmithLevel = static_cast<uint8_t>(c.level);
    EXPECT_EQ(bag->SmithingItem(item, Put(400), 0, 0, 0, 0, true), c.rate > 0) << bag->GetLastError();
    const std::vector<chattest::SChatCall>& calls = chattest::ChatTestSystem::Calls();
    if (!c.text) {
      EXPECT_TRUE(calls.empty());
    } else {
      ASSERT_EQ(calls.size(), 1u);
      EXPECT_EQ(calls[0].kind, "broadcast");
      EXPECT_EQ(calls[0].channel, CHANNEL_MEDIA);
      EXPECT_EQ(calls[0].flags, CHAT_MSG_WINDOW);
      EXPECT_EQ(calls[0].text, c.text);
      EXPECT_EQ(calls[0].itemCount, 1) << "the smithed item goes with it";
    }
    bag->RemoveItemBySerial(item, true, 0);
  }
  s_PrivCfg[4].isGM = false;
  user->SetPrivLevel(0);
}

TEST_F(SmithingTest, TheFailureHistoryStopsAt255AndANewHighestLevelResetsIt) {
  smithing->Find(6)->Falling_Min = smithing->Find(6)->Falling_Max = 0;
  const uint32_t item = Put(100);
  Item(item)->m_SmithLevel = 5;
  Item(item)->m_SmithingMax = 5;
  for (int i = 0; i < 300; ++i) bag->SmithingItem(item, Put(400), 0, 0, 0, 0, false);
  EXPECT_EQ(Item(item)->m_SmithLevel, 5);
  EXPECT_EQ(Item(item)->m_SmithingFailOnHistory, 255);
  smithing->Find(6)->Rate = 100;
  ASSERT_TRUE(bag->SmithingItem(item, Put(400), 0, 0, 0, 0, false));
  EXPECT_EQ(Item(item)->m_SmithLevel, 6);
  EXPECT_EQ(Item(item)->m_SmithingMax, 6);
  EXPECT_EQ(Item(item)->m_SmithingFailOnHistory, 0);
}

TEST_F(SmithingTest, TheSameLuckStoneTwiceFailsBeforeTakingAnything) {
  const uint32_t item = Put(100), gem = Put(400), luck = Put(450);
  EXPECT_FALSE(bag->SmithingItem(item, gem, luck, luck, 0, 0, true));
  EXPECT_NE(Item(gem), nullptr);
  EXPECT_NE(Item(luck), nullptr);
  EXPECT_EQ(user->GetData().m_money, 1000000);
  EXPECT_FALSE(bag->SmithingItem(item, gem, item, 0, 0, 0, true)) << "the item as a material";
}

TEST_F(SmithingTest, AFailingBonusScriptStopsWithItsLineAndKeepsTheItem) {
  ItemLua("GetSmithingBonusRateOn = nil");
  const uint32_t item = Put(100);
  Item(item)->m_SmithLevel = 3;
  Item(item)->m_SmithingFailScript = 1;
  lines.clear();
  EXPECT_FALSE(bag->SmithingItem(item, Put(400), 0, 0, 0, 0, true));
  EXPECT_TRUE(Logged("ERRO [CItemContainer::SmithingItem] Error Call GetSmithingBonusRateOn\n")) << All();
  EXPECT_EQ(Item(item)->m_SmithLevel, 3);
  EXPECT_EQ(bag->GetItemCount(400), 0) << "the gem stays taken";
}

TEST_F(SmithingTest, TheSmithingTimerFiresItsEventAndRepliesToTheOwner) {
  itemtest::CItemEventRecorder heard;
  heard.Listen<&g_evItemSmithingEnd>();
  const uint32_t item = Put(100), gem = Put(400);
  smithing->Find(1)->Rate = 100;
  CItemContainer::SPending& pending = bag->GetPending();
  pending.smithing[0] = item;
  pending.smithing[1] = gem;
  bag->SetTimer(CItemContainer::TIMER_SMITHING, 10);
  bag->OnTimer(CItemContainer::TIMER_SMITHING);
  EXPECT_EQ(Item(item)->m_SmithLevel, 1);
  EXPECT_EQ(pending.smithing[0], 0u);
  const STimerEntry* timer = bag->FindTimer(CItemContainer::TIMER_SMITHING);
  EXPECT_TRUE(timer == nullptr || !timer->m_bActive) << "disarmed";
  ASSERT_EQ(heard.names, std::vector<std::string>{"item_smithing_end"});
  EXPECT_EQ(static_cast<uint32_t>(heard.words[0][1]), item);
  EXPECT_EQ(heard.words[0][7], 1u);
  ASSERT_EQ(g_replies.size(), 1u);
  EXPECT_EQ(g_replies[0].name, "sev_item_smithing_result");
  EXPECT_EQ(g_replies[0].args, std::vector<uintptr_t>{1});
  // Nothing pending: nothing fired.
  bag->OnTimer(CItemContainer::TIMER_IDENTIFY);
  EXPECT_EQ(g_replies.size(), 1u);
}

TEST_F(OperationsTest, FourStonesOfLevelTwoCostTheThirdEntryEvenWithoutAProduct) {
  items.system->m_SoulStoneTypes[4] = SSoulStoneType{4, 1.0, {10, 20, 30}, {{0, {900}}}};
  items.system->m_SoulStone_OpenLev = 5;
  CItemClass& stone = items.AddClass(900, ITEM_TYPE_SOULSTONE);
  stone.m_MinLevel = SoulStoneItemLevel(2);
  stone.m_WeaponType = 4;
  user->GetData().m_party = 0;
  user->GetData().m_money = 100;
  uint32_t s[4];
  for (uint32_t& serial : s) serial = Put(900);
  EXPECT_TRUE(bag->CheckSoulStoneCompose(s[0], s[1], s[2], s[3])) << bag->GetLastError();
  EXPECT_EQ(bag->SoulStoneCompose(s[0], s[1], s[2], s[3], true), 0) << "no stone of level 3";
  EXPECT_EQ(user->GetData().m_money, 70) << "the fee of index 2 stays taken";
  EXPECT_EQ(bag->GetItemCount(900), 4) << "the stones stay";
  CItemClass& next = items.AddClass(901, ITEM_TYPE_SOULSTONE);
  next.m_MinLevel = SoulStoneItemLevel(3);
  items.system->m_SoulStoneTypes[4].partyItems[0].second.push_back(901);
  EXPECT_EQ(bag->SoulStoneCompose(s[0], s[1], s[2], s[3], true), 901);
  EXPECT_EQ(bag->GetItemCount(900), 0);
  EXPECT_EQ(bag->GetItemCount(901), 1);
  EXPECT_EQ(user->GetData().m_money, 40);
  EXPECT_FALSE(bag->CheckSoulStoneCompose(1, 2, 3, 4));
  EXPECT_EQ(bag->GetLastError(), "MSG_STONECOMPOSE_ERR1");
}

class UseCheckTest : public OperationsTest {
 protected:
  void SetUp() override {
    OperationsTest::SetUp();
    user->ChangeSpecialState(SS_ATTACK, true, false);
    CItemClass& potion = items.AddStackable(20, 1, 10, 20);
    potion.m_UseType = 2;
    potion.m_Party = ITEM_PARTY_ANY;
    CItemClass& scroll = items.AddClass(30, 30);
    scroll.m_UseType = 2;
    scroll.m_Party = ITEM_PARTY_ANY;
    EvNowTick = 50000;
  }
};

TEST_F(UseCheckTest, ACoolDownEndingSoonPassesWithEnoughSlack) {
  const uint32_t scroll = Put(30);
  bag->SetItemCd(30, EvNowTick + 300);
  EXPECT_TRUE(bag->CheckUseItemBySerial(scroll, nullptr, 0, 500)) << bag->GetLastError();
  EXPECT_FALSE(bag->CheckUseItemBySerial(scroll, nullptr, 0, 0));
  EXPECT_EQ(bag->GetLastError(), "MSG_ITEM_BUSY");
  user->m_bCooldownSwitch = 0;
  EXPECT_TRUE(bag->CheckUseItemBySerial(scroll, nullptr, 0, 0)) << "cool-downs not checked";
  EXPECT_FALSE(bag->CheckUseItemBySerial(4321, nullptr, 0, 0));
  EXPECT_EQ(bag->GetLastError(), "");
}

TEST_F(UseCheckTest, RefusalsComeInTheirOrder) {
  const uint32_t potion = Put(20), scroll = Put(30);
  items.classes->Find(20)->m_MinLevel = 99;  // would fail the level test later
  user->GetData().m_hp = user->GetData().GetMaxHp();
  EXPECT_FALSE(bag->CheckUseItemBySerial(potion, nullptr, 0, 0));
  EXPECT_EQ(bag->GetLastError(), "MSG_HP_REACH_MAX") << "before the level test";
  struct Case {
    const char* what;
    int minLevel, maxLevel, level;
    const char* error;
  } cases[] = {{"inside", 20, 40, 30, ""},
               {"above a window", 20, 40, 41, "level 20-40"},
               {"below an open bound", 20, 99, 19, "level 20"},
               {"above an open bound", 20, 99, 90, ""}};
  for (const Case& c : cases) {
    items.classes->Find(30)->m_MinLevel = c.minLevel;
    items.classes->Find(30)->m_MaxLevel = c.maxLevel;
    user->GetData().m_level = static_cast<int16_t>(c.level);
    EXPECT_EQ(bag->CheckUseItemBySerial(scroll, nullptr, 0, 0), std::string(c.error).empty()) << c.what;
    EXPECT_EQ(bag->GetLastError(), c.error) << c.what;
  }
  user->GetData().m_pk = 360;
  EXPECT_FALSE(bag->CheckUseItemBySerial(scroll, nullptr, 0, 0));
  EXPECT_EQ(bag->GetLastError(), "MSG_PK_DISABLE_USE") << "360 until the settings are read";
  user->GetData().m_pk = 0;
  items.classes->Find(30)->m_UseType = 1;
  EXPECT_FALSE(bag->CheckUseItemBySerial(scroll, nullptr, 0, 0));
  EXPECT_EQ(bag->GetLastError(), "MSG_ITEM_CANNOT_RELEASE");
}

}  // namespace
