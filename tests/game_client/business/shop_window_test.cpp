// The NPC shop window's buy request: goods that do not stack need a free bag
// slot of their kind, and the price must be in the free money, before the
// request goes out; otherwise the refusal text goes to chat and nothing is
// sent.
#include <algorithm>
#include <string>

#include "base/core/ev_mem_packet.h"
#include "game_client/gs_item/item_client_fixture.h"
#include "gs_business/gs_business_clt.h"
#include "shared/gs_business/business_events.h"
#include "shared/gs_creature/game_user.h"
#include "shared/gs_item/item_container.h"
#include "shared/gs_item/item_test_system.h"
#include "shared/misc/gs_localize.h"
#include "support/call_log.h"
#include "ui/evui_widget.h"

// The shop system with one shop made in place of the table.
class CShopWindowTestSystem : public CGameSystemBusinessClt {
  EV_OBJECT_DECLARE(CShopWindowTestSystem)

 public:
  enum { NPC_TABLE_ID = 77 };
  bool InitShared(ev_base::EvIni*) override {
    SNpcShop& shop = m_npcShops[NPC_TABLE_ID];
    shop.id = 1;
    shop.saleAgio = 1.0f;
    for (int32_t id : {itemclt::SWORD, itemclt::POTION}) {
      SShopGoodsEntry goods;
      goods.itemId = id;
      goods.count = -1;
      shop.goodsList.push_back(goods);
    }
    return true;
  }
};
EV_OBJECT_IMPLEMENT(CShopWindowTestSystem, CGameSystemBusinessClt, 0, nullptr)

namespace {

class ShopWindowTest : public itemclt::ItemClientTest {
 protected:
  void SetUp() override {
    moreSystems = "business = CShopWindowTestSystem\n";
    itemclt::ItemClientTest::SetUp();
    ASSERT_NE(StartItems(), nullptr);
    MakeLocalUser();
    business = FindGsBusinessClt();
    ASSERT_NE(business, nullptr);
    business->m_pRemoteSender = &sender;
    for (uint16_t id : {itemclt::SWORD, itemclt::POTION}) classes->Add(id).m_bCanShop = true;
    classes->Add(itemclt::POTION).m_MaxCount = 20;
  }
  void TearDown() override {
    if (business) business->m_pRemoteSender = nullptr;
    itemclt::ItemClientTest::TearDown();
  }
  // The server opens the shop of the NPC.
  void Open() {
    ev_base::EvMemPacket limited(64, 0);
    limited.BeginWrite();
    business->ProcessEvent3(&g_evS2COpenNpcShop, EvArg('d', static_cast<uint32_t>(CShopWindowTestSystem::NPC_TABLE_ID)),
                            EvArg('d', 5u), EvArg('m', static_cast<const void*>(&limited)));
  }
  // Clicks the goods button and tells what went out and what chat showed
  // (the refusal of that message key).
  void Click(int index, bool* sent, int* warnings, const char* key = "MSG_ITEM_FULL") {
    sender.sent.clear();
    CallLog().clear();
    CUiNpcShop* shop = business->GetUiNpcShop();
    shop->OnGoodsClick(shop->GetGoodsButton(index), nullptr);
    const std::vector<std::string> names = SentNames();
    *sent = std::count(names.begin(), names.end(), "c2s_buy_items") == 1;
    const std::string warning = std::string("chat sysmsg 7 18 ") + LanFind(key);
    *warnings = static_cast<int>(std::count(CallLog().begin(), CallLog().end(), warning));
  }

  CGameSystemBusinessClt* business = nullptr;
};

TEST_F(ShopWindowTest, GoodsThatDoNotStackNeedAFreeSlotBeforeTheBuyGoesOut) {
  Open();
  CUiNpcShop* shop = business->GetUiNpcShop();
  ASSERT_TRUE(shop->IsVisible()) << All();
  ASSERT_EQ(shop->GetGoodsItem(0)->m_ItemId, itemclt::SWORD);
  user->SetMoney(static_cast<int32_t>(shop->GetGoodsPrice(0) + shop->GetGoodsPrice(1)));
  bool sent = false;
  int warnings = 0;
  Click(0, &sent, &warnings);
  EXPECT_TRUE(sent) << "free slots: the request goes";
  EXPECT_EQ(warnings, 0);
  // Fill every free slot of the normal bags.
  CItemContainer* bags = user->GetBag();
  for (int guard = 0; bags->GetFreeSlotCount(true, false) > 0 && guard < 1000; ++guard) {
    CItemInstance* helm = NewItem(itemclt::HELM);
    int bag = 0, row = 0, column = 0;
    if (!bags->FindPlaceInNormalBags(helm, &bag, &row, &column) || !bags->PutItemAt(helm, bag, row, column, 0)) {
      CGsItem::DeleteItem(helm);
      break;
    }
  }
  ASSERT_EQ(bags->GetFreeSlotCount(true, false), 0);
  Click(0, &sent, &warnings);
  EXPECT_FALSE(sent) << "no free slot: nothing goes out";
  EXPECT_EQ(warnings, 1) << All();
  // Goods that stack may join a stack: the server decides.
  Click(1, &sent, &warnings);
  EXPECT_TRUE(sent);
  EXPECT_EQ(warnings, 0);
}

TEST_F(ShopWindowTest, ThePriceMustBeInTheFreeMoneyBeforeTheBuyGoesOut) {
  classes->Add(itemclt::POTION).m_Value = 10;
  Open();
  CUiNpcShop* shop = business->GetUiNpcShop();
  ASSERT_TRUE(shop->IsVisible()) << All();
  const uint32_t price = shop->GetGoodsPrice(1);
  ASSERT_EQ(price, 10u) << "the value at the shop's factor 1";
  const struct {
    uint32_t total, bound;
    bool sent;
  } cases[] = {
      {0, 0, false},                  // an empty purse
      {price - 1, 0, false},          // a copper short
      {price, price, false},          // bound money does not pay the shop
      {price + 5, 6, false},          // the free part is a copper short
      {price, 0, true},               // exactly the price
      {price + 100, 100, true},       // the free part pays
  };
  for (const auto& c : cases) {
    user->GetData().m_money = static_cast<int32_t>(c.total);
    user->GetData().m_bindMoney = static_cast<int32_t>(c.bound);
    bool sent = false;
    int warnings = 0;
    Click(1, &sent, &warnings, "MSG_GOLD_NOTENOUGH");
    EXPECT_EQ(sent, c.sent) << c.total << " of which " << c.bound << " bound";
    EXPECT_EQ(warnings, c.sent ? 0 : 1) << c.total << " of which " << c.bound << " bound\n" << All();
  }
}

}  // namespace
