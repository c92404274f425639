// Player trade on the client: the request checked for distance, the states
// the server's notifications drive, the money offer checked against the
// unbound money, the locks before the confirmation, the other side's items,
// and the end of the trade.
#include "gs_business/trade_clt.h"

#include <algorithm>
#include <memory>

#include "base/core/ev_mem_packet.h"
#include "game_client/gs_item/item_client_fixture.h"
#include "gs_business/ui_trade.h"
#include "shared/gs_creature/game_user.h"
#include "shared/gs_creature/game_world.h"
#include "shared/gs_item/item_container.h"
#include "shared/gs_item/item_test_system.h"
#include "shared/misc/gs_localize.h"
#include "support/call_log.h"

namespace {

class TradeCltTest : public itemclt::ItemClientTest {
 protected:
  void SetUp() override {
    itemclt::ItemClientTest::SetUp();
    ASSERT_NE(StartItems(), nullptr);
    MakeLocalUser();
    user->m_position = EvVector3(100, 100, 0);
    other = GetGameWorld()->CreateUser();
    other->OnEnterWorld();
    other->m_position = EvVector3(300, 100, 0);  // exactly 200 away
    trade.reset(new CPlayerTradeClt(items));
    window.reset(new CUiTrade(trade.get()));
    ASSERT_TRUE(window->Init()) << All();
  }
  void TearDown() override {
    window.reset();
    trade.reset();
    itemclt::ItemClientTest::TearDown();
  }
  uint32_t OtherId() const { return static_cast<uint32_t>(other->GetObjectId()); }
  // The player clicks the trade window's confirm button.
  void ClickConfirm() { clienttest::ClickUiWidget("layWorld.frmTrade.btnConfirm"); }

