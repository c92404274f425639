// The city war's shared half: the war-area table and its nodes, the defender
// transfer window, and the stored state with its three guild lists, whole,
// missing and lying.
#include "shared/gs_war/gs_war.h"

#include <limits>
#include <string>

#include "base/core/ev_clock.h"
#include "base/core/ev_mem_packet.h"
#include "base/data/ev_dict.h"
#include "script/ev_lua.h"
#include "script/ev_script.h"
#include "script/ev_script_var.h"
#include "shared/misc/gs_localize.h"
#include "../gs_npc/npc_test_support.h"

namespace {

// The shared class is abstract only in its integer hook.
class TestWar : public CGameSystemWar {
 public:
  int32_t Query(int32_t a, int32_t b) override { return (void)a, (void)b, 0; }
};

const char kTitles[] = "ID,Name,Duration,Areas,FlagAreas,NpcAssign,CommonNpcAssign,RebornNode,TransNode\n";

class WarTest : public npctest::NpcTest {
 protected:
  void SetUp() override {
    npctest::NpcTest::SetUp();
    PutLanguage();
    ASSERT_TRUE(StartLocalize());
  }
};

TEST_F(WarTest, TheTableReadsAreasNodesAndAssignmentPaths) {
  Put("local/chs/war/war_area.csv", std::string(kTitles) +
                                        "1,east gate,3600,2;3,3,war/a1.csv,war/c1.csv,10;15,12;16;99\n"
                                        "2,west gate,1800,7,7,,,0;0,-1;2\n");
  TestWar war;
  ASSERT_TRUE(war.Init(nullptr)) << All();
  const SWarAreaInfo* east = war.FindWarArea(1);
  ASSERT_NE(east, nullptr);
  EXPECT_EQ(east->name, "east gate");
  EXPECT_EQ(east->duration, 3600);
  EXPECT_EQ(east->areas, (std::vector<int32_t>{2, 3}));
  EXPECT_EQ(east->flagArea, 3);
  EXPECT_EQ(east->npcAssign, GetCommonDir() + "war/a1.csv");
  EXPECT_EQ(east->commonNpcAssign, GetCommonDir() + "war/c1.csv");
  EXPECT_FLOAT_EQ(east->rebornPos.x, 200.0f);
  EXPECT_FLOAT_EQ(east->rebornPos.y, 300.0f);
  EXPECT_FLOAT_EQ(east->rebornPos.z, 0.0f);
  EXPECT_FLOAT_EQ(east->transPos.x, 240.0f);
  EXPECT_FLOAT_EQ(east->transPos.y, 320.0f);
  EXPECT_FLOAT_EQ(war.FindWarArea(2)->transPos.x, -20.0f);
  EXPECT_EQ(war.GetWarAreaTable()->FindByMapArea(3), east);
  EXPECT_EQ(war.GetWarAreaTable()->FindByMapArea(7), war.FindWarArea(2));
  EXPECT_EQ(war.GetWarAreaTable()->FindByMapArea(4), nullptr);
  // The shared half answers no war anywhere.
  EXPECT_FALSE(war.IsCityInWar(1));
  EXPECT_FALSE(war.IsWarZone(2));
  EXPECT_FALSE(war.IsInWar(nullptr));
  EXPECT_TRUE(war.QueryOne3(0));
  war.Exit();
  EXPECT_EQ(war.GetWarAreaTable(), nullptr);
}

TEST_F(WarTest, AMissingOrBrokenTableStopsTheStartWithItsLine) {
  const struct {
    const char* what;
    const char* file;  // null: no file
  } cases[] = {
      {"no file", nullptr},
      {"a node of one number", "1,a,1,2,2,,,10,1;1\n"},
      {"an empty transfer node", "1,a,1,2,2,,,1;1,\n"},
      {"an id twice", "1,a,1,2,2,,,1;1,1;1\n1,b,1,3,3,,,1;1,1;1\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    lines.clear();
    if (c.file) Put("local/chs/war/war_area.csv", std::string(kTitles) + c.file);
    TestWar war;
    const bool started = war.Init(nullptr);
    if (std::string(c.what) == "an id twice") {
      // A duplicate is reported and the first row kept; the start goes on.
      EXPECT_TRUE(started);
      EXPECT_TRUE(LoggedPart("dup")) << All();
      continue;
    }
    EXPECT_FALSE(started);
    EXPECT_TRUE(LoggedPart("[war_area.csv]")) << All();
  }
}

TEST_F(WarTest, TheAbstractSystemIsNotMadeByName) {
  EXPECT_EQ(EvClassType::CreateInstanceByName("CGameSystemWar"), nullptr);
  EXPECT_TRUE(LoggedPart("Cannot instanciate abstract class CGameSystemWar.")) << All();
}

// A war system whose start time the test sets.
class TimedWar : public TestWar {
 public:
  uint32_t GetWarStartTime(int32_t id) const override { return id == 4 ? start : 0; }
  uint32_t start = 0;
};

TEST_F(WarTest, TheScriptFunctionsAskTheListedSystemAndRefuseNonNpcDoors) {
  TimedWar war;
  SetGsWar(&war);
  EvScriptMgr* mgr = static_cast<EvScriptMgr*>(GetEvScriptMgr());
  ASSERT_NE(mgr, nullptr);
  EvLuaBase* script = mgr->CreateScript();
  RegisterWarScriptFunctions(script);
  const uint32_t saved = EvNowTime;
  EvNowTime = 50000;
  const struct {
    int64_t ahead;
    bool may;
  } cases[] = {{3599, true}, {3600, false}, {-5, true}};
  for (const auto& c : cases) {
    war.start = static_cast<uint32_t>(EvNowTime + c.ahead);
    ASSERT_TRUE(script->DoString("A = CanTransDefender(4) B = GetWarStartTime(4)"));
    EXPECT_EQ(script->GetScriptVar("A").GetBool(), c.may) << c.ahead;
    EXPECT_EQ(script->GetScriptVar("B").GetNumber(), static_cast<double>(war.start)) << c.ahead;
  }
  EvNowTime = saved;
  ASSERT_TRUE(script->DoString("C = IsWaring(nil) D = IsDefender(1, 2) E = IsMasterGuild(1, 2)"));
  EXPECT_FALSE(script->GetScriptVar("C").GetBool());
  EXPECT_FALSE(script->GetScriptVar("D").GetBool());
  EXPECT_FALSE(script->GetScriptVar("E").GetBool());
  lines.clear();
  ASSERT_TRUE(script->DoString("RegCityDoor(12345, 1)"));
  EXPECT_TRUE(LoggedPart("NPC OBJ ID Error")) << All();
  mgr->DestroyScript(script);
  SetGsWar(nullptr);
}

TEST(WarTransfer, DefendersMayMoveUntilAnHourBeforeTheStart) {
  const uint32_t now = 1000000;
  const struct {
    int64_t ahead;
    bool may;
  } cases[] = {{3599, true}, {3600, false}, {7200, false}, {0, true}, {-1, true}, {-86400, true}};
  for (const auto& c : cases)
    EXPECT_EQ(CanTransDefenderAt(static_cast<uint32_t>(now + c.ahead), now), c.may) << c.ahead;
}

SWarState FullState() {
  SWarState s;
  s.id = 4;
  s.holderGuild = 0x100000002LL;
  s.start = 500;
  s.lastStart = 400;
  s.state = 3;
  SWarAttacker* a = s.AddAttacker(77);
  a->values[0] = 1;
  a->values[2] = 3;
  a->fourth = 4;
  a->extra[5] = 6;
  s.AddAttacker(78);
  s.AddDefender(88);
  s.AddRId(99);
  s.AddRId(0xFFFFFFFFFFULL);
  return s;
}

TEST(WarState, SavedStateLoadsBackWithEveryList) {
  SWarState saved = FullState();
  ev_base::EvDict dict;
  ASSERT_TRUE(saved.Save(dict));
  SWarState loaded;
  ASSERT_TRUE(loaded.Load(dict));
  EXPECT_EQ(loaded.id, 4);
  EXPECT_EQ(loaded.holderGuild, 0x100000002LL);
  EXPECT_EQ(loaded.start, 500);
  EXPECT_EQ(loaded.lastStart, 400);
  EXPECT_TRUE(loaded.IsState2Or3());
  ASSERT_EQ(loaded.attackers.size(), 2u);
  EXPECT_EQ(loaded.attackers[0].guildId, 77u);
  EXPECT_EQ(loaded.attackers[0].values[2], 3);
  EXPECT_EQ(loaded.attackers[0].fourth, 4);
  EXPECT_EQ(loaded.attackers[0].extra[5], 6);
  EXPECT_EQ(loaded.attackers[1].guildId, 78u);
  ASSERT_NE(loaded.FindDefender(88), nullptr);
  EXPECT_TRUE(loaded.HasRId(0xFFFFFFFFFFULL));
  EXPECT_TRUE(loaded.RemoveRId(99));
  EXPECT_FALSE(loaded.HasRId(99));
  EXPECT_TRUE(loaded.RemoveDefender(88));
  EXPECT_FALSE(loaded.RemoveDefender(88));
}

TEST(WarState, AStoredFloatWithNoIntegerReadsZero) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const struct {
    float stored;
    int64_t guild;
    int32_t start;
  } cases[] = {{500.5f, 500, 500}, {1e30f, 0, 0}, {-3.19e38f, 0, 0}, {nan, 0, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.stored));
    ev_base::EvDict dict;
    ASSERT_TRUE(FullState().Save(dict));
    for (const char* key : {"egid", "dwstart"}) {
      ev_base::EvDictValue* v = dict.GetOrAdd(key);
      v->Clear();
      v->m_iType = ev_base::EVDICT_FLOAT;
      v->m_data.f = c.stored;
    }
    SWarState loaded;
    ASSERT_TRUE(loaded.Load(dict));
    EXPECT_EQ(loaded.holderGuild, c.guild);
    EXPECT_EQ(loaded.start, c.start);
    EXPECT_EQ(loaded.attackers.size(), 2u) << "the rest of the record loads";
  }
}

