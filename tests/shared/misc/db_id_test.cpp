#include "shared/misc/db_id.h"

#include <gtest/gtest.h>

#include <ctime>
#include <unordered_set>

#include "base/core/ev_clock.h"

namespace {

class DbIdTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_savedNow = EvNowTime;
    ResetDbIdGenerator(0);
    SetDbIdTemplate(SDbId());
  }
  void TearDown() override {
    EvNowTime = m_savedNow;
    ResetDbIdGenerator(0);
  }
  uint32_t m_savedNow = 0;
};

// The time field of a second, from its definition: seconds since
// 1199116800, plus 2^30, modulo 2^29.
uint32_t Field(uint32_t t) {
  if (t < 1199116800u) t = 0;
  return static_cast<uint32_t>((static_cast<int64_t>(t) - 125374976) & 0x1FFFFFFF);
}

TEST_F(DbIdTest, ResetTimeGivesTheEncodingOfTimeZero) {
  for (uint32_t flag : {0u, 1u}) {
    SDbId id;
    id.m_dwLow = 0xFFFFFFFFu;
    id.m_dwHigh = 0xFFFFFFFFu;
    id.SetFlag(flag);
    id.ResetTime();
    EXPECT_EQ(id.m_dwLow, 0xb8000000u + (flag << 17));
    EXPECT_EQ(id.m_dwHigh & 0x7fffu, 0x621bu);
    EXPECT_EQ(id.GetA(), 7u);
    EXPECT_EQ(id.GetB(), 15u);
    EXPECT_EQ(id.GetC(), 0x3ffu);
  }
}

TEST_F(DbIdTest, FieldsAreMaskedToTheirWidths) {
  SDbId id;
  id.SetA(9);
  id.SetB(0x1f);
  id.SetC(0x7ff);
  id.SetCounter(0x3ffff);
  id.SetTime(1199116800u + 5);
  EXPECT_EQ(id.GetA(), 1u);
  EXPECT_EQ(id.GetB(), 0xfu);
  EXPECT_EQ(id.GetC(), 0x3ffu);
  EXPECT_EQ(id.GetCounter(), 0x1ffffu);
  EXPECT_EQ(id.GetTime(), 5u + (1u << 30) % (1u << 29));
  EXPECT_EQ(id.GetTime(), Field(1199116805u));
  // As one 64-bit number, bit by bit.
  EXPECT_EQ(id.ToU64(), (uint64_t{1} << 61) | (uint64_t{0xf} << 57) | (uint64_t{0x3ff} << 47) |
                            (uint64_t{Field(1199116805u)} << 18) | 0x1ffffu);
  SDbId made;
  made.Make(2, 3, 4, 1199116800u + 100, 77);
  EXPECT_EQ(made.GetA(), 2u);
  EXPECT_EQ(made.GetB(), 3u);
  EXPECT_EQ(made.GetC(), 4u);
  EXPECT_EQ(made.GetTime(), Field(1199116900u));
  EXPECT_EQ(made.GetCounter(), 77u);
}

TEST_F(DbIdTest, ATimeBefore2008CarriesTheEncodingOfZero) {
  EvNowTime = 1000;
  for (int i = 0; i < 3; ++i) EXPECT_EQ(NewDbId().GetTime(), Field(0));
}

TEST_F(DbIdTest, IdsOfOneSecondDifferInTheirCounters) {
  EvNowTime = 1700000000u;
  SDbId a = NewDbId();
  SDbId b = NewDbId();
  EXPECT_EQ(a.GetTime(), b.GetTime());
  EXPECT_EQ(a.GetTime(), Field(1700000000u));
  EXPECT_EQ(b.GetCounter(), a.GetCounter() + 1);
  EXPECT_NE(a, b);
  // Without a template the origin fields and the flag are 0.
  EXPECT_EQ(a.GetA() | a.GetB() | a.GetC() | a.GetFlag(), 0u);
}

TEST_F(DbIdTest, TheCounterWrapsAtItsSeventeenBits) {
  EvNowTime = 1700000000u;
  ResetDbIdGenerator(SDbId::COUNTER_MASK);
  EXPECT_EQ(NewDbId().GetCounter(), 0x1ffffu);
  EXPECT_EQ(NewDbId().GetCounter(), 0u);
  EXPECT_EQ(NewDbId().GetCounter(), 1u);
}

TEST_F(DbIdTest, TheTemplateGivesTheOriginFieldsAndFlag) {
  SDbId t;
  t.Make(5, 9, 700, 1700000000u, 1234);
  t.SetFlag(1);
  SetDbIdTemplate(t);
  EvNowTime = 1700000100u;
  SDbId id = NewDbId();
  EXPECT_EQ(id.GetA(), 5u);
  EXPECT_EQ(id.GetB(), 9u);
  EXPECT_EQ(id.GetC(), 700u);
  EXPECT_EQ(id.GetFlag(), 1u);
  EXPECT_EQ(id.GetTime(), Field(1700000100u));  // not the template's time
  EXPECT_EQ(id.GetCounter(), 0u);
}

TEST_F(DbIdTest, TwoHundredThousandIdsInOneSecondAreAllDifferent) {
  // The tick clock stands still, as it does between two frames.
  EvNowTime = static_cast<uint32_t>(time(nullptr));
  std::unordered_set<uint64_t> seen;
  for (int i = 0; i < 200000; ++i) seen.insert(NewDbId().ToU64());
  EXPECT_EQ(seen.size(), 200000u);
  // The generator waited for a later second once the counter's span was used.
  SDbId last = NewDbId();
  EXPECT_NE(last.GetTime(), Field(EvNowTime));
}

TEST_F(DbIdTest, AStaleTickClockNeverGoesBackToAUsedSecond) {
  EvNowTime = 1700000500u;
  NewDbId();
  EvNowTime = 1700000400u;
  EXPECT_EQ(NewDbId().GetTime(), Field(1700000500u));
}

}  // namespace
