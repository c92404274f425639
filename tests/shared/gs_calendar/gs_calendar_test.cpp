// The activity calendar: the activity table with its lead quests and texts,
// a repeated id failing the start, the start counter, the calendar packet
// read and written (rebuilt on another count, started and stopped by the
// running flags), hostile counts and short packets refused with their lines,
// and "IsActivityActive" without the system.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "base/core/ev_mem_packet.h"
#include "base/data/ev_ini.h"
#include "script/ev_lua.h"
#include "script/ev_script_var.h"
#include "shared/gs_calendar/gs_calendar.h"
#include "shared/gs_creature/cre_test_support.h"
#include "shared/misc/game_expression.h"
#include "shared/misc/game_script_reg_mgr.h"
#include "shared/misc/game_system.h"
#include "shared/misc/gs_localize.h"

using ev_base::EvCalendarEvent;
using ev_base::EvMemPacket;

namespace {

// What the activity hooks saw, as "start <id>" / "stop <id>".
std::vector<std::string> g_hooks;

class CalTestSystem : public CGameSystemCal {
  EV_OBJECT_DECLARE(CalTestSystem)

 public:
  void OnActivityStart(EvCalendarEvent* event, uint32_t, const char*) override {
    g_hooks.push_back("start " + std::to_string(event->GetId()));
  }
  void OnActivityStop(EvCalendarEvent* event, uint32_t, const char*) override {
    g_hooks.push_back("stop " + std::to_string(event->GetId()));
  }
};
EV_OBJECT_IMPLEMENT(CalTestSystem, CGameSystemCal, 0, nullptr)

const char kTable[] =
    "ID,icon,min_level,HeadTask,description,start_cmd,stop_cmd,script_file,start_time\n"
    "1,fish.tga,10,\"101; 102,103\",by the pond,msg_fish_start,msg_fish_stop,fish.lua,20:00\n"
    "2,,1,,market day,msg_market_start,,,09:00\n";

class CalendarTest : public cretest::CreTest {
 protected:
  void SetUp() override {
    CreTest::SetUp();
    g_hooks.clear();
    const std::string table = "STRID,LAN\nmsg_fish_start,the contest starts\n";
    ASSERT_TRUE(AddLanguageTableFromMemory("cal.csv", table.data(), static_cast<int>(table.size()), nullptr));
  }
  void TearDown() override {
    Stop();
    CreTest::TearDown();
  }
  bool Start(const std::string& table) {
    Stop();
    if (!table.empty()) Put("local/calendar/activity.csv", table);
    m_pManager = new CGameSystemMgr();
    CGameSystemMgr::SetCurrent(m_pManager);
    ResetGsCalendarCache();
    ev_base::EvIni ini;
    EXPECT_TRUE(ini.LoadString("[game system]\ncalendar = CalTestSystem\n"));
    return m_pManager->Init(&ini);
  }
  void Stop() {
    if (!m_pManager) return;
    m_pManager->Exit();
    CGameSystemMgr::SetCurrent(nullptr);
    delete m_pManager;
    m_pManager = nullptr;
    ResetGsCalendarCache();
  }
  CGameSystemCal* System() { return GetGsCalendar(); }

