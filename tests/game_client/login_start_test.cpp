// The start stage: the list-server query on its own clock (arming after 20
// seconds, a silent server dropped after 60, a bad reply retried), and the
// login road to the selection stage over the loopback test server on
// 127.0.0.1: a refusal closes the connection except refusal 22, a temporary
// account is told its whole hours, and the account folder is made.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "base/core/ev_base.h"
#include "base/core/ev_event.h"
#include "base/core/ev_mem_packet.h"
#include "client_events.h"
#include "client_test_support.h"
#include "loopback_client_support.h"
#include "game_client.h"
#include "game_main.h"
#include "gs_loginsession/get_gate_list.h"
#include "gs_loginsession/game_stage_select_char.h"
#include "gs_loginsession/game_stage_start.h"
#include "support/call_log.h"
#include "support/loopback/loopback_server.h"
#include "ui/evui_desktop.h"
#include "ui/evui_widget.h"
#include "ui/ui_main.h"
#include "ui/ui_message_box.h"

namespace {

using clienttest::Put;

int64_t g_now = 0;
int64_t TestClock() { return g_now; }

std::vector<std::string>& Seen() {
  static std::vector<std::string> seen;
  return seen;
}
void OnLoginRet(uintptr_t code, uintptr_t) { Seen().push_back("CEV_LOGIN_RET " + std::to_string(EvWordToInt(code))); }
// The refusal's text as the login screen reads it from the event's packet.
void OnLoginRetReason(uintptr_t code, uintptr_t packet) {
  const char* reason = nullptr;
  auto* p = reinterpret_cast<ev_base::EvMemPacket*>(packet);
  if (EvWordToInt(code) == 23 && p && p->ReadString(&reason) && !p->IsError())
    Seen().push_back(std::string("reason ") + reason);
}
void OnListFail(uintptr_t, uintptr_t) { Seen().push_back("GetServerListFail"); }
void OnCloseReason(uintptr_t text, uintptr_t) {
  Seen().push_back(std::string("SystemCloseReason ") + reinterpret_cast<const char*>(text));
}

ev_base::EvMemPacket Packet(const std::vector<uint8_t>& bytes) {
  ev_base::EvMemPacket p;
  static const uint8_t none = 0;
  p.LoadForRead(bytes.empty() ? &none : bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
  return p;
}

TEST(GateListTest, AReplyIsReadOnlyWhenItStartsWith12AndHasEveryField) {
  CGetGateList::SetClock(&TestClock);
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    bool finished;
  };
  const std::vector<Case> cases = {
      {"whole reply", {12, 4, 0, 'a', 'b', 'c', 0, 0x39, 0x30, 7}, true},
      {"kind 11", {11, 4, 0, 'a', 'b', 'c', 0, 0x39, 0x30, 7}, false},
      {"no port", {12, 4, 0, 'a', 'b', 'c', 0}, false},
      {"no last byte", {12, 4, 0, 'a', 'b', 'c', 0, 0x39, 0x30}, false},
      {"empty", {}, false},
  };
  for (const Case& c : cases) {
    g_now = 5000;
    CGetGateList query("127.0.0.1", 1, nullptr);
    ev_base::EvMemPacket packet = Packet(c.bytes);
    query.OnReceive(nullptr, &packet);
    EXPECT_EQ(query.IsFinished(), c.finished) << c.what;
    if (c.finished) continue;
    EXPECT_EQ(query.GetLastFailure(), "数据读取错误") << c.what;
    EXPECT_FALSE(query.IsArmed());
    EXPECT_EQ(query.GetTimeStamp(), 5000u);
    // Re-armed only once more than 20 seconds have passed.
    g_now = 5020;
    query.Tick();
    EXPECT_FALSE(query.IsArmed()) << c.what;
    g_now = 5021;
    query.Tick();
    EXPECT_TRUE(query.IsArmed()) << c.what;
  }
  CGetGateList::SetClock(nullptr);
}

class LoginStartTest : public clienttest::ClientTest {
 protected:
  void SetUp() override {
    ClientTest::SetUp();
    // The stage's own road: its UI folder has no login layout, so the root
    // makes no login layer.
    savedLoginMaker = UiMain::GetLayerMaker(UiMain::LAYER_LOGIN);
    UiMain::SetLayerMaker(UiMain::LAYER_LOGIN, nullptr);
    Seen().clear();
    ASSERT_TRUE(server.GetData().LoadFile(LOOPBACK_ACCOUNTS));
  }
  void TearDown() override {
    ClientTest::TearDown();
    UiMain::SetLayerMaker(UiMain::LAYER_LOGIN, savedLoginMaker);
    server.Stop();
    DeleteNetPacket();
    CGetGateList::SetClock(nullptr);
  }
  // The client started with the loopback list server as its list server,
  // its clock at 1000 seconds, the login texts and the box templates.
  bool Start(bool silent = false) {
    server.GetScenario().silentList = silent;
    LoopbackServer::Config config;
    if (!server.Start(config)) return false;
    Put("local/chs/config/client_user_common.ini",
        "[network]\nServerIp = \"127.0.0.1\"\nServerPort = " + std::to_string(server.GetListPort()) + "\n");
    Put("local/chs/language/message.csv",
        "STRID,LAN\nmsg_acc_temp_remind,%d hours left\nmsg_acc_temp_title,temporary\n"
        "login_connect_failed,cannot send\n");
    UseOwnUiFolder();
    clienttest::PutBoxesUi();
    if (symlink(EV_CLIENT_DIR "/packed/ui/theme", "ui/theme") != 0) return false;
    g_now = 1000;
    CGetGateList::SetClock(&TestClock);
    if (!StartClient() || !StartDesktopAt("ui/start.xml")) return false;
    CreateNetPacket();
    ev_base::EvEventBroadcast* b = GetEventBroadcast();
    b->SubscribeFunction(&g_evLoginRet, OnLoginRet);
    b->SubscribeFunction(&g_evGetServerListFail, OnListFail);
    b->SubscribeFunction(&g_evSystemCloseReason, OnCloseReason);
    stage = dynamic_cast<CGameStageStart*>(client->GetCurrentStage());
    return stage != nullptr && CGameStageStart::GetGateList() != nullptr;
  }
  bool Pump(const std::function<bool()>& done) { return clienttest::PumpLoopback(client, server, done); }
  // The address arrives from the list server.
  bool GetAddress() {
    return Pump([&] { return !stage->GetServerAddressText().empty(); });
  }
  void Submit(const char* account, const char* password) {
    GetEventBroadcast()->BroadcastEvent3(&g_evEnterBtnConnectServer, EvArg('s', static_cast<const void*>(password)),
                                         EvArg('s', static_cast<const void*>(account)), EvArg('i', 1));
  }

