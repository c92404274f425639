// The login road end to end with the loopback server on 127.0.0.1: login
// through "gs_start", the world list, the world choice, the redirect to the
// game server (its dropped login session is no lost connection), the tokens,
// the role list and the role standing on "Box01" of the sample login scene;
// a PIN request; and a world refused for maintenance.
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "base/core/ev_event.h"
#include "client_events.h"
#include "client_test_support.h"
#include "loopback_client_support.h"
#include "game_client.h"
#include "game_main.h"
#include "gs_loginsession/game_stage_select_char.h"
#include "gs_loginsession/game_stage_start.h"
#include "gs_loginsession/get_gate_list.h"
#include "shared/gs_creature/cre_tables.h"
#include "standin/standin_calls.h"
#include "standin/standin_graph_device.h"
#include "support/loopback/loopback_server.h"
#include "ui/evui_widget.h"
#include "ui/ui_main.h"
#include "ui/ui_message_box.h"

namespace {

using clienttest::Put;
using clienttest::Read;

std::vector<std::string>& Seen() {
  static std::vector<std::string> seen;
  return seen;
}

void OnEvent(const char* name) { Seen().push_back(name); }
void OnRedirection(uintptr_t, uintptr_t) { OnEvent("Redirection"); }
void OnDisconnect(uintptr_t, uintptr_t) { OnEvent("DisconnectServer"); }
void OnConnect(uintptr_t, uintptr_t) { OnEvent("ConnectServer"); }
void OnReceivePP(uintptr_t kind, uintptr_t) { Seen().push_back("ReceivePP " + std::to_string(EvWordToInt(kind))); }

class SelectCharLoopbackTest : public clienttest::LoopbackClientTest {
 protected:
  void SetUp() override {
    LoopbackClientTest::SetUp();
    Seen().clear();
  }
  // The client over a small client folder: the sample creature tables, the
  // selection scene and its actors, the box templates.
  bool Start() {
    if (!StartServer()) return false;
    clienttest::PutSampleLoginScript("select_role.lua");
    clienttest::PutSampleActors({"login.koa", "hero.koa"});
    Put("local/chs/language/message.csv", "STRID,LAN\nserver_maintenance,in maintenance\n");
    UseOwnUiFolder();
    clienttest::PutBoxesUi();
    if (symlink(EV_CLIENT_DIR "/packed/ui/theme", "ui/theme") != 0) return false;
    CGetGateList::SetClock(&StillClock);
    if (!StartClient() || !StartDesktopAt("ui/start.xml") || !CreTables_Load()) return false;
    CreateNetPacket();
    ev_base::EvEventBroadcast* b = GetEventBroadcast();
    b->SubscribeFunction(&g_evRedirection, OnRedirection);
    b->SubscribeFunction(&g_evDisconnectServer, OnDisconnect);
    b->SubscribeFunction(&g_evConnectServer, OnConnect);
    b->SubscribeFunction(&g_evReceivePP, OnReceivePP);
    return FindLoginStages();
  }
  // Logs in as "loopback" and waits for the world list.
  bool Login() {
    if (!SubmitLogin()) return false;
    return Pump([&] { return client->GetCurrentStage() == select; });
  }
  std::vector<std::string> Boxes() const { return clienttest::VisibleBoxTexts(); }

};

TEST_F(SelectCharLoopbackTest, LoginWorldChoiceRedirectAndTheRoleStandingInTheScene) {
  ASSERT_TRUE(Start()) << All();
  ASSERT_TRUE(Login()) << All();
  ASSERT_EQ(select->GetServerList().size(), 1u);
  ASSERT_TRUE(select->SelectServer(0)) << All();
  EXPECT_EQ(client->GetSessionText(CGameClient::SESSION_SERVER_NAME), "环回");
  ASSERT_TRUE(Pump([&] { return client->IsConnected() && select->GetRedirPort() != 0 &&
                                std::count(Seen().begin(), Seen().end(), "ConnectServer") == 2; }))
      << All();
  EXPECT_EQ(select->GetRedirPort(), server.GetGamePort());
  uint32_t t1 = 0, t2 = 0;
  uint64_t t3 = 0;
  server.GetLastTokens(&t1, &t2, &t3);
  EXPECT_EQ(select->GetRedirToken1(), t1);
  EXPECT_EQ(select->GetRedirToken3(), t3);
  // The login session the client dropped is not reported as lost.
  EXPECT_EQ(std::count(Seen().begin(), Seen().end(), "DisconnectServer"), 0) << All();
  ASSERT_TRUE(select->LoginGameServer());
  ASSERT_TRUE(Pump([&] { return !client->GetRoleList().empty(); })) << All();
  EXPECT_EQ(client->GetRoleList().front().m_strText, "环回剑客");
  // Folder names are stored in UTF-8 on disk.
  EXPECT_TRUE(clienttest::Exists(u8"misc/account/loopback/环回/环回剑客"));
  SSelectRole& role = select->GetShowcaseRole(0);
  ASSERT_NE(role.pRole, nullptr) << All();
  EXPECT_EQ(role.pRole->GetParent(), select->GetRender().m_pLoginActor);
  EXPECT_EQ(role.pRole->GetLinkName(), "Box01");
  // Drawn with the stage, the standing role reaches the device with its
  // materials, besides the stage's own actor.
  CStandInGraphDevice device;
  StandInCalls().clear();
  select->Render(&device);
  const size_t withRole = Calls("Device::BeginRenderParam").size();
  ASSERT_NE(select->GetSelectedRoleInfo(), nullptr);
  EXPECT_EQ(select->GetSelectedRoleInfo()->llDbid, 1001);
  // Deleting the selected role: the server's text in a box, then the list
  // again, now empty, and no selection.
  ASSERT_TRUE(select->DeleteRole());
  ASSERT_TRUE(Pump([&] { return client->GetRoleList().empty() && !Boxes().empty(); })) << All();
  EXPECT_EQ(select->GetSelectedRole(), nullptr);
  EXPECT_EQ(select->GetShowcaseRole(0).pRole, nullptr);
  StandInCalls().clear();
  select->Render(&device);
  EXPECT_GT(withRole, Calls("Device::BeginRenderParam").size()) << All();
  EXPECT_FALSE(select->DeleteRole());
  EXPECT_FALSE(select->EnterGame());
}

TEST_F(SelectCharLoopbackTest, APinRequestReachesTheScreens) {
  server.GetScenario().pinKind = 1;
  ASSERT_TRUE(Start()) << All();
  ASSERT_TRUE(Login()) << All();
  EXPECT_EQ(Seen(), (std::vector<std::string>{"ConnectServer", "ReceivePP 1"}));
  EXPECT_TRUE(select->GetServerList().empty());
}

TEST_F(SelectCharLoopbackTest, AWorldInMaintenanceIsRefusedWithItsBox) {
  server.GetScenario().maintenance = 2;
  ASSERT_TRUE(Start()) << All();
  ASSERT_TRUE(Login()) << All();
  ASSERT_TRUE(select->SelectServer(0));
  ASSERT_TRUE(Pump([&] { return !Boxes().empty(); })) << All();
  EXPECT_EQ(Boxes(), std::vector<std::string>{"in maintenance"});
  EXPECT_EQ(select->GetRedirPort(), 0);
}

}  // namespace
