// The client's connection against the network layer's own server session on
// 127.0.0.1: the connect reports, what arrives at the current stage, and the
// bytes of the messages the client writes itself. Every wait is bounded.
#include <evplat/win32/kernel.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "base/core/ev_base.h"
#include "base/core/ev_event.h"
#include "base/core/ev_mem_packet.h"
#include "client_events.h"
#include "client_test_support.h"
#include "game_client.h"
#include "game_main.h"
#include "game_stage.h"
#include "net/ev_net_client_tcp.h"
#include "net/ev_net_device.h"
#include "net/ev_net_server.h"
#include "net/ev_net_socket.h"
#include "net_notify.h"
#include "shared/event/ghttp.h"
#include "shared/misc/game_system.h"
#include "shared/gs_creature/game_user.h"
#include "shared/gs_creature/game_world.h"
#include "gs_loginsession/game_stage_game.h"

// A client-to-server event of the network set with one integer. A real one:
// an event of the tests' own would make the set one longer than the
// server's, and game entry compares the two counts.
static EvEvent& UpEvent() { return *EvEvent::Find("EV_C2S_AddPoint"); }

namespace {

using RawBytes = std::vector<uint8_t>;

struct Server : public EV_NetServerNotify {
  std::vector<EV_NetClientTcp*> sessions;
  std::vector<RawBytes> received;
  void OnAccept(EV_NetServer*, EV_NetClientTcp* session) override { sessions.push_back(session); }
  void OnClose(EV_NetServer*, EV_NetClientTcp*, int) override {}
  void OnReceive(EV_NetServer*, EV_NetClientTcp*, ev_base::EvMemPacket* packet) override {
    const uint8_t* b = packet->GetByteBuffer();
    received.emplace_back(b, b + packet->GetByteLimit());
  }
  void OnError(EV_NetServer*, EV_NetClientTcp*) override {}
};

std::vector<std::string>& ConnectSeen() {
  static std::vector<std::string> seen;
  return seen;
}

void OnConnectServer(uintptr_t, uintptr_t) {
  ConnectSeen().push_back(std::string("ConnectServer connected=") + (GetGameClient()->IsConnected() ? "1" : "0"));
}
void OnConnectFailed(uintptr_t code, uintptr_t) { ConnectSeen().push_back("ConnectFailed " + std::to_string(EvWordToInt(code))); }
void OnDisconnectServer(uintptr_t, uintptr_t) { ConnectSeen().push_back("DisconnectServer"); }

int32_t g_lastId = 0;
int g_handled = 0;
int32_t OnMinusOne(ev_base::EvMemPacket*) {
  ++g_handled;
  g_lastId = -1;
  return 0;
}

void PutU16(RawBytes& b, unsigned v) {
  b.push_back(static_cast<uint8_t>(v));
  b.push_back(static_cast<uint8_t>(v >> 8));
}
void PutU32(RawBytes& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

class ConnectionTest : public clienttest::ClientTest {
 protected:
  void SetUp() override {
    ClientTest::SetUp();
    ASSERT_TRUE(StartClient()) << All();
    ConnectSeen().clear();
    g_handled = 0;
    ev_base::EvEventBroadcast* b = GetEventBroadcast();
    b->SubscribeFunction(&g_evConnectServer, OnConnectServer);
    b->SubscribeFunction(&g_evConnectFailed, OnConnectFailed);
    b->SubscribeFunction(&g_evDisconnectServer, OnDisconnectServer);
    // The global packet is made by the entry; a client made by hand needs it too.
    CreateNetPacket();
  }
  void TearDown() override {
    ClientTest::TearDown();
    DeleteNetPacket();
  }

  bool Pump(const std::function<bool()>& done) {
    const DWORD start = timeGetTime();
    while (timeGetTime() - start < 5000) {
      g_pEvBase->Tick();
      if (done()) return true;
      Sleep(1);
    }
    return false;
  }

  static int FreePort() {
    EV_NetSocket probe;
    int port = 0;
    if (probe.Create(EV_NetSocket::TYPE_TCP, false) && probe.Bind("127.0.0.1", 0))
      probe.GetLocalAddress(nullptr, &port, nullptr);
    return port;
  }

  // A listening server and a connected client.
  bool Listen() {
    m_port = FreePort();
    EV_NetDevice* net = client->GetNetDevice();
    m_server = net ? net->CreateServer(EV_NET_KIND_TCP) : nullptr;
    return m_server && m_server->Listen("127.0.0.1", m_port, &m_notify);
  }
  bool ConnectToServer() {
    if (!Listen()) return false;
    client->SetConnectionAddress("127.0.0.1", static_cast<int16_t>(m_port));
    if (!client->Connect()) return false;
    return Pump([&] { return client->IsConnected() && !m_notify.sessions.empty(); });
  }
  bool ServerSends(const RawBytes& body) {
    ev_base::EvMemPacket p;
    p.BeginWrite();
    p.WriteBytes(body.data(), static_cast<int>(body.size()));
    return m_notify.sessions[0]->SendPacket(&p);
  }

  Server m_notify;
  EV_NetServer* m_server = nullptr;
  int m_port = 0;
};

TEST_F(ConnectionTest, ConnectServerIsRaisedBeforeTheConnectedFlagIsSet) {
  ASSERT_TRUE(ConnectToServer()) << All();
  ASSERT_FALSE(ConnectSeen().empty());
  EXPECT_EQ(ConnectSeen()[0], "ConnectServer connected=0");
  EXPECT_TRUE(client->IsConnected());
  EXPECT_TRUE(Logged("INFO OnConnect ok\n")) << All();
}

TEST_F(ConnectionTest, AConnectionRefusedIsReportedWithItsCodeAndForgotten) {
  const int port = FreePort();
  client->SetConnectionAddress("127.0.0.1", static_cast<int16_t>(port));
  ASSERT_TRUE(client->Connect());
  ASSERT_TRUE(Pump([] { return !ConnectSeen().empty(); }));
  EXPECT_EQ(ConnectSeen()[0], "ConnectFailed " + std::to_string(EV_NET_CONNECT_FAILED));
  EXPECT_FALSE(client->IsConnected());
  EXPECT_EQ(client->GetConnection(), nullptr);
  EXPECT_TRUE(Logged("INFO OnConnect failed\n"));
  ev_base::EvMemPacket p;
  p.BeginWrite();
  p.WriteU16(5);
  EXPECT_FALSE(client->SendPacket(&p));
}

TEST_F(ConnectionTest, TheServerClosingRaisesDisconnectServerAndClearsTheConnection) {
  ASSERT_TRUE(ConnectToServer());
  m_notify.sessions[0]->Release(0);
  ASSERT_TRUE(Pump([] { return !ConnectSeen().empty() && ConnectSeen().back() == "DisconnectServer"; })) << All();
  EXPECT_FALSE(client->IsConnected());
  EXPECT_EQ(client->GetConnection(), nullptr);
  EXPECT_TRUE(Logged("INFO OnDisconnect\n"));
}

TEST_F(ConnectionTest, AfterDisconnectNothingIsSentThoughTheFlagMayStillBeSet) {
  ASSERT_TRUE(ConnectToServer());
  EXPECT_TRUE(client->Disconnect());
  EXPECT_TRUE(client->IsConnected());
  ev_base::EvMemPacket p;
  p.BeginWrite();
  p.WriteU16(5);
  EXPECT_FALSE(client->SendPacket(&p));
}

TEST_F(ConnectionTest, MessageIdFFFFReachesTheStageAsMinusOneAndAOneByteMessageIsDropped) {
  ASSERT_TRUE(ConnectToServer());
  ASSERT_TRUE(client->GetCurrentStage()->RegisterCmd(-1, OnMinusOne, "minus_one", ""));
  lines.clear();
  ASSERT_TRUE(ServerSends({0x01}));
  RawBytes full;
  PutU16(full, 0xFFFF);
  ASSERT_TRUE(ServerSends(full));
  ASSERT_TRUE(Pump([] { return g_handled == 1; }));
  EXPECT_EQ(g_lastId, -1);
  // The short message reached no handler and no "Unknow cmd" line.
  EXPECT_EQ(Count("INFO CCmdChannel"), 0) << All();
}

TEST_F(ConnectionTest, AnUnknownIdFromTheServerIsALineOfTheStageChannel) {
  ASSERT_TRUE(ConnectToServer());
  lines.clear();
  RawBytes body;
  PutU16(body, 777);
  PutU32(body, 0xDEADBEEF);
  ASSERT_TRUE(ServerSends(body));
  ASSERT_TRUE(Pump([&] { return Logged("INFO CCmdChannel: channel '' : Unknow cmd = '777'\n"); })) << All();
}

TEST_F(ConnectionTest, TheFrameworksEventTravelsAs1116WithTheRemoteIdAndItsArguments) {
  ASSERT_TRUE(ConnectToServer());
  ASSERT_TRUE(client->ProcessRemoteEvent1(0, &UpEvent(), EvArg('i', 0x01020304)));
  ASSERT_TRUE(Pump([&] { return !m_notify.received.empty(); }));
  RawBytes expected;
  PutU16(expected, 1116);
  PutU16(expected, UpEvent().GetRemoteID());
  PutU32(expected, 0x01020304);
  EXPECT_NE(UpEvent().GetRemoteID(), 0);
  EXPECT_EQ(m_notify.received[0], expected);
}

TEST_F(ConnectionTest, AFrameworkEventBeforeAnyConnectionIsRefused) {
  EXPECT_FALSE(client->ProcessRemoteEvent1(0, &UpEvent(), EvArg('i', 1)));
}

class TestSystem : public CGameSystemImp {
 public:
  using CGameSystemImp::Init;
  bool Init(ev_base::EvIni*) override { return true; }
  void Update(int32_t) override {}
  void Exit() override {}
  int32_t Query(int32_t, int32_t) override { return 0; }
};

TEST_F(ConnectionTest, AGameSystemsEventTravelsAs1117WithItsIdAndNeverToATarget) {
  ASSERT_TRUE(ConnectToServer());
  TestSystem system;
  system.SetSystemId(7);
  CNetSysEventClient sender(&system);
  system.m_pRemoteSender = &sender;
  EXPECT_FALSE(system.ProcessRemoteEvent1(0x1234, &UpEvent(), EvArg('i', 8)));
  ASSERT_TRUE(system.ProcessRemoteEvent1(0, &UpEvent(), EvArg('i', 9)));
  system.m_pRemoteSender = nullptr;
  ASSERT_TRUE(Pump([&] { return !m_notify.received.empty(); }));
  RawBytes expected;
  PutU16(expected, 1117);
  expected.push_back(7);
  PutU16(expected, UpEvent().GetRemoteID());
  PutU32(expected, 9);
  EXPECT_EQ(m_notify.received[0], expected);
  Sleep(20);
  g_pEvBase->Tick();
  EXPECT_EQ(m_notify.received.size(), 1u);
}

TEST_F(ConnectionTest, AGameUrlTravelsAs1119AndOneOverOneHundredNinetyNineCharactersDoesNot) {
  ASSERT_TRUE(ConnectToServer());
  SGurl url("shop:open?npc=12");
  char text[200];
  ASSERT_NE(url.ToString(text, sizeof text), nullptr);
  ASSERT_TRUE(client->ForwardGameUrl(&url));
  ASSERT_TRUE(Pump([&] { return !m_notify.received.empty(); }));
  ev_base::EvMemPacket expectedPacket;
  expectedPacket.BeginWrite();
  expectedPacket.WriteU16(1119);
  expectedPacket.WriteString(text);
  const RawBytes expected(expectedPacket.GetByteBuffer(), expectedPacket.GetByteBuffer() + expectedPacket.GetUsedBytes());
  EXPECT_EQ(m_notify.received[0], expected);

  // A URL whose text needs 200 characters or more stays home.
  SGurl longUrl("a:b");
  memset(longUrl.m_szModule, 'm', sizeof longUrl.m_szModule - 1);
  longUrl.m_szModule[sizeof longUrl.m_szModule - 1] = 0;
  memset(longUrl.m_szCommand, 'c', sizeof longUrl.m_szCommand - 1);
  longUrl.m_szCommand[sizeof longUrl.m_szCommand - 1] = 0;
  longUrl.m_iPairCount = SGurl::MAX_PAIRS;
  for (SGurl::Pair& pair : longUrl.m_pairs) {
    memset(pair.m_szKey, 'k', sizeof pair.m_szKey - 1);
    pair.m_szKey[sizeof pair.m_szKey - 1] = 0;
    memset(pair.m_szValue, 'v', sizeof pair.m_szValue - 1);
    pair.m_szValue[sizeof pair.m_szValue - 1] = 0;
  }
  char big[400];
  ASSERT_NE(longUrl.ToString(big, sizeof big), nullptr);
  ASSERT_GT(strlen(big), 199u);
  EXPECT_FALSE(client->ForwardGameUrl(&longUrl));
  Sleep(20);
  g_pEvBase->Tick();
  EXPECT_EQ(m_notify.received.size(), 1u);
}

TEST_F(ConnectionTest, AGameUrlWithoutAHandlerOfItsOwnReachesTheFrameworkAndTheServer) {
  ASSERT_TRUE(ConnectToServer());
  ASSERT_TRUE(client->GetGhttpClient()->Go("mail:open?id=3"));
  ASSERT_TRUE(Pump([&] { return !m_notify.received.empty(); }));
  EXPECT_EQ(m_notify.received[0][0], 1119 & 0xFF);
  EXPECT_EQ(m_notify.received[0][1], 1119 >> 8);
}

TEST_F(ConnectionTest, ServerTimeCountsOnFromTheSynchronisation) {
  const DWORD now = timeGetTime();
  client->SetServerTimeSync(1000, 1300000000, now - 3500);
  EXPECT_EQ(client->GetServerTime(), 1003u);
  EXPECT_EQ(GetServerTime(), 1003u);
  EXPECT_EQ(client->GetServerClock(), 1300000003u);
}

TEST_F(ConnectionTest, StatisticsWithoutAConnectionStartWithMinusOne) {
  EV_NetStats stats;
  stats.m_packetsSent = 99;
  client->GetConnectionStats(&stats);
  EXPECT_EQ(stats.m_latency, 0xFFFFFFFFu);
  EXPECT_EQ(stats.m_packetsSent, 0u);
  EXPECT_EQ(stats.m_bytesRead, 0u);
  EXPECT_EQ(stats.m_sendSaving, 0.0f);
}

TEST(ActionSerial, CountsOneToOneHundredTwentySixThenStartsAgain) {
  EXPECT_EQ(CreNextActionSerial(nullptr), 0);
  CGameCreature creature;
  for (int i = 1; i <= 126; ++i) ASSERT_EQ(CreNextActionSerial(&creature), i);
  EXPECT_EQ(CreNextActionSerial(&creature), 1);
}

}  // namespace