  LoopbackServer server;
  CGameStageStart* stage = nullptr;
  UiMain::LayerMaker savedLoginMaker = nullptr;
};

TEST_F(LoginStartTest, TheQueryArmsOnItsFirstTickThenAsksTheListServerForTheAddress) {
  ASSERT_TRUE(Start()) << All();
  CGetGateList* query = CGameStageStart::GetGateList();
  EXPECT_FALSE(query->IsArmed());
  // The stamp starts at 0: the first tick arms, the next one connects.
  client->Tick(0.001f);
  EXPECT_TRUE(query->IsArmed());
  EXPECT_FALSE(query->HasConnection());
  client->Tick(0.001f);
  EXPECT_TRUE(query->HasConnection());
  EXPECT_EQ(query->GetTimeStamp(), 1000u);
  ASSERT_TRUE(GetAddress()) << All();
  EXPECT_EQ(stage->GetServerPortValue(), server.GetLoginPort());
  EXPECT_TRUE(query->IsFinished());
  EXPECT_FALSE(query->HasConnection());
  EXPECT_EQ(client->GetConnectionAddress(), stage->GetServerAddressText());
  EXPECT_TRUE(Logged("INFO 服务器地址 '" + stage->GetServerAddressText() + "." +
                     std::to_string(server.GetLoginPort()) + "\n"))
      << All();
  // Leaving the stage deletes the query.
  client->SetStage("gs_game");
  EXPECT_EQ(CGameStageStart::GetGateList(), nullptr);
}

TEST_F(LoginStartTest, ASilentListServerIsDroppedAfter60SecondsAndAskedAgain) {
  ASSERT_TRUE(Start(true)) << All();
  CGetGateList* query = CGameStageStart::GetGateList();
  ASSERT_TRUE(Pump([&] { return query->IsConnected(); })) << All();
  EXPECT_EQ(query->GetTimeStamp(), 1000u);
  struct Step {
    int64_t now;
    bool connection;
  };
  const Step steps[] = {{1060, true}, {1061, false}, {1061, true}};
  for (const Step& s : steps) {
    g_now = s.now;
    client->Tick(0.001f);
    EXPECT_EQ(query->HasConnection(), s.connection) << s.now;
    EXPECT_TRUE(query->IsArmed());
  }
  // Submitting without an address tells the login screen.
  Submit("loopback", "loopback");
  EXPECT_EQ(Seen(), std::vector<std::string>{"GetServerListFail"});
}

// A port on 127.0.0.1 that nothing listens on.
int ClosedPort() {
  int s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a = {};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t n = sizeof a;
  int port = 0;
  if (bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && getsockname(s, reinterpret_cast<sockaddr*>(&a), &n) == 0)
    port = ntohs(a.sin_port);
  close(s);
  return port;
}

TEST_F(LoginStartTest, AListServerThatRefusesIsAskedOncePerIntervalAndLoggedOnce) {
  const struct {
    const char* setting;
    uint32_t interval;
  } cases[] = {{"", CGetGateList::RETRY_DEFAULT_S}, {"ListRetrySeconds = 2\n", 2}, {"ListRetrySeconds = 0\n", 3}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.setting);
    TearDown();
    SetUp();
    lines.clear();
    const int port = ClosedPort();
    ASSERT_GT(port, 0);
    Put("local/chs/config/client_user_common.ini",
        "[network]\nServerIp = \"127.0.0.1\"\nServerPort = " + std::to_string(port) + "\n" + k.setting);
    UseOwnUiFolder();
    clienttest::PutBoxesUi();
    ASSERT_EQ(symlink(EV_CLIENT_DIR "/packed/ui/theme", "ui/theme"), 0);
    g_now = 1000;
    CGetGateList::SetClock(&TestClock);
    ASSERT_TRUE(StartClient() && StartDesktopAt("ui/start.xml")) << All();
    CGetGateList* query = CGameStageStart::GetGateList();
    ASSERT_NE(query, nullptr);
    // Many frames within one interval: one connection, refused.
    auto frames = [&](int n) {
      for (int i = 0; i < n; ++i) {
        client->Tick(0.001f);
        g_pEvBase->Tick();
        usleep(1000);
      }
    };
    frames(200);
    EXPECT_EQ(query->GetAttempts(), 1u) << All();
    EXPECT_FALSE(query->HasConnection());
    g_now = 1000 + k.interval - 1;
    frames(50);
    EXPECT_EQ(query->GetAttempts(), 1u);
    g_now = 1000 + k.interval;
    frames(100);
    EXPECT_EQ(query->GetAttempts(), 2u);
    int failed = 0;
    for (const std::string& line : lines) failed += line == "INFO Connect list server failed\n";
    EXPECT_EQ(failed, 1) << All();
  }
}