  CGameUser* other = nullptr;
  std::unique_ptr<CPlayerTradeClt> trade;
  std::unique_ptr<CUiTrade> window;
};

TEST_F(TradeCltTest, ARequestNeedsThePartnerWithinReach) {
  other->m_position = EvVector3(300.5f, 100, 0);
  EXPECT_FALSE(trade->RequestTrade(OtherId()));
  EXPECT_TRUE(SentNames().empty());
  other->m_position = EvVector3(300, 100, 0);
  EXPECT_FALSE(trade->RequestTrade(static_cast<uint32_t>(user->GetObjectId()))) << "not with oneself";
  EXPECT_FALSE(trade->RequestTrade(987654)) << "not with nobody";
  ASSERT_TRUE(trade->RequestTrade(OtherId()));
  EXPECT_EQ(trade->GetState(), CPlayerTradeClt::ASKING);
  EXPECT_FALSE(trade->RequestTrade(OtherId())) << "one request at a time";
  EXPECT_EQ(SentNames(), (std::vector<std::string>{"c2s_request_trade"}));
}

TEST_F(TradeCltTest, ATradeRunsFromTheRequestToTheFinish) {
  trade->OnRequest(OtherId());
  EXPECT_EQ(trade->GetState(), CPlayerTradeClt::ASKED);
  ASSERT_TRUE(trade->Agree());
  trade->OnBegin(OtherId());
  EXPECT_EQ(trade->GetState(), CPlayerTradeClt::TRADING);
  EXPECT_EQ(trade->GetPartner(), OtherId());

  // Money: only what the unbound money covers.
  user->GetData().m_bindMoney = 100;
  user->SetMoney(600);
  EXPECT_FALSE(trade->ChangeMoney(501));
  EXPECT_TRUE(trade->ChangeMoney(500));
  EXPECT_EQ(trade->GetOwnMoney(), 500u);
  classes->Add(itemclt::SWORD).m_bCanTrade = true;
  CItemInstance* sword = Give(itemclt::SWORD, 0, 0, 0);
  ASSERT_NE(sword, nullptr);
  EXPECT_TRUE(trade->AddItem(sword->m_Serial));
  EXPECT_FALSE(trade->AddItem(424242)) << "not in the bags";

  // The other side's offer.
  trade->OnOtherMoney(70);
  trade->OnOtherPoints(3);
  CItemInstance* helm = NewItem(itemclt::HELM);
  ev_base::EvMemPacket record(4096, 256);
  Record(helm, record);
  trade->OnAddItem(&record);
  ASSERT_EQ(trade->GetOtherItems().size(), 1u);
  EXPECT_EQ(trade->GetOtherItems().begin()->second->m_ItemId, itemclt::HELM);
  trade->OnDeleteItem(helm->m_Serial);
  EXPECT_TRUE(trade->GetOtherItems().empty());
  CGsItem::DeleteItem(helm);
  EXPECT_EQ(trade->GetOtherMoney(), 70u);

  // The confirmation waits for both locks.
  EXPECT_FALSE(trade->Confirm());
  ASSERT_TRUE(trade->Lock());
  trade->OnLock(true, true);
  EXPECT_FALSE(trade->ChangeMoney(10)) << "a locked offer does not change";
  EXPECT_FALSE(trade->Confirm());
  trade->OnLock(false, true);
  ASSERT_TRUE(trade->Confirm());
  trade->OnFinish();
  EXPECT_EQ(trade->GetState(), CPlayerTradeClt::IDLE);
  EXPECT_EQ(trade->GetFinishedCount(), 1);
  EXPECT_EQ(trade->GetOtherMoney(), 0u);
  EXPECT_EQ(SentNames(), (std::vector<std::string>{"c2s_agree_request_trade", "c2s_change_trade_money",
                                                   "c2s_add_trade_item", "c2s_lock_trade_items",
                                                   "c2s_confirm_trade"}));
}

// The confirmation as the exchange would end, clicked in the trade window:
// the money gained (the other side's offer less our own) must stay under the
// cap, with the bound money counted; a refusal sends nothing and logs why.
TEST_F(TradeCltTest, TheConfirmationNeedsTheMoneyGainedToStayUnderTheCap) {
  const struct {
    uint32_t unbound, bound, own, other;
    bool confirms;
    const char* why;
  } cases[] = {
      {1999999999, 0, 0, 1, true, "up to the cap"},
      {1999999999, 0, 0, 2, false, "one past the cap"},
      {1999999000, 1000, 0, 1, false, "the bound money counts"},
      {1999999999, 0, 5, 6, true, "our own offer leaves first"},
      {1999999999, 0, 5, 7, false, "a net gain past the cap"},
      {100, 0, 50, 10, true, "a net loss gains nothing"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    sender.sent.clear();
    lines.clear();
    trade->OnBegin(OtherId());
    user->GetData().m_bindMoney = static_cast<int32_t>(c.bound);
    user->SetMoney(static_cast<int32_t>(c.unbound + c.bound));
    if (c.own) {
      ASSERT_TRUE(trade->ChangeMoney(c.own));
    }
    trade->OnOtherMoney(c.other);
    ASSERT_TRUE(trade->Lock());
    trade->OnLock(true, true);
    trade->OnLock(false, true);
    ClickConfirm();
    const std::vector<std::string> sent = SentNames();
    EXPECT_EQ(!sent.empty() && sent.back() == "c2s_confirm_trade", c.confirms);
    // A refusal sends nothing and says why in the log.
    const std::string why = "INFO trade: not confirmed: gaining " + std::to_string(c.other - c.own) +
                            " money would pass the money cap\n";
    EXPECT_EQ(Logged(why), !c.confirms) << All();
    EXPECT_EQ(Count("INFO trade: not confirmed"), c.confirms ? 0 : 1) << All();
    trade->OnCancel();
  }
}

// The other side's items must fit in the bags once our own offered items
// have left them; else the window's confirm click puts the bags' refusal
// text into chat and sends nothing.
TEST_F(TradeCltTest, TheConfirmationNeedsRoomForTheOtherSidesItemsOnceOursHaveLeft) {
  classes->Add(itemclt::SWORD).m_bCanTrade = true;
  CItemInstance* sword = Give(itemclt::SWORD, 0, 0, 0);
  ASSERT_NE(sword, nullptr);
  const int free = user->GetBag()->GetFreeSlotCount(true, false);
  ASSERT_GT(free, 0);
  const struct {
    int others;
    bool offerSword, confirms;
    const char* why;
  } cases[] = {
      {free, false, true, "as many as the free slots"},
      {free + 1, false, false, "one more than the free slots"},
      {free + 1, true, true, "our sword frees its slot"},
      {free + 2, true, false, "one more than that"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    sender.sent.clear();
    CallLog().clear();
    trade->OnBegin(OtherId());
    if (c.offerSword) {
      ASSERT_TRUE(trade->AddItem(sword->m_Serial));
    }
    for (int i = 0; i < c.others; ++i) {
      CItemInstance* helm = NewItem(itemclt::HELM);
      ev_base::EvMemPacket record(4096, 256);
      Record(helm, record);
      trade->OnAddItem(&record);
      CGsItem::DeleteItem(helm);
    }
    ASSERT_EQ(static_cast<int>(trade->GetOtherItems().size()), c.others);
    ASSERT_TRUE(trade->Lock());
    trade->OnLock(true, true);
    trade->OnLock(false, true);
    ClickConfirm();
    const std::vector<std::string> sent = SentNames();
    EXPECT_EQ(!sent.empty() && sent.back() == "c2s_confirm_trade", c.confirms);
    const std::string warning = std::string("chat sysmsg 7 18 ") + LanFind("MSG_ITEM_FULL");
    EXPECT_EQ(std::count(CallLog().begin(), CallLog().end(), warning), c.confirms ? 0 : 1);
    trade->OnCancel();
  }
}

TEST_F(TradeCltTest, ARefusalOrACancelEndsTheTrade) {
  trade->OnRequest(OtherId());
  ASSERT_TRUE(trade->Refuse());
  EXPECT_EQ(trade->GetState(), CPlayerTradeClt::IDLE);
  EXPECT_FALSE(trade->Agree());
  trade->OnBegin(OtherId());
  ASSERT_TRUE(trade->Cancel());
  trade->OnCancel();
  EXPECT_EQ(trade->GetState(), CPlayerTradeClt::IDLE);
  EXPECT_EQ(trade->GetFinishedCount(), 0);
  EXPECT_FALSE(trade->Cancel());
  EXPECT_EQ(SentNames(), (std::vector<std::string>{"c2s_refuse_request_trade", "c2s_cancel_trade"}));
}

}  // namespace
