// The price and money rules: the arithmetic with its overflow refusals, the
// unbound and bound money of a creature, shop prices with their logged
// fallbacks, distances, shop items and the money texts.
#include "shared/gs_business/business_rule.h"

#include <cmath>
#include <limits>

#include "shared/gs_business/gs_business.h"
#include "shared/gs_creature/game_creature.h"
#include "shared/gs_item/item_class.h"
#include "shared/gs_item/item_test_system.h"
#include "shared/shared_test_support.h"

namespace {

class TestRule : public CBusinessRule {
 public:
  explicit TestRule(CGsItem* items) : m_items(items) {}
  CGsItem* GetItemSystem() override { return m_items; }
  CGsItem* m_items;
};

class BusinessRuleTest : public gstest::SharedTest {
 protected:
  void SetUp() override {
    gstest::SharedTest::SetUp();
    ASSERT_TRUE(items.Start());
    rule.reset(new TestRule(items.system));
    lines.clear();
  }
  void TearDown() override {
    rule.reset();
    items.Stop();
    gstest::SharedTest::TearDown();
  }
  // A creature holding that unbound and bound money.
  static void Give(CGameCreature& c, uint32_t unbound, uint32_t bound) {
    c.GetData().m_bindMoney = static_cast<int32_t>(bound);
    c.SetMoney(static_cast<int32_t>(unbound + bound));
  }
  CItemInstance* Item(uint16_t id, int32_t value) {
    items.AddClass(id).m_Value = value;
    return items.system->CreateItem(id, 0, 0, 0);
  }