// Refused logins, one client each: the code reaches the login screen, and
// only refusal 22 keeps the connection.
class LoginRefusalTest : public LoginStartTest, public ::testing::WithParamInterface<int> {};

TEST_P(LoginRefusalTest, ARefusalClosesTheConnectionUnlessItIs22AndReachesTheLoginScreen) {
  const int code = GetParam();
  server.GetScenario().refuseCode = code;
  ASSERT_TRUE(Start()) << All();
  ASSERT_TRUE(GetAddress()) << All();
  Submit("loopback", "loopback");
  ASSERT_TRUE(Pump([] { return !Seen().empty(); })) << All();
  EXPECT_EQ(Seen(), std::vector<std::string>{"CEV_LOGIN_RET " + std::to_string(code)});
  EXPECT_EQ(client->GetConnection() != nullptr, code == 22);
  EXPECT_EQ(client->GetCurrentStage(), stage);
}

INSTANTIATE_TEST_SUITE_P(Codes, LoginRefusalTest, ::testing::Values(3, 22, 23));

TEST_F(LoginStartTest, ALoginGoesToTheSelectionStageWithTheAccountFolderAndTheTemporaryHours) {
  server.GetScenario().tempSeconds = 7199;
  ASSERT_TRUE(Start()) << All();
  ASSERT_TRUE(GetAddress()) << All();
  Submit("loopback", "loopback");
  ASSERT_TRUE(Pump([&] { return client->GetCurrentStage() != stage; })) << All();
  EXPECT_STREQ(client->GetCurrentStage()->GetName(), "gs_select_char");
  // The rest of the answer is the world list, read by the selection stage.
  auto* select = dynamic_cast<CGameStageSelectChar*>(client->GetCurrentStage());
  ASSERT_NE(select, nullptr);
  ASSERT_EQ(select->GetServerList().size(), 1u);
  EXPECT_EQ(select->GetServerList().front().llKey, 1u);
  EXPECT_EQ(select->GetServerList().front().strName, "环回");
  EXPECT_TRUE(clienttest::Exists("misc/account/loopback"));
  EXPECT_STREQ(g_szCurrentAccount, "loopback");
  ASSERT_EQ(g_pUiMain->GetMessageBoxCount(), 1u);
  ui::EvUiMessageBox* box = g_pUiMain->GetMessageBox(0);
  EXPECT_TRUE(box->IsFormVisible());
  EXPECT_EQ(box->GetMessage()->getText(), "1 hours left") << "7199 s is one whole hour";
}

