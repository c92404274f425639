// The point shop's records: what a purchase gives (the item itself or a
// package with its texts), listing periods, stock refills, the stored
// records with their discounts and composite texts, the short network form,
// the setters' refusals and the recent list.
#include "shared/gs_business/point_shop.h"

#include <ctime>
#include <string>
#include <vector>

#include "base/core/ev_mem_packet.h"
#include "base/data/ev_dict.h"
#include "shared/gs_item/item_class.h"
#include "shared/gs_item/item_test_system.h"
#include "shared/shared_test_support.h"

namespace {

class PointShopTest : public gstest::SharedTest {
 protected:
  void SetUp() override {
    gstest::SharedTest::SetUp();
    ASSERT_TRUE(items.Start());
    CItemClass& sword = items.AddClass(ITEM);
    sword.m_Name = "Sword";
    sword.m_Icon = "ic_sword";
    items.AddClass(SPointGoods::PACKAGE_ITEM, SPointGoods::PACKAGE_TYPE);
    SPointGoods::ResetRefillCounter();
    lines.clear();
  }
  void TearDown() override {
    items.Stop();
    gstest::SharedTest::TearDown();
  }
  SPointGoods Goods(int count) {
    SPointGoods goods(7);
    SCreateItem entry;
    entry.itemId = ITEM;
    entry.count = count;
    EXPECT_TRUE(goods.AddItem(entry));
    return goods;
  }
  // Local time of that weekday (0 Sunday), hour and minute in a week of 2026.
  static uint32_t At(int weekday, int hour, int minute) {
    struct tm t = {};
    t.tm_year = 2026 - 1900;
    t.tm_mon = 2;
    t.tm_mday = 1 + weekday;  // 1 March 2026 is a Sunday
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_isdst = -1;
    return static_cast<uint32_t>(mktime(&t));
  }
  enum { ITEM = 1001 };
  SItemTestSystem items;
};

TEST_F(PointShopTest, ASingleItemIsGivenItselfAndMoreComeInAPackage) {
  SPointGoods one = Goods(1);
  ASSERT_TRUE(one.IsSingleItem());
  CItemInstance* item = CreatePointShopItem(one);
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->m_ItemId, ITEM);
  CGsItem::DeleteItem(item);

  SPointGoods two = Goods(2);
  EXPECT_FALSE(two.IsSingleItem());
  EXPECT_EQ(two.GetItemCount(true), 2);
  EXPECT_EQ(two.GetItemCount(false), 1);
  CItemInstance* package = CreatePointShopItem(two);
  ASSERT_NE(package, nullptr);
  EXPECT_EQ(package->m_ItemId, SPointGoods::PACKAGE_ITEM);
  ASSERT_EQ(package->m_BinParam.Count(), 3) << "the create string, the name and the icon";
  std::string create;
  ASSERT_TRUE(BuildCreateString(two.items, &create, 0));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(package->m_BinParam.Data(0)),
                        static_cast<size_t>(package->m_BinParam.Size(0))),
            create);
  EXPECT_EQ(package->m_BinParam.Size(1), 6) << "\"Sword\" and its zero byte";
  EXPECT_STREQ(reinterpret_cast<const char*>(package->m_BinParam.Data(2)), "ic_sword");
  CGsItem::DeleteItem(package);
}

TEST_F(PointShopTest, ANameOf200CharactersIsLeftOutAndTheIconWithIt) {
  struct Case {
    size_t length;
    int params;
  } cases[] = {{199, 3}, {200, 1}};
  for (const Case& c : cases) {
    SPointGoods goods = Goods(2);
    goods.name.assign(c.length, 'n');
    CItemInstance* package = CreatePointShopItem(goods);
    ASSERT_NE(package, nullptr);
    EXPECT_EQ(package->m_BinParam.Count(), c.params) << c.length;
    if (c.params > 1) {
      EXPECT_EQ(package->m_BinParam.Size(1), static_cast<int>(c.length) + 1);
    }
    CGsItem::DeleteItem(package);
  }
  SPointGoods goods = Goods(2);
  items.classes->Remove(SPointGoods::PACKAGE_ITEM);
  // The item system keeps the templates it found lately; setting the table
  // again makes it forget the removed one.
  items.system->SetItemTable(items.classes);
  lines.clear();
  EXPECT_EQ(CreatePointShopItem(goods), nullptr);
  ASSERT_EQ(lines.size(), 1u) << All();
  EXPECT_NE(lines[0].find("\"Failed to create shop item: 7\""), std::string::npos) << All();
}

