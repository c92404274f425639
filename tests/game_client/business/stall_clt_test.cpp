// The client's stall system: refusals shown as notices, the own and viewed
// copies refilled wholesale by the server, the viewed list with its slogan
// colours, and the stall opening's refusals.
#include "gs_stall/gs_stall_clt.h"

#include <gtest/gtest.h>

#include "base/core/ev_mem_packet.h"
#include "gs_loginsession/game_stage_game.h"
#include "shared/gs_creature/game_user.h"
#include "shared/misc/gs_localize.h"
#include "standin/standin_calls.h"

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
    StandInCalls().clear();
  }
  void TearDown() override { SetUser(nullptr); }
  CGSStallClt stall;
};

TEST_F(StallCltTest, ARefusalIsShownAndAPassIsSilent) {
  stall.m_nMinStallLevel = 10;
  CGameCreature dead;
  dead.m_bDead = 1;
  EXPECT_FALSE(stall.CanStall(&dead));
  ASSERT_EQ(StandInCalls().size(), 1u);
  EXPECT_EQ(StandInCalls()[0], std::string("chat sysmsg 7 17 ") + LanFind("msg_stall17"));
  CGameCreature ready;
  ready.GetData().m_level = 10;
  EXPECT_TRUE(stall.CanStall(&ready));
  EXPECT_EQ(stall.GetLastAnswer(), "no_error");
  EXPECT_EQ(StandInCalls().size(), 1u);
  EXPECT_FALSE(stall.CanStall(nullptr));
  EXPECT_EQ(StandInCalls().size(), 1u) << "no creature, no notice";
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
