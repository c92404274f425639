// The shop system's NPC shops as read from their table: owners, overwrites,
// the two entry forms, the entry limits and the format errors that stop the
// start-up, the silently skipped goods, and the dialogue line of a shop NPC.
#include "shared/gs_business/gs_business.h"
#include "shared/gs_npc/npc_entries.h"

#include <cmath>
#include <limits>
#include <memory>
#include <string>

#include "base/core/ev_mem_packet.h"
#include "shared/gs_business/business_rule.h"
#include "shared/gs_business/point_shop.h"
#include "shared/gs_creature/game_creature.h"
#include "shared/gs_item/item_class.h"
#include "shared/gs_item/item_test_system.h"
#include "shared/misc/gs_localize.h"
#include "shared/misc/interactive.h"
#include "shared/shared_test_support.h"

class CGameSystemBusinessTest : public CGameSystemBusiness {
  EV_OBJECT_DECLARE(CGameSystemBusinessTest)

 public:
  void Exit() override {}
  int32_t Query(int32_t a, int32_t b) override { return (void)a, (void)b, 0; }
  // The point shop the server's open reply makes.
  void OpenPointShop(int32_t index) { m_pointShops.emplace_back(index); }
};
EV_OBJECT_IMPLEMENT(CGameSystemBusinessTest, CGameSystemBusiness, 0, nullptr)

namespace {

enum { OPEN = 6, CLOSED = 2 };

class BusinessTest : public gstest::FileTest {
 protected:
  void SetUp() override {
    gstest::FileTest::SetUp();
    ASSERT_TRUE(items.Start());
    for (uint16_t id : {1001, 1002, 1003, 1004, 1005}) items.AddClass(id, 1, OPEN);
    items.AddClass(1100, 1, CLOSED);
    // A recipe scroll of recipe 7, whose product is 1002; one of recipe 8,
    // whose product belongs to a closed class.
    items.AddClass(6001, 64, OPEN).m_InitValue = "7";
    items.AddClass(6002, 64, OPEN).m_InitValue = "8";
    items.AddRecipe(7).Product = 1002;
    items.AddRecipe(8).Product = 1100;
    lines.clear();
  }
  void TearDown() override {
    items.Stop();
    gstest::FileTest::TearDown();
  }
  bool Load(const std::string& rows) {
    Put("shop.csv", "ID,Name,OwnerID,SaleAgio,LimitItems,SaleItems\n" + rows);
    shops.reset(new CGameSystemBusinessTest());
    return shops->LoadNpcShops("shop.csv");
  }
  static std::string Repeat(const std::string& entry, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += (i ? ";" : "") + entry;
    return s;
  }

