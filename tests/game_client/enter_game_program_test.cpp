// Game entry against the loopback server program itself (a process of its
// own, on 127.0.0.1, with the full event list it reads from its file): the
// client logs in as "loopback", takes the world, enters with the listed
// role, and its 1103 handler reads the bytes that program sends.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "base/core/ev_event.h"
#include "client_events.h"
#include "client_test_support.h"
#include "game_client.h"
#include "game_main.h"
#include "gs_loginsession/game_stage_select_char.h"
#include "gs_loginsession/game_stage_start.h"
#include "gs_loginsession/get_gate_list.h"
#include "shared/gs_creature/cre_tables.h"
#include "shared/gs_creature/game_world.h"
#include "gs_loginsession/game_stage_game.h"
#include "gs_chat/gs_chat_clt.h"
#include "shared/gs_creature/game_user.h"
#include "shared/misc/game_system.h"
#include "ui/evui_desktop.h"
#include "ui/widgets/evui_editbox.h"
#include "support/loopback/loopback_shortcut.h"
#include "ui/evui_event.h"
#include "ui/ui_events.h"
#include "ui/ui_key_setting.h"
#include "ui/ui_layer_world.h"
#include "ui/ui_main.h"
#include "ui/ui_shortcut.h"

extern char** environ;

namespace {

using clienttest::Put;

int g_entered = 0;
void OnEnterGame(uintptr_t packet, uintptr_t) { g_entered += packet != 0; }
int64_t StillClock() { return 1000; }

class EnterGameProgramTest : public clienttest::ClientTest {
 protected:
  void SetUp() override {
    ClientTest::SetUp();
    g_entered = 0;
    // One file per test process: ctest runs these cases side by side, and a
    // shared file handed one case the other's server.
    const std::string ports =
        std::string(EV_TEST_BINARY_DIR) + "/enter_game_ports_" + std::to_string(getpid()) + ".txt";
    std::remove(ports.c_str());
    std::vector<std::string> args = {LOOPBACK_SERVER_PROGRAM, "--events", EventList(), "--data",
                                     LOOPBACK_ACCOUNTS,       "--client", ClientDir(),         "--ports-file",
                                     ports};
    for (const std::string& option : Switches()) args.push_back(option);
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(&a[0]);
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    if (posix_spawn(&m_server, argv[0], &actions, nullptr, argv.data(), environ) != 0) m_server = -1;
    posix_spawn_file_actions_destroy(&actions);
    ASSERT_GT(m_server, 0);
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < end && !m_listPort) {
      std::ifstream in(ports);
      std::string line;
      while (std::getline(in, line))
        if (line.rfind("list=", 0) == 0) m_listPort = atoi(line.c_str() + 5);
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::remove(ports.c_str());
    ASSERT_GT(m_listPort, 0);
  }
  void TearDown() override {
    if (client) client->SetStage("gs_start");
    ClientTest::TearDown();
    DeleteNetPacket();
    CGetGateList::SetClock(nullptr);
    if (m_server > 0) {
      kill(m_server, SIGTERM);
      waitpid(m_server, nullptr, 0);
    }
  }
  // Ticks the client and the engine base until `done` holds; false after
  // about ten seconds.
  bool Pump(const std::function<bool()>& done) {
    for (int i = 0; i < 5000; ++i) {
      client->Tick(0.002f);
      g_pEvBase->Tick();
      if (done()) return true;
      usleep(2000);
    }
    return false;
  }
  bool Current(const char* name) const {
    return client->GetCurrentStage() && std::string(client->GetCurrentStage()->GetName()) == name;
  }

