// The NPC shop end to end with the loopback server: talking to the sample
// shop NPC opens the shop window with the shop's goods at its prices, a
// click on goods buys one into the bags, and in sell mode a right click on a
// bag item sells it.
#include <functional>
#include <string>

#include "evplat/win32/user_defs.h"
#include "game_client.h"
#include "game_client/loopback_client_support.h"
#include "gs_bank/gs_bank_clt.h"
#include "gs_business/gs_business_clt.h"
#include "gs_stall/gs_stall_clt.h"
#include "gs_stall/ui_stall.h"
#include "gs_item/gs_item_clt.h"
#include "gs_loginsession/game_stage_game.h"
#include "gs_sync/gs_sync_clt.h"
#include "game_client/gs_item/item_client_fixture.h"
#include "shared/gs_creature/cre_events.h"
#include "shared/gs_creature/cre_tables.h"
#include "shared/gs_creature/game_user.h"
#include "shared/gs_creature/game_world.h"
#include "shared/gs_item/item_container.h"
#include "shared/gs_item/item_test_system.h"
#include "shared/misc/gs_localize.h"
#include "support/loopback/loopback_trade.h"
#include "ui/evui_widget.h"
#include "ui/ui_layer_world.h"
#include "ui/ui_money_input.h"
#include "ui/ui_main.h"
#include "ui/ui_message_box.h"
#include "gs_item/gs_item_clt_ui.h"

// The shop system with the sample shop made in place of the table.
class CGameSystemBusinessCltTest : public CGameSystemBusinessClt {
  EV_OBJECT_DECLARE(CGameSystemBusinessCltTest)

 public:
  bool InitShared(ev_base::EvIni*) override {
    SNpcShop& shop = m_npcShops[LOOPBACK_SHOP_NPC_TABLE_ID];
    shop.id = 1;
    shop.name = "Store";
    shop.saleAgio = 2.0f;
    for (int32_t id : {1101, 2001}) {
      SShopGoodsEntry goods;
      goods.itemId = id;
      goods.count = -1;
      shop.goodsList.push_back(goods);
    }
    return true;
  }
};
EV_OBJECT_IMPLEMENT(CGameSystemBusinessCltTest, CGameSystemBusinessClt, 0, nullptr)

