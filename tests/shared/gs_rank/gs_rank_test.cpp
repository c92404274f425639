// The ranking system's shared half: rank.ini with its caps, the level page
// update the server runs, and the records' network forms with their lying
// counts and cut packets.
#include "shared/gs_rank/gs_rank.h"

#include <limits>
#include <string>

#include "base/core/ev_mem_packet.h"
#include "shared/gs_creature/game_user.h"
#include "shared/misc/gs_localize.h"
#include "../gs_npc/npc_test_support.h"

namespace {

// The shared class is made directly: only the registry refuses it.
using CGSRankTestSys = CGSRank;

std::string Saved(ev_base::EvMemPacket& p) {
  std::string s(static_cast<size_t>(p.GetSaveSize()), '\0');
  int size = static_cast<int>(s.size());
  EXPECT_TRUE(p.SaveToBuffer(&s[0], &size));
  s.resize(static_cast<size_t>(size));
  return s;
}

class RankTest : public npctest::NpcTest {
 protected:
  void SetUp() override {
    npctest::NpcTest::SetUp();
    PutLanguage("msg_racerank_1,race ranking\n");
    ASSERT_TRUE(StartLocalize());
    if (ev_base::EvLog* log = GetRankLog()) {
      log->RemoveOutput("capture");
      log->AddOutput(ev_base::SmartPtr<ev_base::EvLogOutput>(
          new evtest::LineCapture(&lines, evtest::LineCapture::WITH_PRIORITY)));
    }
  }
  CGSRankTestSys rank;
};

TEST_F(RankTest, TheSizesAreCappedAndTheIntervalHasAFloor) {
  struct Case {
    const char* what;
    const char* ini;
    int32_t levRank, interval, godLev, tpoint, reward;
  } cases[] = {
      {"large sizes", "[rank]\nmaxlevrank=500\nmaxlastonlinetimeinterval=30\nmaxgodlevrank=101\nmaxtpointrank=7\n"
                      "minrewardscore=5\n",
       100, 120, 100, 7, 5},
      {"no keys at all: the built-in 3000 capped", "[rank]\n", 100, 120, 100, 100, 2000},
      {"small values kept", "[rank]\nmaxlevrank=40\nmaxlastonlinetimeinterval=600\n", 40, 600, 100, 100, 2000},
  };
  for (const Case& c : cases) {
    Put("local/common/config/rank.ini", c.ini);
    CGSRankTestSys fresh;
    ASSERT_TRUE(fresh.Init(nullptr)) << c.what << All();
    EXPECT_EQ(fresh.GetMaxLevRank(), c.levRank) << c.what;
    EXPECT_EQ(fresh.m_nMaxLastOnlineTimeInterval, c.interval) << c.what;
    EXPECT_EQ(fresh.GetMaxGodLevRank(), c.godLev) << c.what;
    EXPECT_EQ(fresh.m_nMaxTPointRank, c.tpoint) << c.what;
    EXPECT_EQ(fresh.m_nMinRewardScore, c.reward) << c.what;
    EXPECT_EQ(GetRankMaxLevRank(), c.levRank) << "the latest system is the one reached globally";
  }
}

TEST_F(RankTest, TheLanguageDirectoryComesFirstAndAMissingFileStopsTheStart) {
  Put("local/common/config/rank.ini", "[rank]\nmaxlevrank=10\n");
  Put("local/chs/config/rank.ini", "[rank]\nmaxlevrank=20\nrankPriority=3\n");
  ASSERT_TRUE(rank.Init(nullptr)) << All();
  EXPECT_EQ(rank.GetMaxLevRank(), 20);
  EXPECT_EQ(rank.m_nRankPriority, 3);
  std::filesystem::remove(std::filesystem::path("local/chs/config/rank.ini"));
}

TEST_F(RankTest, NoRankIniInEitherDirectoryFailsWithItsLine) {
  lines.clear();
  EXPECT_FALSE(rank.Init(nullptr));
  EXPECT_TRUE(LoggedPart("LOG_PROCESS_ERROR(nRetCode && \"Can not find the rank.ini.\\r\\n\") at line ")) << All();
  EXPECT_TRUE(LoggedPart(" in CGSRank::Init.\n")) << All();
}

TEST_F(RankTest, TheBannerIsWrittenOnceAndTheCategoryKeepsItsLines) {
  Put("local/common/config/rank.ini", "[rank]\n");
  ASSERT_TRUE(rank.Init(nullptr));
  ASSERT_TRUE(EvGetBase()->GetRootLog()->HasChild("gs_rank"));
  EXPECT_FALSE(GetRankLog()->GetToParent());
  lines.clear();
  ASSERT_TRUE(rank.Init(nullptr));
  for (const std::string& l : lines) EXPECT_EQ(l.find("GS Rank (Build"), std::string::npos) << l;
}

SRankLevLine Line(const char* name, int64_t role, uint64_t key) {
  SRankLevLine l;
  l.name = name;
  l.roleId = role;
  l.sortKey = key;
  l.value1 = static_cast<int32_t>(key >> 32);
  return l;
}

TEST_F(RankTest, OfferingALineAppendsMovesUpOrLeavesAFullPage) {
  SRankLevPage page;
  bool sort = false;
  UpdateRankPage(&page, Line("a", 1, 50), &sort);
  EXPECT_TRUE(sort) << "a new line asks for a re-sort";
  page.lines.push_back(Line("b", 2, 40));
  page.lines.push_back(Line("c", 3, 30));
  UpdateRankPage(&page, Line("c", 3, 45), &sort);
  EXPECT_TRUE(sort) << "rose past the line above";
  UpdateRankPage(&page, Line("c", 3, 10), &sort);
  EXPECT_FALSE(sort) << "a fall does not move it";
  EXPECT_EQ(page.lines.back().sortKey, 10u);
  UpdateRankPage(&page, Line("a", 1, 999), &sort);
  EXPECT_FALSE(sort) << "the first line never asks";
  EXPECT_ANY_THROW(UpdateRankPage(nullptr, Line("x", 9, 1), &sort));

  SRankLevPage full;
  for (int i = 0; i < RANK_PAGE_LINES; ++i) full.lines.push_back(Line("n", 100 + i, 1000 - i));
  UpdateRankPage(&full, Line("late", 5000, 1000 - (RANK_PAGE_LINES - 1)), &sort);
  EXPECT_FALSE(sort);
  EXPECT_EQ(full.lines.size(), static_cast<size_t>(RANK_PAGE_LINES)) << "an equal key does not enter a full page";
}

TEST_F(RankTest, TheServerPageSortsStablyAndRaisesItsVersionEachOffer) {
  auto offer = [&](int64_t id, const char* name, int level, int exp, int teacherPoints, int sortType) {
    CGameUser user;
    user.m_dbid = id;
    user.GetData().m_name = name;
    user.GetData().m_level = static_cast<int16_t>(level);
    user.GetData().m_exp = exp;
    user.GetData().m_party = 2;
    user.m_teacherPoint = teacherPoints;
    rank.UpdateLevelRank(&user, sortType);
  };
  offer(1, "low", 10, 5, 0, 2);
  offer(2, "high", 12, 0, 0, 2);
  offer(3, "mid", 10, 900, 0, 2);
  const SRankLevPage& page = rank.m_pagesBySort[2];
  ASSERT_EQ(page.lines.size(), 3u);
  std::vector<std::string> order;
  for (const SRankLevLine& l : page.lines) order.push_back(l.name);
  EXPECT_EQ(order, (std::vector<std::string>{"high", "mid", "low"}));
  EXPECT_EQ(page.version, 3);
  EXPECT_EQ(page.count, 3);
  EXPECT_EQ(page.sortType, 2);
  EXPECT_EQ(rank.m_partyThreshold[2], 10) << "the level of the last line";

  offer(7, "first", 1, 0, 50, RANK_SORT_TEACHER_POINT);
  offer(8, "second", 99, 0, 50, RANK_SORT_TEACHER_POINT);
  offer(9, "top", 1, 0, 60, RANK_SORT_TEACHER_POINT);
  order.clear();
  for (const SRankLevLine& l : rank.m_pagesBySort[RANK_SORT_TEACHER_POINT].lines) order.push_back(l.name);
  EXPECT_EQ(order, (std::vector<std::string>{"top", "first", "second"})) << "equal points keep their order";

  lines.clear();
  rank.CheckSortType(2);
  EXPECT_TRUE(lines.empty());
}

std::string LevPage(int32_t count, int32_t linesWritten, bool cutLast = false) {
  ev_base::EvMemPacket p(64000, 2040);
  p.BeginWrite();
  int32_t pageNo = 4, version = 9;
  int8_t sortType = 6;
  p.SerializeValue(pageNo);
  p.SerializeValue(count);
  p.SerializeValue(sortType);
  p.SerializeValue(version);
  for (int32_t i = 0; i < linesWritten; ++i) {
    SRankLevLine l;
    l.name = "p" + std::to_string(i);
    l.value1 = 100 - i;
    // A line cut short: its name and nothing after it.
    if (cutLast && i + 1 == linesWritten) {
      p.WriteString(l.name.c_str());
      break;
    }
    EXPECT_TRUE(l.Serialize(&p));
  }
  return Saved(p);
}

TEST_F(RankTest, ALevelPageReadsAtMostAHundredLinesAndKeepsWhatItReadOnAFault) {
  struct Case {
    const char* what;
    std::string saved;
    bool ok;
    size_t lines;
    int32_t count;
  } cases[] = {
      {"as announced", LevPage(3, 3), true, 3, 3},
      {"150 announced and written", LevPage(150, 150), true, 100, 100},
      {"five announced, two follow", LevPage(5, 2), false, 2, 5},
      {"the last line cut short", LevPage(3, 3, true), false, 2, 3},
  };
  for (const Case& c : cases) {
    ev_base::EvMemPacket in(c.saved.data(), static_cast<int>(c.saved.size()));
    SRankLevPage page;
    page.lines.push_back(SRankLevLine());
    lines.clear();
    EXPECT_EQ(page.Serialize(&in), c.ok) << c.what;
    EXPECT_EQ(page.lines.size(), c.lines) << c.what;
    EXPECT_EQ(page.count, c.count) << c.what;
    EXPECT_EQ(page.pageNo, 4) << c.what;
    if (!c.ok) {
      EXPECT_TRUE(LoggedPart("in SRankLevPage::Serialize.\n")) << c.what << All();
    }
  }
}

TEST_F(RankTest, AnEquipmentGroupReadsTenPagesAtMost) {
  ev_base::EvMemPacket p(4096, 64);
  p.BeginWrite();
  int32_t count = 12, zero = 0, trailing = 77;
  p.SerializeValue(count);
  for (int i = 0; i < 12; ++i) {
    int32_t pageNo = 30 + i;
    p.SerializeValue(pageNo);
    p.SerializeValue(zero);
  }
  p.SerializeValue(trailing);
  std::string saved = Saved(p);
  ev_base::EvMemPacket in(saved.data(), static_cast<int>(saved.size()));
  SRankEquipGroup group;
  EXPECT_TRUE(group.Serialize(&in));
  EXPECT_EQ(group.count, 10);
  EXPECT_EQ(group.GetFirstPageNo(), 30);
  EXPECT_EQ(group.GetLastPageNo(), 39);
  EXPECT_NE(group.trailing, 77) << "the eleventh page's number is read as the trailing value";
  group.count = 0;
  EXPECT_EQ(group.GetLastPageNo(), 0);
  EXPECT_TRUE(group.Clear());
}

TEST_F(RankTest, AnEquipmentLineWithoutAnItemSystemHoldsNoItem) {
  ev_base::EvMemPacket p(256, 16);
  p.BeginWrite();
  p.WriteString("a name longer than thirty-one characters in all");
  std::string saved = Saved(p);
  ev_base::EvMemPacket in(saved.data(), static_cast<int>(saved.size()));
  SRankEquipLine line;
  lines.clear();
  EXPECT_FALSE(line.Serialize(&in));
  EXPECT_EQ(line.pItemIns, nullptr);
  EXPECT_EQ(std::string(line.ownerName), std::string("a name longer than thirty-one characters in all").substr(0, 31));
  EXPECT_TRUE(LoggedPart("LOG_PROCESS_ERROR(pItemIns) at line ")) << All();
  EXPECT_FALSE(line.Serialize(nullptr));
}

TEST_F(RankTest, ARaceRecordTravelsAndIsStoredWithItsData) {
  SRankRecord out;
  out.type = 2;
  out.user = 0x123456789LL;
  out.score = 4500;
  out.name = "racer";
  out.data.GetOrAdd("laps")->m_iType = ev_base::EVDICT_INT;
  out.data.GetOrAdd("laps")->m_data.i = 7;
  ev_base::EvMemPacket p(4096, 256);
  p.BeginWrite();
  ASSERT_TRUE(out.Serialize(&p));
  std::string saved = Saved(p);
  ev_base::EvMemPacket in(saved.data(), static_cast<int>(saved.size()));
  SRankRecord back;
  ASSERT_TRUE(back.Serialize(&in));
  EXPECT_EQ(back.score, 4500);
  EXPECT_EQ(back.name, "racer");
  EXPECT_EQ(back.data.GetInt("laps", 0), 7);
  EXPECT_EQ(back.type, 0) << "the type does not travel";

  ev_base::EvDict dict;
  ASSERT_TRUE(out.SaveToDict(dict));
  SRankRecord stored;
  ASSERT_TRUE(stored.LoadFromDict(dict));
  EXPECT_EQ(stored.type, 2);
  EXPECT_EQ(stored.user, 0x123456789LL);
  EXPECT_EQ(stored.score, 4500);
  EXPECT_EQ(stored.name, "racer");
  EXPECT_EQ(stored.data.GetInt("laps", 0), 7);

  dict.Remove("data");
  EXPECT_FALSE(stored.LoadFromDict(dict)) << "no data, no record";
}

TEST_F(RankTest, AStoredFloatWithNoIntegerReadsZero) {
  SRankRecord out;
  out.type = 2;
  out.user = 5;
  out.score = 4500;
  const struct {
    float stored;
    int64_t user;
    int32_t score;
  } cases[] = {{4500.75f, 4500, 4500}, {1e30f, 0, 0}, {-3.19e38f, 0, 0}, {std::numeric_limits<float>::quiet_NaN(), 0, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.stored));
    ev_base::EvDict dict;
    ASSERT_TRUE(out.SaveToDict(dict));
    for (const char* key : {"user", "score"}) {
      ev_base::EvDictValue* v = dict.GetOrAdd(key);
      v->Clear();
      v->m_iType = ev_base::EVDICT_FLOAT;
      v->m_data.f = c.stored;
    }
    SRankRecord stored;
    ASSERT_TRUE(stored.LoadFromDict(dict));
    EXPECT_EQ(stored.user, c.user);
    EXPECT_EQ(stored.score, c.score);
    EXPECT_EQ(stored.type, 2);
  }
}

TEST_F(RankTest, TheRaceTitleIsForKindsOneAndTwo) {
  EXPECT_EQ(GetRaceRankTitle(1), "race ranking");
  EXPECT_EQ(GetRaceRankTitle(2), "race ranking");
  EXPECT_EQ(GetRaceRankTitle(3), "");
}

}  // namespace