  // Scenario switches of the server program.
  virtual std::vector<std::string> Switches() const { return {}; }
  // The client folder the program numbers the game systems by.
  virtual std::string ClientDir() { return EV_CLIENT_DIR; }
  // The event list the program numbers its events by.
  virtual std::string EventList() { return LOOPBACK_EVENT_LIST; }
  // The client's game systems.
  virtual std::string GameSystems() const { return "[game system]\nloginsession = \"CGsLoginSessionClt\"\n"; }
  // Started, logged in as "loopback", the world taken and the role listed.
  void ToRoleList() {
    clienttest::PutSampleCreatureTables();
    Put("local/chs/config/client_user_common.ini",
        "[network]\nServerIp = \"127.0.0.1\"\nServerPort = " + std::to_string(m_listPort) + "\n");
    clienttest::PutSampleLoginScript("select_role.lua");
    clienttest::PutSampleActors({"login.koa", "hero.koa", "hero_run.koa"});
    Put("client_game.ini", GameSystems());
    CGetGateList::SetClock(&StillClock);
    ASSERT_TRUE(StartClient() && g_pUiMain && CreTables_Load()) << All();
    CreateNetPacket();
    auto* start = dynamic_cast<CGameStageStart*>(client->GetCurrentStage());
    select = dynamic_cast<CGameStageSelectChar*>(client->FindStage("gs_select_char"));
    ASSERT_TRUE(start && select);
    ASSERT_TRUE(Pump([&] { return !start->GetServerAddressText().empty(); })) << All();
    GetEventBroadcast()->BroadcastEvent3(&g_evEnterBtnConnectServer, EvArg('s', static_cast<const void*>("loopback")),
                                         EvArg('s', static_cast<const void*>("loopback")), EvArg('i', 1));
    ASSERT_TRUE(Pump([&] { return Current("gs_select_char") && !select->GetServerList().empty(); })) << All();
    ASSERT_TRUE(select->SelectServer(0)) << All();
    ASSERT_TRUE(Pump([&] { return !client->GetRoleList().empty(); })) << All();
    ASSERT_NE(select->GetSelectedRoleInfo(), nullptr) << All();
  }

  pid_t m_server = -1;
  int m_listPort = 0;
  CGameStageSelectChar* select = nullptr;
};

TEST_F(EnterGameProgramTest, TheProgramsEnterGameAnswerTakesTheClientIntoTheGame) {
  ToRoleList();
  GetEventBroadcast()->SubscribeFunction(&g_evUserEnterGame, OnEnterGame);

  const EvEvent* first = GetServerClientEventSet()->GetItem(1);
  ASSERT_NE(first, nullptr);
  ASSERT_TRUE(select->EnterGame()) << All();
  ASSERT_TRUE(Pump([&] { return Current("gs_game"); })) << All();
  EXPECT_EQ(g_entered, 1);
  EXPECT_FALSE(Logged("ERRO EvEventSet::ReadFromPacket : 从EvMemPacket读取失败.\n")) << All();
  // The client's own numbering stands.
  EXPECT_EQ(GetServerClientEventSet()->GetItem(1), first);
  EXPECT_EQ(first->GetRemoteID(), 1);
}

// Records what the action bar fires, as "click kind slot".
class BarListener : public ev_base::EvObject {
  EV_OBJECT_DECLARE(BarListener)