TEST_F(PointShopTest, AWeeklyListingRunsFromItsStartForItsDuration) {
  SPointGoods goods = Goods(1);
  goods.needListPeriod = true;
  goods.SetOnListing(false, 0);
  goods.SetListPeriod(SPointGoods::CYCLE_WEEKLY, 0, 0, 20, 0, 120);
  EXPECT_FALSE(goods.UpdateListing(At(0, 19, 59)));
  EXPECT_FALSE(goods.UpdateListing(At(1, 20, 0))) << "Monday";
  ASSERT_TRUE(goods.UpdateListing(At(0, 20, 0)));
  EXPECT_TRUE(goods.onListing);
  EXPECT_EQ(goods.listEndTime, At(0, 22, 0));
  EXPECT_FALSE(goods.UpdateListing(At(0, 21, 59)));
  ASSERT_TRUE(goods.UpdateListing(At(0, 22, 0)));
  EXPECT_FALSE(goods.onListing);
  EXPECT_EQ(goods.listEndTime, 0u);
  goods.listCycle = 9;
  EXPECT_FALSE(goods.UpdateListing(At(0, 20, 0))) << "another cycle never lists";
}

TEST_F(PointShopTest, StockRefillsOnEveryThirdStepUpToTheMaximum) {
  SPointGoods goods = Goods(1);
  goods.limited = true;
  ASSERT_TRUE(goods.SetLimit(0, 2, 3));
  std::string added;
  for (int step = 1; step <= 9; ++step) added += goods.RefillStep() ? '+' : '.';
  EXPECT_EQ(added, "..+..+...");
  EXPECT_EQ(goods.currentCount, 2);
  EXPECT_FALSE(goods.SetLimit(0, 0, 3));
  EXPECT_FALSE(goods.SetLimit(0, 2, 0));
  EXPECT_EQ(goods.refillPeriod, 3);
}

TEST_F(PointShopTest, TheStoredDiscountKeepsHundredthsAndZeroReadsAsOne) {
  SPointGoods goods = Goods(1);
  goods.discount = 0.95f;
  goods.limited = true;
  goods.SetLimit(4, 9, 2);
  ev_base::EvDict record;
  ASSERT_TRUE(goods.Save(record));
  EXPECT_EQ(record.GetInt("saleAgio", -1), 95);
  for (const char* key : {"goodsIndex", "saleAgio", "salePoint", "curCount", "limitItem"}) {
    ASSERT_NE(record.Find(key), nullptr) << key;
    EXPECT_EQ(record.Find(key)->m_iType, ev_base::EVDICT_INT) << key << ": stored as a 32-bit integer";
  }
  EXPECT_EQ(record.GetString("updateString", ""), "1;9;2");
  SPointGoods back;
  ASSERT_TRUE(back.Load(record));
  EXPECT_FLOAT_EQ(back.discount, 0.95f);
  EXPECT_EQ(back.maximumCount, 9);
  ASSERT_EQ(back.items.size(), 1u);
  EXPECT_EQ(back.items[0].itemId, ITEM);
  record.GetOrAdd("saleAgio")->m_data.i = 0;
  ASSERT_TRUE(back.Load(record));
  EXPECT_FLOAT_EQ(back.discount, 1.0f);
  // A bad limit text is logged and leaves the defaults.
  record.GetOrAdd("updateString")->AllocString("1;2");
  SPointGoods fresh;
  lines.clear();
  ASSERT_TRUE(fresh.Load(record));
  EXPECT_EQ(fresh.maximumCount, 1);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("\"Failed to load from db. limit string error!\""), std::string::npos) << All();
}

