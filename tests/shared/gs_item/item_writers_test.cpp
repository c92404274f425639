// The create-string writer and the soul-flash rows and soul-stone rules.
#include "item_rules_support.h"

#include "shared/gs_item/create_string.h"
#include "shared/gs_item/soul_flash_class.h"

namespace {

using namespace rulestest;

class WritersTest : public RulesTest {
 protected:
  void SetUp() override {
    RulesTest::SetUp();
    items.AddClass(1203, 5);
    items.system->m_ItemMaxSmithingLevel = 9;
  }
};

TEST_F(WritersTest, ARecordWritesItsKeysInOrderAndOnlyWhenValid) {
  auto make = [](auto set) {
    SCreateItem r;
    r.itemId = 1203;
    set(r);
    return r;
  };
  struct Case {
    const char* what;
    SCreateItem record;
    const char* text;  // nullptr: invalid
  } cases[] = {
      {"the example", make([](SCreateItem& r) { r.count = 5, r.colour = 3, r.bind = 1; }), "i=1203;%=5;c=3;b=1;"},
      {"money alone", make([](SCreateItem& r) { r.itemId = 0, r.count = 0, r.money = 100; }), "$=100;"},
      {"every amount", make([](SCreateItem& r) { r.itemId = 0, r.money2 = 1, r.tp = 2, r.exp = 3, r.nimbus = 4, r.p = 5; }),
       "u$=1;tp=2;exp=3;nimbus=4;p=5;"},
      {"count 1 not written", make([](SCreateItem&) {}), "i=1203;"},
      {"negative delta", make([](SCreateItem& r) { r.attribId = 70, r.attribRate = -3; }), "i=1203;att=70;attR=-3;"},
      {"the rest", make([](SCreateItem& r) { r.smithLevel = 9, r.lifetime = 60, r.gems = 2; }),
       "i=1203;smL=9;t=60;gCnt=2;"},
      {"count 0", make([](SCreateItem& r) { r.count = 0; }), nullptr},
      {"smithing above the most", make([](SCreateItem& r) { r.smithLevel = 10; }), nullptr},
      {"colour 7", make([](SCreateItem& r) { r.colour = 7; }), nullptr},
      {"bind 5", make([](SCreateItem& r) { r.bind = 5; }), nullptr},
      {"negative bind", make([](SCreateItem& r) { r.bind = -1; }), nullptr},
      {"no template", make([](SCreateItem& r) { r.itemId = 1204; }), nullptr},
  };
  for (const Case& c : cases) {
    std::string text = "old";
    lines.clear();
    EXPECT_EQ(c.record.IsValid(), c.text != nullptr) << c.what;
    EXPECT_EQ(c.record.SaveToString(&text), c.text != nullptr) << c.what;
    EXPECT_EQ(text, c.text ? c.text : "") << c.what;
    EXPECT_EQ(LoggedPart("[SCreateItem::SaveToString] Struct is Not invalid!"), c.text == nullptr) << c.what;
  }
}

TEST_F(WritersTest, AWholeStringHasItsHeaderAndStopsAtAnInvalidRecord) {
  SCreateItem five, money, bad;
  five.itemId = 1203;
  five.count = 5;
  money.money = 100;
  bad.itemId = 1203;
  bad.colour = 9;
  std::string text;
  EXPECT_TRUE(BuildCreateString({five, money}, &text, 1));
  EXPECT_EQ(text, "v=1;s=2;b=1;|i=1203;%=5;|$=100;|");
  EXPECT_FALSE(BuildCreateString({five, bad, money}, &text, 0));
  EXPECT_EQ(text, "v=1;s=3;b=0;|i=1203;%=5;|");
  EXPECT_FALSE(BuildCreateString({}, &text, 1));
  EXPECT_EQ(text, "");
}

TEST_F(WritersTest, AnItemIsWrittenWithTheTimeItHasLeft) {
  const uint32_t now = items.system->GetCurrentTime();
  CItemInstance* item = items.system->CreateItem(1203, 0, 1, 0);
  item->m_SmithLevel = 2;
  item->m_Count = 4;  // a template that does not stack
  item->m_ExpireTime = now + 600;
  EXPECT_STREQ(item->ToCreateString(), "i=1203;%=4;smL=2;b=1;t=600;");
  EXPECT_EQ(item->m_Count, 1) << "the item's own count becomes 1";
  item->m_ExpireTime = now - 50;
  EXPECT_STREQ(item->ToCreateString(), "i=1203;smL=2;b=1;") << "an expired item has no time left";
  item->m_SmithLevel = 11;
  EXPECT_STREQ(item->ToCreateString(), "") << "not valid";
  CGsItem::DeleteItem(item);
}

TEST_F(WritersTest, ASingleItemWithoutACountIsWrittenAsOne) {
  CItemInstance* item = items.system->CreateItem(1203, 0, 0, 0);
  ASSERT_NE(item, nullptr);
  item->m_Count = 0;  // what the factory leaves on a template that does not stack
  EXPECT_STREQ(item->ToCreateString(), "i=1203;");
  EXPECT_EQ(item->m_Count, 1);
  CGsItem::DeleteItem(item);
}

TEST(SoulFlashLinks, CellsGiveSixPairs) {
  struct Case {
    const char* cell;
    std::vector<std::pair<std::string, std::string>> pairs;
  } cases[] = {
      {"a&b;c", {{"a", "b"}, {"c", "c"}, {"root", "root"}, {"root", "root"}, {"root", "root"}, {"root", "root"}}},
      {"", {{"", ""}, {"root", "root"}, {"root", "root"}, {"root", "root"}, {"root", "root"}, {"root", "root"}}},
      {"a&b&c", {{"a", "b"}, {"root", "root"}, {"root", "root"}, {"root", "root"}, {"root", "root"}, {"root", "root"}}},
      {"1;2;3;4;5;6;7", {{"1", "1"}, {"2", "2"}, {"3", "3"}, {"4", "4"}, {"5", "5"}, {"6", "6"}}},
  };
  for (const Case& c : cases) {
    CSoulFlashClass::SLink links[CSoulFlashClass::LINKS];
    ReadSoulFlashLinks(c.cell, links);
    EXPECT_EQ(std::vector<CSoulFlashClass::SLink>(links, links + 6), c.pairs) << c.cell;
  }
}

TEST_F(WritersTest, SoulFlashRowsNeedWholeGrowPairs) {
  struct Case {
    const char* grow;
    bool ok;
    std::vector<int32_t> attribs, levels;  // each pair is a level, then an attribute id
  } cases[] = {{"3&10;5&20", true, {10, 20}, {3, 5}}, {"3&10;", false, {}, {}}, {"", false, {}, {}},
               {"3", false, {}, {}}, {"3&4&5", false, {}, {}}};
  for (const Case& c : cases) {
    const std::string csv = std::string("ID,Name,AttribGrow,Link,UiModelScale,IllusionModel\n") + "7,Fox," + c.grow +
                            ",a&b;c,1.5,12\n";
    CGameResTableSoulFlash table;
    lines.clear();
    EXPECT_EQ(table.LoadFromMemory("soulflash.csv", csv.data(), static_cast<int>(csv.size()), false, nullptr, "item"),
              c.ok)
        << c.grow;
    EXPECT_EQ(Logged("ERRO Soul Flash Data Error!\n"), !c.ok) << c.grow << All();
    if (!c.ok) continue;
    const CSoulFlashClass* row = table.Find(7);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->m_GrowAttribs, c.attribs);
    EXPECT_EQ(row->m_GrowValues, c.levels);
    EXPECT_EQ(row->m_Name, "Fox");
    EXPECT_FLOAT_EQ(row->m_UiModelScale, 1.5f);
    EXPECT_EQ(row->m_IllusionModel, 12);
    EXPECT_EQ(row->m_Links[1], CSoulFlashClass::SLink("c", "c"));
    EXPECT_EQ(row->m_PracticeLinks[0], CSoulFlashClass::SLink("", "")) << "a missing column reads empty";
  }
}