  SItemTestSystem items;
  std::unique_ptr<CGameSystemBusinessTest> shops;
};

// The price rules over the test item system, as a shop window asks them.
class ShopRule : public CBusinessRule {
 public:
  explicit ShopRule(CGsItem* items) : m_items(items) {}
  CGsItem* GetItemSystem() override { return m_items; }
  CGsItem* m_items;
};

TEST_F(BusinessTest, EveryOwnerGetsACopyAndEmptyOrZeroOwnersNone) {
  ASSERT_TRUE(Load("1,Store,101;102,2,,1001\n2,Empty,,1,,1002\n3,Zero,0,1,,1003\n")) << All();
  ASSERT_EQ(shops->GetNpcShops().size(), 2u);
  for (int npc : {101, 102}) {
    const SNpcShop* shop = shops->FindNpcShop(npc);
    ASSERT_NE(shop, nullptr) << npc;
    EXPECT_EQ(shop->id, 1);
    EXPECT_EQ(shop->name, "Store");
    EXPECT_FLOAT_EQ(shop->saleAgio, 2.0f);
    ASSERT_EQ(shop->goodsList.size(), 1u);
    EXPECT_EQ(shop->goodsList[0].itemId, 1001);
    EXPECT_EQ(shop->goodsList[0].count, -1);
  }
  EXPECT_EQ(shops->FindNpcShop(0), nullptr);
  EXPECT_TRUE(lines.empty()) << All();
}

TEST_F(BusinessTest, ALaterRowForTheSameNpcOverwritesTheEarlierCopy) {
  ASSERT_TRUE(Load("1,First,101,1,,1001;1002\n2,Second,101,3,,1003\n"));
  const SNpcShop* shop = shops->FindNpcShop(101);
  ASSERT_NE(shop, nullptr);
  EXPECT_EQ(shop->id, 2);
  EXPECT_EQ(shop->name, "Second");
  ASSERT_EQ(shop->saleList.size(), 1u);
  EXPECT_EQ(shop->saleList[0].itemId, 1003);
}

TEST_F(BusinessTest, TheTwoEntryFormsFillTheirFieldsInOrder) {
  ASSERT_TRUE(Load("1,S,101,1,\"1001,5,3600,1,0:10:2;1002:0:0\",\"1003;1004,9,60,2,7\"\n")) << All();
  const SNpcShop* shop = shops->FindNpcShop(101);
  ASSERT_NE(shop, nullptr);
  ASSERT_EQ(shop->limitList.size(), 2u);
  const SShopGoodsEntry& l = shop->limitList[0];
  EXPECT_EQ(l.itemId, 1001);
  EXPECT_EQ(l.attribId, 5);
  EXPECT_EQ(l.lifetime, 3600);
  EXPECT_EQ(l.bind, 1);
  EXPECT_EQ(l.value5, 0);
  EXPECT_EQ(l.count, 0);
  EXPECT_EQ(l.extra1, 2) << "the third part first";
  EXPECT_EQ(l.extra2, 10);
  ASSERT_EQ(shop->saleList.size(), 2u);
  EXPECT_EQ(shop->saleList[0].itemId, 1003);
  EXPECT_EQ(shop->saleList[0].attribId, 0);
  const SShopSaleItem& s = shop->saleList[1];
  EXPECT_EQ(s.itemId, 1004);
  EXPECT_EQ(s.attribId, 9);
  EXPECT_EQ(s.lifetime, 60);
  EXPECT_EQ(s.bind, 2);
  EXPECT_EQ(s.value5, 7);
  ASSERT_EQ(shop->goodsList.size(), 2u);
  EXPECT_EQ(shop->goodsList[1].attribId, 9);
  EXPECT_EQ(shop->goodsList[1].count, -1);
}

TEST_F(BusinessTest, FortySevenLimitedEntriesLeaveRoomForOneSaleEntry) {
  ASSERT_TRUE(Load("1,S,101,1,\"" + Repeat("1001:1:1", 47) + "\",\"1001;1002;1003;1004;1005\"\n")) << All();
  const SNpcShop* shop = shops->FindNpcShop(101);
  ASSERT_NE(shop, nullptr);
  EXPECT_EQ(shop->limitList.size(), 47u);
  ASSERT_EQ(shop->saleList.size(), 1u);
  EXPECT_EQ(shop->saleList[0].itemId, 1001);
  EXPECT_EQ(shop->goodsList.size(), 1u);
}

TEST_F(BusinessTest, UnknownItemsAndClosedClassesAreSkippedSilently) {
  ASSERT_TRUE(Load("1,S,101,1,\"1100:1:1;999:1:1;1001:1:1\",\"1100;999;6001;6002;1002\"\n")) << All();
  const SNpcShop* shop = shops->FindNpcShop(101);
  ASSERT_NE(shop, nullptr);
  ASSERT_EQ(shop->limitList.size(), 1u);
  EXPECT_EQ(shop->limitList[0].itemId, 1001);
  ASSERT_EQ(shop->saleList.size(), 2u) << "a scroll counts by its product's class";
  EXPECT_EQ(shop->saleList[0].itemId, 6001);
  EXPECT_EQ(shop->saleList[1].itemId, 1002);
  EXPECT_TRUE(lines.empty()) << All();
}

TEST_F(BusinessTest, MalformedEntriesAndTooManyEntriesStopTheLoad) {
  struct Case {
    const char* what;
    std::string row;
    std::string line;
  } cases[] = {
      {"48 limited entries", "1,S,101,1,\"" + Repeat("1001:1:1", 48) + "\",\n", "ERRO NPC商店物品太多超过最大上限[48]"},
      {"a limited entry of two parts", "1,S,101,1,1001:1,\n", "ERRO shop.csv3行格式错误!\n"},
      {"a limited entry of three numbers", "1,S,101,1,\"1001,1,1:1:1\",\n", "ERRO shop.csv第3行格式错误!\n"},
      {"a sale entry of three numbers", "1,S,101,1,,\"1001,1,1\"\n", "ERRO shop.csv第3行格式错误!\n"},
      {"the second row", "1,S,101,1,,1001\n2,S,102,1,,\"1,2\"\n", "ERRO shop.csv第4行格式错误!\n"},
  };
  for (const Case& c : cases) {
    lines.clear();
    EXPECT_FALSE(Load(c.row)) << c.what;
    EXPECT_TRUE(Logged(c.line)) << c.what << ": " << All();
  }
  shops.reset(new CGameSystemBusinessTest());
  EXPECT_FALSE(shops->LoadNpcShops("missing.csv"));
}

// Parts are read as the C number readers read a text of their own: an empty
// third part before a tab is 0, not the next entry's number; signs, blanks
// and numbers past 32 bits go through the readers' own rules; empty parts
// between entries and between numbers are skipped.
TEST_F(BusinessTest, EntryPartsAreReadAsTextsOfTheirOwn) {
  ASSERT_TRUE(Load("7x,S,\" 101;\t;102\",2z,\"1001:1:\t1002: -7: +12;;1003:1:4294967297;1004,5,,60,2,9:08:0009\","
                   "\",,1003,,; 1004\"\n"))
      << All();
  for (int npc : {101, 102}) {
    const SNpcShop* shop = shops->FindNpcShop(npc);
    ASSERT_NE(shop, nullptr) << npc;
    EXPECT_EQ(shop->id, 7);
    EXPECT_FLOAT_EQ(shop->saleAgio, 2.0f);
    ASSERT_EQ(shop->limitList.size(), 4u);
    EXPECT_EQ(shop->limitList[0].itemId, 1001);
    EXPECT_EQ(shop->limitList[0].extra2, 1);
    EXPECT_EQ(shop->limitList[0].extra1, 0) << "an empty third part";
    EXPECT_EQ(shop->limitList[1].itemId, 1002);
    EXPECT_EQ(shop->limitList[1].extra2, -7);
    EXPECT_EQ(shop->limitList[1].extra1, 12);
    EXPECT_EQ(shop->limitList[2].extra1, static_cast<int32_t>(4294967297L)) << "strtol's long, cut to 32 bits";
    const SShopGoodsEntry& l = shop->limitList[3];
    EXPECT_EQ(l.itemId, 1004);
    EXPECT_EQ(l.attribId, 5);
    EXPECT_EQ(l.lifetime, 60);
    EXPECT_EQ(l.bind, 2);
    EXPECT_EQ(l.value5, 9);
    EXPECT_EQ(l.extra2, 8);
    EXPECT_EQ(l.extra1, 9);
    ASSERT_EQ(shop->saleList.size(), 2u);
    EXPECT_EQ(shop->saleList[0].itemId, 1003);
    EXPECT_EQ(shop->saleList[1].itemId, 1004) << "a blank before the number";
  }
  EXPECT_EQ(shops->GetNpcShops().size(), 2u);
}

// Columns are found by their titles wherever they stand; a missing column
// reads as empty cells.
TEST_F(BusinessTest, ColumnsAreFoundByTitleInAnyOrder) {
  Put("shop.csv", "Note,SaleItems,Name,ID,Extra,OwnerID\nx,1001;1002,Moved,5,y,101\n");
  shops.reset(new CGameSystemBusinessTest());
  ASSERT_TRUE(shops->LoadNpcShops("shop.csv")) << All();
  const SNpcShop* shop = shops->FindNpcShop(101);
  ASSERT_NE(shop, nullptr);
  EXPECT_EQ(shop->id, 5);
  EXPECT_EQ(shop->name, "Moved");
  EXPECT_FLOAT_EQ(shop->saleAgio, 0.0f);
  EXPECT_TRUE(shop->limitList.empty());
  ASSERT_EQ(shop->saleList.size(), 2u);
  EXPECT_EQ(shop->saleList[1].itemId, 1002);
}

// A limited entry of four parts is as malformed as one of two.
TEST_F(BusinessTest, ALimitedEntryOfFourPartsStopsTheLoad) {
  EXPECT_FALSE(Load("1,S,101,1,1001:1:1:1,\n"));
  EXPECT_TRUE(Logged("ERRO shop.csv3行格式错误!\n")) << All();
}

TEST_F(BusinessTest, StockEntriesHoldTwoOrEightNumbers) {
  SShopStockEntry e;
  ASSERT_TRUE(e.Parse("1001,5"));
  EXPECT_EQ(e.itemId, 1001);
  EXPECT_EQ(e.count, 5);
  ASSERT_TRUE(e.Parse("1001,2,3,4,5,6,7,8"));
  EXPECT_EQ(e.value2, 2);
  EXPECT_EQ(e.value3, 3);
  EXPECT_EQ(e.value4, 4);
  EXPECT_EQ(e.value5, 5);
  EXPECT_EQ(e.value6, 6);
  EXPECT_EQ(e.value7, 7);
  EXPECT_EQ(e.count, 8);
  for (const char* bad : {"1001", "1,2,3", "1,2,3,4,5,6,7", ""}) EXPECT_FALSE(e.Parse(bad)) << bad;
}

TEST_F(BusinessTest, TheSystemIsFoundByNameAndTheSharedClassIsNotMade) {
  items.Stop();
  items.moreSystems = "business = CGameSystemBusinessTest\n";
  Put("local/local_and_language.ini", "[path]\npath = \"chs\"\n");
  for (const char* name : {"message.csv", "message_script.csv", "message_table.csv", "message_xml.csv", "message_ui.csv"})
    Put(std::string("local/chs/language/") + name, "STRID,LAN\n");
  Put("local/common/business/npc_shop.csv", "ID,Name,OwnerID,SaleAgio,LimitItems,SaleItems\n1,S,7,1,,\n");
  ASSERT_TRUE(CGsLocalize::GetInstance()->Init(nullptr));
  const bool started = items.Start();
  CGsLocalize::GetInstance()->Exit();
  CGsLocalize::DestroyInstance();
  ASSERT_TRUE(started) << All();
  CGameSystemBusiness* system = GetGsBusiness();
  ASSERT_NE(system, nullptr);
  EXPECT_NE(system->FindNpcShop(7), nullptr);
  EXPECT_FALSE(system->IsSelling());
  EXPECT_EQ(system->GetSellPrice(nullptr), 0u);
  EXPECT_EQ(EvClassType::CreateInstanceByName("CGameSystemBusiness"), nullptr);
  EXPECT_TRUE(Logged("ERRO Cannot instanciate abstract class CGameSystemBusiness.")) << All();
  items.Stop();
  EXPECT_EQ(GetGsBusiness(), nullptr) << "the cache goes with the system";
}

// A creature whose NPC table id the test sets.
class CShopNpc : public CGameCreature {
 public:
  int32_t GetNpcResId() const override { return 77; }
};

// A shop row's agio that would price an item at 2^32 or more keeps the
// item's own price and says so; a product of exactly 2^32 would wrap to 0.
TEST_F(BusinessTest, AShopsAgioThatOverflowsThePriceKeepsTheUnscaledPriceWithItsLine) {
  const struct {
    const char* agio;
    int32_t value;
    uint32_t price;
    bool logged;
  } cases[] = {
      {"128", 33554432, 33554432u, true},   // exactly 2^32
      {"256", 16777216, 16777216u, true},   // exactly 2^32, held exactly by a float
      {"256", 16777215, 4294967040u, false},
      {"2", 1000, 2000u, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.agio) + " x " + std::to_string(c.value));
    items.AddClass(1006, 1, OPEN).m_Value = c.value;
    ASSERT_TRUE(Load(std::string("1,Dear,101,") + c.agio + ",,1006\n")) << All();
    const SNpcShop* shop = shops->FindNpcShop(101);
    ASSERT_NE(shop, nullptr);
    ASSERT_EQ(shop->saleList.size(), 1u);
    ShopRule rule(items.system);
    CItemInstance* item = rule.CreateShopItem(shop->saleList[0]);
    ASSERT_NE(item, nullptr);
    lines.clear();
    EXPECT_EQ(rule.GetBuyPrice(item, shop->saleAgio), c.price);
    EXPECT_EQ(Logged("ERRO 商店出售的道具价格超过上限！item=1006 \n"), c.logged) << All();
    rule.DestroyItem(item);
  }
}