TEST_F(PointShopTest, TheShortFormCarriesTheGoodsAndItsItems) {
  SPointGoods goods = Goods(3);
  goods.name = "Three swords";
  goods.SetSalePoints(250);
  goods.SetHotRate(5);
  ev_base::EvMemPacket out(4096, 256);
  out.BeginWrite();
  goods.Serialize(out);
  ASSERT_FALSE(out.IsError());
  std::string saved(static_cast<size_t>(out.GetSaveSize()), '\0');
  int size = static_cast<int>(saved.size());
  ASSERT_TRUE(out.SaveToBuffer(&saved[0], &size));
  ev_base::EvMemPacket in(saved.data(), size);
  SPointGoods back;
  back.Serialize(in);
  ASSERT_FALSE(in.IsError());
  EXPECT_EQ(back.index, 7);
  EXPECT_EQ(back.name, "Three swords");
  EXPECT_EQ(back.salePoints, 250);
  EXPECT_EQ(back.hotRate, 5);
  ASSERT_EQ(back.items.size(), 1u);
  EXPECT_EQ(back.items[0].count, 3);
}

TEST_F(PointShopTest, SettersRefuseOutOfRangeValues) {
  SPointGoods goods;
  EXPECT_FALSE(goods.SetSalePoints(0));
  EXPECT_EQ(goods.salePoints, 10000);
  EXPECT_FALSE(goods.SetGoodsType(0));
  goods.SetSortTag(-4);
  EXPECT_EQ(goods.sortTag, 0);
  goods.discount = 0.5f;
  goods.SetSalePoints(1);
  EXPECT_EQ(goods.GetUnitPoints(), 1) << "at least one point";
  SPointShop shop(3);
  EXPECT_FALSE(shop.SetDiscount(0.0f));
  EXPECT_TRUE(shop.SetSwitch(true));
  EXPECT_FALSE(shop.SetSwitch(true));
  EXPECT_TRUE(shop.AddCategory("arms", 2));
  EXPECT_FALSE(shop.AddCategory("more arms", 2));
  ev_base::EvDict record;
  ASSERT_TRUE(shop.Save(record));
  EXPECT_EQ(record.GetString("itemTypes", ""), "2:arms;");
  SPointShop back;
  ASSERT_TRUE(back.Load(record));
  ASSERT_EQ(back.categories.size(), 1u);
  EXPECT_EQ(back.categories[0].name, "arms");
  EXPECT_TRUE(back.on);
  shop.RemoveCategory(2);
  EXPECT_FALSE(shop.Save(record)) << "a shop without categories is not saved";
  std::vector<int32_t> recent;
  for (int v : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 3, 11}) PushRecent(recent, v);
  EXPECT_EQ(recent, (std::vector<int32_t>{2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));
}

}  // namespace

namespace {

// A logged line of the business module ending in that text.
bool LoggedEnding(const std::vector<std::string>& lines, const std::string& end) {
  for (const std::string& l : lines)
    if (l.rfind("ERRO BUSINESS ", 0) == 0 && l.size() >= end.size() && l.compare(l.size() - end.size(), end.size(), end) == 0)
      return true;
  return false;
}

// Goods made from a configuration text: the type, the sale points, then the
// item ids; an unknown id fails the text, a repeated one is logged and
// skipped.
TEST_F(PointShopTest, GoodsFromATextTakeTheirTypePointsAndKnownItemsOnce) {
  items.AddClass(1002);
  SPointGoods goods(9);
  ASSERT_TRUE(goods.InitFromText("4,250,1001,1002,1001")) << All();
  EXPECT_EQ(goods.goodsType, 4);
  EXPECT_EQ(goods.salePoints, 250);
  ASSERT_EQ(goods.items.size(), 2u);
  EXPECT_EQ(goods.items[0].itemId, 1001);
  EXPECT_EQ(goods.items[0].count, 1);
  EXPECT_EQ(goods.items[1].itemId, 1002);
  EXPECT_TRUE(LoggedEnding(lines, "\"Duplicated items:1001\"\n")) << All();

  const struct {
    const char* text;
    const char* line;
  } refused[] = {
      {"4,250,1001,4040", "\"Failed to initialzie the point goods:4040\"\n"},
      {"4,250", nullptr},
      {"", nullptr},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.text);
    lines.clear();
    SPointGoods bad(10);
    EXPECT_FALSE(bad.InitFromText(c.text));
    if (c.line) {
      EXPECT_TRUE(LoggedEnding(lines, c.line)) << All();
    } else {
      EXPECT_FALSE(lines.empty()) << "a short text is logged";
    }
  }
}

}  // namespace
