#include <gtest/gtest.h>
#include <evplat/win32/kernel.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/core/ev_command.h"
#include "base/core/ev_engine.h"
#include "base/core/ev_performance.h"
#include "base/core/ev_process.h"
#include "base/core/ev_unicode.h"
#include "base/data/ev_file.h"
#include "base/data/ev_ini.h"
#include "sdk/base/ev_event_test_support.h"

using ev_base::EvEngine;
using ev_base::EvEventBroadcast;
using ev_base::EvEngineList;
using ev_base::EvEngineNode;
using evtest::EventFixture;

namespace {

std::vector<std::string> g_engineLog;

enum { INIT_OK = 1, INIT_FAILS = 0, INIT_FAILS_WITH_TEXT = 2 };

class EngCommon : public EvEngine {
 public:
  EngCommon(const char* name, bool tick, int mode) : m_tick(tick), m_mode(mode) { strcpy(m_szName, name); }
  ~EngCommon() override { g_engineLog.push_back(std::string(m_szName) + ":gone"); }
  bool Init(EvIni& ini) override {
    g_engineLog.push_back(std::string(m_szName) + ":init");
    m_sawIni = ini.FindSection("base.engine") != nullptr;
    if (m_mode == INIT_FAILS_WITH_TEXT) strcpy(evBaseError, "the device said no");
    return m_mode == INIT_OK;
  }
  void Shutdown() override { g_engineLog.push_back(std::string(m_szName) + ":shutdown"); }
  void Tick(int elapsedMs) override {
    g_engineLog.push_back(std::string(m_szName) + ":tick " + std::to_string(elapsedMs));
  }
  bool WantsTick() override { return m_tick; }

  bool m_tick;
  int m_mode;
  bool m_sawIni = false;
};

#define EV_TEST_ENGINE(Class, name, tick, mode)             \
  class Class : public EngCommon {                          \
    EV_OBJECT_DECLARE(Class)                                \
   public:                                                  \
    Class() : EngCommon(name, tick, mode) {}                \
  };                                                        \
  EV_OBJECT_IMPLEMENT(Class, ev_base::EvEngine, 0, nullptr)

EV_TEST_ENGINE(EngAlpha, "alpha", true, INIT_OK)
EV_TEST_ENGINE(EngBeta, "beta", true, INIT_OK)
EV_TEST_ENGINE(EngQuiet, "quiet", false, INIT_OK)
EV_TEST_ENGINE(EngFail, "failing", true, INIT_FAILS)
EV_TEST_ENGINE(EngFailText, "failingtext", true, INIT_FAILS_WITH_TEXT)
EV_TEST_ENGINE(EngLowerActor, "actor", false, INIT_OK)
EV_TEST_ENGINE(EngUpperActor, "Actor", false, INIT_OK)

class EngNotAnEngine : public ev_base::EvObject {
  EV_OBJECT_DECLARE(EngNotAnEngine)
};
EV_OBJECT_IMPLEMENT(EngNotAnEngine, ev_base::EvObject, 0, nullptr)

std::string LibraryPath() { return std::string(EV_TEST_BINARY_DIR) + "/ev_engine_testlib.dll"; }

class EngineListTest : public EventFixture {
 protected:
  void SetUp() override {
    EventFixture::SetUp();
    g_engineLog.clear();
    strcpy(evBaseError, "untouched");
  }
  bool Start(const std::string& section) {
    EXPECT_TRUE(m_ini.LoadString(section.c_str())) << section;
    return m_list.Startup(m_ini);
  }
  EvIni m_ini;
  EvEngineList m_list;
};

}  // namespace

TEST_F(EngineListTest, StartsInOrderTicksNewestFirstAndShutsDownInReverse) {
  ASSERT_TRUE(Start("[base.engine]\nfirst = local,EngAlpha\nsecond = local,EngBeta\nthird = local,EngQuiet\n"))
      << evBaseError;
  EXPECT_EQ(g_engineLog, (std::vector<std::string>{"alpha:init", "beta:init", "quiet:init"}));
  EXPECT_STREQ(evBaseError, "");
  EXPECT_TRUE(static_cast<EngCommon*>(m_list.Find("alpha"))->m_sawIni);

  g_engineLog.clear();
  m_list.TickAll(16);
  EXPECT_EQ(g_engineLog, (std::vector<std::string>{"beta:tick 16", "alpha:tick 16"}));
  EXPECT_EQ(m_list.NextTick(nullptr)->pEngine, m_list.Find("beta"));
  EXPECT_EQ(m_list.NextTick(m_list.NextTick(nullptr))->pEngine, m_list.Find("alpha"));
  EXPECT_EQ(m_list.NextTick(m_list.NextTick(m_list.NextTick(nullptr))), nullptr);

  // Never ticked, still found.
  ASSERT_NE(m_list.Find("quiet"), nullptr);
  EXPECT_EQ(m_list.Find("quiet")->GetTickProfile().m_callsThisFrame, 0u);

  g_engineLog.clear();
  m_list.ShutdownAll();
  EXPECT_EQ(g_engineLog, (std::vector<std::string>{"quiet:shutdown", "quiet:gone", "beta:shutdown", "beta:gone",
                                                   "alpha:shutdown", "alpha:gone"}));
  EXPECT_EQ(m_list.Find("alpha"), nullptr);
}

