#include "net/ev_net_device.h"

#include <gtest/gtest.h>

#include <algorithm>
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
  ASSERT_NO_FATAL_FAILURE(FreePort(&port));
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
  ASSERT_TRUE(m_device->Init(m_ini));
  EXPECT_NE(m_device->CreateClient(EV_NET_KIND_TCP), nullptr);
}

}  // namespace

namespace {

// The engine as the base starts it: by class name from [base.engine].
TEST(NetEngine, StartedByClassNameAndFoundAsNet) {
  std::vector<std::string> lines;
  ASSERT_TRUE(evBaseInit("+[base.engine]\n[base]\n", nullptr, nullptr)) << evBaseError;
  g_pEvBase->GetRootLog()->AddOutput(ev_base::SmartPtr<ev_base::EvLogOutput>(new Capture(&lines)));
  {
    ev_base::EvIni ini;
    ASSERT_TRUE(ini.LoadString("[base.engine]\nNetwork = local,EV_NetDeviceStd\n"));
    ev_base::EvEngineList engines;
    ASSERT_TRUE(engines.Startup(ini)) << evBaseError;
    ev_base::EvEngine* engine = engines.Find("net");
    ASSERT_NE(engine, nullptr);
    auto* device = dynamic_cast<EV_NetDevice*>(engine);
    ASSERT_NE(device, nullptr);
    EXPECT_TRUE(engine->IsKindOf(&EV_NetDevice::ms_classType));
    EXPECT_STREQ(engine->GetClassType()->GetName(), "EV_NetDeviceStd");
    EXPECT_EQ(engine->GetClassType()->GetBase(), &EV_NetDevice::ms_classType);
    EXPECT_EQ(engines.NextTick(nullptr)->pEngine, engine);  // it ticks
    EV_NetDeviceInfo info;
    device->GetInfo(&info);
    EXPECT_EQ(info.m_socketSetSize, 64);
    EXPECT_NE(device->CreateClient(EV_NET_KIND_TCP), nullptr);
    engines.TickAll(16);
    engines.ShutdownAll();
  }
  EXPECT_NE(std::find(lines.begin(), lines.end(), "net device exit ok\n"), lines.end());
  evBaseExit();
}

TEST(NetEngine, AbstractDeviceCannotBeCreated) {
  std::vector<std::string> lines;
  ASSERT_TRUE(evBaseInit("+[base.engine]\n[base]\n", nullptr, nullptr)) << evBaseError;
  g_pEvBase->GetRootLog()->AddOutput(ev_base::SmartPtr<ev_base::EvLogOutput>(new Capture(&lines)));
  EXPECT_EQ(EvClassType::CreateInstanceByName("EV_NetDevice"), nullptr);
  EXPECT_EQ(lines, std::vector<std::string>{"Cannot instanciate abstract class EV_NetDevice."});
  EvClassType* type = EvClassType::FindByName("EV_NetDevice");
  ASSERT_NE(type, nullptr);
  EXPECT_EQ(type->GetClassTypeID(), 0);
  EXPECT_EQ(type->GetBase(), &ev_base::EvEngine::ms_classType);
  evBaseExit();
}

}  // namespace
