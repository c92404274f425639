// The client's stall system: refusals shown as notices, the own and viewed
// copies refilled wholesale by the server, the viewed list with its slogan
// colours, and the stall opening with its refusals.
#include "gs_stall/gs_stall_clt.h"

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

}  // namespace stall_clt_test
