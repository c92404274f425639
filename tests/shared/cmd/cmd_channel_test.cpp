#include "shared/cmd/cmd_channel.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "base/core/ev_clock.h"
#include "base/core/ev_mem_packet.h"
#include "shared/shared_test_support.h"

using ev_base::EvMemPacket;

namespace {

std::vector<std::string> g_calls;

int32_t First(EvMemPacket*) {
  g_calls.push_back("first");
  return 0;
}
int32_t Second(EvMemPacket*) {
  g_calls.push_back("second");
  return 0;
}
int32_t Refuses(EvMemPacket*) {
  g_calls.push_back("refuses");
  return 3;
}
int32_t DefaultFive(int32_t id, EvMemPacket*) {
  g_calls.push_back("default " + std::to_string(id));
  return 5;
}
int32_t DefaultZero(int32_t id, EvMemPacket*) {
  g_calls.push_back("default " + std::to_string(id));
  return 0;
}

// A handler class placed behind another base, so that its sub-object does
// not start where the whole object does.
struct Padding {
  virtual ~Padding() {}
  int64_t filler[3] = {1, 2, 3};
};
struct Handler {
  virtual ~Handler() {}
  int32_t OnCmd(EvMemPacket*) {
    g_calls.push_back("handler " + std::to_string(tag));
    return 0;
  }
  virtual int32_t OnVirtual(EvMemPacket*) {
    g_calls.push_back("base virtual");
    return 0;
  }
  int tag = 42;
};
struct Both : Padding, Handler {
  int32_t OnVirtual(EvMemPacket*) override {
    g_calls.push_back("both virtual " + std::to_string(tag));
    return 0;
  }
  int32_t OnOwn(EvMemPacket*) {
    g_calls.push_back("own " + std::to_string(filler[2]) + " " + std::to_string(tag));
    return 0;
  }
};

class CmdChannelTest : public gstest::SharedTest {
 protected:
  void SetUp() override {
    gstest::SharedTest::SetUp();
    g_calls.clear();
  }
  EvMemPacket m_packet;
};

TEST_F(CmdChannelTest, AnEmptyChannelAnswersFalseWithOneLineNamingTheId) {
  CCmdChannel channel;
  channel.m_strName = "stage";
  EXPECT_FALSE(channel.Dispatch(1104, &m_packet));
  EXPECT_FALSE(channel.Dispatch(-3, &m_packet));
  EXPECT_EQ(lines, (std::vector<std::string>{"INFO CCmdChannel: channel 'stage' : Unknow cmd = '1104'\n",
                                             "INFO CCmdChannel: channel 'stage' : Unknow cmd = '-3'\n"}));
}

TEST_F(CmdChannelTest, TheFirstRegistrationOfAnIdWins) {
  CCmdChannel channel;
  EXPECT_TRUE(channel.RegisterFunction(114, &First, "s2c_dmglist", ""));
  EXPECT_TRUE(channel.AddCmd(114, &Second, "s2c_dmglist_again", ""));
  EXPECT_EQ(channel.GetEntries().size(), 2u);
  EXPECT_TRUE(channel.Dispatch(114, &m_packet));
  EXPECT_EQ(g_calls, (std::vector<std::string>{"first"}));
}

struct StatusCase {
  const char* name;
  CmdFunction handler;
  CmdDefaultFunction fallback;
  int32_t id;
  bool result;
  std::vector<std::string> calls;
  size_t logLines;
};

class CmdStatusTest : public CmdChannelTest, public ::testing::WithParamInterface<StatusCase> {};

TEST_P(CmdStatusTest, TheStatusBecomesTheResult) {
  const StatusCase& c = GetParam();
  CCmdChannel channel;
  channel.RegisterFunction(10, c.handler, "ten", "");
  channel.m_pfnDefault = c.fallback;
  EXPECT_EQ(channel.Dispatch(c.id, &m_packet), c.result);
  EXPECT_EQ(g_calls, c.calls);
  EXPECT_EQ(lines.size(), c.logLines) << All();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CmdStatusTest,
    ::testing::Values(
        StatusCase{"HandledIsTrue", &First, nullptr, 10, true, {"first"}, 0},
        StatusCase{"NonZeroIsFalseWithoutALine", &Refuses, nullptr, 10, false, {"refuses"}, 0},
        StatusCase{"DefaultReturningFiveIsFalseWithoutALine", &First, &DefaultFive, 77, false,
                   {"default 77"}, 0},
        StatusCase{"DefaultReturningZeroIsTrue", &First, &DefaultZero, -8, true, {"default -8"}, 0},
        StatusCase{"TheDefaultIsNotAskedForKnownIds", &Refuses, &DefaultZero, 10, false,
                   {"refuses"}, 0},
        StatusCase{"UnknownWithoutDefault", &First, nullptr, 11, false, {}, 1}),
    [](const ::testing::TestParamInfo<StatusCase>& i) { return std::string(i.param.name); });

TEST_F(CmdChannelTest, AMemberHandlerIsCalledOnItsOwnBaseSubObject) {
  Both object;
  object.tag = 7;
  // The Handler part does not sit at the start of the object.
  ASSERT_NE(static_cast<void*>(static_cast<Handler*>(&object)), static_cast<void*>(&object));
  CCmdChannel channel;
  channel.RegisterMember(1, &object, &Handler::OnCmd, "base member", "");
  channel.RegisterMember(2, &object, &Both::OnOwn, "own member", "");
  channel.AddMemberCmd(3, static_cast<Handler*>(&object), &Handler::OnVirtual, "virtual", "");
  EXPECT_TRUE(channel.Dispatch(1, &m_packet));
  EXPECT_TRUE(channel.Dispatch(2, &m_packet));
  EXPECT_TRUE(channel.Dispatch(3, &m_packet));
  EXPECT_EQ(g_calls, (std::vector<std::string>{"handler 7", "own 3 7", "both virtual 7"}));
}

TEST_F(CmdChannelTest, HandlersAreFoundAndCalledByTheirWholeName) {
  CCmdChannel channel;
  Both object;
  channel.RegisterFunction(5, &Refuses, "s2c_a", "");
  channel.RegisterMember(6, &object, &Handler::OnCmd, "s2c_b", "about b");
  channel.m_pfnDefault = &DefaultZero;
  ASSERT_NE(channel.FindByName("s2c_b"), nullptr);
  EXPECT_EQ(channel.FindByName("s2c_b")->m_iCmd, 6);
  EXPECT_EQ(channel.FindByName("s2c_b")->m_strDesc, "about b");
  EXPECT_EQ(channel.FindByName("s2c_"), nullptr);
  EXPECT_EQ(channel.FindByName("S2C_B"), nullptr);
  EXPECT_TRUE(channel.DispatchByName("s2c_b", &m_packet));
  EXPECT_FALSE(channel.DispatchByName("s2c_a", &m_packet));
  lines.clear();
  // The default handler is not asked for names.
  EXPECT_FALSE(channel.DispatchByName("s2c_c", &m_packet));
  EXPECT_EQ(g_calls, (std::vector<std::string>{"handler 42", "refuses"}));
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].substr(0, 5), "ERRO ");
}