// The server's shop discount arrives as a float: one that is no number
// prices the goods at their unit points, with the line of a price that
// cannot be scaled.
TEST_F(BusinessTest, APointShopDiscountThatIsNoNumberKeepsTheUnitPoints) {
  shops.reset(new CGameSystemBusinessTest());
  shops->OpenPointShop(3);
  SPointGoods sent(7);
  sent.salePoints = 300;
  SCreateItem entry;
  entry.itemId = 1001;
  entry.count = 1;
  ASSERT_TRUE(sent.AddItem(entry));
  ev_base::EvMemPacket out(4096, 256);
  out.BeginWrite();
  sent.Serialize(out);
  ASSERT_FALSE(out.IsError());
  std::string saved(static_cast<size_t>(out.GetSaveSize()), '\0');
  int size = static_cast<int>(saved.size());
  ASSERT_TRUE(out.SaveToBuffer(&saved[0], &size));
  ev_base::EvMemPacket in(saved.data(), size);
  SPointGoods goods;
  goods.Serialize(in);
  ASSERT_FALSE(in.IsError());
  ASSERT_EQ(goods.GetUnitPoints(), 300);
  const struct {
    float discount;
    uint32_t price;
    bool logged;
  } cases[] = {{0.5f, 150u, false}, {std::nanf(""), 300u, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.discount);
    shops->SetPointShopAgio(c.discount, 0);
    lines.clear();
    EXPECT_EQ(CBusinessRule::GetPointPrice(goods, shops->GetPointShopAgio()), c.price);
    EXPECT_EQ(Logged("ERRO 出售的道具点数超过上限！\n"), c.logged) << All();
  }
}