 public:
  void OnShortcut(int32_t click, int32_t kind, void* slot, void*) {
    seen.push_back(std::to_string(click) + " " + std::to_string(kind) + " " +
                   std::to_string(static_cast<SUiShortcut*>(slot)->data.id));
  }
  std::vector<std::string> seen;
};
EV_OBJECT_IMPLEMENT(BarListener, ev_base::EvObject, 0, nullptr)

class ShortcutProgramTest : public EnterGameProgramTest {
 protected:
  std::vector<std::string> Switches() const override { return {"shortcut=1"}; }
};

TEST_F(ShortcutProgramTest, TheSavedBarLoadsAKeyFiresItAndTheTimerSendsTheChangedBlock) {
  ToRoleList();
  // The player stands in before the creature client makes it.
  CGameUser* user = GetGameWorld()->CreateUser();
  ASSERT_NE(user, nullptr);
  SetUser(user);
  CUiShortcut* bar = GetUiShortcut();
  ASSERT_TRUE(select->EnterGame()) << All();
  ASSERT_TRUE(Pump([&] { return Current("gs_game") && bar->GetMainSlot(0, 2)->data.kind == 4; })) << All();
  EXPECT_EQ(bar->GetMainSlot(0, 0)->data.value, 1u);
  EXPECT_EQ(bar->GetMainSlot(0, 1)->data.value2, 2001u);  // the bag's potions
  EXPECT_EQ(bar->GetGridSlot(0, 0)->data.kind, 4);
  EXPECT_FALSE(bar->IsDirty());

  // The character's bindings: the shipped "1" fires the first main slot.
  GetEventBroadcast()->BroadcastEvent1(&g_evSetUser, EvArg('p', static_cast<const void*>(user)));
  BarListener listener;
  GetEventBroadcast()->Subscribe(&g_evOnShortcut, &listener, EV_HANDLER(&BarListener::OnShortcut));
  GetUiLayerWorld()->OnKeyDown('1');
  GetUiLayerWorld()->OnKeyUp('1');
  EXPECT_EQ(listener.seen, (std::vector<std::string>{"6 1 193", "4 1 193"}));

  // The item dragged from main slot 2 onto the empty slot 5.
  ui::SUiEvent event(0);
  SUiShortcut* from = bar->GetMainSlot(0, 1);
  bar->OnDragOut_Shortcut(from->pBtnShortcut, &event);
  event.Arg1 = reinterpret_cast<uintptr_t>(from->pBtnShortcut);
  bar->OnDragIn_Shortcut(bar->GetMainSlot(0, 4)->pBtnShortcut, &event);
  EXPECT_TRUE(bar->IsDirty());

  // The save timer's minute: 1120 with the changed block, byte for byte.
  bar->OnProcTimerTick(bar->GetSaveTimer(), 1, SHORTCUT_SAVE_MS);
  EXPECT_FALSE(bar->IsDirty()) << All();
  std::string want = LoopbackShortcutSavedBlock();
  // Slot 194's record becomes slot 197's, which sorts after 195 and 196.
  const std::string item = want.substr(2 + 2 * 16, 16);
  want.erase(2 + 2 * 16, 16);
  want += item;
  want[2 + 4 * 16] = static_cast<char>(197);
  ev_base::EvMemPacket* sent = GetNetPacket();
  ASSERT_NE(sent, nullptr);
  const std::string bytes(reinterpret_cast<const char*>(sent->GetByteBuffer()), static_cast<size_t>(sent->GetBytePosition()));
  std::string header;
  header.push_back(static_cast<char>(MSG_C2S_SHORTCUT & 0xFF));
  header.push_back(static_cast<char>(MSG_C2S_SHORTCUT >> 8));
  header.push_back(static_cast<char>(want.size() & 0xFF));
  header.push_back(static_cast<char>(want.size() >> 8));
  EXPECT_EQ(bytes, header + want);
  SetUser(nullptr);
  g_uiKeySetting.Release();
  bar->ClearAll();
}

}  // namespace

