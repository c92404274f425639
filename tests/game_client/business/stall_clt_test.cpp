// The client's stall system: refusals shown as notices, the own and viewed
// copies refilled wholesale by the server, the viewed list with its slogan
// colours, and the stall opening with its refusals.
#include "gs_stall/gs_stall_clt.h"

#include <cstring>

#include "gs_stall/ui_stall.h"
#include "shared/gs_item/item_instance.h"
#include "shared/gs_stall/stall_events.h"
#include "ui/evui_widget.h"
#include "ui/ui_main.h"
#include "ui/ui_message_box.h"
#include "ui/widgets/evui_listbox.h"

#include <gtest/gtest.h>

#include "game_client/gs_chat/chat_notice_log.h"

#include "base/core/ev_mem_packet.h"
#include "game_client/gs_item/item_client_fixture.h"
#include "gs_loginsession/game_stage_game.h"
#include "shared/gs_creature/game_user.h"
#include "shared/gs_creature/game_world.h"
#include "shared/misc/gs_localize.h"
#include "support/call_log.h"

namespace stall_clt_test {

namespace {

std::string Saved(ev_base::EvMemPacket& p) {
  std::string s(static_cast<size_t>(p.GetSaveSize()), '\0');
  int size = static_cast<int>(s.size());
  EXPECT_TRUE(p.SaveToBuffer(&s[0], &size));
  s.resize(static_cast<size_t>(size));
  return s;
}

// A stall record of the holder without items, or with a count that lies.
std::string StallRecord(uint32_t holder, int32_t count) {
  ev_base::EvMemPacket p(256, 16);
  p.BeginWrite();
  p.SerializeValue(holder);
  p.SerializeValue(count);
  return Saved(p);
}

class StallCltTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetUser(nullptr);
    CallLog().clear();
  }
  void TearDown() override { SetUser(nullptr); }
  CChatNoticeLogScope chat;
  CGSStallClt stall;
};

TEST_F(StallCltTest, ARefusalIsShownAndAPassIsSilent) {
  stall.m_nMinStallLevel = 10;
  CGameCreature dead;
  dead.m_bDead = 1;
  EXPECT_FALSE(stall.CanStall(&dead));
  ASSERT_EQ(CallLog().size(), 1u);
  EXPECT_EQ(CallLog()[0], std::string("chat sysmsg 7 17 ") + LanFind("msg_stall17"));
  CGameCreature ready;
  ready.GetData().m_level = 10;
  EXPECT_TRUE(stall.CanStall(&ready));
  EXPECT_EQ(stall.GetLastAnswer(), "no_error");
  EXPECT_EQ(CallLog().size(), 1u);
  EXPECT_FALSE(stall.CanStall(nullptr));
  EXPECT_EQ(CallLog().size(), 1u) << "no creature, no notice";
}

TEST_F(StallCltTest, AnotherHoldersStallIsTheViewedOneAndABadRecordEmptiesIt) {
  std::string saved = StallRecord(55, 0);
  ev_base::EvMemPacket good(saved.data(), static_cast<int>(saved.size()));
  stall.Event_RefreshStall(55, &good);
  EXPECT_EQ(stall.GetViewedStall().holder, 55u);
  EXPECT_TRUE(stall.GetViewedStall().items.empty());
  EXPECT_EQ(stall.GetOwnStall().holder, 0u);
  saved = StallRecord(56, 2);  // two items announced, none follows
  ev_base::EvMemPacket bad(saved.data(), static_cast<int>(saved.size()));
  stall.Event_RefreshStall(56, &bad);
  EXPECT_TRUE(stall.GetViewedStall().items.empty());
  stall.Event_RefreshStall(56, nullptr);
  EXPECT_TRUE(stall.GetViewedStall().items.empty());
}

TEST_F(StallCltTest, ViewedStallsTakeTheViewedColourAndOpeningNeedsAPlayer) {
  stall.m_dwSloganColorViewed = 0xFF808080;
  stall.m_dwSloganColorUnviewed = 0xFFFFD700;
  EXPECT_FALSE(stall.IsStallViewed(9));
  EXPECT_EQ(stall.GetSloganColor(9), 0xFFFFD700u);
  EXPECT_FALSE(stall.OpenStall(9)) << "no player, nothing sent";
  EXPECT_FALSE(stall.IsStallViewed(9));
  EXPECT_EQ(CGSStallClt::GetTradeBanInterval(), g_nForbidTradeInterval);
}

}  // namespace

