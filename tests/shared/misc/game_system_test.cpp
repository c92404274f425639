#include "shared/misc/game_system.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/core/ev_mem_packet.h"
#include "base/core/ev_performance.h"
#include "base/data/ev_ini.h"
#include "shared/shared_test_support.h"

using ev_base::EvMemPacket;

namespace {

// Init, Exit and command calls of the test systems, in order.
std::vector<std::string> g_journal;

class GsTestSystem : public CGameSystemImp {
 public:
  using CGameSystemImp::Init;
  bool Init(ev_base::EvIni* ini) override {
    (void)ini;
    g_journal.push_back("init " + GetSystemName());
    RegisterCmd(7, this, &GsTestSystem::OnSeven, "s2c_seven", "");
    RegisterCmd(40000, this, &GsTestSystem::OnWide, "s2c_wide", "");
    RegisterCmd(-25536, this, &GsTestSystem::OnNegative, "s2c_negative", "");
    return InitResult();
  }
  void Update(int32_t elapsed) override {
    g_journal.push_back("update " + GetSystemName() + " " + std::to_string(elapsed));
  }
  void Exit() override { g_journal.push_back("exit " + GetSystemName()); }
  int32_t Query(int32_t, int32_t) override { return 0; }
  virtual bool InitResult() { return true; }