TEST(WarState, StatesTwoAndThreeAreTheTestedOnes) {
  for (int state = 0; state < 5; ++state) {
    SWarState s;
    s.state = state;
    EXPECT_EQ(s.IsState2Or3(), state == 2 || state == 3) << state;
  }
}

TEST(WarState, ARecordWithoutAnyOneListDoesNotLoad) {
  for (const char* missing : {"lsrid", "lsaid", "lsdid"}) {
    ev_base::EvDict dict;
    ASSERT_TRUE(FullState().Save(dict));
    dict.Remove(missing);
    SWarState s;
    s.id = 9;
    EXPECT_FALSE(s.Load(dict)) << missing;
    EXPECT_EQ(s.id, 9) << "nothing changes: " << missing;
    // An empty blob counts as missing.
    dict.GetOrAdd(missing)->SetBufferBytes("", 0);
    EXPECT_FALSE(s.Load(dict)) << missing;
  }
}

// A list blob: its packet's saved form with the given bytes.
std::string Blob(const std::string& bytes) {
  ev_base::EvMemPacket p(ev_base::EvMemPacket::MAX_BYTES, ev_base::EvMemPacket::MAX_BITS);
  p.BeginWrite();
  if (!bytes.empty()) p.WriteBytes(bytes.data(), static_cast<int>(bytes.size()));
  std::string s(static_cast<size_t>(p.GetSaveSize()), '\0');
  int size = static_cast<int>(s.size());
  EXPECT_TRUE(p.SaveToBuffer(&s[0], &size));
  s.resize(static_cast<size_t>(size));
  return s;
}