namespace {

class ShopLoopbackTest : public clienttest::LoopbackClientTest {
 protected:
  void TearDown() override {
    if (client) client->SetStage("gs_start");
    LoopbackClientTest::TearDown();
  }
  int Received(const char* event) const {
    int n = 0;
    for (const LoopbackReceived& r : server.GetReceived())
      if (r.event.def && r.event.def->name == event) ++n;
    return n;
  }
  // The four items the loopback world hands out, as the client's item
  // table: each with its id and any party, then what the test gives it.
  static void SampleItemTable(CGsItemClt* items, const std::function<void(CItemClass&)>& fill) {
    auto* classes = new CTestResTable<CItemClass>();
    items->SetItemTable(classes);
    for (uint16_t id : {1001, 1101, 1102, 2001}) {
      CItemClass& c = classes->Add(id);
      c.m_ID = id;
      c.m_Party = ITEM_PARTY_ANY;
      fill(c);
    }
  }
  const LoopbackReceived* Last(const char* event) const {
    const LoopbackReceived* last = nullptr;
    for (const LoopbackReceived& r : server.GetReceived())
      if (r.event.def && r.event.def->name == event) last = &r;
    return last;
  }
  // The server with the item and shop shares, and a started client whose
  // game systems are the login, item and sync systems and `system`
  // ("key = \"class\"").
  bool StartShopClient(const char* system) {
    if (!StartServer() || !server.GetScenario().Set("items=1") || !server.GetScenario().Set("shop=1")) return false;
    clienttest::PutSampleLoginScript("select_role.lua");
    clienttest::PutSampleActors({"login.koa", "hero.koa", "hero_run.koa"});
    clienttest::Put("client_game.ini",
                    std::string("[game system]\nloginsession = \"CGsLoginSessionClt\"\nitem = \"CGsItemCltTest\"\n"
                                "sync = \"CGameSystemSyncClt\"\nchat = \"CChatNoticeLogClt\"\n") +
                        system + "\n");
    CGetGateList::SetClock(&StillClock);
    return StartClient() && g_pUiMain && CreTables_Load();
  }
  // The server reads the client's data and learns the client's ids of the
  // item and sync systems and of the system under `key`.
  bool ShareSystemIds(const char* key, uint32_t systemId) {
    CGsItemClt* items = GetGsItemClt();
    if (!items || !server.GetClientData().Load("./")) return false;
    server.GetClientData().SetSystemId("item", static_cast<int>(items->GetSystemId()));
    server.GetClientData().SetSystemId("sync", static_cast<int>(GetGsSyncClt()->GetSystemId()));
    server.GetClientData().SetSystemId(key, static_cast<int>(systemId));
    return true;
  }
};

TEST_F(ShopLoopbackTest, TheShopOpensAClickBuysAndASellModeRightClickSells) {
  ASSERT_TRUE(StartShopClient("business = \"CGameSystemBusinessCltTest\"")) << All();
  CGsItemClt* items = GetGsItemClt();
  CGameSystemBusinessClt* business = FindGsBusinessClt();
  ASSERT_TRUE(items && business) << All();
  auto* classes = new CTestResTable<CItemClass>();
  items->SetItemTable(classes);
  struct {
    uint16_t id;
    int type;
    int32_t value;
    bool countable;
  } rows[] = {{1001, 1, 100, false}, {1101, 4, 250, false}, {1102, 5, 10, false}, {2001, 30, 8, true}};
  for (const auto& r : rows) {
    CItemClass& c = classes->Add(r.id);
    c.m_ID = r.id;
    c.m_Type = r.type;
    c.m_UseType = r.countable ? 2 : 1;
    c.m_bCountable = r.countable;
    c.m_MaxCount = r.countable ? 20 : 0;
    c.m_Party = ITEM_PARTY_ANY;
    c.m_Value = r.value;
    c.m_bCanShop = true;
  }
  ASSERT_TRUE(ShareSystemIds("business", business->GetSystemId())) << All();
  CreateNetPacket();
  ASSERT_TRUE(EnterWorld()) << All();
  CGameUser* user = GetUser();
  CItemContainer* bags = user->GetBag();
  ASSERT_TRUE(Pump([&] { return bags->GetItem(0, 0, 2) != nullptr; })) << All();

  // Talking to the shop NPC opens its shop with its goods at its prices.
  CUiNpcShop* shop = business->GetUiNpcShop();
  ASSERT_NE(shop, nullptr);
  EXPECT_FALSE(shop->IsVisible());
  business->ProcessRemoteEvent1(0, &g_evC2SInteractive, EvArg('d', LOOPBACK_SHOP_NPC_ID));
  ASSERT_TRUE(Pump([&] { return shop->IsVisible(); })) << All();
  EXPECT_EQ(shop->GetNpcObjectId(), static_cast<uint32_t>(LOOPBACK_SHOP_NPC_ID));
  ASSERT_NE(shop->GetGoodsItem(0), nullptr);
  EXPECT_EQ(shop->GetGoodsItem(0)->m_ItemId, 1101);
  EXPECT_EQ(shop->GetGoodsPrice(0), 500u) << "the value 250 at the shop's factor 2";
  EXPECT_EQ(shop->GetGoodsItem(1)->m_ItemId, 2001);
  EXPECT_EQ(shop->GetGoodsItem(2), nullptr);
  EXPECT_TRUE(shop->GetGoodsButton(0)->TestFlag(ui::UIFLAG_HINT, false));
  EXPECT_FALSE(shop->GetGoodsButton(2)->TestFlag(ui::UIFLAG_HINT, false));
  EXPECT_FALSE(business->IsSelling());

  // With a purse short of the price a click asks for nothing.
  user->SetMoney(499);
  shop->OnGoodsClick(shop->GetGoodsButton(0), nullptr);
  EXPECT_EQ(Received("c2s_buy_items"), 0);
  // A click on the first goods buys one into the first free slot.
  user->SetMoney(500);
  shop->OnGoodsClick(shop->GetGoodsButton(0), nullptr);
  ASSERT_TRUE(Pump([&] { return bags->GetItem(0, 0, 3) != nullptr; })) << All();
  EXPECT_EQ(bags->GetItem(0, 0, 3)->m_ItemId, 1101);
  ASSERT_NE(Last("c2s_buy_items"), nullptr);
  const std::vector<LoopbackArg>& buy = Last("c2s_buy_items")->event.args;
  ASSERT_EQ(buy.size(), 5u);
  EXPECT_EQ(buy[0].number, LOOPBACK_SHOP_NPC_ID);
  EXPECT_EQ(buy[1].number, 0);
  EXPECT_EQ(buy[2].number, 0);
  EXPECT_EQ(buy[3].number, 1101);
  EXPECT_EQ(buy[4].number, 1);
  shop->OnGoodsClick(shop->GetGoodsButton(5), nullptr);  // empty goods: nothing goes out

  // Outside sell mode a right click does not sell.
  CUiItem* inventory = items->GetUiItem();
  ASSERT_NE(inventory, nullptr);
  // A bag slot's hint names what the shop pays only while it buys: 30% of
  // the value 250.
  auto hintHas = [&](const char* text) {
    ui::EvUiWidget* slot = inventory->GetSlotButton(0, 0, 3);
    inventory->OnSlotHint(slot, nullptr);
    const ui::EvUiRichText& hint = slot->GetHintRichText();
    for (int i = 0; i < hint.GetLineCount(); ++i)
      for (const auto& item : hint.GetLine(i)->items)
        if (item.text == text) return true;
    return false;
  };
  EXPECT_FALSE(hintHas("75"));
  const uint32_t sword = bags->GetItem(0, 0, 0)->m_Serial;
  EXPECT_FALSE(business->Sell(bags->GetItem(0, 0, 0)));
  // In sell mode the right click sells the sword.
  shop->OnSellClick(shop->GetSellButton(), nullptr);
  EXPECT_TRUE(business->IsSelling());
  EXPECT_TRUE(hintHas("75"));
  inventory->OnSlotRClick(inventory->GetSlotButton(0, 0, 0), nullptr);
  ASSERT_TRUE(Pump([&] { return bags->GetItem(0, 0, 0) == nullptr; })) << All();
  const LoopbackReceived* sale = Last("c2s_sale_items");
  ASSERT_NE(sale, nullptr);
  ASSERT_EQ(sale->event.args.size(), 3u);
  EXPECT_EQ(sale->event.args[0].number, LOOPBACK_SHOP_NPC_ID);
  EXPECT_EQ(sale->event.args[1].number, sword);
  EXPECT_EQ(sale->event.args[2].number, 0);
  EXPECT_EQ(Received("c2s_buy_items"), 1);
  EXPECT_EQ(Received("c2s_sale_items"), 1);
  EXPECT_EQ(Received("cev_equip_a_item"), 0) << "the sell-mode click never equips";

  // Closing the window ends sell mode.
  shop->OnCloseClick(nullptr, nullptr);
  EXPECT_FALSE(shop->IsVisible());
  EXPECT_FALSE(business->IsSelling());

  // The sale NPC opens the same shop in sell mode ("s2c_open_sale_ui"): a
  // right click sells at once.
  business->ProcessRemoteEvent1(0, &g_evC2SInteractive, EvArg('d', LOOPBACK_SALE_NPC_ID));
  ASSERT_TRUE(Pump([&] { return shop->IsVisible(); })) << All();
  EXPECT_TRUE(business->IsSelling());
  EXPECT_EQ(shop->GetNpcObjectId(), static_cast<uint32_t>(LOOPBACK_SALE_NPC_ID));
  ASSERT_NE(bags->GetItem(0, 0, 3), nullptr);
  inventory->OnSlotRClick(inventory->GetSlotButton(0, 0, 3), nullptr);
  ASSERT_TRUE(Pump([&] { return bags->GetItem(0, 0, 3) == nullptr; })) << All();
  EXPECT_EQ(Received("c2s_sale_items"), 2);
  EXPECT_EQ(Last("c2s_sale_items")->event.args.at(0).number, LOOPBACK_SALE_NPC_ID);
}

}  // namespace