  int32_t OnSeven(EvMemPacket* packet) {
    int32_t value = 0;
    packet->ReadBytes(&value, 4);
    g_journal.push_back(GetSystemName() + " got 7 with " + std::to_string(value));
    return 0;
  }
  int32_t OnWide(EvMemPacket*) {
    g_journal.push_back(GetSystemName() + " got 40000");
    return 0;
  }
  int32_t OnNegative(EvMemPacket*) {
    g_journal.push_back(GetSystemName() + " got -25536");
    return 0;
  }
  EV_OBJECT_DECLARE(GsTestSystem)
};

class GsTestFailing : public GsTestSystem {
 public:
  bool InitResult() override { return false; }
  EV_OBJECT_DECLARE(GsTestFailing)
};

EV_OBJECT_IMPLEMENT(GsTestSystem, CGameSystemImp, 0, nullptr)
EV_OBJECT_IMPLEMENT(GsTestFailing, GsTestSystem, 0, nullptr)

// What the game stage does with stage message 1: system id byte, then the
// command as a signed 16-bit value widened with its sign.
bool RouteGameSystemMessage(CGameSystemMgr& manager, EvMemPacket& packet) {
  uint16_t message = 0;
  uint8_t systemId = 0;
  int16_t cmd = 0;
  if (!packet.ReadBytes(&message, 2) || message != GAME_SYSTEM_MESSAGE_ID) return false;
  if (!packet.ReadBytes(&systemId, 1)) return false;
  CGameSystemImp* system = manager.FindById(systemId);
  if (!system) return true;
  if (!packet.ReadBytes(&cmd, 2)) return false;
  return system->OnCmd(static_cast<int32_t>(cmd), &packet);
}

class GameSystemTest : public gstest::SharedTest {
 protected:
  void SetUp() override {
    gstest::SharedTest::SetUp();
    g_journal.clear();
  }
  // Loads the inline ini and runs the manager's Init on it.
  bool Start(CGameSystemMgr& manager, const std::string& text) {
    EXPECT_TRUE(m_ini.LoadString(text.c_str())) << m_ini.GetLastError();
    return manager.Init(&m_ini);
  }
  EvIni m_ini;
};

struct StartCase {
  const char* name;
  std::string ini;
  bool ok;
  std::vector<std::string> afterInit;
  std::vector<std::string> afterExit;
  std::vector<std::string> logged;
};

class GameSystemStartTest : public GameSystemTest, public ::testing::WithParamInterface<StartCase> {};

TEST_P(GameSystemStartTest, CreatesInitialisesAndExitsInOrder) {
  const StartCase& c = GetParam();
  CGameSystemMgr manager;
  const uint32_t firstId = CGameSystemMgr::PeekNextId();
  EXPECT_EQ(Start(manager, c.ini), c.ok);
  EXPECT_EQ(g_journal, c.afterInit);
  // Ids follow list order from wherever the process-wide counter stood.
  for (size_t i = 0; i < manager.GetSystems().size(); ++i)
    EXPECT_EQ(manager.GetSystems()[i]->GetSystemId(), firstId + i);
  const size_t made = manager.GetSystems().size();
  manager.Exit();
  EXPECT_TRUE(manager.GetSystems().empty());
  std::vector<std::string> exits(g_journal.begin() + static_cast<long>(c.afterInit.size()), g_journal.end());
  EXPECT_EQ(exits, c.afterExit);
  EXPECT_EQ(exits.size(), made);
  for (const std::string& line : c.logged) EXPECT_TRUE(Logged(line)) << line << " in " << All();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GameSystemStartTest,
    ::testing::Values(
        StartCase{"TwoSystems",
                  "[game system]\nitem = GsTestSystem\nskill = GsTestSystem\n",
                  true,
                  {"init item", "init skill"},
                  {"exit skill", "exit item"},
                  {"INFO Game System [item] Init ok...\n", "INFO Game System [skill] Init ok...\n",
                   "INFO Game System [skill] Exit Ok\n", "INFO Game System [item] Exit Ok\n"}},
        StartCase{"SectionNameIgnoresCase", "[Game System]\nitem = GsTestSystem\n", true,
                  {"init item"}, {"exit item"}, {}},
        StartCase{"UnknownClassStopsBeforeAnyInit",
                  "[game system]\nitem = GsTestSystem\nskill = GsNoSuchSystem\nchat = GsTestSystem\n",
                  false,
                  {},
                  {"exit item"},
                  {"ERRO create game system failed, skill = GsNoSuchSystem\n"}},
        StartCase{"AbstractClassStopsBeforeAnyInit",
                  "[game system]\nitem = GsTestSystem\nbase = CGameSystemImp\n",
                  false,
                  {},
                  {"exit item"},
                  {"ERRO Cannot instanciate abstract class CGameSystemImp.",
                   "ERRO create game system failed, base = CGameSystemImp\n"}},
        StartCase{"AClassThatIsNoSystemIsRefused",
                  "[game system]\nitem = GsTestSystem\nworld = CGameObject\n",
                  false,
                  {},
                  {"exit item"},
                  {"ERRO create game system failed, world = CGameObject\n"}},
        StartCase{"AFailingInitStopsTheLaterOnes",
                  "[game system]\na = GsTestSystem\nb = GsTestFailing\nc = GsTestSystem\n",
                  false,
                  {"init a", "init b"},
                  {"exit c", "exit b", "exit a"},
                  {"INFO Game System [a] Init ok...\n", "INFO Game System [b] Init Failed\n"}},
        StartCase{"NoSection", "[other]\nitem = GsTestSystem\n", false, {}, {}, {}}),
    [](const ::testing::TestParamInfo<StartCase>& i) { return std::string(i.param.name); });

TEST_F(GameSystemTest, AMissingSectionFailsWithoutALogLine) {
  CGameSystemMgr manager;
  EXPECT_FALSE(Start(manager, "[other]\n"));
  EXPECT_TRUE(lines.empty()) << All();
  EXPECT_FALSE(manager.Init(nullptr));
}

TEST_F(GameSystemTest, SystemsAreFoundByExactNameAndById) {
  CGameSystemMgr manager;
  ASSERT_TRUE(Start(manager, "[game system]\nitem = GsTestSystem\nskill = GsTestSystem\n"));
  CGameSystemImp* item = manager.FindByName("item");
  CGameSystemImp* skill = manager.FindByName("skill");
  ASSERT_NE(item, nullptr);
  ASSERT_NE(skill, nullptr);
  EXPECT_EQ(skill->GetSystemId(), item->GetSystemId() + 1);
  EXPECT_EQ(manager.FindByName("Item"), nullptr);
  EXPECT_EQ(manager.FindByName(nullptr), nullptr);
  EXPECT_EQ(manager.FindById(skill->GetSystemId()), skill);
  EXPECT_EQ(manager.FindById(0), nullptr);
  manager.Exit();
}

TEST_F(GameSystemTest, UpdateTicksEverySystemInOrderUnderItsCounter) {
  CGameSystemMgr manager;
  ASSERT_TRUE(Start(manager, "[game system]\nscene = GsTestSystem\nchat = GsTestSystem\n"));
  g_journal.clear();
  const EvPerfNode* counter = manager.FindByName("chat")->GetPerfCounter();
  ASSERT_NE(counter, nullptr);
  EXPECT_STREQ(counter->GetName(), "chat");
  const int32_t callsBefore = counter->GetCalls();
  manager.Update(16);
  manager.Update(17);
  EXPECT_EQ(g_journal, (std::vector<std::string>{"update scene 16", "update chat 16",
                                                  "update scene 17", "update chat 17"}));
  EXPECT_EQ(counter->GetCalls(), callsBefore + 2);
  EXPECT_EQ(counter->m_recursion, 0);
  manager.Exit();
}

// The engine's standalone counter of that name, or null.
const EvPerfNode* AloneCounter(const char* name) {
  for (const EvPerfNode* node = EvPerfGetAloneRoot()->GetFirstChild(); node; node = node->m_nextSibling)
    if (node->GetName() && std::strcmp(node->GetName(), name) == 0) return node;
  return nullptr;
}

TEST_F(GameSystemTest, SystemTimingsGoToTheEnginesStandaloneCountersAndItsDump) {
  CGameSystemMgr manager;
  ASSERT_TRUE(Start(manager, "[game system]\nscene = GsTestSystem\nchat = GsTestSystem\n"));
  const EvPerfNode* chat = AloneCounter("chat");
  ASSERT_NE(chat, nullptr) << "each system has an engine counter named after it";
  const int32_t callsBefore = chat->GetCalls();
  manager.Update(16);
  manager.Update(17);
  EXPECT_EQ(chat->GetCalls(), callsBefore + 2);
  EXPECT_EQ(chat->m_recursion, 0);
  EXPECT_EQ(chat->GetParent(), EvPerfGetAloneRoot());
  // A second manager (a second start in one process) times into the same counter.
  manager.Exit();
  CGameSystemMgr again;
  ASSERT_TRUE(Start(again, "[game system]\nchat = GsTestSystem\n"));
  again.Update(5);
  EXPECT_EQ(AloneCounter("chat"), chat);
  EXPECT_EQ(chat->GetCalls(), callsBefore + 3);
  again.Exit();
  // The engine's report names the counter.
  evtest::ScratchDir scratch;
  scratch.Enter("/tmp/gsperf_XXXXXX");
  ASSERT_TRUE(EvPerfDump("perf.csv", EV_PERF_CSV));
  EXPECT_NE(evtest::ReadFileBytes("perf.csv").find(" chat\""), std::string::npos);
  scratch.Leave();
}

TEST_F(GameSystemTest, TheHeaderCarriesMessageOneTheIdsLowByteAndTheCommand) {
  CGameSystemMgr manager;
  ASSERT_TRUE(Start(manager, "[game system]\nitem = GsTestSystem\n"));
  CGameSystemImp* item = manager.FindByName("item");
  item->SetSystemId(0x1203);
  EvMemPacket packet(64, 8);
  packet.BeginWrite();
  packet.WriteByte(0xEE);  // the header starts the packet afresh
  item->WriteCmdHeader(&packet, 0x9C40);
  ASSERT_EQ(packet.GetUsedBytes(), GAME_SYSTEM_HEADER_SIZE);
  const uint8_t* b = packet.GetByteBuffer();
  EXPECT_EQ(std::vector<int>(b, b + 5), (std::vector<int>{0x01, 0x00, 0x03, 0x40, 0x9C}));
  manager.Exit();
}

// A manager built from an inline ini, and stage messages routed to the
// systems' handlers by system id and signed command.
struct RouteCase {
  const char* name;
  int systemIndex;  // -1: an id no system has
  uint16_t cmd;
  bool result;
  std::vector<std::string> journal;
  bool unknownLine;
};

class GameSystemRouteTest : public GameSystemTest, public ::testing::WithParamInterface<RouteCase> {};

TEST_P(GameSystemRouteTest, MessagesReachTheirSystemsHandler) {
  const RouteCase& c = GetParam();
  CGameSystemMgr manager;
  ASSERT_TRUE(Start(manager, "[game system]\nitem = GsTestSystem\nskill = GsTestSystem\n"));
  // Ids count on across the managers of one process; a header carries one
  // byte of it, so the systems take ids of their own here, whatever ran before.
  manager.GetSystems()[0]->SetSystemId(1);
  manager.GetSystems()[1]->SetSystemId(2);
  g_journal.clear();
  lines.clear();
  EvMemPacket packet(64, 8);
  packet.BeginWrite();
  if (c.systemIndex >= 0) {
    manager.GetSystems()[static_cast<size_t>(c.systemIndex)]->WriteCmdHeader(&packet, c.cmd);
  } else {
    packet.WriteU16(1);
    packet.WriteByte(250);
    packet.WriteU16(c.cmd);
  }
  const int32_t value = 1234;
  packet.WriteBytes(&value, 4);
  packet.BeginRead();
  EXPECT_EQ(RouteGameSystemMessage(manager, packet), c.result);
  EXPECT_EQ(g_journal, c.journal);
  EXPECT_EQ(Logged("INFO CCmdChannel: channel '' : Unknow cmd = '" + std::to_string(c.cmd) + "'\n") ||
                Logged("INFO CCmdChannel: channel '' : Unknow cmd = '" +
                       std::to_string(static_cast<int16_t>(c.cmd)) + "'\n"),
            c.unknownLine)
      << All();
  manager.Exit();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GameSystemRouteTest,
    ::testing::Values(
        RouteCase{"ToTheFirst", 0, 7, true, {"item got 7 with 1234"}, false},
        RouteCase{"ToTheSecond", 1, 7, true, {"skill got 7 with 1234"}, false},
        // 0x9C40 arrives as -25536: the handler of 40000 never answers it.
        RouteCase{"WideCommandArrivesNegative", 1, 0x9C40, true, {"skill got -25536"}, false},
        RouteCase{"UnknownCommand", 0, 99, false, {}, true},
        RouteCase{"UnknownSystemIsDroppedSilently", -1, 7, true, {}, false}),
    [](const ::testing::TestParamInfo<RouteCase>& i) { return std::string(i.param.name); });

TEST_F(GameSystemTest, TheCurrentManagerIsWhatItsOwnerSet) {
  CGameSystemMgr* manager = new CGameSystemMgr();
  CGameSystemMgr::SetCurrent(manager);
  EXPECT_EQ(CGameSystemMgr::GetCurrent(), manager);
  delete manager;
  EXPECT_EQ(CGameSystemMgr::GetCurrent(), nullptr);
}

TEST_F(GameSystemTest, AbstractClassesRefuseToBeMadeByName) {
  for (const char* name : {"CGameSystem", "CGameSystemImp"}) {
    lines.clear();
    EXPECT_EQ(EvClassType::CreateInstanceByName(name), nullptr);
    EXPECT_TRUE(Logged(std::string("ERRO Cannot instanciate abstract class ") + name + ".")) << All();
  }
  ev_base::EvObject* made = EvClassType::CreateInstanceByName("CGameSystemMgr");
  ASSERT_NE(made, nullptr);
  EXPECT_TRUE(made->IsKindOf(&CGameObject::ms_classType));
  delete made;
}

}  // namespace