// ---- statistics ------------------------------------------------------------------

class CmdStatTest : public gstest::SharedTest {
 protected:
  void SetUp() override {
    gstest::SharedTest::SetUp();
    CmdStat::SetSortMode(CmdStat::SORT_NONE);
    CmdStat::Clear();
  }
  void TearDown() override {
    ResetNetStat();
    CmdStat::SetSortMode(CmdStat::SORT_NONE);
    gstest::SharedTest::TearDown();
  }
  static std::vector<int> SortedKeys() {
    std::vector<int> keys;
    for (const SCmdStatRecord* r : CmdStat::GetSorted()) keys.push_back(static_cast<int>(r->m_key));
    return keys;
  }
};

TEST_F(CmdStatTest, RecordingAKeyTwiceCreatesOnceAndSumsTheSizes) {
  NetStatTable* table = CmdStat::GetTable(1, 100, "recv");
  ASSERT_NE(table, nullptr);
  EvNowTime = 1700000000u;
  SCmdStatRecord* created = table->Record(1104, 30);
  ASSERT_NE(created, nullptr);
  created->SetName("s2c_list_char");
  EvNowTime = 1700000005u;
  EXPECT_EQ(CmdStat::Record(table, 1104, 10), nullptr);
  const SCmdStatRecord* r = table->Find(1104);
  EXPECT_EQ(r->m_iCount, 2);
  EXPECT_EQ(r->m_iTotal, 40);
  EXPECT_EQ(r->m_iMin, 10);
  EXPECT_EQ(r->m_iMax, 30);
  EXPECT_EQ(r->m_dwLastTime, 1700000005u);
  EXPECT_STREQ(r->m_szName, "s2c_list_char");
  // The same table comes back for the same top-level key.
  EXPECT_EQ(CmdStat::GetTable(1, 100, "recv"), table);
  EXPECT_EQ(CmdStat::GetTable(3, 100, "bad map"), nullptr);
}