// The selection stage hands the refusal on 100 ms later. The message it came
// in lies in the net device's one receive packet, which the next message
// received fills again: the event carries the refusal as it came.
TEST_F(LoginStartTest, TheSelectionStagesRefusalReachesTheLoginScreenAsItCameThoughTheNextMessageFollows) {
  ASSERT_TRUE(Start()) << All();
  ASSERT_TRUE(GetAddress()) << All();
  Submit("loopback", "loopback");
  ASSERT_TRUE(Pump([&] { return client->GetCurrentStage() != stage; })) << All();
  CGameStage* select = client->GetCurrentStage();
  ASSERT_STREQ(select->GetName(), "gs_select_char");
  GetEventBroadcast()->SubscribeFunction(&g_evLoginRet, OnLoginRetReason);
  Seen().clear();
  const std::vector<uint8_t> refusal = {0x89, 0x13, 23, 7, 0, 'b', 'a', 'n', 'n', 'e', 'd', 0};
  const std::vector<uint8_t> next = {0x03, 0x00, 5, 0, 'l', 'a', 't', 'e', 0};
  ev_base::EvMemPacket received;
  received.LoadForRead(refusal.data(), static_cast<int>(refusal.size()), nullptr, 0);
  uint16_t id = 0;
  received.SerializeValue(id);
  EXPECT_TRUE(select->OnCmd(id, &received));
  EXPECT_EQ(client->GetCurrentStage(), stage) << "the start stage is current at once";
  received.LoadForRead(next.data(), static_cast<int>(next.size()), nullptr, 0);
  received.SerializeValue(id);
  ASSERT_TRUE(Pump([&] { return Seen().size() >= 2; })) << All();
  EXPECT_EQ(Seen(), (std::vector<std::string>{"CEV_LOGIN_RET 23", "reason banned"}));
}