TEST_F(WritersTest, SoulStoneNimbusFeesAndSearches) {
  SSoulStoneType& fire = items.system->m_SoulStoneTypes[1];
  fire.type = 1;
  fire.needSoulRate = 1.5;
  fire.partyItems = {{0, {800, 801}}, {2, {802}}};
  items.system->m_SoulStoneTypes[2] = SSoulStoneType{2, 0.333, {}, {}};
  items.system->m_Soul_MakeStone_LowerLev = 9;
  items.AddClass(800, ITEM_TYPE_SOULSTONE).m_MinLevel = 20;
  items.AddClass(801, ITEM_TYPE_SOULSTONE).m_MinLevel = 40;
  items.AddClass(802, ITEM_TYPE_SOULSTONE).m_DefaultAttrib = {55};
  // Without a script: the refusal value and the line.
  EXPECT_EQ(GetSoulMakeStoneNeedNimbus(10, 1), 2147483647);
  EXPECT_TRUE(LoggedPart("[GetSoulMakeStoneNeedNimbus] Call GetMakeSoulStoneNeed Failed!(")) << All();
  EXPECT_EQ(GetSoulStonePickOffNeedMoney(10), 2147483647);
  EXPECT_TRUE(LoggedPart("[GetSoulStonePickOffNeedMoney] Call GetSoulStonePickOffNeedMoney Failed!(")) << All();
  SoulLua("function GetMakeSoulStoneNeed_Base(l) return l * 10 end\n"
          "function GetSoulStonePickOffNeedMoney(l) if l > 50 then return -1 end return l * 3 end");
  EXPECT_EQ(GetSoulMakeStoneNeedNimbus(10, 1), 150);
  EXPECT_EQ(GetSoulMakeStoneNeedNimbus(10, 2), 33);
  EXPECT_EQ(GetSoulMakeStoneNeedNimbus(0, 1), 2147483647) << "a result of 0";
  EXPECT_EQ(GetSoulMakeStoneNeedNimbus(10, 3), 2147483647) << "an unknown type";
  // A rate that carries the need past 32 bits is a refusal, not a wrapped number.
  for (double rate : {1e9, -1e9}) {
    fire.needSoulRate = rate;
    EXPECT_EQ(GetSoulMakeStoneNeedNimbus(10, 1), 2147483647) << rate;
  }
  fire.needSoulRate = -1.5;
  EXPECT_EQ(GetSoulMakeStoneNeedNimbus(10, 1), -150) << "in range, truncated as it stands";
  fire.needSoulRate = 1.5;
  EXPECT_EQ(GetSoulMakeStoneNeedNimbus(10, 0), 2147483647);
  EXPECT_EQ(GetSoulStonePickOffNeedMoney(10), 30);
  EXPECT_EQ(GetSoulStonePickOffNeedMoney(51), 2147483647) << "a negative fee";
  // The script function gives the same.
  EvLuaBase* other = mgr->CreateScript();
  RegisterItemScriptFunctions(other);
  ASSERT_TRUE(other->DoString("R = GetSoulMakeStoneNeedNimbus(10, 1)"));
  EXPECT_EQ(other->GetScriptVar("R").GetNumber(), 150);
  mgr->DestroyScript(other);
  std::vector<int32_t> list;
  for (int level : {19, 20, 29, 30})
    EXPECT_EQ(ListSoulStoneItems(level, 0, 1, list), level >= 20 && level <= 29 ? 1 : 0) << level;
  EXPECT_EQ(ListSoulStoneItems(45, 0, 1, list), 1);
  EXPECT_EQ(list, std::vector<int32_t>{801});
  EXPECT_EQ(ListSoulStoneItems(25, 5, 1, list), 0) << "no list for the party";
  int type = -1;
  EXPECT_EQ(FindSoulStoneByAttrib(3, 55, &type), 802) << "found under another party";
  EXPECT_EQ(type, 1);
  for (int party : {7, -1}) {
    EXPECT_EQ(FindSoulStoneByAttrib(party, 55, &type), 0);
    EXPECT_EQ(type, 0);
  }
}

}  // namespace