TEST_F(CmdStatTest, AnAggregatingSubTableAddsIntoItsParentRecord) {
  NetStatTable* aggregate = CmdStat::GetSubTable(2, 1, "send", 1117, "system events", true);
  NetStatTable* plain = CmdStat::GetSubTable(2, 1, "send", 1116, "client events", false);
  ASSERT_NE(aggregate, nullptr);
  ASSERT_NE(aggregate, plain);
  aggregate->Record(5, 100);
  aggregate->Record(6, 20);
  plain->Record(5, 999);
  const SCmdStatRecord* parent = CmdStat::GetTable(2, 1, "send")->Find(1117);
  ASSERT_NE(parent, nullptr);
  EXPECT_STREQ(parent->m_szName, "system events");
  EXPECT_EQ(parent->m_iCount, 2);
  EXPECT_EQ(parent->m_iTotal, 120);
  EXPECT_EQ(parent->m_iMin, 20);
  EXPECT_EQ(CmdStat::GetTable(2, 1, "send")->Find(1116)->m_iCount, 0);
  EXPECT_EQ(CmdStat::GetTableCount(), 3);
}

// Past 2^31 bytes under one key the total stays at the largest it can hold,
// in the record and in the record it adds into, and still sorts first.
TEST_F(CmdStatTest, ATotalPastTheLargestIntStaysAtItAndSortsFirst) {
  CmdStat::SetSortMode(CmdStat::SORT_BY_SIZE);
  const bool enabled = CmdStat::IsEnabled();
  CmdStat::SetEnabled(true);
  const int32_t big = 1 << 30;
  // As the client samples each message it receives.
  for (int i = 0; i < 3; ++i) CmdStat::Sample(1, 0, "recv", 1104, "1104", big);
  CmdStat::Sample(1, 0, "recv", 1105, "1105", big + 1);
  CmdStat::SetEnabled(enabled);
  const SCmdStatRecord* r = CmdStat::GetTable(1, 0, "recv")->Find(1104);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->m_iTotal, 2147483647);
  EXPECT_EQ(r->m_iCount, 3);
  EXPECT_EQ(r->m_iMin, big);
  EXPECT_EQ(r->m_iMax, big);
  EXPECT_EQ(SortedKeys(), (std::vector<int>{1104, 1105}));

  NetStatTable* aggregate = CmdStat::GetSubTable(2, 1, "send", 1117, "system events", true);
  for (int key : {5, 6, 7}) aggregate->Record(static_cast<uintptr_t>(key), big);
  const SCmdStatRecord* parent = CmdStat::GetTable(2, 1, "send")->Find(1117);
  ASSERT_NE(parent, nullptr);
  EXPECT_EQ(parent->m_iTotal, 2147483647);
  EXPECT_EQ(parent->m_iCount, 3);
  EXPECT_EQ(aggregate->Find(5)->m_iTotal, big);
}

TEST_F(CmdStatTest, SortingByCountMovesABusyRecordForward) {
  CmdStat::SetSortMode(CmdStat::SORT_BY_COUNT);
  NetStatTable* table = CmdStat::GetTable(1, 1, "recv");
  table->Record(1, 5);
  table->Record(2, 5);
  table->Record(3, 5);
  EXPECT_EQ(SortedKeys(), (std::vector<int>{1, 2, 3}));
  table->Record(3, 5);  // count 2: passes both records of count 1
  EXPECT_EQ(SortedKeys(), (std::vector<int>{3, 1, 2}));
  table->Record(2, 5);  // count 2 ties with 3 and stays after it
  EXPECT_EQ(SortedKeys(), (std::vector<int>{3, 2, 1}));
}

