// The point shop window: it binds its preview widgets, opens with an empty
// preview, and choosing goods picks the records the try-on shows; the goods
// list, its prices, and goods lists that lie about their counts.
#include "gs_business/ui_point_shop.h"

#include <algorithm>

#include "base/core/ev_mem_packet.h"
#include "gs_business/gs_business_clt.h"

#include "game_client/gs_item/item_client_fixture.h"
#include "shared/gs_item/item_class.h"
#include "shared/gs_item/item_test_system.h"
#include "ui/evui_widget.h"

namespace {

class UiPointShopTest : public itemclt::ItemClientTest {
 protected:
  void SetUp() override {
    itemclt::ItemClientTest::SetUp();
    ASSERT_NE(StartItems(), nullptr);
    struct {
      uint16_t id;
      int type, use;
    } rows[] = {{FASHION, 52, 2}, {MOUNT_A, 50, 2}, {MOUNT_B, 50, 2}, {ROBE, 5, 1}, {WINGS, 67, 2}, {FOOD, 30, 2}};
    for (const auto& r : rows) {
      CItemClass& c = classes->Add(r.id);
      c.m_ID = r.id;
      c.m_Type = r.type;
      c.m_UseType = r.use;
    }
  }
  static SPointGoods Goods(std::initializer_list<uint16_t> ids) {
    SPointGoods goods(1);
    for (uint16_t id : ids) {
      SCreateItem r;
      r.itemId = id;
      goods.items.push_back(r);
    }
    return goods;
  }
  static std::vector<uint16_t> Ids(const std::vector<SCreateItem>& records) {
    std::vector<uint16_t> ids;
    for (const SCreateItem& r : records) ids.push_back(r.itemId);
    return ids;
  }
  enum : uint16_t { FASHION = 900, MOUNT_A = 901, MOUNT_B = 902, ROBE = 903, WINGS = 904, FOOD = 905 };
};

TEST_F(UiPointShopTest, ChoosingGoodsPicksTheRecordsTheTryOnShows) {
  CUiPointShop shop;
  ASSERT_TRUE(shop.Init()) << All();
  EXPECT_FALSE(shop.IsVisible());
  ASSERT_NE(shop.GetPreview(), nullptr);
  shop.Open();
  EXPECT_TRUE(shop.IsVisible());
  EXPECT_TRUE(shop.GetPreviewed().empty());
  struct Case {
    const char* what;
    SPointGoods goods;
    std::vector<uint16_t> shown;
  } cases[] = {
      {"type 52 first ends the walk", Goods({ROBE, FASHION, MOUNT_A}), {FASHION}},
      {"the last of type 50", Goods({MOUNT_A, ROBE, MOUNT_B}), {MOUNT_B}},
      {"equipment shows every record", Goods({FOOD, ROBE}), {FOOD, ROBE}},
      {"type 67 shows every record", Goods({WINGS, FOOD}), {WINGS, FOOD}},
      {"nothing to wear", Goods({FOOD, 4242}), {}},
  };
  for (const Case& c : cases) {
    shop.SelectGoods(c.goods);
    EXPECT_EQ(Ids(shop.GetPreviewed()), c.shown) << c.what;
  }
  shop.Open();
  EXPECT_TRUE(shop.GetPreviewed().empty()) << "opening clears the preview";
  shop.Hide();
  EXPECT_FALSE(shop.IsVisible());
}

}  // namespace