// The chat against the program: the notices it sends after entry, and a
// line typed into the chat input coming back as the role's words.
class ChatProgramTest : public EnterGameProgramTest {
 protected:
  std::vector<std::string> Switches() const override { return {"chatnotice=1"}; }
  // This test program holds network events of its own besides the client's,
  // which number the set differently from the checked-in list: the program
  // gets this process's own list, so both ends read the chat events alike.
  std::string EventList() override {
    const std::string path =
        std::string(EV_TEST_BINARY_DIR) + "/chat_events_" + std::to_string(getpid()) + ".txt";
    std::ofstream out(path);
    EvEventSet* set = GetServerClientEventSet();
    for (int id = 1; id <= set->GetRemoteCount(); ++id) {
      const EvEvent* ev = set->GetItem(id);
      if (!ev) continue;
      char flags[16];
      snprintf(flags, sizeof flags, "0x%x", ev->GetFlags() & ED_BOTH_WAYS);
      out << ev->GetName() << '\t' << (*ev->GetFormat() ? ev->GetFormat() : "-") << '\t' << flags << "\t09/19\t"
          << id << '\n';
    }
    m_eventList = path;
    return path;
  }
  // Game-system ids count on through the process, so this client's systems
  // may not start at 1: the program reads a client folder whose list is
  // shifted to the ids they will get (the sample's other files as they are).
  std::string ClientDir() override {
    const std::string root = "server_client/";
    std::string systems = "[game system]\n";
    for (uint32_t id = 1; id < CGameSystemMgr::PeekNextId(); ++id)
      systems += "unused" + std::to_string(id) + " = \"CGameSystemImp\"\n";
    systems += GameSystems().substr(strlen("[game system]\n"));
    Put(root + "client_game.ini", systems);
    for (const char* file : {"local/local_and_language.ini", "local/chs/game_special.ini",
                             "local/common/creature/actors.csv"})
      Put(root + file, clienttest::Read(std::string(EV_CLIENT_DIR "/") + file));
    char cwd[4096];
    return std::string(getcwd(cwd, sizeof cwd) ? cwd : ".") + "/" + root;
  }
  void TearDown() override {
    EnterGameProgramTest::TearDown();
    if (!m_eventList.empty()) std::remove(m_eventList.c_str());
  }
  std::string m_eventList;
  // Numbered as the program numbers the sample client's systems.
  std::string GameSystems() const override {
    return "[game system]\nloginsession = \"CGsLoginSessionClt\"\ncreature = \"CGsCreatureClt\"\n"
           "chat = \"CGameSystemChatClt\"\n";
  }
  void PutChatFiles() {
    for (const char* file : {"local/common/chat/chat_config.lua", "local/common/chat/channel_info.csv",
                             "local/common/chat/channel_page.csv", "local/common/chat/face_info.csv",
                             "local/common/chat/emotion_replace.csv", "local/chs/banned_chat_and_name.csv",
                             "local/chs/language/replace_text.csv", "local/chs/game_special.ini"})
      Put(file, clienttest::Read(std::string(EV_CLIENT_DIR "/") + file));
  }
};

TEST_F(ChatProgramTest, NoticesAfterEntryAndATypedLineComesBackRedOnTheFirstPage) {
  PutChatFiles();
  ToRoleList();
  CGameSystemChatClt* chat = GetGameSystemChatClt();
  ASSERT_NE(chat, nullptr) << All();
  // The player stands in before the creature client makes it.
  CGameUser* user = GetGameWorld()->CreateUser();
  ASSERT_NE(user, nullptr);
  user->GetData().m_name = "loopback";
  user->OnEnterWorld();
  SetUser(user);
  CChatUi& ui = chat->GetChatUi();
  ui::EvUiEditBox* page0 = ui.GetPages()[0].m_pWriter->m_pEditBox;
  ASSERT_NE(page0, nullptr);
  ASSERT_TRUE(select->EnterGame()) << All();
  ASSERT_TRUE(Pump([&] { return Current("gs_game") && page0->GetLineCount() >= 1 &&
                                !ui.GetCenterMessages().back().first.empty(); }))
      << All();
  EXPECT_EQ(page0->GetLine(0)->items.back().text, "欢迎来到环回服务器");
  EXPECT_EQ(ui.GetCenterMessages().back().first, "环回服务器中央通知");

  // Typed through the desktop into the opened input line, then Enter.
  GetEventBroadcast()->BroadcastEvent1(&g_evBeginChat, EvArg('i', 3u));
  ASSERT_TRUE(ui.GetChatFrame()->getVisible() || !GetUiLayerWorld()->GetRoot()->getVisible());
  ui::EvUiDesktop& desktop = ui::EvUiGetDesktop();
  desktop.SetKeyInputWidget(ui.GetInputBox());
  for (unsigned char c : std::string("hello #Rred")) desktop.OnKeyChar(c);
  EXPECT_EQ(ui.GetInputBox()->getText(), "hello #Rred");
  desktop.OnKeyDown(VK_RETURN);
  desktop.OnKeyChar(13);
  ASSERT_TRUE(Pump([&] { return page0->GetLineCount() >= 2; })) << All();
  const ui::SUiRichTextLine* line = page0->GetLine(page0->GetLineCount() - 1);
  ASSERT_GE(line->items.size(), 3u);
  EXPECT_EQ(line->items.front().text, "[说]环回剑客:");
  EXPECT_EQ(line->items.back().text, "red");
  EXPECT_EQ(line->items.back().color, 0xFFFF0000u);
  EXPECT_EQ(ui.GetInputBox()->getText(), "");
}