namespace {

class StallOpenTest : public itemclt::ItemClientTest {
 protected:
  void SetUp() override {
    itemclt::ItemClientTest::SetUp();
    ASSERT_NE(StartItems(), nullptr);
    MakeLocalUser();
    other = GetGameWorld()->CreateUser();
    other->OnEnterWorld();
    other->m_stallId = 31;
    stall.m_pRemoteSender = &sender;
    CallLog().clear();
  }
  void TearDown() override {
    stall.m_pRemoteSender = nullptr;
    itemclt::ItemClientTest::TearDown();
  }
  uint32_t OtherId() const { return static_cast<uint32_t>(other->GetObjectId()); }
  CGSStallClt stall;
  CGameUser* other = nullptr;
};

TEST_F(StallOpenTest, AStallIsViewedOnlyWhenOpenAndThePlayerAlive) {
  EXPECT_FALSE(stall.OpenStall(OtherId()));
  ASSERT_EQ(CallLog().size(), 1u);
  EXPECT_EQ(CallLog()[0], std::string("chat sysmsg 7 17 ") + LanFind("msg_stall12"));
  other->m_stallState = 1;
  user->m_bDead = 1;
  EXPECT_FALSE(stall.OpenStall(OtherId()));
  EXPECT_EQ(CallLog().back(), std::string("chat sysmsg 7 17 ") + LanFind("msg_u_have_dead"));
  user->m_bDead = 0;
  other->GetData().m_faction = static_cast<uint8_t>(user->GetData().m_faction + 1);  // hostile
  EXPECT_FALSE(stall.OpenStall(OtherId()));
  EXPECT_EQ(CallLog().size(), 2u) << "a hostile holder: nothing at all";
  other->GetData().m_faction = user->GetData().m_faction;
  EXPECT_FALSE(stall.OpenStall(static_cast<uint32_t>(user->GetObjectId()))) << "not the own stall";
  EXPECT_TRUE(sender.sent.empty());
  ASSERT_TRUE(stall.OpenStall(OtherId()));
  EXPECT_EQ(SentNames(), (std::vector<std::string>{"cev_view_other_stall"}));
  EXPECT_TRUE(stall.IsStallViewed(31));
  stall.m_dwSloganColorViewed = 0xFF808080;
  EXPECT_EQ(stall.GetSloganColor(31), 0xFF808080u);

  // The player's own stall comes back as the own copy.
  ev_base::EvMemPacket p(256, 16);
  p.BeginWrite();
  uint32_t holder = static_cast<uint32_t>(user->GetObjectId());
  int32_t none = 0;
  p.SerializeValue(holder);
  p.SerializeValue(none);
  const std::string saved = Saved(p);
  ev_base::EvMemPacket in(saved.data(), static_cast<int>(saved.size()));
  stall.Event_RefreshStall(holder, &in);
  EXPECT_EQ(stall.GetOwnStall().holder, holder);
  EXPECT_EQ(stall.GetViewedStall().holder, 0u);
}

}  // namespace

// ---- the stall windows ----

