// The point shop window: it binds its preview widgets, opens with an empty
// preview, and choosing goods picks the records the try-on shows.
#include "gs_business/ui_point_shop.h"

#include "game_client/item/item_client_fixture.h"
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
