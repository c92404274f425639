// Item words and display helpers: localised names with their fallbacks,
// display colours, gem holes, coins and rich text, soul-stone levels and the
// model of a smithing level.
#include "item_test_support.h"

#include "shared/gs_item/item_names.h"

namespace {

using namespace itemtest;

class ItemNamesTest : public ItemTest {};

TEST_F(ItemNamesTest, NamesComeFromTheirKeysWithAFixedFallback) {
  struct Case {
    std::string got, expected;
  } cases[] = {
      {GetItemTypeName(0), "unknown kind"},     {GetItemTypeName(13), "unknown kind"},
      {GetItemTypeName(1), "sword"},            {GetItemTypeName(12), "staff"},
      {GetItemColorName(0), "white"},           {GetItemColorName(6), "pink"},
      {GetItemColorName(7), "unknownItemColor"}, {GetItemColorName(-1), "unknownItemColor"},
      {GetSoulStoneTypeName(1), "fire stone"},  {GetSoulStoneTypeName(3), "ice stone"},
      {GetSoulStoneTypeName(0), "bad kind"},    {GetSoulStoneTypeName(4), "bad kind"},
      {GetSoulStoneTypeName(9), "bad kind"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.expected);
}

TEST_F(ItemNamesTest, ColourWordsParseExactly) {
  const char* words[] = {"white", "green", "blue", "purple", "orange", "golden", "pink"};
  for (int i = 0; i < 7; ++i) EXPECT_EQ(ParseItemColorName(words[i]), i) << words[i];
  for (const char* other : {"Golden", "gold", "", "pink "}) EXPECT_EQ(ParseItemColorName(other), 7) << other;
  EXPECT_EQ(ParseItemColorName(nullptr), 7);
}

TEST_F(ItemNamesTest, DisplayColoursByItemColourAndGemKind) {
  const uint32_t items[] = {0xFFFFFFFF, 0xFF1EFF00, 0xFF3344EE, 0xFFA335EE, 0xFFFF8000, 0xFFE5CC80, 0xFF88FF00};
  for (int i = 0; i < 7; ++i) EXPECT_EQ(GetItemColorARGB(i), items[i]) << i;
  EXPECT_EQ(GetItemColorARGB(7), 0xFFFFFFFFu);
  const uint32_t gems[] = {0xFFFF0000, 0xFF3344EE, 0xFFFFFF00, 0xFF00FF00, 0xFFA335EE, 0xFFFF8000};
  for (int i = 1; i <= 6; ++i) EXPECT_EQ(GetGemColorARGB(i), gems[i - 1]) << i;
  EXPECT_EQ(GetGemColorARGB(0), 0xFFFFFFFFu);
  EXPECT_EQ(GetGemColorARGB(7), 0xFFFFFFFFu);
}

TEST_F(ItemNamesTest, HolesByTypeAndColour) {
  struct Case {
    int type, colour, holes;
  } cases[] = {{5, 0, 0}, {5, 1, 1}, {5, 2, 2}, {5, 3, 3}, {5, 6, 3}, {5, 7, 0}, {1, 4, 3},
               {19, 0, 3}, {2, 6, 0}, {3, 6, 0}, {10, 6, 0}};
  for (const Case& c : cases) EXPECT_EQ(GetMaxHoleCount(c.type, c.colour), c.holes) << c.type << " " << c.colour;
}

TEST_F(ItemNamesTest, MoneyBecomesCoinsAndCoinItems) {
  auto item = [](const char* file, int n) {
    return "<Item text=\"" + std::to_string(n) + "\"/><Item type=\"IMAGE\"><Image File=\"" + file + "\" /></Item>";
  };
  struct Case {
    uint32_t amount;
    int32_t g, s, c;
    std::string text;
  } cases[] = {{0, 0, 0, 0, item("ic_cu", 0)},
               {10001, 1, 0, 1, item("ic_gold", 1) + item("ic_cu", 1)},
               {250, 0, 2, 50, item("ic_ag", 2) + item("ic_cu", 50)},
               {4294967295u, 429496, 72, 95, item("ic_gold", 429496) + item("ic_ag", 72) + item("ic_cu", 95)}};
  for (const Case& k : cases) {
    const SMoneyCoins& coins = MoneyToCoins(k.amount);
    EXPECT_EQ(coins.gold, k.g);
    EXPECT_EQ(coins.silver, k.s);
    EXPECT_EQ(coins.copper, k.c);
    std::string out = "old";
    MoneyToRichText(out, 1024, coins);
    EXPECT_EQ(out, k.text) << k.amount;
  }
  std::string out;
  MoneyToRichText(out, 20, MoneyToCoins(10001));
  EXPECT_EQ(out, item("ic_gold", 1).substr(0, 19)) << "bounded by the size";
  SoulToRichText(out, 1024, 35);
  EXPECT_EQ(out, item("ic_hun", 35));
}

TEST_F(ItemNamesTest, SoulStoneLevelsAndTemplateLevelsConvert) {
  struct Case {
    int itemLevel, level;
  } cases[] = {{15, 1}, {24, 1}, {25, 2}, {5, 1}, {-100, 1}, {35, 3}};
  for (const Case& c : cases) EXPECT_EQ(SoulStoneLevel(c.itemLevel), c.level) << c.itemLevel;
  for (int level : {1, 2, 3, 7}) EXPECT_EQ(SoulStoneLevel(SoulStoneItemLevel(level)), level);
  EXPECT_EQ(SoulStoneItemLevel(0), 5);
  EXPECT_EQ(SoulStoneItemLevel(-3), 1);
}

TEST_F(ItemNamesTest, TheModelFollowsTheSmithingLevelInEitherSet) {
  CItemClass& c = items.AddClass(1);
  const char* models[] = {"Model", "Model_Ultra1", "Model_Ultra2", "Model_Ultra3",
                          "Model2", "Model2_Ultra1", "Model2_Ultra2", "Model2_Ultra3"};
  for (int i = 0; i < ITEM_MODEL_COUNT; ++i) c.m_Models[i] = models[i];
  struct Case {
    int level;
    std::string first, second;
  } cases[] = {{-2, "Model", "Model2"},         {3, "Model", "Model2"},
               {4, "Model_Ultra1", "Model2_Ultra1"}, {9, "Model_Ultra2", "Model2_Ultra2"},
               {10, "Model_Ultra3", "Model2_Ultra3"}, {12, "Model_Ultra3", "Model2_Ultra3"}};
  for (const Case& k : cases) {
    EXPECT_EQ(GetItemModelName(&c, k.level, true), k.first) << k.level;
    EXPECT_EQ(GetItemModelName(&c, k.level, false), k.second) << k.level;
  }
  CItemInstance item;
  item.m_ItemId = 1;
  item.m_SmithLevel = 7;
  EXPECT_EQ(item.GetModelName(true), "Model_Ultra2");
  EXPECT_EQ(GetItemModelName(nullptr, 3, true), "");
}

}  // namespace