  // One event's packet fields.
  struct SEv {
    std::string name;
    int32_t id;
    uint32_t start, end, count, interval, duration;
    int32_t kind, every;
    uint32_t days;
    uint8_t running;
  };
  static std::string Packet(const std::vector<SEv>& events, int32_t count = -1) {
    cretest::Bytes b;
    b.u32(static_cast<uint32_t>(count < 0 ? static_cast<int32_t>(events.size()) : count));
    for (const SEv& e : events)
      b.text(e.name)
          .u32(static_cast<uint32_t>(e.id))
          .u32(e.start)
          .u32(e.end)
          .u32(e.count)
          .u32(e.interval)
          .u32(e.duration)
          .u32(static_cast<uint32_t>(e.kind))
          .u32(static_cast<uint32_t>(e.every))
          .u32(e.days)
          .u8(e.running);
    return b.str();
  }
  static bool Read(CGameCal& calendar, const std::string& bytes) {
    EvMemPacket p(EvMemPacket::MAX_BYTES, 0);
    p.LoadRaw(bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
    return calendar.ReadFromPacket(p);
  }

  CGameSystemMgr* m_pManager = nullptr;
};

TEST_F(CalendarTest, TheActivityTableGivesTheClassesWithLeadQuestsAndTexts) {
  ASSERT_TRUE(Start(kTable)) << All();
  CGameSystemCal* cal = System();
  ASSERT_NE(cal, nullptr);
  const SCalClass* fish = cal->FindCalClass(1);
  ASSERT_NE(fish, nullptr);
  EXPECT_EQ(fish->headTasks, (std::vector<int32_t>{101, 102, 103}));
  EXPECT_EQ(fish->minLevel, 10);
  EXPECT_TRUE(fish->HasIcon());
  EXPECT_EQ(fish->description, "by the pond");
  EXPECT_EQ(fish->scriptFile, "fish.lua");
  EXPECT_EQ(fish->startText, "the contest starts");
  const SCalClass* market = cal->FindCalClass(2);
  ASSERT_NE(market, nullptr);
  EXPECT_TRUE(market->headTasks.empty());
  EXPECT_FALSE(market->HasIcon());
  EXPECT_EQ(cal->FindCalClass(3), nullptr);
  EXPECT_EQ(cal->CreateCalClass(2, "", 0), nullptr);
}

TEST_F(CalendarTest, ARepeatedIdOrAMissingTableFailsTheStart) {
  EXPECT_FALSE(Start(std::string(kTable) + "2,x.tga,3,,again,,,,07:30\n"));
  EXPECT_TRUE(Logged("ERRO CALENDAR ..\\shared\\gs_calendar\\gs_calendar, 382:\"Failed to create calendar class:2, "
                     "07:30\"\n"))
      << All();
  std::remove("local/calendar/activity.csv");
  lines.clear();
  EXPECT_FALSE(Start(""));
  EXPECT_FALSE(LoggedPart("CALENDAR")) << All();
}

TEST_F(CalendarTest, TheStartCounterTakesTheGreaterOfTheSequenceAndItsNextValue) {
  SCalClass c;
  const int16_t cases[][3] = {{2, 5, 5}, {7, 5, 8}, {0, 0, 1}, {-3, -9, -2}};
  for (const auto& k : cases) {
    c.startCounter = k[0];
    c.Start(k[1]);
    EXPECT_EQ(c.startCounter, k[2]) << k[0] << " " << k[1];
  }
}

TEST_F(CalendarTest, TheActivityScriptGetsTheGameFunctionsAndItsStartAndStop) {
  CGameScriptRegMgr registrations;
  ASSERT_TRUE(registrations.Init());
  SetGameScriptRegMgr(&registrations);
  Put("local/calendar/fish.lua", "function Start(id) Started = id end\nfunction Stop(id) Stopped = id end\n");
  SCalClass c;
  c.mCalId = 4;
  c.scriptFile = "fish.lua";
  c.LoadScript();
  ASSERT_NE(c.script, nullptr);
  c.Start(1);
  c.Stop();
  EXPECT_EQ(c.script->GetScriptVar("Started").GetNumber(), 4);
  EXPECT_EQ(c.script->GetScriptVar("Stopped").GetNumber(), 4);
  // A script that does not run is logged and kept.
  SCalClass broken;
  broken.mCalId = 5;
  broken.scriptFile = "missing.lua";
  broken.LoadScript();
  EXPECT_NE(broken.script, nullptr);
  EXPECT_TRUE(Logged("ERRO CALENDAR ..\\shared\\gs_calendar\\gs_calendar, 121:\"Register script missing.lua for "
                     "event:5 failed\"\n"))
      << All();
  SetGameScriptRegMgr(nullptr);
}

TEST_F(CalendarTest, ThePacketFormRoundTripsAndTheRunningFlagsStartAndStop) {
  ASSERT_TRUE(Start(kTable)) << All();
  CGameCal& cal = System()->GetCalendar();
  const std::vector<SEv> events = {
      {"fishing", 1, 1000, 0, 2, 600, 300, 2, 1, 0x41, 1},
      {"market", 2, 2000, 9000, 0, 0, 60, 1, 3, 0, 0},
  };
  ASSERT_TRUE(Read(cal, Packet(events))) << All();
  EXPECT_EQ(g_hooks, (std::vector<std::string>{"start 1", "stop 2"}));
  EXPECT_EQ(cal.GetRunningIds(), std::vector<int32_t>{1});
  EXPECT_TRUE(System()->IsEventActive(1));
  EXPECT_FALSE(System()->IsEventActive(2));
  EXPECT_FALSE(System()->IsEventActive(99));
  const EvCalendarEvent* fishing = System()->FindEvent(1);
  ASSERT_NE(fishing, nullptr);
  EXPECT_STREQ(fishing->GetName(), "fishing");
  EXPECT_EQ(fishing->GetRecurrence(), EvCalendarEvent::WEEKLY);
  EXPECT_EQ(fishing->GetWeekdays(), 0x41u);
  EXPECT_EQ(fishing->GetDuration(), 300u);
  // Written again, the form is the one read.
  EvMemPacket out(EvMemPacket::MAX_BYTES, 0);
  out.BeginWrite();
  ASSERT_TRUE(cal.WriteToPacket(out));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(out.GetByteBuffer()), out.GetBytePosition()), Packet(events));
  // The same packet again: a flag of 0 stops again.
  g_hooks.clear();
  ASSERT_TRUE(Read(cal, Packet(events)));
  EXPECT_EQ(g_hooks, (std::vector<std::string>{"start 1", "stop 2"}));
}