  SItemTestSystem items;
  std::unique_ptr<TestRule> rule;
};

TEST_F(BusinessRuleTest, ScalingRefusesNegativeAndOverflowingFactors) {
  struct Case {
    uint32_t amount;
    float factor;
    bool ok;
    uint32_t result;
  } cases[] = {{1000, 2.5f, true, 2500},       {2000000000, 2.5f, false, 0}, {1717986918, 2.5f, true, 4294967295u},
               {1000, 0.0f, true, 0},          {1000, -0.5f, false, 0},      {3, 0.3f, true, 0},
               {4000000000u, 1.0f, true, 4000000000u}, {10, 0.95f, true, 9},
               {300, 0.9f, true, 270},         {1000, 0.8f, true, 800},
               // A product of 2^32 or more does not fit, in either precision.
               {2147483648u, 2.0f, false, 0},  {33554432, 128.0f, false, 0}, {16777216, 256.0f, false, 0},
               {16777215, 256.0f, true, 4294967040u},
               // A factor that is no number scales nothing.
               {1000, std::nanf(""), false, 0}, {0, std::nanf(""), false, 0},
               {0, std::numeric_limits<float>::infinity(), false, 0}};
  for (const Case& c : cases) {
    uint32_t result = 12345;
    EXPECT_EQ(CBusinessRule::ScaleAmount(c.amount, result, c.factor), c.ok) << c.amount << " x " << c.factor;
    const uint32_t expected = c.ok ? c.result : 12345u;  // a refusal leaves the result
    EXPECT_EQ(result, expected) << c.amount << " x " << c.factor;
  }
}

TEST_F(BusinessRuleTest, SumsAndDifferencesStopAtTheFirstOverflow) {
  uint32_t out = 0;
  EXPECT_TRUE(CBusinessRule::AddAmount(4294967290u, out, 5));
  EXPECT_EQ(out, 4294967295u);
  EXPECT_FALSE(CBusinessRule::AddAmount(4294967290u, out, 6));
  EXPECT_TRUE(CBusinessRule::SubAmount(5, out, 5));
  EXPECT_EQ(out, 0u);
  EXPECT_FALSE(CBusinessRule::SubAmount(4, out, 5));
  EXPECT_TRUE(CBusinessRule::SumAmounts(10, out, {1, 2, 3}));
  EXPECT_EQ(out, 16u);
  EXPECT_FALSE(CBusinessRule::SumAmounts(10, out, {4294967290u, 1}));
  EXPECT_TRUE(CBusinessRule::SubAmounts(10, out, {4, 6}));
  EXPECT_EQ(out, 0u);
  EXPECT_FALSE(CBusinessRule::SubAmounts(10, out, {4, 7}));
  EXPECT_TRUE(CBusinessRule::IsValidMoney(2000000000));
  EXPECT_FALSE(CBusinessRule::IsValidMoney(2000000001));
}

TEST_F(BusinessRuleTest, PaymentsTakeTheUnboundMoneyAndKeepTheBound) {
  CGameCreature c;
  Give(c, 500, 300);
  EXPECT_TRUE(CBusinessRule::HasMoney(&c, 500));
  EXPECT_FALSE(CBusinessRule::HasMoney(&c, 501)) << "bound money does not pay";
  EXPECT_TRUE(CBusinessRule::HasTotalMoney(&c, 800));
  EXPECT_FALSE(CBusinessRule::HasMoney(nullptr, 0));
  EXPECT_FALSE(CBusinessRule::PayMoney(&c, 501));
  EXPECT_EQ(c.GetMoney(MONEY_KIND_TOTAL), 800u);
  EXPECT_TRUE(CBusinessRule::PayMoney(&c, 500));
  EXPECT_EQ(c.GetMoney(MONEY_KIND_TOTAL), 300u) << "only the bound money is left";
  EXPECT_EQ(c.GetMoney(MONEY_KIND_UNBOUND), 0u);

  Give(c, 100, 50);
  EXPECT_FALSE(CBusinessRule::CanPayAmounts(&c, {60, 41}));
  EXPECT_TRUE(CBusinessRule::PayAmounts(&c, {60, 40}));
  EXPECT_EQ(c.GetMoney(MONEY_KIND_TOTAL), 50u);
  EXPECT_TRUE(CBusinessRule::ExchangeMoney(&c, 30, 0));
  EXPECT_EQ(c.GetMoney(MONEY_KIND_UNBOUND), 30u);
  EXPECT_FALSE(CBusinessRule::ExchangeMoney(&c, 100, 31));
  EXPECT_EQ(c.GetMoney(MONEY_KIND_UNBOUND), 30u);
}

TEST_F(BusinessRuleTest, GainsStopBelowTheMoneyCap) {
  CGameCreature c;
  struct Case {
    uint32_t unbound, bound, gain;
    bool ok;
  } cases[] = {{1999999999, 0, 1, true}, {1999999999, 0, 2, false}, {1000, 1999999000, 0, true},
               {1000, 1999999000, 1, false}, {0, 0, 4294967295u, false}};
  for (const Case& k : cases) {
    Give(c, k.unbound, k.bound);
    EXPECT_EQ(CBusinessRule::CanGainMoney(&c, k.gain), k.ok) << k.unbound << "+" << k.gain;
    EXPECT_EQ(CBusinessRule::CanGainAmounts(&c, {k.gain}), k.ok) << k.unbound << "+" << k.gain;
    EXPECT_EQ(CBusinessRule::CanExchangeMoney(&c, k.gain, 0), k.ok) << k.unbound << "+" << k.gain;
  }
}

TEST_F(BusinessRuleTest, SellPricesAreThreeTenthsAndAtLeastOne) {
  CItemInstance* cheap = Item(1, 3);
  CItemInstance* dear = Item(2, 1000);
  EXPECT_EQ(rule->GetSellPrice(cheap), 1u) << "0.9 truncates to 0, raised to 1";
  EXPECT_EQ(rule->GetSellPrice(dear), 300u);
  CGsItem::DeleteItem(cheap);
  CGsItem::DeleteItem(dear);
}

TEST_F(BusinessRuleTest, BuyPricesScaleAndLogTheirFallbacks) {
  CItemInstance* item = Item(2, 1000);
  EXPECT_EQ(rule->GetBuyPrice(item, 1.0f), 1000u);
  EXPECT_EQ(rule->GetBuyPrice(item, 2.0f), 2000u);
  EXPECT_TRUE(lines.empty()) << All();
  EXPECT_EQ(rule->GetBuyPrice(item, 0.25f), 500000000u) << "a discount below 0.3 prices from the cap";
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("刷钱行为. agio:0.25"), std::string::npos) << All();
  EXPECT_EQ(lines[0].rfind("ERRO BUSINESS ", 0), 0u) << All();
  lines.clear();
  EXPECT_EQ(rule->GetBuyPrice(item, 0.0f), 1u);
  items.AddClass(3).m_Value = 2000000000;
  CItemInstance* dear = items.system->CreateItem(3, 0, 0, 0);
  lines.clear();
  EXPECT_EQ(rule->GetBuyPrice(dear, 2.5f), 2000000000u) << "the unscaled price";
  EXPECT_TRUE(Logged("ERRO 商店出售的道具价格超过上限！item=3 \n")) << All();
  CGsItem::DeleteItem(item);
  CGsItem::DeleteItem(dear);
}

TEST_F(BusinessRuleTest, PointPricesScaleTheUnitPointsAndLogTheirFallback) {
  struct Case {
    int16_t points;
    float goodsDiscount, factor;
    uint32_t price;
    bool logged;
  } cases[] = {
      {300, 1.0f, 1.0f, 300, false}, {300, 0.5f, 0.9f, 135, false}, {300, 1.0f, 0.0f, 1, false},
      {1, 1.0f, 0.5f, 1, false},     {300, 1.0f, -1.0f, 300, true}, {300, 1.0f, 2.0e7f, 300, true},
      {100, 1.0f, 2.5f, 250, false},
  };
  for (const Case& c : cases) {
    SPointGoods goods(1);
    goods.salePoints = c.points;
    goods.discount = c.goodsDiscount;
    lines.clear();
    EXPECT_EQ(CBusinessRule::GetPointPrice(goods, c.factor), c.price) << c.points << " x " << c.factor;
    EXPECT_EQ(Logged("ERRO 出售的道具点数超过上限！\n"), c.logged) << c.factor << All();
  }
}