TEST_F(EngineListTest, TickProfileRollsOverEachFrame) {
  ASSERT_TRUE(Start("[base.engine]\nfirst = local,EngAlpha\n"));
  EvEngine* alpha = m_list.Find("alpha");
  m_list.TickAll(1);
  m_list.TickAll(2);
  m_list.TickAll(3);
  const ev_base::EvEngineTickProfile& profile = alpha->GetTickProfile();
  EXPECT_EQ(profile.m_callsThisFrame, 1u);
  EXPECT_EQ(profile.m_callsTotal, 2u);
  EXPECT_LT(profile.m_timeThisFrame, uint64_t(1) << 62);
}

TEST_F(EngineListTest, FailedInitStopsTheListAndOnlyStartedEnginesShutDown) {
  EXPECT_FALSE(Start("[base.engine]\na = local,EngAlpha\nb = local,EngBeta\nc = local,EngFail\nd = local,EngQuiet\n"));
  EXPECT_STREQ(evBaseError, "Startup engine [failing] failed.");
  // The failing engine is never listed nor shut down; the one after it never made.
  EXPECT_EQ(g_engineLog, (std::vector<std::string>{"alpha:init", "beta:init", "failing:init", "failing:gone"}));
  EXPECT_EQ(m_list.Find("failing"), nullptr);
  g_engineLog.clear();
  m_list.ShutdownAll();
  EXPECT_EQ(g_engineLog, (std::vector<std::string>{"beta:shutdown", "beta:gone", "alpha:shutdown", "alpha:gone"}));
}

TEST_F(EngineListTest, EnginesOwnReasonIsKept) {
  EXPECT_FALSE(Start("[base.engine]\na = local,EngFailText\n"));
  EXPECT_STREQ(evBaseError, "the device said no");
}

struct StartCase {
  const char* label;
  std::string ini;
  const char* error;
};

TEST_F(EngineListTest, StartListErrors) {
  const std::string lib = LibraryPath();
  const StartCase cases[] = {
      {"no section", "[base]\nName=x\n", "[base.engine] not found. cannot startup engine."},
      {"one part", "[base.engine]\ne = local\n", "untouched"},
      {"three parts", "[base.engine]\ne = local,EngAlpha,more\n", "untouched"},
      {"empty parts count", "[base.engine]\ne = local,,EngAlpha\n", "untouched"},
      {"unknown class", "[base.engine]\ne = local,EngNowhere\n", "Local engine [e] class [EngNowhere] not found."},
      {"case of local", "[base.engine]\ne = Local,EngAlpha\n", "Loading DLL[Local] Failed."},
      {"missing function", "[base.engine]\ne = \"" + lib + ",EvTestNoSuchFunction\"\n",
       nullptr},
      {"factory gives none", "[base.engine]\ne = \"" + lib + ",EvTestCreateNothing\"\n", "Create engine [e] instance failed."},
      {"not an engine", "[base.engine]\ne = local,EngNotAnEngine\n", "Create engine [e] instance failed."},
      {"abstract engine", "[base.engine]\ne = local,EvEngine\n", "Create engine [e] instance failed."},
  };
  for (const StartCase& c : cases) {
    SCOPED_TRACE(c.label);
    strcpy(evBaseError, "untouched");
    EvIni ini;
    ASSERT_TRUE(ini.LoadString(c.ini.c_str()));
    EvEngineList list;
    EXPECT_FALSE(list.Startup(ini));
    std::string expected = c.error ? c.error : "DLL [" + lib + "] function [EvTestNoSuchFunction] not found.";
    EXPECT_EQ(std::string(evBaseError), expected.substr(0, EvEngineList::ERROR_TEXT_LIMIT - 1));
    EXPECT_EQ(list.FirstStarted(), nullptr);
  }
  EXPECT_TRUE(Logged("Cannot instanciate abstract class EvEngine.")) << AllLines();
  // Nothing was made that had to be taken down.
  EXPECT_TRUE(g_engineLog.empty());
}

TEST_F(EngineListTest, EmptySectionStartsNothing) {
  EXPECT_TRUE(Start("[base.engine]\n"));
  EXPECT_EQ(m_list.FirstStarted(), nullptr);
  EXPECT_EQ(m_list.NextTick(nullptr), nullptr);
}

