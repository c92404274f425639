#include "net/ev_net_device.h"

#include <gtest/gtest.h>

#include <memory>

#include "net/ev_net_http.h"
#include "net_test_util.h"

using namespace nettest;

namespace {

using DeviceTest = NetTest;

TEST_F(DeviceTest, StartUpReportsTheSocketLayer) {
  EXPECT_STREQ(m_device->GetName(), "net");
  EXPECT_TRUE(m_device->WantsTick());
  EV_NetDeviceInfo info;
  m_device->GetInfo(&info);
  EXPECT_EQ(info.m_version, EV_NET_PROTOCOL_CHECK);
  EXPECT_EQ(info.m_socketSetSize, 64);
  EXPECT_GT(info.m_sendBufferSize, 0);
  EXPECT_GT(info.m_recvBufferSize, 0);
  std::vector<std::string> expected = {
      "net device startup ok\n",
      "\tFDSetSize       = 64\n",
      "\tVersion         = " + std::to_string(EV_NET_PROTOCOL_CHECK) + "\n",
      "\tSendBufferSize  = " + std::to_string(info.m_sendBufferSize) + "\n",
      "\tRecvBufferSize  = " + std::to_string(info.m_recvBufferSize) + "\n",
  };
  EXPECT_EQ(m_lines, expected);
}

TEST_F(DeviceTest, CreatesSessionsAndServersByKind) {
  EXPECT_EQ(m_device->CreateClient(1), nullptr);
  EXPECT_EQ(m_device->CreateClient(4), nullptr);
  EXPECT_EQ(m_device->CreateServer(3), nullptr);
  std::unique_ptr<EV_NetClient> http(m_device->CreateClient(EV_NET_KIND_HTTP));
  EXPECT_NE(dynamic_cast<EV_NetClientHttp*>(http.get()), nullptr);
  EXPECT_EQ(m_device->GetClientCount(), 0u);
  EV_NetClient* tcp = m_device->CreateClient(EV_NET_KIND_TCP);
  ASSERT_NE(dynamic_cast<EV_NetClientTcp*>(tcp), nullptr);
  EXPECT_EQ(static_cast<EV_NetClientTcp*>(tcp)->GetDevice(), m_device);
  EXPECT_EQ(m_device->GetClientCount(), 1u);
  EV_NetServer* server = m_device->CreateServer(EV_NET_KIND_TCP);
  ASSERT_NE(server, nullptr);
  EXPECT_EQ(server->GetDevice(), m_device);
  EXPECT_EQ(m_device->GetServerCount(), 1u);
}

TEST_F(DeviceTest, ReleasedSessionWaitsItsDelayWithoutUpdates) {
  // A session that would report a refused connection if it were updated.
  int port = 0;
  {
    EV_NetSocket probe;
    ASSERT_TRUE(probe.Create(EV_NetSocket::TYPE_TCP, false));
    ASSERT_TRUE(probe.Bind("127.0.0.1", 0));
    ASSERT_TRUE(probe.GetLocalAddress(nullptr, &port, nullptr));
  }
  ClientEvents events;
  EV_NetClientTcp* client = StartClient(&events, port);
  ASSERT_NE(client, nullptr);
  uint32_t t = FakeNow();
  client->Release(100);
  EXPECT_TRUE(client->IsReleased());
  EXPECT_FALSE(client->IsReleaseDue());
  // Real time passes for the refusal to arrive; the clock stays put.
  for (int i = 0; i < 20; ++i) {
    m_device->Tick(0);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_TRUE(m_device->HasClient(client));
  EXPECT_TRUE(events.connects.empty());
  EXPECT_EQ(client->GetState(), EV_NET_STATE_CONNECTING);
  // Due only once its time has passed.
  Now() = t + 100;
  m_device->Tick(0);
  EXPECT_TRUE(m_device->HasClient(client));
  Now() = t + 101;
  m_device->Tick(0);
  EXPECT_FALSE(m_device->HasClient(client));
  EXPECT_TRUE(events.connects.empty());
}

TEST_F(DeviceTest, ReleaseWorksAcrossTheClockWrap) {
  Now() = 0xFFFFFFF0u;
  EV_NetClientTcp* client = static_cast<EV_NetClientTcp*>(m_device->CreateClient(EV_NET_KIND_TCP));
  client->Release(100);  // due at 0x54, past the wrap
  m_device->Tick(0);
  EXPECT_TRUE(m_device->HasClient(client));
  Now() = 0x10;
  m_device->Tick(0);
  EXPECT_TRUE(m_device->HasClient(client));
  Now() = 0x55;
  m_device->Tick(0);
  EXPECT_FALSE(m_device->HasClient(client));
}

TEST_F(DeviceTest, AddressTextConversions) {
  EXPECT_EQ(m_device->AddressToText(0x0100007Fu), "127.0.0.1");
  EXPECT_EQ(m_device->TextToAddress("10.1.2.3"), 0x0302010Au);
  EXPECT_EQ(m_device->TextToAddress("not an address"), 0xFFFFFFFFu);
}

TEST_F(DeviceTest, ShutdownDeletesEverythingAndLogs) {
  ServerEvents serverEvents;
  ClientEvents clientEvents;
  EV_NetClientTcp* client = nullptr;
  ASSERT_TRUE(Connect(&serverEvents, &clientEvents, &client));
  m_device->CreateClient(EV_NET_KIND_TCP);
  EXPECT_EQ(m_device->GetClientCount(), 2u);
  m_lines.clear();
  m_device->Shutdown();
  EXPECT_EQ(m_device->GetClientCount(), 0u);
  EXPECT_EQ(m_device->GetServerCount(), 0u);
  EXPECT_EQ(m_lines, std::vector<std::string>{"net device exit ok\n"});
  // Nobody was told: shutting down is not a disconnection.
  EXPECT_TRUE(clientEvents.disconnects.empty());
  EXPECT_TRUE(serverEvents.closed.empty());
  // Started again, it works as before.
  ASSERT_TRUE(m_device->Init(nullptr));
  EXPECT_NE(m_device->CreateClient(EV_NET_KIND_TCP), nullptr);
}

}  // namespace