TEST_F(BusinessRuleTest, AnNpcsShopAndItsObjectsStateAreFoundByTheirIds) {
  std::map<int32_t, SNpcShop> shops;
  shops[77].id = 5;
  std::map<uint32_t, int32_t> states;
  struct ShopNpc : CGameCreature {
    int32_t GetNpcResId() const override { return table; }
    int32_t table = 77;
  } npc;
  npc.SetObjectId(901);
  const SNpcShop* shop = nullptr;
  const int32_t* state = reinterpret_cast<const int32_t*>(&shops);
  ASSERT_TRUE(CBusinessRule::FindNpcShop(&npc, shops, states, &shop, &state));
  ASSERT_NE(shop, nullptr);
  EXPECT_EQ(shop->id, 5);
  EXPECT_EQ(state, nullptr) << "no state of the object";
  states[901] = 3;
  ASSERT_TRUE(CBusinessRule::FindNpcShop(&npc, shops, states, &shop, &state));
  ASSERT_NE(state, nullptr);
  EXPECT_EQ(*state, 3);
  npc.table = 78;
  EXPECT_FALSE(CBusinessRule::FindNpcShop(&npc, shops, states, &shop, &state));
  EXPECT_FALSE(CBusinessRule::IsShopNpc(&npc, shops));
  EXPECT_FALSE(CBusinessRule::FindNpcShop(nullptr, shops, states, &shop, &state));
}

TEST_F(BusinessRuleTest, NearIsWithinTwoHundredUnitsOnTheGround) {
  CGameCreature a, b;
  a.m_position = EvVector3(100, 100, 0);
  b.m_position = EvVector3(220, 260, 999);  // 120, 160: exactly 200
  EXPECT_TRUE(CBusinessRule::IsNear(&a, &b));
  b.m_position = EvVector3(220, 260.5f, 0);
  EXPECT_FALSE(CBusinessRule::IsNear(&a, &b));
  EXPECT_FALSE(CBusinessRule::IsNear(&a, nullptr));
}

TEST_F(BusinessRuleTest, ShopItemsCarryTheirEntrysBindLifetimeAndAttribute) {
  items.AddClass(10);
  items.AddAttrib(5, 3);
  items.Reindex();
  SShopSaleItem plain;
  plain.itemId = 10;
  plain.bind = 2;
  CItemInstance* item = rule->CreateShopItem(plain);
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->m_ItemId, 10);
  EXPECT_EQ(item->m_Bind, 2);
  EXPECT_EQ(item->m_AttribId, 0);
  rule->DestroyItem(item);
  EXPECT_EQ(item, nullptr);
  SShopGoodsEntry with;
  with.itemId = 10;
  with.attribId = 5;
  item = rule->CreateShopItem(with);
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->m_AttribId, 5);
  rule->DestroyItem(item);
  with.itemId = 999;
  EXPECT_EQ(rule->CreateShopItem(with), nullptr);
  // The server's stock entry: attribute, lifetime and bind in its own places.
  SShopStockEntry stock;
  ASSERT_TRUE(stock.Parse("10,5,0,3600,3,0,0,9"));
  item = rule->CreateItemFromRecord(stock);
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->m_AttribId, 5);
  EXPECT_EQ(item->m_Bind, 3);
  rule->DestroyItem(item);
  ASSERT_TRUE(stock.Parse("999,1"));
  EXPECT_EQ(rule->CreateItemFromRecord(stock), nullptr);
  std::vector<SShopGoodsEntry> goods(2);
  CBusinessRule::ConsumeStock(goods, {1, 1, 7});
  EXPECT_EQ(goods[0].count, 0);
  EXPECT_EQ(goods[1].count, -2);
}

TEST_F(BusinessRuleTest, MoneyTextsSplitAndJoinWithTheirCaps) {
  std::string g, s, c;
  SplitMoneyText(1234567, g, s, c);
  EXPECT_EQ(g + "/" + s + "/" + c, "123/45/67");
  struct Case {
    const char *gold, *silver, *copper;
    uint32_t amount;
    const char* goldAfter;
  } cases[] = {{"123", "45", "67", 1234567, "123"},
               {"500000", "10", "7", 4294961007u, "429496"},
               {"429496", "99", "99", 4294967295u, "429496"},
               {"", "", "", 0, ""},
               {"1", "150", "", 19900, "1"}};
  for (const Case& k : cases) {
    g = k.gold, s = k.silver, c = k.copper;
    EXPECT_EQ(JoinMoneyText(g, s, c), k.amount) << k.gold;
    EXPECT_EQ(g, k.goldAfter);
  }
  EXPECT_EQ(s, "99") << "a silver text above its cap is rewritten";
}

}  // namespace
