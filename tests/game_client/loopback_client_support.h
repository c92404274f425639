// What the client tests over the loopback test server share: the client, the
// engine base and the server driven together until something has happened,
// and a fixture with the server holding the test accounts, the client folder
// pointed at it and the login as "loopback".
#pragma once

#include <unistd.h>

#include <cstdint>
#include <functional>
#include <string>

#include "base/core/ev_base.h"
#include "client_events.h"
#include "client_test_support.h"
#include "game_client.h"
#include "game_main.h"
#include "gs_loginsession/game_stage_game.h"
#include "gs_loginsession/game_stage_select_char.h"
#include "gs_loginsession/game_stage_start.h"
#include "gs_loginsession/get_gate_list.h"
#include "support/loopback/loopback_server.h"

namespace clienttest {

// Ticks the client, the engine base and the server a millisecond apart
// until `done` holds; false when it still does not after 3000 rounds.
inline bool PumpLoopback(CGameClient* client, LoopbackServer& server, const std::function<bool()>& done) {
  for (int i = 0; i < 3000; ++i) {
    client->Tick(0.001f);
    g_pEvBase->Tick();
    server.Update(1);
    if (done()) return true;
    usleep(1000);
  }
  return false;
}

// The server is stopped, the packet pool freed and the list query's clock
// given back after each test.
class LoopbackClientTest : public ClientTest {
 protected:
  void SetUp() override {
    ClientTest::SetUp();
    ASSERT_TRUE(server.GetData().LoadFile(LOOPBACK_ACCOUNTS));
    // The server counts the events of its list at game entry, as the
    // program does.
    ASSERT_TRUE(server.GetEvents().LoadFile(LOOPBACK_EVENT_LIST));
  }
  void TearDown() override {
    ClientTest::TearDown();
    server.Stop();
    DeleteNetPacket();
    CGetGateList::SetClock(nullptr);
  }
  // The server started, the sample creature tables in the client folder and
  // the client's list server set to the server's list port.
  bool StartServer() {
    LoopbackServer::Config config;
    if (!server.Start(config)) return false;
    PutSampleCreatureTables();
    Put("local/chs/config/client_user_common.ini",
        "[network]\nServerIp = \"127.0.0.1\"\nServerPort = " + std::to_string(server.GetListPort()) + "\n");
    return true;
  }
  // The stages of the login road, false when one is missing.
  bool FindLoginStages() {
    start = dynamic_cast<CGameStageStart*>(client->GetCurrentStage());
    select = dynamic_cast<CGameStageSelectChar*>(client->FindStage("gs_select_char"));
    return start && select;
  }
  bool Pump(const std::function<bool()>& done) { return PumpLoopback(client, server, done); }
  bool Current(const char* name) const {
    return client->GetCurrentStage() && std::string(client->GetCurrentStage()->GetName()) == name;
  }
  // A clock for the list query that stands still: it arms at once and never
  // times out.
  static int64_t StillClock() { return 1000; }
  // Waits for the server address, then logs in as "loopback"; false when
  // the address never comes.
  bool SubmitLogin() {
    if (!Pump([&] { return !start->GetServerAddressText().empty(); })) return false;
    GetEventBroadcast()->BroadcastEvent3(&g_evEnterBtnConnectServer, EvArg('s', static_cast<const void*>("loopback")),
                                         EvArg('s', static_cast<const void*>("loopback")), EvArg('i', 1));
    return true;
  }

  // The whole road into the world: the login stages found, logged in as
  // "loopback", the first server and role chosen, and the player in the
  // game stage; false at the first step that does not come.
  bool EnterWorld() {
    return FindLoginStages() && SubmitLogin() &&
           Pump([&] { return Current("gs_select_char") && !select->GetServerList().empty(); }) &&
           select->SelectServer(0) && Pump([&] { return !client->GetRoleList().empty(); }) && select->EnterGame() &&
           Pump([&] { return Current("gs_game") && GetUser() != nullptr; });
  }

  LoopbackServer server;
  CGameStageStart* start = nullptr;
  CGameStageSelectChar* select = nullptr;
};

}  // namespace clienttest