// By count or by size a record joins the list at its end on its first
// sample; only its later samples move it forward.
TEST_F(CmdStatTest, ANewRecordJoinsAtTheEndAndMovesOnItsNextSample) {
  const struct {
    int mode;
    std::vector<std::pair<int, int>> samples;  // key, size
    std::vector<int> sorted;
  } cases[] = {
      {CmdStat::SORT_BY_SIZE, {{1, 10}, {2, 20}, {3, 5000}}, {1, 2, 3}},
      {CmdStat::SORT_BY_SIZE, {{1, 10}, {2, 20}, {3, 5000}, {3, 1}}, {3, 1, 2}},
      {CmdStat::SORT_BY_SIZE, {{1, 10}, {2, 20}, {2, 1}}, {2, 1}},
      {CmdStat::SORT_BY_SIZE, {{1, 10}, {2, 5}, {2, 5}}, {1, 2}},  // a tie stays after
      {CmdStat::SORT_BY_SIZE, {{1, 10}, {1, 10}, {2, 30}, {3, 20}}, {1, 2, 3}},
      {CmdStat::SORT_BY_COUNT, {{1, 10}, {1, 10}, {2, 10}, {3, 10}}, {1, 2, 3}},
      {CmdStat::SORT_BY_COUNT, {{1, 10}, {2, 10}, {2, 10}}, {2, 1}},
  };
  for (const auto& c : cases) {
    CmdStat::Clear();
    CmdStat::SetSortMode(c.mode);
    const bool enabled = CmdStat::IsEnabled();
    CmdStat::SetEnabled(true);
    // As the client samples each message it receives.
    for (const auto& sample : c.samples)
      CmdStat::Sample(1, 1, "recv", static_cast<uintptr_t>(sample.first), "msg", sample.second);
    CmdStat::SetEnabled(enabled);
    EXPECT_EQ(SortedKeys(), c.sorted) << c.mode << " after " << c.samples.size() << " samples";
    CmdStat::SetSortMode(CmdStat::SORT_NONE);
  }
}

// The program empties the registry before it ends; a registry left with
// tables at exit fails its check, and the tables are still freed.
TEST(CmdStatExitTest, ARegistryLeftFilledAtExitFailsItsCheck) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        CmdStat::GetTable(1, 7, "recv");
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "Assert: m_listNodes.size\\(\\)==0");
  EXPECT_EXIT(
      {
        CmdStat::GetTable(1, 7, "recv");
        ResetNetStat();
        fprintf(stderr, "cleared\n");
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "^cleared\n$");
}

TEST_F(CmdStatTest, ChangingTheModeRebuildsTheListInDescendingOrder) {
  NetStatTable* table = CmdStat::GetTable(1, 1, "recv");
  EvNowTime = 100;
  table->Record(1, 500);
  EvNowTime = 300;
  table->Record(2, 10);
  table->Record(2, 10);
  table->Record(2, 10);
  EvNowTime = 200;
  table->Record(3, 40);
  table->Record(3, 40);
  EXPECT_TRUE(SortedKeys().empty());  // mode 0 keeps no list
  CmdStat::SetSortMode(CmdStat::SORT_BY_COUNT);
  EXPECT_EQ(SortedKeys(), (std::vector<int>{2, 3, 1}));
  CmdStat::SetSortMode(CmdStat::SORT_BY_SIZE);
  EXPECT_EQ(SortedKeys(), (std::vector<int>{1, 3, 2}));
  CmdStat::SetSortMode(CmdStat::SORT_BY_TIME);
  EXPECT_EQ(SortedKeys(), (std::vector<int>{2, 3, 1}));
  EvNowTime = 400;
  table->Record(1, 1);  // the newest moves to the front
  EXPECT_EQ(SortedKeys(), (std::vector<int>{1, 2, 3}));
  CmdStat::SetSortMode(CmdStat::SORT_NONE);
  EXPECT_TRUE(SortedKeys().empty());
}

TEST_F(CmdStatTest, ClearingFreesEveryTableAndStartsAfresh) {
  NetStatTable* table = CmdStat::GetTable(1, 9, "recv");
  CmdStat::SetSortMode(CmdStat::SORT_BY_COUNT);
  table->Record(4, 4);
  ResetNetStat();
  EXPECT_EQ(CmdStat::GetTableCount(), 0);
  EXPECT_TRUE(SortedKeys().empty());
  // The top-level record went with its table: a new request makes new ones.
  NetStatTable* again = CmdStat::GetTable(1, 9, "recv");
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->GetCount(), 0);
  EXPECT_EQ(GetNetStat(), CmdStat::Instance());
  NetStat::Reset();
  EXPECT_EQ(CmdStat::GetTableCount(), 0);
}

}  // namespace