TEST_F(EngineListTest, LongNamesAreCutAtTheErrorLimit) {
  std::string name(300, 'N');
  EXPECT_FALSE(Start("[base.engine]\ne = local," + name + "\n"));
  EXPECT_EQ(strlen(evBaseError), static_cast<size_t>(EvEngineList::ERROR_TEXT_LIMIT - 1));
  EXPECT_EQ(std::string(evBaseError).rfind("Local engine [e] class [NNN", 0), 0u);
}

TEST_F(EngineListTest, FindsEnginesByExactName) {
  ASSERT_TRUE(Start("[base.engine]\na = local,EngUpperActor\nb = local,EngLowerActor\n"));
  ASSERT_NE(m_list.Find("actor"), nullptr);
  EXPECT_STREQ(m_list.Find("actor")->GetName(), "actor");
  EXPECT_STREQ(m_list.Find("Actor")->GetName(), "Actor");
  EXPECT_EQ(m_list.Find("ACTOR"), nullptr);
  EXPECT_EQ(m_list.Find(nullptr), nullptr);
}

TEST_F(EngineListTest, EngineFromASharedLibrary) {
  // Our own hold on the library keeps its counters readable after the list lets go.
  HMODULE own = LoadLibraryA(LibraryPath().c_str());
  ASSERT_NE(own, nullptr);
  auto shutdowns = reinterpret_cast<int (*)()>(GetProcAddress(own, "EvTestEngineShutdowns"));
  auto lastElapsed = reinterpret_cast<int (*)()>(GetProcAddress(own, "EvTestEngineLastElapsed"));
  ASSERT_NE(shutdowns, nullptr);
  int before = shutdowns();

  ASSERT_TRUE(Start("[base.engine]\nfirst = local,EngAlpha\nlib = \"" + LibraryPath() + ",EvTestCreateEngine\"\n"))
      << evBaseError;
  EvEngine* engine = m_list.Find("libengine");
  ASSERT_NE(engine, nullptr);
  EXPECT_TRUE(engine->IsKindOf(&EvEngine::ms_classType));
  EXPECT_NE(m_list.FirstStarted()->hLibrary, nullptr);
  g_engineLog.clear();
  m_list.TickAll(33);
  EXPECT_EQ(engine->GetTickProfile().m_callsThisFrame, 1u);
  EXPECT_EQ(lastElapsed(), 33);
  EXPECT_EQ(g_engineLog, (std::vector<std::string>{"alpha:tick 33"}));
  m_list.ShutdownAll();
  EXPECT_EQ(shutdowns(), before + 1);
  FreeLibrary(own);
}

TEST_F(EngineListTest, EngineClassIsAbstract) {
  EXPECT_EQ(EvClassType::CreateInstanceByName("EvEngine"), nullptr);
  EXPECT_TRUE(Logged("Cannot instanciate abstract class EvEngine.")) << AllLines();
  EngAlpha alpha;
  EXPECT_STREQ(static_cast<EvEngine&>(alpha).EvEngine::GetName(), "alpha");
  EXPECT_TRUE(alpha.IsKindOf(&EvEngine::ms_classType));
  // What the base constructor leaves before a subclass names itself.
  class Bare : public EvEngine {
   public:
    void Shutdown() override {}
  } bare;
  EXPECT_STREQ(bare.GetName(), "Unknown");
  EvIni ini;
  EXPECT_FALSE(bare.Init(ini));
  EXPECT_FALSE(bare.WantsTick());
}

TEST_F(EngineListTest, TickEventsAreDefined) {
  EXPECT_EQ(EvEvent::Find("EngineTickBegin"), &g_evEngineTickBegin);
  EXPECT_EQ(EvEvent::Find("EngineTickEnd"), &g_evEngineTickEnd);
  EXPECT_EQ(g_evEngineTickBegin.GetArgCount(), 0);
  EXPECT_TRUE(EvEventBroadcast::GetGlobal()->BroadcastEvent0(&g_evEngineTickBegin));
}

// ---- the base tick and shut-down, as the running client has them -----------------------------

