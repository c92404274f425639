// The refinement checks: each check's tests in their order with their keys,
// one table per check, and the smithing price and luck-stone rules.
#include "item_rules_support.h"

#include "base/core/ev_clock.h"

namespace {

using namespace rulestest;

class ChecksTest : public RulesTest {
 protected:
  void SetUp() override {
    RulesTest::SetUp();
    Attrib(1, 3, 3);  // colour 3, three lines
    Attrib(2, 2, 1);
    CItemClass& armour = items.AddClass(100, 5);  // armour of level 40, worn
    armour.m_MinLevel = 40;
    armour.m_UseType = 1;
    for (int colour = 1; colour <= 6; ++colour) {
      CItemClass& tool = items.AddClass(static_cast<uint16_t>(300 + colour), 29 + colour);
      tool.m_OtherParam = "30";
      tool.m_OtherParam2 = "50";
    }
    CItemClass& wide = items.AddClass(310, 32);  // colour 3, no upper bound
    wide.m_OtherParam = "0";
    items.AddClass(10051, 32);  // the beginner's tool, colour 3
  }
};

TEST_F(ChecksTest, IdentifyTestsInOrder) {
  struct Case {
    const char* what;
    uint16_t tool;
    int attribNum;    // lines already identified
    int minLevel;     // of the item's template
    bool operate, ride, withItem, withAttrib;
    int bind;
    const char* error;  // nullptr: accepted
  } cases[] = {
      {"accepted", 303, 1, 40, true, false, true, true, 0, nullptr},
      {"operate off", 303, 1, 40, false, false, true, true, 0, "MSG_USE_ERROR_OTHER"},
      {"riding", 303, 1, 40, true, true, true, true, 0, "MSG_RIDE_OPERROR"},
      {"no item", 303, 1, 40, true, false, false, true, 0, "MSG_IDENTIFY_ERROR1"},
      {"no attribute", 303, 1, 40, true, false, true, false, 0, "MSG_IDENTIFY_ERROR3"},
      {"all lines known", 303, 3, 40, true, false, true, true, 0, "MSG_IDENTIFY_ERROR4"},
      {"tool of colour class 2", 302, 1, 40, true, false, true, true, 0, "MSG_IDENTIFY_ERROR5"},
      {"class 2 whatever the level", 302, 1, 99, true, false, true, true, 0, "MSG_IDENTIFY_ERROR5"},
      {"level above the window", 303, 1, 51, true, false, true, true, 0, "MSG_IDENTIFY_ERROR6"},
      {"level below the window", 303, 1, 29, true, false, true, true, 0, "MSG_IDENTIFY_ERROR6"},
      {"empty upper bound takes 99", 310, 1, 99, true, false, true, true, 0, nullptr},
      {"beginner's tool above level 10", 10051, 1, 11, true, false, true, true, 1, "msg_newbie_identify_1"},
      {"beginner's tool on a free item", 10051, 1, 10, true, false, true, true, 0, "msg_newbie_identify"},
      {"beginner's tool on a bound item", 10051, 1, 10, true, false, true, true, 1, nullptr},
  };
  for (const Case& c : cases) {
    bag->RemoveAllItems(true, true);
    items.classes->Find(100)->m_MinLevel = c.minLevel;
    if (c.operate != user->IsStateOn(SS_USE_ITEM)) user->ChangeSpecialState(SS_USE_ITEM, c.operate, false);
    user->m_rideItemSerial = c.ride ? 999 : 0;
    const uint32_t item = c.withItem ? Put(100, c.withAttrib ? 1 : 0) : 12345;
    if (c.withItem) {
      Item(item)->m_AttribNum = static_cast<uint8_t>(c.attribNum);
      Item(item)->m_Bind = c.bind;
    }
    const uint32_t tool = Put(c.tool);
    EXPECT_EQ(bag->CheckIdentify(item, tool), c.error == nullptr) << c.what;
    EXPECT_EQ(bag->GetLastError(), c.error ? c.error : "") << c.what;
  }
  user->m_rideItemSerial = 0;
  const uint32_t item = Put(100, 1);
  EXPECT_FALSE(bag->CheckIdentify(item, 777));
  EXPECT_EQ(bag->GetLastError(), "MSG_IDENTIFY_ERROR2");
}

TEST_F(ChecksTest, GemTestsInOrder) {
  Attrib(20, 3, 1, "fire");
  Attrib(21, 3, 1, "fire");
  Attrib(22, 3, 1, "ice");
  CItemClass& stone = items.AddClass(200, ITEM_TYPE_SOULSTONE);
  stone.m_GemmyLevel = 30;
  stone.m_GemmyType = {5, 19};
  items.AddClass(201, 60);  // not a soul stone
  items.AddClass(102, 4).m_MinLevel = 40;  // a type the stone does not take
  struct Case {
    const char* what;
    uint16_t itemId;
    int holes;
    uint16_t gems[3];
    uint16_t stoneId, stoneAttrib;
    int minLevel;
    const char* error;
  } cases[] = {
      {"accepted", 100, 2, {22, 0, 0}, 200, 20, 40, nullptr},
      {"holes full", 100, 2, {22, 21, 0}, 200, 20, 40, "MSG_GEMMY_ERROR4"},
      {"no holes", 100, 0, {0, 0, 0}, 200, 20, 40, "MSG_GEMMY_ERROR8"},
      {"same kind though a hole is free", 100, 3, {21, 0, 0}, 200, 20, 40, "MSG_SSTONE_ERR1"},
      {"stone without attribute", 100, 2, {0, 0, 0}, 200, 0, 40, "MSG_SSTONE_ERR1"},
      {"below the stone's level", 100, 2, {0, 0, 0}, 200, 20, 29, "MSG_GEMMY_ERROR5"},
      {"type the stone does not take", 102, 2, {0, 0, 0}, 200, 20, 40, "MSG_GEMMY_ERROR6"},
      {"not a soul stone", 100, 2, {0, 0, 0}, 201, 20, 40, ""},
  };
  for (const Case& c : cases) {
    bag->RemoveAllItems(true, true);
    items.classes->Find(c.itemId)->m_MinLevel = c.minLevel;
    const uint32_t item = Put(c.itemId);
    Item(item)->m_HoleCount = static_cast<uint8_t>(c.holes);
    Item(item)->SetGemAttrib1(c.gems[0]);
    Item(item)->SetGemAttrib2(c.gems[1]);
    Item(item)->SetGemAttrib3(c.gems[2]);
    const uint32_t gem = Put(c.stoneId, c.stoneAttrib);
    EXPECT_EQ(bag->CheckGemmy(item, gem), c.error == nullptr) << c.what;
    EXPECT_EQ(bag->GetLastError(), c.error ? c.error : "") << c.what;
  }
}

TEST_F(ChecksTest, AComposeWaitingForItsCoolDownIsRefusedWithoutText) {
  SItemCompose& recipe = items.AddRecipe(7);
  recipe.NeedSkill = 3;
  recipe.NeedSkillLev = 2;
  recipe.Materials = {2};
  recipe.MaterialNums = {2};
  items.AddStackable(2, 1, 10);
  struct Case {
    const char* what;
    bool learned;
    int skillLevel;
    int held;
    uint32_t cdEnd;
    const char* error;
  } cases[] = {
      {"accepted", true, 2, 2, 0, nullptr},
      {"recipe not learned", false, 2, 2, 0, "MSG_LIFESKILL_COMPOSING_NONE"},
      {"skill missing", true, 0, 2, 0, "MSG_LIFESKILL_ERROR1"},
      {"skill too low", true, 1, 2, 0, "MSG_LIFESKILL_ERROR2"},
      {"material short", true, 2, 1, 0, "MSG_LIFESKILL_ERROR3"},
      {"cool-down running", true, 2, 2, 5000, ""},
      {"cool-down over", true, 2, 2, 900, nullptr},
  };
  EvNowTick = 1000;
  for (const Case& c : cases) {
    bag->RemoveAllItems(true, true);
    SetCurrentRelease(nullptr);
    CSkillContainer* skills = user->GetSkills();
    skills->RemoveComposing(7);
    if (c.learned) {
      ASSERT_TRUE(skills->AddComposingById(7));
    }
    skills->RemoveSkill(3);
    if (c.skillLevel) {
      ASSERT_NE(skills->FindOrAddSkill(items.AddSkill(3).ID, c.skillLevel), nullptr);
    }
    for (int i = 0; i < c.held; ++i) Put(2);
    user->GetSkills()->SetComposingCdEndTime(7, c.cdEnd);
    EXPECT_EQ(bag->CheckCompose(7, true), c.error == nullptr) << c.what;
    EXPECT_EQ(bag->GetLastError(), c.error ? c.error : "") << c.what;
  }
  EXPECT_FALSE(bag->CheckCompose(8, true)) << "no such recipe";
  EXPECT_EQ(bag->GetLastError(), "");
}

TEST_F(ChecksTest, TheSmithingFareFollowsTheTemplateLevel) {
  SItemSmithing& row = Row(1);
  row.Fare_Armor = 1000;
  row.Fare_Trump = 300;
  items.AddClass(110, 1);
  items.AddClass(111, 17);  // no fare column
  struct Case {
    uint16_t id;
    int level;
    uint32_t fare;
  } cases[] = {{100, 0, 500},  {100, 30, 500},  {100, 31, 1000},        {100, 60, 1000},
               {100, 61, 2000}, {100, -5, 1000}, {110, 40, 300}, {111, 40, 2000000000u}};
  for (const Case& c : cases) {
    items.classes->Find(c.id)->m_MinLevel = c.level;
    const uint32_t serial = Put(c.id);
    EXPECT_EQ(GetSmithingFare(Item(serial)), c.fare) << c.id << " at " << c.level;
  }
  const uint32_t high = Put(100);
  Item(high)->m_SmithLevel = 1;  // no row for level 2
  EXPECT_EQ(GetSmithingFare(Item(high)), 2000000000u);
}

class SmithingCheckTest : public ChecksTest {
 protected:
  void SetUp() override {
    ChecksTest::SetUp();
    SItemSmithing& row = Row(1);
    row.Fare_Armor = 1000;
    row.Gem_Armor = 40;
    row.Rate = 50;
    CItemClass& gem = items.AddClass(400, 40);
    gem.m_OtherParam = "1";
    items.AddClass(401, 41);
    CItemClass& luck = items.AddClass(450, 46);  // a luck stone: a quarter off
    luck.m_OtherParam = "10;25";
    luck.m_MinLevel = 1;
    luck.m_MaxLevel = 99;
    items.classes->Find(100)->m_MinLevel = 40;  // the full fare
  }
};

TEST_F(SmithingCheckTest, TwoLuckStonesOfAQuarterHalveTheFee) {
  const uint32_t item = Put(100), gem = Put(400), first = Put(450), second = Put(450);
  EXPECT_DOUBLE_EQ(GetSmithingFareDiscount(Item(item), Item(first)), 0.25);
  EXPECT_DOUBLE_EQ(GetSmithingMaterialRate(Item(item), Item(first)), 0.10);
  user->GetData().m_money = 499;
  EXPECT_FALSE(bag->CheckSmithing(item, gem, first, second, 0, 0));
  EXPECT_EQ(bag->GetLastError(), "MSG_GOLD_NOTENOUGH");
  user->GetData().m_money = 500;
  EXPECT_TRUE(bag->CheckSmithing(item, gem, first, second, 0, 0)) << bag->GetLastError();
  EXPECT_FALSE(bag->CheckSmithing(item, gem, first, 0, 0, 0)) << "one stone leaves 750";
}

TEST_F(SmithingCheckTest, SmithingTestsInOrder) {
  struct Case {
    const char* what;
    int smithLevel;
    uint16_t gemId;
    bool operate, ride, withItem, withGem;
    const char* error;
  } cases[] = {
      {"accepted", 0, 400, true, false, true, true, nullptr},
      {"item before operate", 0, 400, false, false, false, true, "MSG_SMITHING_ERROR1"},
      {"gem before operate", 0, 400, false, false, true, false, "MSG_SMITHING_ERROR2"},
      {"highest level before the gem", 12, 401, true, false, true, true, "MSG_SMITHING_ERROR3"},
      {"no row for the next level", 5, 400, true, false, true, true, "MSG_SMITHING_ERROR4"},
      {"wrong gem", 0, 401, true, false, true, true, "MSG_SMITHING_ERROR5"},
      {"operate last", 0, 400, false, false, true, true, "MSG_USE_ERROR_OTHER"},
      {"riding last", 0, 400, true, true, true, true, "MSG_RIDE_OPERROR"},
  };
  user->GetData().m_money = 100000;
  for (const Case& c : cases) {
    bag->RemoveAllItems(true, true);
    if (c.operate != user->IsStateOn(SS_USE_ITEM)) user->ChangeSpecialState(SS_USE_ITEM, c.operate, false);
    user->m_rideItemSerial = c.ride ? 999 : 0;
    const uint32_t item = c.withItem ? Put(100) : 4444;
    if (c.withItem) Item(item)->m_SmithLevel = static_cast<uint8_t>(c.smithLevel);
    const uint32_t gem = c.withGem ? Put(c.gemId) : 5555;
    EXPECT_EQ(bag->CheckSmithing(item, gem, 0, 0, 0, 0), c.error == nullptr) << c.what;
    EXPECT_EQ(bag->GetLastError(), c.error ? c.error : "") << c.what;
  }
  user->m_rideItemSerial = 0;
}

TEST_F(ChecksTest, EnchantAndClearTestsInOrder) {
  items.AddClass(500, 56);
  items.AddClass(501, 55).m_OtherParam = "2";
  items.AddClass(502, 84);
  items.classes->Find(100)->m_MinLevel = 10;
  items.classes->Find(100)->m_Party = ITEM_PARTY_ANY;
  struct Case {
    const char* what;
    uint16_t first, second;
    uint16_t enchanted;
    int ownerLevel;
    const char* error;
  } cases[] = {
      {"accepted", 500, 501, 0, 50, nullptr},
      {"first not 56", 501, 501, 0, 50, "MSG_ENCHANT_ERROR5"},
      {"second not 55", 500, 500, 0, 50, "MSG_ENCHANT_ERROR6"},
      {"already enchanted", 500, 501, 2, 50, "MSG_ENCHANT_ERROR7"},
      {"owner cannot wear it", 500, 501, 0, 5, "MSG_ENCHANT_ERROR9"},
  };
  for (const Case& c : cases) {
    bag->RemoveAllItems(true, true);
    user->GetData().m_level = static_cast<int16_t>(c.ownerLevel);
    const uint32_t item = Put(100);
    Item(item)->SetEnchantAttrib(c.enchanted);
    EXPECT_EQ(bag->CheckEnchant(item, Put(c.first), Put(c.second)), c.error == nullptr) << c.what;
    EXPECT_EQ(bag->GetLastError(), c.error ? c.error : "") << c.what;
  }
  bag->RemoveAllItems(true, true);
  const uint32_t item = Put(100), remover = Put(502), other = Put(500);
  EXPECT_FALSE(bag->CheckEnchantClear(item, remover));
  EXPECT_EQ(bag->GetLastError(), "MSG_ENCHANTCLEAR_ERROR3");
  EXPECT_FALSE(bag->CheckEnchantClear(item, other));
  EXPECT_EQ(bag->GetLastError(), "MSG_ENCHANTCLEAR_ERROR2");
  EXPECT_FALSE(bag->CheckEnchantClear(item, 9999));
  EXPECT_EQ(bag->GetLastError(), "MSG_ENCHANTCLEAR_ERROR1");
  Item(item)->SetEnchantAttrib(2);
  EXPECT_TRUE(bag->CheckEnchantClear(item, remover));
}

TEST_F(ChecksTest, HoleDrillAndDateLimitTests) {
  CItemClass& drill = items.AddClass(600, 69);
  drill.m_InitValue = "3;4";
  drill.m_OtherParam = "5;6";
  items.AddClass(103, 6);
  items.AddClass(104, 7);
  const uint32_t d = Put(600);
  struct Case {
    uint16_t id, attrib;
    int holes;
    const char* error;
  } cases[] = {{100, 1, 0, nullptr}, {100, 1, 3, "MSG_ITEMXXX_1"}, {100, 2, 0, "MSG_ITEMXXX_2"},
               {104, 1, 0, "MSG_ITEMXXX_3"}};
  for (const Case& c : cases) {
    const uint32_t item = Put(c.id, c.attrib);
    Item(item)->m_HoleCount = static_cast<uint8_t>(c.holes);
    EXPECT_EQ(bag->CheckAddHole(item, d), c.error == nullptr) << c.id;
    EXPECT_EQ(bag->GetLastError(), c.error ? c.error : "") << c.id;
  }
  // The date limit: by item id, else by type, and a smithing level below the third number.
  CItemClass& byId = items.AddClass(610, 70);
  byId.m_OtherParam = "100";
  byId.m_OtherParam3 = "3";
  CItemClass& byType = items.AddClass(611, 70);
  byType.m_OtherParam2 = "6";
  const uint32_t limited = Put(100), typed = Put(103);
  Item(limited)->m_ExpireTime = 2000000000u;
  Item(typed)->m_ExpireTime = 2000000000u;
  const uint32_t toolA = Put(610), toolB = Put(611);
  EXPECT_TRUE(bag->CheckCancelDateLimit(toolA, limited));
  EXPECT_FALSE(bag->CheckCancelDateLimit(toolA, typed));
  EXPECT_TRUE(bag->CheckCancelDateLimit(toolB, typed));
  Item(limited)->m_SmithLevel = 3;
  EXPECT_FALSE(bag->CheckCancelDateLimit(toolA, limited));
  Item(typed)->m_ExpireTime = 0;
  EXPECT_FALSE(bag->CheckCancelDateLimit(toolB, typed)) << "no expiry to cancel";
}

}  // namespace