std::string U32(uint32_t v) { return std::string(reinterpret_cast<const char*>(&v), 4); }

TEST(WarState, ListsThatLieOrStopShortAreRefused) {
  const std::string id8(8, '\x01');
  const struct {
    const char* what;
    const char* key;
    std::string bytes;
    bool loads;
  } cases[] = {
      {"rid count beyond the bytes", "lsrid", U32(3) + id8, false},
      {"a huge rid count", "lsrid", U32(0xFFFFFFFFu), false},
      {"a rid cut short", "lsrid", U32(1) + std::string(5, '\x01'), false},
      {"no count at all", "lsdid", std::string(2, '\0'), false},
      {"a defender without its id", "lsdid", U32(1) + std::string(1, '\x01'), false},
      {"an unmarked defender is an empty entry", "lsdid", U32(1) + std::string(1, '\0'), true},
      {"an attacker cut in its values", "lsaid", U32(1) + std::string(1, '\x01') + id8 + U32(1), false},
      {"rids that fit", "lsrid", U32(1) + id8, true},
  };
  for (const auto& c : cases) {
    ev_base::EvDict dict;
    ASSERT_TRUE(FullState().Save(dict));
    const std::string blob = Blob(c.bytes);
    dict.GetOrAdd(c.key)->SetBufferBytes(blob.data(), static_cast<int>(blob.size()));
    SWarState s;
    EXPECT_EQ(s.Load(dict), c.loads) << c.what;
    if (!c.loads) {
      EXPECT_TRUE(s.attackers.empty() && s.rids.empty()) << c.what;
    }
  }
}

TEST(WarState, AnUnmarkedAttackerKeepsOnlyItsPlace) {
  ev_base::EvDict dict;
  ASSERT_TRUE(FullState().Save(dict));
  const std::string blob = Blob(U32(2) + std::string(1, '\0') + std::string(1, '\x01') + std::string(8, '\x05') +
                                std::string(40, '\0'));
  dict.GetOrAdd("lsaid")->SetBufferBytes(blob.data(), static_cast<int>(blob.size()));
  SWarState s;
  ASSERT_TRUE(s.Load(dict));
  ASSERT_EQ(s.attackers.size(), 2u);
  EXPECT_EQ(s.attackers[0].guildId, 0u);
  EXPECT_EQ(s.attackers[1].guildId, 0x0505050505050505ULL);
}

}  // namespace