namespace {

TEST_F(UiPointShopTest, TheGoodsListShowsTheGoodsAndChoosingOnePreviewsIt) {
  CUiPointShop shop;
  ASSERT_TRUE(shop.Init()) << All();
  shop.Open();
  std::vector<SPointGoods> goods = {Goods({FASHION}), Goods({FOOD}), Goods({ROBE, FOOD})};
  for (size_t i = 0; i < goods.size(); ++i) goods[i].index = static_cast<int32_t>(10 + i);
  goods[1].icon = "own_icon";
  shop.SetGoods(goods);
  for (int i = 0; i < CUiPointShop::GOODS; ++i)
    EXPECT_EQ(shop.GetGoodsButton(i)->getVisible(), i < 3) << i;
  EXPECT_EQ(shop.GetSelected(), -1);
  EXPECT_FALSE(shop.SelectIndex(3));
  EXPECT_FALSE(shop.SelectIndex(-1));
  shop.OnGoodsClick(shop.GetGoodsButton(2), nullptr);
  EXPECT_EQ(shop.GetSelected(), 2);
  EXPECT_EQ(Ids(shop.GetPreviewed()), (std::vector<uint16_t>{ROBE, FOOD}));
  // A changed goods replaces the listed one; an unknown one is refused.
  SPointGoods changed = goods[0];
  changed.saleCount = 7;
  EXPECT_TRUE(shop.UpdateGoods(changed));
  EXPECT_EQ(shop.GetGoods()[0].saleCount, 7);
  changed.index = 99;
  EXPECT_FALSE(shop.UpdateGoods(changed));
  shop.SetPoints(1234, 5);
  EXPECT_EQ(shop.GetPoints(), 1234);
  ASSERT_NE(shop.GetPointsLabel(), nullptr);
  EXPECT_EQ(shop.GetPointsLabel()->getText(), "1234");
  // Without the shop system nothing can be bought.
  EXPECT_FALSE(shop.Buy());
}

TEST_F(UiPointShopTest, ThePriceIsTheUnitPriceAtTheShopsDiscountAtLeastOne) {
  struct Case {
    int16_t points;
    float goodsDiscount, shopDiscount;
    int32_t price;
  } cases[] = {{300, 1.0f, 1.0f, 300}, {300, 0.5f, 1.0f, 150}, {300, 1.0f, 0.9f, 270},
               {300, 0.5f, 0.5f, 75},  {1, 1.0f, 0.5f, 1},     {10000, 1.0f, 0.95f, 9500}};
  for (const Case& c : cases) {
    SPointGoods goods(1);
    goods.salePoints = c.points;
    goods.discount = c.goodsDiscount;
    const int32_t unit = std::max<int32_t>(1, static_cast<int32_t>(c.points * c.goodsDiscount));
    EXPECT_EQ(CUiPointShop::PriceOf(goods, c.shopDiscount), c.price) << c.points << " " << c.shopDiscount;
    EXPECT_EQ(c.price, std::max<int32_t>(1, static_cast<int32_t>(unit * c.shopDiscount)));
  }
}

// The packet as it arrives: its saved form loaded, ready for reading.
std::string SavedBytes(const ev_base::EvMemPacket& p) {
  std::string saved(static_cast<size_t>(p.GetSaveSize()), '\0');
  int size = static_cast<int>(saved.size());
  if (!p.SaveToBuffer(&saved[0], &size)) return std::string();
  saved.resize(static_cast<size_t>(size));
  return saved;
}

TEST_F(UiPointShopTest, AGoodsListThatLiesAboutItsCountIsRefusedAndLeftEmpty) {
  SPointGoods a = Goods({FASHION}), b = Goods({FOOD});
  a.index = 1;
  b.index = 2;
  ev_base::EvMemPacket two;
  two.BeginWrite();
  a.Serialize(two);
  b.Serialize(two);
  ASSERT_FALSE(two.IsError());
  struct Case {
    uint32_t count;
    size_t read;
  } cases[] = {{2, 2}, {1, 0}, {3, 0}, {0, 0}, {0xFFFFFFFFu, 0}};
  for (const Case& c : cases) {
    const std::string saved = SavedBytes(two);
    ev_base::EvMemPacket packet(saved.data(), static_cast<int>(saved.size()));
    packet.BeginRead();
    std::vector<SPointGoods> out(1);
    EXPECT_EQ(CGameSystemBusinessClt::ReadPointGoods(&packet, c.count, out), c.read == 2) << c.count;
    EXPECT_EQ(out.size(), c.read) << c.count;
  }
  std::vector<SPointGoods> out(1);
  EXPECT_FALSE(CGameSystemBusinessClt::ReadPointGoods(nullptr, 0, out));
  EXPECT_TRUE(out.empty());
  // A record cut short does not read.
  ev_base::EvMemPacket shorter;
  shorter.BeginWrite();
  shorter.WriteBytes(two.GetByteBuffer(), two.GetBytePosition() - 3);
  const std::string cutSaved = SavedBytes(shorter);
  ev_base::EvMemPacket cut(cutSaved.data(), static_cast<int>(cutSaved.size()));
  cut.BeginRead();
  EXPECT_FALSE(CGameSystemBusinessClt::ReadPointGoods(&cut, 2, out));
  EXPECT_TRUE(out.empty());
}

}  // namespace