TEST_F(LoginStartTest, ShortLoginMessagesAnswer1AndTheCloseReasonIsPassedOn) {
  ASSERT_TRUE(Start()) << All();
  struct Case {
    int id;
    std::vector<uint8_t> bytes;
    bool handled;
  };
  const std::vector<Case> cases = {
      {1101, {}, false},           {5001, {}, false},          {5001, {0}, false},
      {5001, {0, 1, 1, 0}, false}, {5001, {0, 0}, false},       {3, {}, false},
      {3, {3, 0, 'b'}, false}, {3, {3, 0, 'o', 'k', 0}, true},
  };
  for (const Case& c : cases) {
    ev_base::EvMemPacket packet = Packet(c.bytes);
    EXPECT_EQ(stage->OnCmd(c.id, &packet), c.handled) << c.id << " of " << c.bytes.size();
  }
  EXPECT_EQ(Seen(), std::vector<std::string>{"SystemCloseReason ok"});
  EXPECT_EQ(client->GetCurrentStage(), stage);
}

TEST_F(LoginStartTest, WithTheSkipLoginSwitchNoQueryRunsAndTheLoginAnswerStaysWithTheStartStage) {
  Put("local/chs/config/client_user_common.ini", "[network]\nServerIp = \"127.0.0.1\"\nskiplogin = 1\n");
  UseOwnUiFolder();
  clienttest::PutBoxesUi();
  ASSERT_EQ(symlink(EV_CLIENT_DIR "/packed/ui/theme", "ui/theme"), 0);
  ASSERT_TRUE(StartClient()) << All();
  ASSERT_TRUE(StartDesktopAt("ui/start.xml")) << All();
  CreateNetPacket();
  GetEventBroadcast()->SubscribeFunction(&g_evGetServerListFail, OnListFail);
  struct Reset {
    ~Reset() { GetClientSwitches().iSkipLogin = 0; }
  } reset;
  EXPECT_EQ(GetClientSwitches().iSkipLogin, 1);
  stage = dynamic_cast<CGameStageStart*>(client->GetCurrentStage());
  ASSERT_NE(stage, nullptr);
  EXPECT_EQ(CGameStageStart::GetGateList(), nullptr) << "no list-server query";
  // The submit connects without an address from the list server.
  Submit("loopback", "loopback");
  EXPECT_TRUE(Seen().empty()) << Seen().front();
  // A successful answer followed by a world list the selection stage would
  // read: the stage changes, the list stays unread.
  ev_base::EvMemPacket packet = Packet({0, 0, 0, 0, 0, 1, 0});
  client->SetSessionText(CGameClient::SESSION_ACCOUNT, "loopback");
  EXPECT_TRUE(stage->OnCmd(5001, &packet));
  EXPECT_STREQ(client->GetCurrentStage()->GetName(), "gs_select_char");
  EXPECT_EQ(packet.GetBytePosition(), 4) << "the rest of the answer is not handed on";
  auto* select = dynamic_cast<CGameStageSelectChar*>(client->GetCurrentStage());
  ASSERT_NE(select, nullptr);
  EXPECT_TRUE(select->GetServerList().empty());
}

TEST(AccountFolderTest, OnlyOneFolderNameUnderTheAccountsIsAccepted) {
  struct Case {
    const char* name;
    bool safe;
  };
  const Case cases[] = {{"loopback", true}, {"a.b", true},     {"", false},   {".", false},
                        {"..", false},      {"../x", false},   {"a/b", false}, {"a\\b", false},
                        {"x..y", false},    {"c:x", false}};
  for (const Case& c : cases) EXPECT_EQ(IsSafeAccountFolder(c.name), c.safe) << c.name;
}

}  // namespace
