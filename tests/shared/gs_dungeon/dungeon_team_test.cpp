// Dungeon teams: the rule checks of the system and of a team, members and
// ranks, scores and levels, the network forms and the database records,
// including hostile counts and cut-short buffers.
#include "base/core/ev_clock.h"
#include "base/data/ev_dict.h"
#include "shared/gs_dungeon/dungeon_events.h"
#include "shared/gs_dungeon/dungeon_test_support.h"

using namespace dungeontest;
using ev_base::EvDict;
using ev_base::EvMemPacket;

namespace {

const char kRow[] = "1,d1,1,1,1,0,20,3,,1,10 20 1,,,,,,,,,,,\n";

class DungeonTeamTest : public DungeonTest {
 protected:
  void SetUp() override {
    DungeonTest::SetUp();
    ASSERT_TRUE(Start(kRow)) << All();
    recorder.Listen<&g_evDungeonTeamUserJoined>();
    recorder.Listen<&g_evDungeonTeamUserLeft>();
    recorder.Listen<&g_evDungeonTeamAttribDataChanged>();
  }
  static SDungeonTeamMember* Member(int64_t roleId, const char* name, uint8_t official = 0) {
    SDungeonTeamMember* m = new SDungeonTeamMember();
    m->roleId = roleId;
    m->name = name;
    m->official = official;
    return m;
  }
  cretest::CEventRecorder recorder;
};

TEST_F(DungeonTeamTest, NamesMustBeShortAndPlainAndNew) {
  CGameUser* user = NewUser("hero", 7, 30);
  CDungeonTeam other;
  other.m_teamId = 99;
  other.m_name = "taken";
  System()->RegisterTeam(&other);
  struct Case {
    std::string name;
    bool ok;
    const char* text;
  } cases[] = {
      {std::string(16, 'a'), true, ""},
      {std::string(17, 'a'), false, "bad name"},
      {"", false, "bad name"},
      {"a_b9Z", true, ""},
      {"a b", false, "bad name"},
      {"a-b", false, "bad name"},
      {"\xD6\xD0\xCE\xC4\xD6\xD0\xCE\xC4\xD6\xD0\xCE\xC4\xD6\xD0\xCE\xC4", true, ""},  // eight double-byte characters
      {"ab\xD6", true, ""},      // a lone lead byte at the end
      {"a\x80z", false, "bad name"},  // a byte above 127 that leads nothing
      {"taken", false, "name taken"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(System()->CanCreateTeam(c.name.c_str(), user), c.ok) << c.name;
    EXPECT_EQ(System()->GetLastError(), c.text) << c.name;
  }
  user->GetData().SetLevel(29);
  EXPECT_FALSE(System()->CanCreateTeam("fine", user));
  EXPECT_EQ(System()->GetLastError(), "needs level 30");
  user->GetData().SetLevel(30);
  user->m_dungeonTeam = 5;
  EXPECT_FALSE(System()->CanCreateTeam("fine", user));
  EXPECT_EQ(System()->GetLastError(), "already in one");
  EXPECT_FALSE(System()->CanCreateTeam("fine", nullptr));
  EXPECT_EQ(System()->GetLastError(), "");
  System()->UnregisterTeam(&other);
}

TEST_F(DungeonTeamTest, OnlyTheLeaderDissolvesAfterTenMinutesWhenNobodyFights) {
  CGameUser* leader = NewUser("lead", 7);
  CGameUser* member = NewUser("mem", 8);
  CDungeonTeam team;
  team.m_teamId = 3;
  team.m_leader = 7;
  team.m_createTime = 1000;
  System()->RegisterTeam(&team);
  EXPECT_FALSE(System()->CanDestroyTeam(leader));
  EXPECT_EQ(System()->GetLastError(), "no team");
  leader->m_dungeonTeam = member->m_dungeonTeam = 3;
  team.AddMember(Member(7, "lead", 20), false);
  team.AddMember(Member(8, "mem", 0), false);
  EXPECT_FALSE(System()->CanDestroyTeam(member));
  EXPECT_EQ(System()->GetLastError(), "no right");
  EvNowTime = 1599;
  EXPECT_FALSE(System()->CanDestroyTeam(leader));
  EXPECT_EQ(System()->GetLastError(), "too young");
  EvNowTime = 1600;
  member->m_curDungeon = 4;
  EXPECT_FALSE(System()->CanDestroyTeam(leader));
  EXPECT_EQ(System()->GetLastError(), "someone fights");
  member->m_curDungeon = 0;
  EXPECT_TRUE(System()->CanDestroyTeam(leader));
  EXPECT_EQ(System()->GetLastError(), "");
  // Inviting: a sub-leader or more, and the other free.
  CGameUser* stranger = NewUser("new", 9);
  EXPECT_FALSE(System()->CanInviteToTeam(member, stranger));
  EXPECT_EQ(System()->GetLastError(), "no right");
  EXPECT_TRUE(System()->CanInviteToTeam(leader, stranger));
  stranger->m_dungeonTeam = 77;
  EXPECT_FALSE(System()->CanInviteToTeam(leader, stranger));
  EXPECT_EQ(System()->GetLastError(), "other has one");
  System()->UnregisterTeam(&team);
}

TEST_F(DungeonTeamTest, RanksGovernWhoManagesWhom) {
  CDungeonTeam team;
  SDungeonTeamMember leader, leader2, sub, sub2, plain;
  leader.official = leader2.official = 20;
  sub.official = sub2.official = 10;
  struct Case {
    const SDungeonTeamMember* acting;
    const SDungeonTeamMember* target;
    bool ok;
  } cases[] = {
      {&leader, &sub, true},  {&leader, &leader2, true}, {&sub, &plain, true},     {&sub, &sub2, true},
      {&sub, &leader, false}, {&plain, &plain, false},   {&leader, &leader, false}, {&plain, &sub, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(team.CanManageMember(c.acting, c.target), c.ok);
    EXPECT_EQ(team.GetLastError(), c.ok ? "" : "no right");
  }
  EXPECT_FALSE(team.CanManageMember(nullptr, &sub));
  EXPECT_EQ(team.GetLastError(), "");
}

TEST_F(DungeonTeamTest, MembersJoinUpToTheLimitAndLeaveWithAnnouncements) {
  CDungeonTeam team;
  for (int i = 1; i <= 8; ++i) ASSERT_NE(team.AddMember(Member(i, "m"), true), nullptr) << i;
  EXPECT_EQ(recorder.Fired("dungeon_team_user_joined"), 8);
  EXPECT_EQ(team.AddMember(Member(9, "ninth"), true), nullptr) << "the limit of the fixture is 8";
  EXPECT_EQ(team.GetLastError(), "team full");
  EXPECT_NE(team.AddMember(Member(9, "ninth"), false), nullptr) << "without the check";
  EXPECT_EQ(team.GetMemberCount(), 9);
  SDungeonTeamMember* zero = Member(0, "none");
  EXPECT_EQ(team.AddMember(zero, false), nullptr);
  delete zero;  // stays with the caller
  team.RemoveMember(3, 1);
  EXPECT_EQ(team.FindMember(3), nullptr);
  EXPECT_EQ(recorder.Fired("dungeon_team_user_left"), 1);
  team.RemoveMember(3, 1);
  EXPECT_EQ(recorder.Fired("dungeon_team_user_left"), 1) << "a stranger leaves nothing";
  DungeonTeamMaxMemberCount = 20;
  SDungeonTeamMember* again = Member(4, "again");
  EXPECT_EQ(team.AddMember(again, true), nullptr);
  EXPECT_EQ(team.GetLastError(), "already a member");
  CGameUser* user = NewUser("hero", 50, 42);
  user->m_dscorePvp = 12;
  SDungeonTeamMember* added = team.AddUser(user, true);
  ASSERT_NE(added, nullptr);
  EXPECT_EQ(added->name, "hero");
  EXPECT_EQ(added->level, 42);
  EXPECT_EQ(added->pvpScore, 12);
  EXPECT_EQ(added->online, 1);
  EXPECT_EQ(added->team, &team);
  EXPECT_EQ(team.FindMemberByName("hero"), added);
}

TEST_F(DungeonTeamTest, ScoresStayWithinTheCapAndAnnounceEveryChange) {
  CDungeonTeam team;
  team.m_pveScore = 30;
  team.SubPveScore(100);
  EXPECT_EQ(team.m_pveScore, 0);
  EXPECT_EQ(recorder.Fired("dungeon_team_attrib_data_changed"), 1);
  EXPECT_TRUE(team.m_bChanged);
  team.AddPvpScore(0);
  team.SetPvpScore(0);
  EXPECT_EQ(recorder.Fired("dungeon_team_attrib_data_changed"), 1) << "no change, no announcement";
  team.m_pvpScore = DUNGEON_SCORE_CAP - 50;
  team.AddPvpScore(100);
  EXPECT_EQ(team.m_pvpScore, DUNGEON_SCORE_CAP);
  team.SetPveScore(-1);
  EXPECT_EQ(team.m_pveScore, DUNGEON_SCORE_CAP) << "compared unsigned";
  struct Case {
    int32_t score, level;
  } levels[] = {{0, 1}, {1000, 1}, {1499, 1}, {1500, 2}, {DUNGEON_SCORE_CAP, 499998}};
  for (const Case& c : levels) EXPECT_EQ(DungeonTeamLevelFromScore(c.score), c.level) << c.score;
  EXPECT_EQ(GetDungeonTeamOfficialName(10), "second");
  EXPECT_EQ(GetDungeonTeamOfficialName(5), "");
}

TEST_F(DungeonTeamTest, CountsRatesAndJoiners) {
  CDungeonTeam team;
  SDungeonTeamMember* a = team.AddMember(Member(1, "a"), false);
  SDungeonTeamMember* b = team.AddMember(Member(2, "b"), false);
  a->level = 10;
  b->level = 21;
  a->online = 1;
  b->joinState = 1;
  a->battles = 7;
  team.m_pvpCount = 4;
  team.m_pveCount = 2;
  EXPECT_EQ(team.CountOnline(), 1);
  EXPECT_EQ(team.GetAverageLevel(), 15);
  EXPECT_FLOAT_EQ(team.GetMemberJoinRate(a), 1.0f);
  std::vector<int64_t> joiners;
  EXPECT_EQ(team.CollectJoiners(joiners), 1);
  EXPECT_EQ(joiners, (std::vector<int64_t>{2}));
  EvNowTime = 4321;
  team.IncJoinCount(6);
  team.IncJoinCount(6);
  EXPECT_EQ(team.GetJoinCount(6), 2);
  EXPECT_EQ(team.GetJoinCount(5), 0);
  EXPECT_EQ(team.m_joinCountTime, 4321);
}

TEST_F(DungeonTeamTest, TheNetworkFormRoundTripsAndRefusesLyingCounts) {
  CDungeonTeam team;
  team.m_teamId = 0x123456789LL;
  team.m_name = "blue";
  team.m_leader = 7;
  team.m_pvpScore = 55;
  team.m_pveRank = 3;
  SDungeonTeamMember* m = team.AddMember(Member(7, "lead", 20), false);
  m->level = 40;
  m->battles = 300;
  team.AddMember(Member(8, "mem"), false);
  EvMemPacket packet;
  packet.BeginWrite();
  ASSERT_TRUE(team.Serialize(packet));
  const int size = packet.GetBytePosition();
  packet.BeginRead();
  CDungeonTeam copy;
  copy.AddMember(Member(99, "old"), false);
  ASSERT_TRUE(copy.Serialize(packet));
  EXPECT_EQ(copy.m_teamId, team.m_teamId);
  EXPECT_EQ(copy.m_name, "blue");
  EXPECT_EQ(copy.m_pvpScore, 55);
  EXPECT_EQ(copy.m_pveRank, 3);
  EXPECT_EQ(copy.GetMemberCount(), 2);
  EXPECT_EQ(copy.FindMember(99), nullptr);
  ASSERT_NE(copy.FindMember(7), nullptr);
  EXPECT_EQ(copy.FindMember(7)->battles, 300);
  EXPECT_EQ(copy.FindMember(7)->team, &copy);
  // A count of 1000 with two members' bytes: the two read, then the error.
  uint8_t* bytes = packet.GetByteBuffer();
  const int countAt = 8 + 2 + 5 + 8 + 24;
  bytes[countAt] = 1000 & 0xFF;
  bytes[countAt + 1] = 1000 >> 8;
  EvMemPacket hostile;
  ASSERT_TRUE(hostile.LoadForRead(bytes, size, nullptr, 0));
  CDungeonTeam read;
  EXPECT_FALSE(read.Serialize(hostile));
  EXPECT_EQ(read.GetMemberCount(), 2);
  // Cut short anywhere: false, never a crash.
  for (int cut = 0; cut < size; ++cut) {
    EvMemPacket part;
    ASSERT_TRUE(part.LoadForRead(bytes, cut, nullptr, 0));
    CDungeonTeam t;
    EXPECT_FALSE(t.Serialize(part)) << cut;
  }
  // The attribute and rank forms.
  EvMemPacket attrib;
  attrib.BeginWrite();
  ASSERT_TRUE(team.SerializeAttrib(attrib));
  EXPECT_EQ(attrib.GetBytePosition(), 24);
  SDungeonTeamRankEntry rank;
  rank.teamName = "blue";
  rank.leaderName = "lead";
  rank.score = 1500;
  rank.averageLevel = 40;
  EvMemPacket ranks;
  ranks.BeginWrite();
  ASSERT_TRUE(rank.Serialize(ranks));
  ranks.BeginRead();
  SDungeonTeamRankEntry back;
  ASSERT_TRUE(back.Serialize(ranks));
  EXPECT_EQ(back.leaderName, "lead");
  EXPECT_EQ(back.score, 1500);
  EXPECT_EQ(back.averageLevel, 40);
}

// ---- database records ----

TEST_F(DungeonTeamTest, ARecordSavesAndLoadsBack) {
  CDungeonTeam team;
  team.m_teamId = 77;
  team.m_name = "red";
  team.m_leader = 7;
  team.m_createTime = 11;
  team.m_pvpCount = 3;
  team.m_scores[5] = 6;
  team.m_joinCounts[9] = 4;
  SDungeonTeamMember* m = team.AddMember(Member(7, "lead", 20), false);
  m->level = 33;
  m->party = 2;
  m->battles = 12;
  m->pvpScore = 500;
  EvDict record;
  ASSERT_TRUE(team.Save(&record));
  const void* data = nullptr;
  int size = 0;
  ASSERT_TRUE(record.Find("member")->GetBuffer(&data, &size));
  EXPECT_EQ(size, 2 + (2 + 8) + 2) << "count, id, and the empty bit part";
  EXPECT_FALSE(record.Find("deleted")->m_data.b);
  CDungeonTeam back;
  ASSERT_TRUE(back.Load(&record)) << All();
  EXPECT_EQ(back.m_teamId, 77);
  EXPECT_EQ(back.m_name, "red");
  EXPECT_EQ(back.m_createTime, 11);
  EXPECT_EQ(back.m_pvpCount, 3);
  EXPECT_EQ(back.GetJoinCount(9), 4);
  ASSERT_NE(back.FindMember(7), nullptr);
  EXPECT_EQ(back.FindMember(7)->name, "lead");
  EXPECT_EQ(back.FindMember(7)->level, 33);
  EXPECT_EQ(back.FindMember(7)->party, 2);
  EXPECT_EQ(back.FindMember(7)->official, 20);
  EXPECT_EQ(back.FindMember(7)->battles, 12);
  EXPECT_EQ(back.FindMember(7)->pvpScore, 0) << "scores are not stored";
  // Without join counts; the id as a 32-bit -1.
  record.Remove("joinlimit");
  ev_base::EvDictValue* id = record.GetOrAdd("dbid");
  id->Clear();
  id->m_iType = ev_base::EVDICT_INT;
  id->m_data.i = -1;
  CDungeonTeam again;
  ASSERT_TRUE(again.Load(&record));
  EXPECT_EQ(again.m_teamId, -1);
  EXPECT_EQ(again.GetJoinCount(9), 0);
  EXPECT_FALSE(again.Load(nullptr));
  EXPECT_FALSE(again.Save(nullptr));
}

// A saved packet buffer holding these bytes.
void PutBuffer(EvDict& record, const char* key, const std::vector<uint8_t>& bytes) {
  EvMemPacket packet(8192, 8);
  packet.BeginWrite();
  if (!bytes.empty()) packet.WriteBytes(bytes.data(), static_cast<int>(bytes.size()));
  std::vector<uint8_t> saved(static_cast<size_t>(packet.GetSaveSize()) + 8);
  int size = static_cast<int>(saved.size());
  ASSERT_TRUE(packet.SaveToBuffer(saved.data(), &size));
  record.GetOrAdd(key)->SetBufferBytes(saved.data(), size);
}

TEST_F(DungeonTeamTest, HostileRecordsFailWithTheirLines) {
  CDungeonTeam team;
  team.m_teamId = 1;
  team.AddMember(Member(7, "lead"), false);
  EvDict good;
  ASSERT_TRUE(team.Save(&good));
  struct Case {
    const char* what;
    const char* key;
    std::vector<uint8_t> bytes;
    const char* line;
  } cases[] = {
      {"a thousand members", "member", {0xE8, 0x03}, "ERRO [CDungeonTeam::Load] _LoadDatabase_Member Error!\n"},
      {"no members", "member", {0, 0}, "ERRO [CDungeonTeam::Load] _LoadDatabase_Member Error!\n"},
      {"ids cut short", "member", {2, 0, 7, 0, 0, 0, 0, 0, 0, 0}, "ERRO [CDungeonTeam::Load] _LoadDatabase_Member Error!\n"},
      {"version 2", "memberdata", {2, 1, 0}, "ERRO [CDungeonTeam::Load] memberSize Error! (size1 = 1, size2 = 0) \n"},
      {"data cut short", "memberdata", {1, 1, 0, 9, 0, 'a'}, "ERRO [CDungeonTeam::Load] _LoadDatabase_MemberData Error!\n"},
      {"a name longer than the bytes", "memberdata", {1, 1, 0, 0xFF, 0xFF, 'a', 0},
       "ERRO [CDungeonTeam::Load] _LoadDatabase_MemberData Error!\n"},
  };
  for (const Case& c : cases) {
    EvDict record = good;
    PutBuffer(record, c.key, c.bytes);
    lines.clear();
    CDungeonTeam t;
    EXPECT_FALSE(t.Load(&record)) << c.what;
    EXPECT_TRUE(Logged(c.line)) << c.what << All();
  }
  EvDict missing = good;
  missing.Remove("memberdata");
  lines.clear();
  CDungeonTeam t;
  EXPECT_FALSE(t.Load(&missing));
  EXPECT_TRUE(lines.empty()) << "a missing buffer fails without a line: " << All();
  EvDict badJoins = good;
  PutBuffer(badJoins, "joinlimit", {3, 0, 1, 0, 0, 0});
  CDungeonTeam j;
  EXPECT_FALSE(j.Load(&badJoins)) << "join counts cut short";
  EXPECT_NE(j.FindMember(7), nullptr) << "the members stay entered";
}

}  // namespace