namespace stall_windows_test {

class StallWindowTest : public itemclt::ItemClientTest {
 protected:
  void SetUp() override {
    itemclt::ItemClientTest::SetUp();
    clienttest::Put("local/common/config/stall.lua", "OpenFlag = 1\nMinStallLevel = 10\nMaxStallTalkPageItemSize = 8\n");
    moreSystems = "stall = CGSStallClt\n";
    ASSERT_NE(StartItems(), nullptr) << All();
    stall = FindGsStallClt();
    ASSERT_NE(stall, nullptr) << All();
    stall->m_pRemoteSender = &sender;
    MakeLocalUser();
    AddTemplate(1001, 1).m_bCanTrade = true;
    CallLog().clear();
  }
  void TearDown() override {
    if (stall) stall->m_pRemoteSender = &stall->m_Sender;
    itemclt::ItemClientTest::TearDown();
  }
  // A stall of the holder with one item (id 7, serial, price 150).
  void Refresh(uint32_t holder, uint32_t serial) {
    CItemInstance* item = NewItem(1001);
    ev_base::EvMemPacket p;
    p.BeginWrite();
    int32_t count = 1, id = 7, price = 150;
    p.SerializeValue(holder);
    p.SerializeValue(count);
    p.SerializeValue(id);
    p.SerializeValue(serial);
    p.SerializeValue(price);
    ASSERT_TRUE(item->Serialize(p));
    CGsItem::DeleteItem(item);
    stall->ProcessEvent2(&g_evSevRefreshStall, EvArg('d', holder), EvArg('m', static_cast<const void*>(&p)));
  }
  ui::EvUiInputBox* LastInput() const {
    return g_pUiMain && g_pUiMain->GetInputBoxCount() ? g_pUiMain->GetInputBox(g_pUiMain->GetInputBoxCount() - 1)
                                                      : nullptr;
  }
  uint32_t Body32(size_t at) const {
    uint32_t v = 0;
    const std::vector<uint8_t>& body = sender.sent.back().body;
    if (body.size() >= at + 4) memcpy(&v, body.data() + at, 4);
    return v;
  }
  CGSStallClt* stall = nullptr;
};

TEST_F(StallWindowTest, TheInventoryButtonOpensTheOwnStallWhichSellsADraggedItemAtItsPrice) {
  CUiStall* window = stall->GetStallWindow();
  ASSERT_NE(window, nullptr);
  EXPECT_FALSE(window->IsVisible());
  clienttest::ClickUiWidget("layWorld.frmItem.btnStall");
  ASSERT_TRUE(window->IsVisible());
  // Too low to open: the rule's notice, nothing sent.
  user->GetData().m_level = 5;
  clienttest::ClickUiWidget("layWorld.frmStall.btnOpen");
  EXPECT_TRUE(SentNames().empty());
  user->GetData().m_level = 20;
  clienttest::ClickUiWidget("layWorld.frmStall.btnOpen");
  EXPECT_EQ(SentNames(), std::vector<std::string>{"cev_open_stall"});
  // A bag item dragged onto a slot asks for its price.
  CItemInstance* sword = Give(1001, 0, 0, 0);
  ASSERT_NE(sword, nullptr);
  SDragSlot drag;
  drag.kind = 2;
  drag.value1 = static_cast<int32_t>(sword->m_Serial);
  ui::EvUiWidget* slot = window->GetSlot(0);
  SetDragSlot(drag, nullptr);
  slot->m_OnDragInList.Fire(slot, nullptr);
  ui::EvUiInputBox* box = LastInput();
  ASSERT_NE(box, nullptr);
  ASSERT_TRUE(box->IsFormVisible());
  box->GetEdit()->SetTextString("1x");
  box->DoOk();
  EXPECT_EQ(SentNames().size(), 1u) << "no number, no sale";
  slot->m_OnDragInList.Fire(slot, nullptr);
  LastInput()->GetEdit()->SetTextString("150");
  LastInput()->DoOk();
  ASSERT_EQ(SentNames().back(), "cev_add_stall_item");
  EXPECT_EQ(Body32(sender.sent.back().body.size() - 8), sword->m_Serial);
  EXPECT_EQ(Body32(sender.sent.back().body.size() - 4), 150u);
  // The server's refresh shows the item; a right click takes it off.
  Refresh(static_cast<uint32_t>(user->GetObjectId()), sword->m_Serial);
  EXPECT_EQ(window->StallItemOf(slot), 7);
  window->OnSlotHint(slot, nullptr);
  EXPECT_GT(slot->GetHintRichText().GetLineCount(), 0);
  ui::SUiEvent right(0);
  right.Arg1 = ui::UIMB_RIGHT;
  slot->OnClick(&right);
  ASSERT_EQ(SentNames().back(), "cev_del_stall_item");
  EXPECT_EQ(Body32(sender.sent.back().body.size() - 4), 7u);
  // The sales the server reports.
  const EvArg sale[6] = {EvArg('s', static_cast<const void*>("Buyer")), EvArg('s', static_cast<const void*>("Me")),
                         EvArg('s', static_cast<const void*>("Sword")), EvArg('d', 1u), EvArg('d', 150u),
                         EvArg('d', 0u)};
  stall->ProcessEventArgs(&g_evSevStallTradeHistory, 6, sale);
  ASSERT_EQ(window->GetHistoryList()->getLineCount(), 1);
  EXPECT_EQ(stall->GetTradeHistory().size(), 1u);
}

TEST_F(StallWindowTest, TheOpenButtonNamesWhatItDoesAsTheStallOpensAndCloses) {
  clienttest::Put("local/chs/language/message.csv", "STRID,LAN\nmsg_stall_open,Open\nmsg_stall_close,Close\n");
  ASSERT_TRUE(CGsLocalize::GetInstance()->Init(nullptr));
  ASSERT_STREQ(LanFind("msg_stall_open"), "Open");
  CUiStall* window = stall->GetStallWindow();
  ASSERT_NE(window, nullptr);
  clienttest::ClickUiWidget("layWorld.frmItem.btnStall");
  ASSERT_TRUE(window->IsVisible());
  ui::EvUiWidget* open = clienttest::FindUiWidget("layWorld.frmStall.btnOpen");
  ASSERT_NE(open, nullptr);
  EXPECT_EQ(std::string(open->getText()), "Open");
  // The server's word that the player stalls, then that he stopped.
  user->SetStallState(true);
  EXPECT_EQ(std::string(open->getText()), "Close");
  user->SetStallState(false);
  EXPECT_EQ(std::string(open->getText()), "Open");
  // Another creature's stall leaves the button alone.
  CGameCreature other;
  other.SetStallState(true);
  EXPECT_EQ(std::string(open->getText()), "Open");
}

TEST_F(StallWindowTest, AnotherPlayersStallOpensWhenItComesAndBuysAndTalks) {
  CGameUser* other = GetGameWorld()->CreateUser();
  other->OnEnterWorld();
  other->m_stallState = 1;
  other->m_stallId = 31;
  const uint32_t holder = static_cast<uint32_t>(other->GetObjectId());
  CUiStallView* view = stall->GetViewWindow();
  ASSERT_NE(view, nullptr);
  Refresh(holder, 900);
  EXPECT_FALSE(view->IsVisible()) << "a stall the player did not ask for opens nothing";
  ASSERT_TRUE(stall->OpenStall(holder));
  Refresh(holder, 900);
  ASSERT_TRUE(view->IsVisible());
  EXPECT_EQ(view->GetHolder(), holder);
  ui::EvUiWidget* slot = view->GetSlot(0);
  EXPECT_EQ(view->StallItemOf(slot), 7);
  ui::SUiEvent left(0);
  left.Arg1 = ui::UIMB_LEFT;
  slot->OnClick(&left);
  ASSERT_NE(LastInput(), nullptr);
  LastInput()->GetEdit()->SetTextString("2");
  LastInput()->DoOk();
  ASSERT_EQ(SentNames().back(), "cev_buy_stall_item");
  const std::vector<uint8_t>& body = sender.sent.back().body;
  ASSERT_GE(body.size(), 12u);
  uint32_t values[3];
  memcpy(values, body.data() + body.size() - 12, 12);
  EXPECT_EQ(values[0], holder);
  EXPECT_EQ(values[1], 7u);
  EXPECT_EQ(values[2], 2u);
  // The talk line: longer than the settings' size is refused.
  view->GetMessageEdit()->SetTextString("far too long a line");
  clienttest::ClickUiWidget("layWorld.frmStallView.btnSend");
  EXPECT_NE(SentNames().back(), "cev_add_stall_talk_page_item");
  view->GetMessageEdit()->SetTextString("hello");
  clienttest::ClickUiWidget("layWorld.frmStallView.btnSend");
  EXPECT_EQ(SentNames().back(), "cev_add_stall_talk_page_item");
  EXPECT_EQ(view->GetMessageEdit()->getText(), "");
  GetGameWorld()->DestroyObject(other, true);
}

}  // namespace stall_windows_test

}  // namespace stall_clt_test