namespace {

TEST_F(ShopLoopbackTest, TheWarehouseOpensWithItsDataAndADragMovesAnItemIn) {
  ASSERT_TRUE(StartShopClient("bank = \"CGsBankClt\"")) << All();
  CGsItemClt* items = GetGsItemClt();
  CGsBankClt* bank = FindGsBankClt();
  ASSERT_TRUE(items && bank) << All();
  SampleItemTable(items, [](CItemClass& c) {
    c.m_Type = c.m_ID == 2001 ? 30 : 1;
    c.m_UseType = 1;
    c.m_bCanBank = c.m_ID != 1101;
  });
  ASSERT_TRUE(ShareSystemIds("bank", bank->GetSystemId())) << All();
  CreateNetPacket();
  ASSERT_TRUE(EnterWorld()) << All();
  CGameUser* user = GetUser();
  CItemContainer* bags = user->GetBag();
  ASSERT_TRUE(Pump([&] { return bags->GetItem(0, 0, 2) != nullptr; })) << All();

  // The warehouse NPC sends the whole warehouse and opens its window.
  user->m_pBank->SetMoney(1);
  EXPECT_FALSE(bank->IsShown());
  bank->ProcessRemoteEvent1(0, &g_evC2SInteractive, EvArg('d', LOOPBACK_BANK_NPC_ID));
  ASSERT_TRUE(Pump([&] { return bank->IsShown(); })) << All();
  EXPECT_EQ(user->m_pBank->GetMoney(), static_cast<uint32_t>(LOOPBACK_BANK_MONEY));
  ASSERT_EQ(user->m_pBank->GetBagCount(), 2) << "the main bag and one extra bag";
  EXPECT_EQ(bank->GetSlotPos(bank->GetSlotButton(3, 5)), SItemPos(0, 3, 5));
  // The extra-bag choice: the first extra bag exists, the second does not.
  EXPECT_FALSE(bank->IsExtraBagShown());
  bank->OnExtraBagClick(bank->GetExtraBagButton(1), nullptr);
  EXPECT_FALSE(bank->IsExtraBagShown());
  bank->OnExtraBagClick(bank->GetExtraBagButton(0), nullptr);
  EXPECT_TRUE(bank->IsExtraBagShown());
  EXPECT_EQ(bank->GetShownExtraBag(), 0);
  EXPECT_EQ(bank->GetSlotPos(bank->GetExtraSlotButton(1, 2)), SItemPos(1, 1, 2));
  EXPECT_EQ(bank->GetSlotPos(nullptr), SItemPos());

  // The sword dragged onto a warehouse slot goes in.
  const uint32_t sword = bags->GetItem(0, 0, 0)->m_Serial;
  SDragSlot drag;
  drag.kind = 2;
  drag.value1 = static_cast<int32_t>(sword);
  SetDragSlot(drag, nullptr);
  bank->OnSlotDragIn(bank->GetSlotButton(1, 1), nullptr);
  SetDragSlot(SDragSlot(), nullptr);
  ASSERT_TRUE(Pump([&] { return user->m_pBank->GetItem(0, 1, 1) != nullptr; })) << All();
  EXPECT_EQ(user->m_pBank->GetItem(0, 1, 1)->m_Serial, sword);
  EXPECT_EQ(bags->GetItem(0, 0, 0), nullptr);
  EXPECT_EQ(Received("cev_update_bank_item"), 1);
  // Dropped from its warehouse slot on an empty bag slot, it comes back
  // there; on an occupied slot the drop is still asked for.
  {
    CUiItem* inventory = items->GetUiItem();
    ui::SUiEvent drop(0);
    drop.Arg1 = reinterpret_cast<uintptr_t>(bank->GetSlotButton(1, 1));
    inventory->OnSlotDragIn(inventory->GetSlotButton(0, 3, 4), &drop);
    ASSERT_TRUE(Pump([&] { return bags->GetItem(0, 3, 4) != nullptr; })) << All();
    EXPECT_EQ(bags->GetItem(0, 3, 4)->m_Serial, sword);
    EXPECT_EQ(user->m_pBank->GetItem(0, 1, 1), nullptr);
    const LoopbackReceived* asked = Last("cev_update_bank_item");
    ASSERT_NE(asked, nullptr);
    ASSERT_EQ(asked->event.args.size(), 8u);
    const int64_t expected[8] = {1, 0, 1, 1, 0, 0, 3, 4};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(asked->event.args[i].number, expected[i]) << i;
    // The slot is empty now; the position is still the warehouse's, so the
    // drop is asked for and the server decides.
    inventory->OnSlotDragIn(inventory->GetSlotButton(0, 3, 5), &drop);
    ASSERT_TRUE(Pump([&] { return Received("cev_update_bank_item") == 3; })) << All();
    // Put it back for what follows.
    SDragSlot back;
    back.kind = 2;
    back.value1 = static_cast<int32_t>(sword);
    SetDragSlot(back, nullptr);
    bank->OnSlotDragIn(bank->GetSlotButton(1, 1), nullptr);
    SetDragSlot(SDragSlot(), nullptr);
    ASSERT_TRUE(Pump([&] { return user->m_pBank->GetItem(0, 1, 1) != nullptr; })) << All();
  }
  EXPECT_EQ(Received("cev_update_bank_item"), 4);
  // An item whose class may not be stored is refused before anything goes out.
  EXPECT_FALSE(bank->RequestMoveItem(CGsBankClt::CONTAINER_BAGS, SItemPos(0, 0, 2), CGsBankClt::CONTAINER_BANK,
                                     SItemPos()));
  EXPECT_EQ(Received("cev_update_bank_item"), 4);
  // Money: a withdrawal above the balance is refused; a deposit of more
  // than is carried too.
  EXPECT_FALSE(bank->RequestMoney(false, LOOPBACK_BANK_MONEY + 1));
  EXPECT_FALSE(bank->RequestMoney(true, user->GetMoney(MONEY_KIND_TOTAL) + 1));
  EXPECT_TRUE(bank->RequestMoney(false, 10));
  ASSERT_TRUE(Pump([&] { return Received("cev_update_bank_money") == 1; })) << All();
  ASSERT_TRUE(Pump([&] { return user->m_pBank->GetMoney() == LOOPBACK_BANK_MONEY - 10; })) << All();

  // The money input, opened by the warehouse's buttons: an amount of
  // nothing, or more than the warehouse holds, sends nothing (the second
  // with its notice); a good amount goes. Each confirmation closes it.
  CUiMoneyInput& input = GetUiLayerWorld()->GetMoneyInput();
  auto type = [&input](uint32_t amount) {
    const uint32_t parts[3] = {amount / 10000, amount / 100 % 100, amount % 100};
    for (int i = 0; i < 3; ++i) input.GetMoney().GetField(i)->SetTextString(std::to_string(parts[i]));
  };
  const uint32_t tooMuch = LOOPBACK_BANK_MONEY - 10 + 1;
  const size_t saidBefore = Calls("chat sysmsg").size();
  for (uint32_t bad : {0u, tooMuch}) {
    clienttest::ClickUiWidget("layWorld.frmBank.btnTakeMoney");
    ASSERT_TRUE(bank->IsMoneyDialogShown()) << bad;
    EXPECT_FALSE(bank->IsMoneyDialogDeposit());
    type(bad);
    EXPECT_EQ(input.GetValue(), bad);
    clienttest::ClickUiWidget("layWorld.frmSavemoney.btRoll");
    EXPECT_FALSE(bank->IsMoneyDialogShown()) << bad;
  }
  const std::vector<std::string> said = Calls("chat sysmsg");
  ASSERT_EQ(said.size(), saidBefore + 1) << All();
  EXPECT_NE(said.back().find(LanFind("MSG_YOUR_BANK_HAVE_NO_THAT_MONEY")), std::string::npos) << said.back();
  EXPECT_EQ(Received("cev_update_bank_money"), 1);
  clienttest::ClickUiWidget("layWorld.frmBank.btnTakeMoney");
  type(990);
  clienttest::ClickUiWidget("layWorld.frmSavemoney.btRoll");
  EXPECT_FALSE(bank->IsMoneyDialogShown());
  ASSERT_TRUE(Pump([&] { return user->m_pBank->GetMoney() == LOOPBACK_BANK_MONEY - 1000; })) << All();
  EXPECT_EQ(Received("cev_update_bank_money"), 2);
  const LoopbackReceived* take = Last("cev_update_bank_money");
  ASSERT_TRUE(take && take->event.args.size() == 2);
  EXPECT_EQ(take->event.args[0].number, 0);
  EXPECT_EQ(take->event.args[1].number, 990);
  // A deposit opens the same window, fresh, in deposit mode; closing the
  // warehouse closes it too.
  clienttest::ClickUiWidget("layWorld.frmBank.btnSaveMoney");
  EXPECT_TRUE(bank->IsMoneyDialogShown());
  EXPECT_TRUE(bank->IsMoneyDialogDeposit());
  EXPECT_EQ(input.GetValue(), 0u) << "a fresh window";
  bank->Hide();
  EXPECT_FALSE(input.IsVisible());
  EXPECT_TRUE(input.m_confirmHandlers.IsEmpty());
}

}  // namespace

