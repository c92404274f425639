// Player trade on the client: the request checked for distance, the states
// the server's notifications drive, the money offer checked against the
// unbound money, the locks before the confirmation, the other side's items,
// and the end of the trade.
#include "gs_business/trade_clt.h"

#include "base/core/ev_mem_packet.h"
#include "game_client/gs_item/item_client_fixture.h"
#include "shared/gs_creature/game_user.h"
#include "shared/gs_creature/game_world.h"
#include "shared/gs_item/item_container.h"
#include "shared/gs_item/item_test_system.h"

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
  }
  void TearDown() override {
    trade.reset();
    itemclt::ItemClientTest::TearDown();
  }
  uint32_t OtherId() const { return static_cast<uint32_t>(other->GetObjectId()); }

  CGameUser* other = nullptr;
  std::unique_ptr<CPlayerTradeClt> trade;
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
