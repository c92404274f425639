// The client's auction limits from section "auction": the two maxima capped,
// missing keys keeping the built-in values.
#include "gs_auction/gs_auction_clt.h"

#include <gtest/gtest.h>

#include "base/data/ev_ini.h"

namespace {

TEST(AuctionCltTest, TheLimitsComeFromTheAuctionSectionWithTheMaximaCapped) {
  struct Case {
    const char* what;
    const char* text;
    uint32_t itemMin, itemMax, pointMax;
    int32_t itemLevel;
  } cases[] = {
      {"no section", "[other]\nItemMaxPrice = 5\n", 0, 2000000000u, 2000000000u, 0},
      {"values", "[auction]\nItemMinPrice = 10\nItemMaxPrice = 5000\nPointMaxPrice = 300\nItemMinAucLevel = 20\n",
       10, 5000, 300, 20},
      {"maxima above the cap", "[auction]\nItemMaxPrice = 2100000000\nPointMaxPrice = 2000000001\n", 0,
       2000000000u, 2000000000u, 0},
  };
  for (const Case& c : cases) {
    ev_base::EvIni ini;
    ASSERT_TRUE(ini.LoadString(c.text)) << c.what;
    CGameSystemAuction_Clt auction;
    ASSERT_TRUE(auction.Init(&ini)) << c.what;
    EXPECT_EQ(auction.m_itemMinPrice, c.itemMin) << c.what;
    EXPECT_EQ(auction.m_itemMaxPrice, c.itemMax) << c.what;
    EXPECT_EQ(auction.m_pointMaxPrice, c.pointMax) << c.what;
    EXPECT_EQ(auction.m_itemAucLevel, c.itemLevel) << c.what;
  }
  CGameSystemAuction_Clt auction;
  EXPECT_FALSE(auction.OnUpdateAuction(nullptr));
}

}  // namespace