TEST_F(CalendarTest, AnotherCountRebuildsTheCalendarStoppingTheStartedEventsFirst) {
  ASSERT_TRUE(Start(kTable)) << All();
  CGameCal& cal = System()->GetCalendar();
  ASSERT_TRUE(Read(cal, Packet({{"a", 1, 10, 0, 0, 0, 5, 0, 0, 0, 1}, {"b", 2, 10, 0, 0, 0, 5, 0, 0, 0, 1}})));
  g_hooks.clear();
  ASSERT_TRUE(Read(cal, Packet({{"c", 3, 10, 0, 0, 0, 5, 0, 0, 0, 0}}))) << All();
  ASSERT_GE(g_hooks.size(), 2u);
  EXPECT_EQ(g_hooks[0], "stop 1");
  EXPECT_EQ(cal.GetEventCount(), 1);
  EXPECT_EQ(System()->FindEvent(1), nullptr);
  EXPECT_NE(System()->FindEvent(3), nullptr);
  EXPECT_EQ(g_hooks.back(), "stop 3");
}

TEST_F(CalendarTest, ALaterEventWithAnIdAlreadyReadReplacesTheEarlierOne) {
  ASSERT_TRUE(Start(kTable)) << All();
  CGameCal& cal = System()->GetCalendar();
  const std::vector<SEv> sent = {
      {"a", 1, 10, 0, 0, 0, 5, 0, 0, 0, 1},
      {"b", 2, 10, 0, 0, 0, 5, 0, 0, 0, 1},
      {"c", 1, 20, 0, 0, 0, 7, 0, 0, 0, 0},
  };
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    g_hooks.clear();
    lines.clear();
    ASSERT_TRUE(Read(cal, Packet(sent))) << All();
    EXPECT_TRUE(LoggedPart("\"The event id 1 comes again in the packet: the later event replaces the earlier\"")) << All();
    ASSERT_EQ(cal.GetEventCount(), 2);
    const std::vector<EvCalendarEvent*> events = cal.GetEvents();
    EXPECT_EQ(events[0]->GetId(), 1);
    EXPECT_STREQ(events[0]->GetName(), "c");
    EXPECT_EQ(events[0]->GetDuration(), 7u);
    EXPECT_EQ(events[1]->GetId(), 2);
    EXPECT_EQ(cal.GetRunningIds(), std::vector<int32_t>{2});
    EXPECT_FALSE(System()->IsEventActive(1));
    EXPECT_TRUE(System()->IsEventActive(2));
    EXPECT_EQ(std::count(g_hooks.begin(), g_hooks.end(), "start 1"), 0) << "the replaced event never started";
  }
  // Written again, the calendar tells each id once.
  EvMemPacket out(EvMemPacket::MAX_BYTES, 0);
  out.BeginWrite();
  ASSERT_TRUE(cal.WriteToPacket(out));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(out.GetByteBuffer()), out.GetBytePosition()),
            Packet({sent[2], sent[1]}));
}

TEST_F(CalendarTest, HostileCountsAndShortPacketsAreRefusedWithTheirLine) {
  ASSERT_TRUE(Start(kTable)) << All();
  CGameCal& cal = System()->GetCalendar();
  ASSERT_TRUE(Read(cal, Packet({{"a", 1, 10, 0, 0, 0, 5, 0, 0, 0, 0}})));
  const char kLine[] = "ERRO CALENDAR ..\\shared\\gs_calendar\\gs_calendar, 300:\"Read events from the packet error!\"\n";
  const std::string one = Packet({{"b", 2, 10, 0, 0, 0, 5, 0, 0, 0, 0}});
  const struct {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"2^31 events", Packet({{"b", 2, 10, 0, 0, 0, 5, 0, 0, 0, 0}}, 0x7FFFFFFF)},
      {"negative count", std::string("\xFF\xFF\xFF\xFF", 4) + one.substr(4)},
      {"two events in the bytes of one", Packet({{"b", 2, 10, 0, 0, 0, 5, 0, 0, 0, 0}}, 2)},
      {"no count", std::string("\x01\x00", 2)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    lines.clear();
    EXPECT_FALSE(Read(cal, c.bytes));
    EXPECT_EQ(Count(kLine), 1) << All();
    // Nothing was rebuilt from it.
    EXPECT_EQ(cal.GetEventCount(), 1);
    EXPECT_NE(System()->FindEvent(1), nullptr);
  }
  // A packet cut inside its event keeps what was read before.
  lines.clear();
  EXPECT_FALSE(Read(cal, one.substr(0, one.size() - 1)));
  EXPECT_EQ(Count(kLine), 1) << All();
}

TEST_F(CalendarTest, WithoutTheCalendarSystemNoActivityIsActive) {
  EXPECT_EQ(GetGsCalendar(), nullptr);
  CGameExpression* host = GetGameExpression();
  CGameCreature* c = nullptr;
  MakeWorld();
  c = NewCreature(10, 10);
  SExprContent content(c);
  content.self = content.target = c;
  ev_base::ev_expr::EvExprInst* expr = host->Compile("IsActivityActive(1)");
  ASSERT_NE(expr, nullptr);
  EXPECT_FALSE(host->GetExprBool(expr, &content, 0));
  ASSERT_TRUE(Start(kTable)) << All();
  ASSERT_TRUE(Read(System()->GetCalendar(), Packet({{"a", 1, 10, 0, 0, 0, 5, 0, 0, 0, 1}})));
  EXPECT_TRUE(host->GetExprBool(expr, &content, 0));
}

}  // namespace