namespace {

std::vector<std::string> g_baseSteps;

EvEvent g_evTickOrderProbe("TickOrderProbe", "", ED_LOCAL);

// Notes what shut-down has already taken down when the engine's turn comes.
class EngOrder : public EngCommon {
  EV_OBJECT_DECLARE(EngOrder)
 public:
  EngOrder() : EngCommon("order", true, INIT_OK) {}
  void Tick(int) override { g_baseSteps.push_back("engine"); }
  void Shutdown() override {
    std::string seen = "engine down:";
    if (g_pEvBase->GetCommandMgr() == nullptr) seen += " commands gone";
    if (EvPerfGetRoot()->GetFirstChild() == nullptr) seen += ", counters gone";
    if (s_processGone) seen += ", processes gone";
    if (EvClassType::IsRegistryInitialized()) seen += ", registry up";
    if (EvEvent::bInitialized) seen += ", events up";
    if (EvEventBroadcast::GetGlobal()->IsInitialized()) seen += ", broadcast up";
    if (g_pEvBase->GetRootLog() != nullptr) seen += ", log up";
    g_baseSteps.push_back(seen);
  }
  static bool s_processGone;
};
bool EngOrder::s_processGone = false;
EV_OBJECT_IMPLEMENT(EngOrder, ev_base::EvEngine, 0, nullptr)

class OrderProcess : public ev_base::EvProcess {
 public:
  ~OrderProcess() override { EngOrder::s_processGone = true; }
  void OnStart() override { g_baseSteps.push_back("process"); }
};

// The plain file system, noting what is left when its Shutdown comes.
class OrderFiles : public ev_base::EvFileAnsi {
 public:
  void Shutdown() override {
    std::string seen = "files down:";
    if (EvClassType::IsRegistryInitialized()) seen += " registry up";
    if (g_pEvBase->GetRootLog() == nullptr) seen += " log gone";
    if (EvConverterReady()) seen += ", converters open";
    g_baseSteps.push_back(seen);
    EvFileAnsi::Shutdown();
  }
};

bool OrderCommand(EvCommandArgs*, ev_base::SmartPtr<ev_base::EvLog>) {
  g_baseSteps.push_back("command");
  return true;
}
void OrderEvent(uintptr_t, uintptr_t) { g_baseSteps.push_back("event"); }
void OrderTickBegin(uintptr_t, uintptr_t) { g_baseSteps.push_back("tick begin"); }
void OrderTickEnd(uintptr_t, uintptr_t) { g_baseSteps.push_back("tick end"); }

const char* const kOrderIni =
    "+[base]\nName=order\n[base.localization]\nDefaultCodePage = \"GBK\"\n"
    "[base.engine]\nengine = local,EngOrder\n";

}  // namespace

TEST(BaseOrderTest, OneTickRunsCommandsThenEventsThenProcessesThenTheEngines) {
  ASSERT_TRUE(evBaseInit(kOrderIni, nullptr, nullptr)) << evBaseError;
  g_baseSteps.clear();
  g_pEvBase->GetCommandMgr()->RegisterCommand("ordercmd", OrderCommand, "ordercmd", 0);
  EvEventBroadcast* broadcast = GetEventBroadcast();
  broadcast->SubscribeFunction(&g_evTickOrderProbe, OrderEvent);
  broadcast->SubscribeFunction(&g_evEngineTickBegin, OrderTickBegin);
  broadcast->SubscribeFunction(&g_evEngineTickEnd, OrderTickEnd);
  // Set up in the reverse of the order the tick serves them.
  g_pEvBase->GetProcessList().Append(ev_base::SmartPtr<ev_base::EvProcess>(new OrderProcess));
  ASSERT_TRUE(broadcast->PostEventAfterMs0(&g_evTickOrderProbe, 0));
  EXPECT_FALSE(g_pEvBase->QueueCommand("ordercmd", ev_base::SmartPtr<ev_base::EvLog>()));
  EXPECT_TRUE(g_baseSteps.empty());

  EXPECT_TRUE(g_pEvBase->Tick());
  EXPECT_EQ(g_baseSteps, (std::vector<std::string>{"command", "event", "process", "tick begin", "engine",
                                                   "tick end"}));
  evBaseExit();
  EvSetCodePage("GBK");
}

TEST(BaseOrderTest, ShutDownTakesTheEnginesDownBetweenProcessesAndRegistryAndTheFilesLast) {
  OrderFiles files;
  EngOrder::s_processGone = false;
  ASSERT_TRUE(evBaseInit(kOrderIni, &files, nullptr)) << evBaseError;
  g_pEvBase->GetProcessList().Append(ev_base::SmartPtr<ev_base::EvProcess>(new OrderProcess));
  static const char* const kCounter = "order counter";
  EvPerfStartProfile(kCounter);
  EvPerfStopProfile();
  ASSERT_NE(EvPerfGetRoot()->GetFirstChild(), nullptr);
  g_baseSteps.clear();

  evBaseExit();
  EXPECT_EQ(g_baseSteps,
            (std::vector<std::string>{
                "engine down: commands gone, counters gone, processes gone, registry up, events up, broadcast up, "
                "log up",
                "files down: log gone, converters open"}));
  EXPECT_FALSE(EvConverterReady());
  EvSetCodePage("GBK");
}