namespace {

// Escape as the window sends it closes an open shop or warehouse window
// (the warehouse with its extra bag) and does not open the system menu;
// with nothing left open the next press goes on down the chain.
TEST_F(ShopLoopbackTest, EscapeClosesTheShopOrTheWarehouseAndLeavesTheSystemMenuShut) {
  ASSERT_TRUE(StartShopClient("business = \"CGameSystemBusinessCltTest\"\nbank = \"CGsBankClt\"")) << All();
  CGsItemClt* items = GetGsItemClt();
  CGameSystemBusinessClt* business = FindGsBusinessClt();
  CGsBankClt* bank = FindGsBankClt();
  ASSERT_TRUE(items && business && bank) << All();
  SampleItemTable(items, [](CItemClass& c) {
    c.m_Type = c.m_ID == 2001 ? 30 : 1;
    c.m_UseType = 1;
    c.m_bCanShop = c.m_bCanBank = true;
  });
  ASSERT_TRUE(ShareSystemIds("business", business->GetSystemId())) << All();
  server.GetClientData().SetSystemId("bank", static_cast<int>(bank->GetSystemId()));
  CreateNetPacket();
  ASSERT_TRUE(EnterWorld()) << All();
  ui::EvUiWidget* menu = GetUiLayerWorld()->GetSystemMenu().GetForm();
  ASSERT_NE(menu, nullptr);
  auto escape = [this] {
    client->OnKeyDown(VK_ESCAPE);
    client->OnChar(VK_ESCAPE);
    client->OnKeyUp(VK_ESCAPE);
  };
  const struct {
    const char* what;
    std::function<void()> open;
    std::function<bool()> shown;
  } cases[] = {
      {"shop",
       [&] { business->ProcessRemoteEvent1(0, &g_evC2SInteractive, EvArg('d', LOOPBACK_SHOP_NPC_ID)); },
       [&] { return business->GetUiNpcShop()->IsVisible(); }},
      {"warehouse",
       [&] {
         bank->ProcessRemoteEvent1(0, &g_evC2SInteractive, EvArg('d', LOOPBACK_BANK_NPC_ID));
         Pump([&] { return bank->IsShown(); });
         bank->OnExtraBagClick(bank->GetExtraBagButton(0), nullptr);
       },
       [&] { return bank->IsShown() || bank->IsExtraBagShown(); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    c.open();
    ASSERT_TRUE(Pump(c.shown)) << All();
    ASSERT_FALSE(menu->getVisible());
    escape();
    EXPECT_FALSE(c.shown());
    EXPECT_FALSE(menu->getVisible()) << "the press closed the window, nothing else";
    // Walking away from the NPC closes the window as the dialogue's own.
    c.open();
    ASSERT_TRUE(Pump(c.shown)) << All();
    GetUiLayerWorld()->GetNpcDialog().CloseSubWindows();
    EXPECT_FALSE(c.shown()) << "leaving the NPC left the window open";
  }
  // With nothing left open the next press goes on to the key's own binding.
  escape();
  EXPECT_TRUE(menu->getVisible());
}

}  // namespace

namespace {

TEST_F(ShopLoopbackTest, ATradeWithThePartnerTheServerPlaysRunsToTheFinish) {
  ASSERT_TRUE(StartShopClient("business = \"CGameSystemBusinessCltTest\"")) << All();
  CGsItemClt* items = GetGsItemClt();
  CGameSystemBusinessClt* business = FindGsBusinessClt();
  ASSERT_TRUE(items && business) << All();
  items->SetItemTable(new CTestResTable<CItemClass>());
  ASSERT_TRUE(ShareSystemIds("business", business->GetSystemId())) << All();
  CreateNetPacket();
  ASSERT_TRUE(EnterWorld()) << All();
  CGameUser* user = GetUser();
  // The partner stands beside the player.
  CGameUser* partner = GetGameWorld()->CreateUser();
  ASSERT_NE(partner, nullptr);
  partner->OnEnterWorld();
  partner->m_position = user->m_position;
  const uint32_t partnerId = static_cast<uint32_t>(partner->GetObjectId());
  user->GetData().m_bindMoney = 0;
  user->SetMoney(1000);

  CPlayerTradeClt& trade = business->GetTrade();
  ASSERT_TRUE(trade.RequestTrade(partnerId));
  ASSERT_TRUE(Pump([&] { return trade.GetState() == CPlayerTradeClt::TRADING; })) << All();
  EXPECT_EQ(trade.GetPartner(), partnerId);
  ASSERT_TRUE(Pump([&] { return trade.GetOtherMoney() == LOOPBACK_TRADE_PARTNER_MONEY; })) << All();
  EXPECT_FALSE(trade.ChangeMoney(1001)) << "more than the player carries";
  ASSERT_TRUE(trade.ChangeMoney(400));
  ASSERT_TRUE(trade.Lock());
  ASSERT_TRUE(Pump([&] { return trade.IsSelfLocked() && trade.IsOtherLocked(); })) << All();
  ASSERT_TRUE(trade.Confirm());
  ASSERT_TRUE(Pump([&] { return trade.GetFinishedCount() == 1; })) << All();
  EXPECT_EQ(trade.GetState(), CPlayerTradeClt::IDLE);
  EXPECT_EQ(Received("c2s_request_trade"), 1);
  EXPECT_EQ(Received("c2s_change_trade_money"), 1);
  EXPECT_EQ(Received("c2s_lock_trade_items"), 1);
  EXPECT_EQ(Received("c2s_confirm_trade"), 1);
  const LoopbackReceived* money = Last("c2s_change_trade_money");
  ASSERT_TRUE(money && money->event.args.size() == 1);
  EXPECT_EQ(money->event.args[0].number, 400);
}

}  // namespace

namespace {

TEST_F(ShopLoopbackTest, ThePointShopOpensListsItsGoodsAndABuyTakesPoints) {
  ASSERT_TRUE(StartShopClient("business = \"CGameSystemBusinessCltTest\"")) << All();
  CGsItemClt* items = GetGsItemClt();
  CGameSystemBusinessClt* business = FindGsBusinessClt();
  ASSERT_TRUE(items && business) << All();
  SampleItemTable(items, [](CItemClass& c) {
    c.m_Type = c.m_ID == 1101 ? 52 : 30;
    c.m_UseType = 2;
    c.m_Icon = "icon_" + std::to_string(c.m_ID);
  });
  ASSERT_TRUE(ShareSystemIds("business", business->GetSystemId())) << All();
  CreateNetPacket();
  ASSERT_TRUE(EnterWorld()) << All();
  CItemContainer* bags = GetUser()->GetBag();
  ASSERT_TRUE(Pump([&] { return bags->GetItem(0, 0, 2) != nullptr; })) << All();

  // Asking opens the window; the goods and the points follow.
  CUiPointShop* shop = business->GetUiPointShop();
  ASSERT_NE(shop, nullptr);
  EXPECT_FALSE(business->IsPointShopOpen());
  ASSERT_TRUE(business->OpenPointShop());
  ASSERT_TRUE(Pump([&] { return shop->IsVisible() && shop->GetGoods().size() == 2 && shop->GetPoints() > 0; }))
      << All();
  EXPECT_TRUE(business->IsPointShopOpen());
  EXPECT_EQ(shop->GetPoints(), LOOPBACK_SHOP_POINTS);
  const SPointGoods* a = nullptr;
  int indexA = -1;
  for (size_t i = 0; i < shop->GetGoods().size(); ++i)
    if (shop->GetGoods()[i].index == LOOPBACK_POINT_GOODS_A) a = &shop->GetGoods()[i], indexA = static_cast<int>(i);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->salePoints, LOOPBACK_POINT_GOODS_A_PRICE);
  EXPECT_EQ(a->currentCount, LOOPBACK_POINT_GOODS_A_STOCK);
  ASSERT_EQ(a->items.size(), 1u);
  EXPECT_EQ(a->items[0].itemId, 1101);
  EXPECT_EQ(a->GetDisplayIcon(), "icon_1101") << "no own icon: the first item's";
  EXPECT_TRUE(shop->GetGoodsButton(1)->getVisible());
  EXPECT_FALSE(shop->GetGoodsButton(2)->getVisible()) << "only two goods listed";
  SPointGoods known;
  EXPECT_TRUE(business->GetPointGoods(LOOPBACK_POINT_GOODS_B, &known));
  EXPECT_EQ(known.items.at(0).itemId, 2001);
  EXPECT_FALSE(business->GetPointGoods(4242, &known));
  EXPECT_EQ(Received("Ev_PShop_Open_Req"), 1);
  EXPECT_EQ(Received("c2s_point_shop_query_point"), 1);

  // Buying without a choice sends nothing; choosing the fashion goods
  // previews it, and the buy takes its price and puts the item in the bags.
  EXPECT_FALSE(shop->Buy());
  shop->OnGoodsClick(shop->GetGoodsButton(indexA), nullptr);
  EXPECT_EQ(shop->GetSelected(), indexA);
  ASSERT_EQ(shop->GetPreviewed().size(), 1u);
  EXPECT_EQ(shop->GetPreviewed()[0].itemId, 1101);
  shop->OnBuyClick(shop->GetBuyButton(), nullptr);
  ASSERT_TRUE(Pump([&] { return bags->GetItem(0, 0, 3) != nullptr; })) << All();
  EXPECT_EQ(bags->GetItem(0, 0, 3)->m_ItemId, 1101);
  ASSERT_TRUE(Pump([&] { return shop->GetPoints() == LOOPBACK_SHOP_POINTS - LOOPBACK_POINT_GOODS_A_PRICE; })) << All();
  ASSERT_TRUE(Pump([&] { return shop->GetGoods()[size_t(indexA)].saleCount == 1; })) << All();
  EXPECT_EQ(shop->GetGoods()[size_t(indexA)].currentCount, LOOPBACK_POINT_GOODS_A_STOCK - 1);
  ASSERT_TRUE(business->GetPointGoods(LOOPBACK_POINT_GOODS_A, &known));
  EXPECT_EQ(known.saleCount, 1);
  const LoopbackReceived* buy = Last("c2s_buy_items_from_point_shop");
  ASSERT_TRUE(buy && buy->event.args.size() == 2);
  EXPECT_EQ(buy->event.args[0].number, LOOPBACK_POINT_GOODS_A);
  EXPECT_EQ(buy->event.args[1].number, 1);

  // Points short of the price: refused before anything goes out.
  shop->SetPoints(LOOPBACK_POINT_GOODS_A_PRICE - 1, 0);
  EXPECT_FALSE(shop->Buy());
  EXPECT_EQ(Received("c2s_buy_items_from_point_shop"), 1);
}

}  // namespace

namespace {

TEST_F(ShopLoopbackTest, TheTradeWindowTakesDraggedItemsAndTheFinishSwapsThem) {
  ASSERT_TRUE(StartShopClient("business = \"CGameSystemBusinessCltTest\"")) << All();
  CGsItemClt* items = GetGsItemClt();
  CGameSystemBusinessClt* business = FindGsBusinessClt();
  ASSERT_TRUE(items && business) << All();
  SampleItemTable(items, [](CItemClass& c) {
    c.m_Type = c.m_ID == 2001 ? 30 : 1;
    c.m_UseType = c.m_ID == 2001 ? 2 : 1;
    c.m_bCountable = c.m_ID == 2001;
    c.m_MaxCount = c.m_ID == 2001 ? 20 : 0;
    c.m_Icon = "icon_" + std::to_string(c.m_ID);
    c.m_bCanTrade = true;
  });
  ASSERT_TRUE(ShareSystemIds("business", business->GetSystemId())) << All();
  CreateNetPacket();
  ASSERT_TRUE(EnterWorld()) << All();
  CGameUser* user = GetUser();
  CItemContainer* bags = user->GetBag();
  ASSERT_TRUE(Pump([&] { return bags->GetItem(0, 0, 2) != nullptr; })) << All();
  CGameUser* partner = GetGameWorld()->CreateUser();
  ASSERT_NE(partner, nullptr);
  partner->OnEnterWorld();
  partner->m_position = user->m_position;
  const uint32_t partnerId = static_cast<uint32_t>(partner->GetObjectId());

  CPlayerTradeClt& trade = business->GetTrade();
  CUiTrade* window = business->GetUiTrade();
  ASSERT_NE(window, nullptr);
  EXPECT_FALSE(window->IsVisible());
  // A partner out of reach is not asked.
  partner->m_position.x += 500;
  EXPECT_FALSE(trade.RequestTrade(partnerId));
  partner->m_position = user->m_position;
  ASSERT_TRUE(trade.RequestTrade(partnerId));
  ASSERT_TRUE(Pump([&] { return trade.GetOtherItems().size() == 1; })) << All();
  EXPECT_TRUE(window->IsVisible());
  EXPECT_FALSE(window->GetAgreeButton()->getVisible()) << "only while asked";
  EXPECT_TRUE(window->GetLockButton()->getVisible());
  EXPECT_EQ(window->GetOtherMoneyLabel()->getText(), std::to_string(LOOPBACK_TRADE_PARTNER_MONEY));
  EXPECT_EQ(window->GetOtherButton(0)->getParam1(), static_cast<uint32_t>(LOOPBACK_TRADE_PARTNER_ITEM_SERIAL));

  // The sword dragged from the bags into the own offer goes up.
  CItemInstance* sword = bags->GetItem(0, 0, 0);
  ASSERT_NE(sword, nullptr);
  const uint32_t swordSerial = sword->m_Serial;
  CUiItem* inventory = items->GetUiItem();
  ASSERT_NE(inventory, nullptr);
  inventory->OnSlotDragOut(inventory->GetSlotButton(0, 0, 0), nullptr);
  ASSERT_EQ(GetDragSlot().kind, 2);
  window->OnOwnDragIn(window->GetOwnButton(0), nullptr);
  SetDragSlot(SDragSlot(), nullptr);
  ASSERT_EQ(trade.GetOwnItems(), std::vector<uint32_t>{swordSerial});
  EXPECT_EQ(window->GetOwnButton(0)->getParam1(), swordSerial);
  EXPECT_EQ(window->GetOwnButton(1)->getParam1(), 0u);
  // Offering it twice sends nothing more.
  EXPECT_FALSE(trade.AddItem(swordSerial));

  // Dragged out of the trade (kind 11) onto a bag slot it leaves the offer.
  window->OnOwnDragOut(window->GetOwnButton(0), nullptr);
  EXPECT_EQ(GetDragSlot().kind, CUiTrade::DRAG_KIND_TRADE);
  EXPECT_EQ(static_cast<uint32_t>(GetDragSlot().value1), swordSerial);
  inventory->OnSlotDragIn(inventory->GetSlotButton(0, 3, 0), nullptr);
  SetDragSlot(SDragSlot(), nullptr);
  EXPECT_TRUE(trade.GetOwnItems().empty());
  EXPECT_EQ(window->GetOwnButton(0)->getParam1(), 0u);
  ASSERT_TRUE(Pump([&] { return Received("c2s_del_trade_item") == 1; })) << All();
  EXPECT_EQ(Last("c2s_del_trade_item")->event.args.at(0).number, swordSerial);

  // Up again, locked by both, confirmed: the sword leaves, the partner's
  // item arrives and the window closes.
  ASSERT_TRUE(trade.AddItem(swordSerial));
  window->OnLockClick(window->GetLockButton(), nullptr);
  ASSERT_TRUE(Pump([&] { return trade.IsSelfLocked() && trade.IsOtherLocked(); })) << All();
  EXPECT_FALSE(trade.DeleteItem(swordSerial)) << "a locked offer stays";
  window->OnConfirmClick(nullptr, nullptr);
  ASSERT_TRUE(Pump([&] { return trade.GetFinishedCount() == 1; })) << All();
  ASSERT_TRUE(Pump([&] { return bags->GetItemBySerial(LOOPBACK_TRADE_PARTNER_ITEM_SERIAL) != nullptr; })) << All();
  EXPECT_EQ(bags->GetItemBySerial(swordSerial), nullptr);
  EXPECT_FALSE(window->IsVisible());
  EXPECT_EQ(Received("c2s_add_trade_item"), 2);
}

TEST(UiTradeMoney, TypedMoneyIsAPlainNumberUpToTheCap) {
  struct Case {
    const char* text;
    bool ok;
    uint32_t amount;
  } cases[] = {{"0", true, 0},           {"400", true, 400},     {"2000000000", true, 2000000000u},
               {"2000000001", false, 0}, {"99999999999", false, 0}, {"", false, 0},
               {"-5", false, 0},         {"12a", false, 0},      {" 7", false, 0}};
  for (const Case& c : cases) {
    uint32_t amount = 12345;
    EXPECT_EQ(CUiTrade::ParseMoney(c.text, &amount), c.ok) << c.text;
    EXPECT_EQ(amount, c.ok ? c.amount : 12345u) << c.text;
  }
}

}  // namespace

namespace {

// The own stall against the loopback server: an item dragged onto a slot
// and priced shows in the slot once the server has it, the slogan and the
// opening come back as the player's stall state and slogan (what his sign
// shows), and closing takes the state away.
TEST_F(ShopLoopbackTest, AnItemPutOnTheStallShowsInItsSlotAndOpeningRaisesTheSign) {
  clienttest::Put("local/common/config/stall.lua", "OpenFlag = 1\nMinStallLevel = 10\n");
  ASSERT_TRUE(StartShopClient("stall = \"CGSStallClt\"")) << All();
  CGsItemClt* items = GetGsItemClt();
  CGSStallClt* stall = FindGsStallClt();
  ASSERT_TRUE(items && stall) << All();
  SampleItemTable(items, [](CItemClass& c) {
    c.m_Type = 1;
    c.m_UseType = 1;
    c.m_bCanTrade = true;
  });
  ASSERT_TRUE(ShareSystemIds("stall", stall->GetSystemId())) << All();
  CreateNetPacket();
  ASSERT_TRUE(EnterWorld()) << All();
  CGameUser* user = GetUser();
  CItemContainer* bags = user->GetBag();
  ASSERT_TRUE(Pump([&] { return bags->GetItem(0, 0, 2) != nullptr; })) << All();
  user->GetData().m_level = 20;

  CUiStall* window = stall->GetStallWindow();
  ASSERT_NE(window, nullptr);
  clienttest::ClickUiWidget("layWorld.frmItem.btnStall");
  ASSERT_TRUE(window->IsVisible());
  // The helmet dragged onto the first slot and priced 100.
  const uint32_t helmet = bags->GetItem(0, 0, 2)->m_Serial;
  SDragSlot drag;
  drag.kind = 2;
  drag.value1 = static_cast<int32_t>(helmet);
  ui::EvUiWidget* slot = window->GetSlot(0);
  SetDragSlot(drag, nullptr);
  slot->m_OnDragInList.Fire(slot, nullptr);
  SetDragSlot(SDragSlot(), nullptr);
  ASSERT_TRUE(g_pUiMain && g_pUiMain->GetInputBoxCount() > 0);
  ui::EvUiInputBox* box = g_pUiMain->GetInputBox(g_pUiMain->GetInputBoxCount() - 1);
  box->GetEdit()->SetTextString("100");
  box->DoOk();
  ASSERT_TRUE(Pump([&] { return window->StallItemOf(slot) != 0; })) << All();
  const SStall& own = stall->GetOwnStall();
  ASSERT_EQ(own.items.size(), 1u);
  EXPECT_EQ(own.items.begin()->second.serial, helmet);
  EXPECT_EQ(own.items.begin()->second.price, 100);
  EXPECT_EQ(window->StallItemOf(window->GetSlot(1)), 0);

  // The slogan, then the opening: the player stalls under it.
  window->GetSloganEdit()->SetTextString("abc");
  clienttest::ClickUiWidget("layWorld.frmStall.btnSlogan");
  clienttest::ClickUiWidget("layWorld.frmStall.btnOpen");
  ASSERT_TRUE(Pump([&] { return user->m_stallState != 0; })) << All();
  EXPECT_EQ(user->m_stallSlogan, "abc");
  EXPECT_EQ(user->m_stallId, static_cast<uint32_t>(user->GetObjectId()));
  EXPECT_EQ(Received("cev_open_stall"), 1);
  // A right click takes the helmet off; closing ends the stall.
  ui::SUiEvent right(0);
  right.Arg1 = ui::UIMB_RIGHT;
  slot->OnClick(&right);
  ASSERT_TRUE(Pump([&] { return window->StallItemOf(slot) == 0; })) << All();
  EXPECT_TRUE(own.items.empty());
  clienttest::ClickUiWidget("layWorld.frmStall.btnOpen");
  ASSERT_TRUE(Pump([&] { return user->m_stallState == 0; })) << All();
}

}  // namespace