// The goods' own discount comes in the server's record too: one that gives
// no whole number of points (no number, or past the int range) discounts
// nothing, with a line.
TEST_F(BusinessTest, AGoodsDiscountWithNoWholePriceKeepsTheSalePoints) {
  shops.reset(new CGameSystemBusinessTest());
  shops->OpenPointShop(3);
  shops->SetPointShopAgio(1.0f, 0);
  const float inf = std::numeric_limits<float>::infinity();
  const struct {
    float discount;
    uint32_t price;
    bool logged;
  } cases[] = {{0.5f, 150u, false}, {std::nanf(""), 300u, true}, {1e30f, 300u, true},
               {-1e30f, 300u, true}, {inf, 300u, true},         {-0.5f, 1u, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.discount);
    SPointGoods sent(7);
    sent.salePoints = 300;
    sent.discount = c.discount;
    SCreateItem entry;
    entry.itemId = 1001;
    entry.count = 1;
    ASSERT_TRUE(sent.AddItem(entry));
    ev_base::EvMemPacket out(4096, 256);
    out.BeginWrite();
    sent.Serialize(out);
    ASSERT_FALSE(out.IsError());
    std::string saved(static_cast<size_t>(out.GetSaveSize()), '\0');
    int size = static_cast<int>(saved.size());
    ASSERT_TRUE(out.SaveToBuffer(&saved[0], &size));
    ev_base::EvMemPacket in(saved.data(), size);
    SPointGoods goods;
    goods.Serialize(in);
    ASSERT_FALSE(in.IsError());
    lines.clear();
    EXPECT_EQ(CBusinessRule::GetPointPrice(goods, shops->GetPointShopAgio()), c.price);
    EXPECT_EQ(All().find("has no whole price") != std::string::npos, c.logged) << All();
  }
}

TEST_F(BusinessTest, TheShopLineLinksTheNpcsTableAndObjectIds) {
  CShopNpc npc;
  CNpcShopEntry entry;
  EXPECT_TRUE(entry.m_strName.empty()) << "the menu keeps a shop entry without a name";
  char buffer[512];
  ASSERT_TRUE(entry.BuildLine(&npc, nullptr, buffer, sizeof buffer));
  const std::string expected = std::string(
      "<Line><Items><Item type=\"IMAGE\"><Image File=\"ui_li\"/></Item><Item text=\"") + LanFind("msg_business_buy_item") +
      "\" font=\"" + LanFind("f_Link") + "\" fontsize=\"" + LanFind("fsize_Link") +
      "\" hlink=\"ImgString:npc_shop:buy?owner_table_id=77&owner_object_id=" + std::to_string(npc.GetObjectId()) +
      "\" /> </Items></Line>";
  EXPECT_EQ(buffer, expected);
  char small[16] = "untouched";
  EXPECT_FALSE(entry.BuildLine(&npc, nullptr, small, sizeof small));
  EXPECT_STREQ(small, "") << "a line that does not fit leaves an empty text";
}

}  // namespace
