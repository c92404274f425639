#include "net/ev_net_socket.h"

#include <gtest/gtest.h>

#include "net_test_util.h"

using namespace nettest;

namespace {

using SocketTest = NetTest;

std::string LocalText(EV_NetSocket& s) {
  char text[EV_NetSocket::NAME_SIZE] = {0};
  int port = 0;
  uint32_t address = 0;
  EXPECT_TRUE(s.GetLocalAddress(text, &port, &address));
  return text;
}

TEST_F(SocketTest, BindChoosesTheAddressByHost) {
  struct Case {
    const char* host;
    const char* bound;
  } cases[] = {{nullptr, "0.0.0.0"}, {"localhost", "0.0.0.0"}, {"127.0.0.1", "127.0.0.1"}};
  for (const Case& c : cases) {
    EV_NetSocket s;
    ASSERT_TRUE(s.Create(EV_NetSocket::TYPE_TCP, false));
    ASSERT_TRUE(s.Bind(c.host, 0)) << (c.host ? c.host : "null");
    EXPECT_EQ(LocalText(s), c.bound);
  }
  EV_NetSocket bad;
  ASSERT_TRUE(bad.Create(EV_NetSocket::TYPE_TCP, false));
  EXPECT_FALSE(bad.Bind("not-an-address", 4321));
  EXPECT_TRUE(HasLine("EvNet: bind socket error, IP=not-an-address, Port=4321\n")) << AllLines();
}

TEST_F(SocketTest, FailedOperationsLogAndReturnFailure) {
  EV_NetSocket none;
  EXPECT_FALSE(none.Close());
  EXPECT_FALSE(none.SetNonBlocking());
  EXPECT_TRUE(HasLine("EvNet: set nonblocking mode failed,IOCTLSOCKET = -1"));
  EXPECT_FALSE(none.SetBlocking());
  EXPECT_TRUE(HasLine("EvNet: set blocking mode failed,IOCTLSOCKET = -1"));
  EXPECT_EQ(none.GetSendBufferSize(), -1);
  EXPECT_EQ(none.GetReceiveBufferSize(), -1);
  EXPECT_FALSE(none.IsReadable());
  EXPECT_FALSE(none.IsWritable());
  EXPECT_FALSE(none.HasException());
  EXPECT_FALSE(none.Connect("127.0.0.1", 1, 0));
  EXPECT_TRUE(HasLine("EvNet: Socket connect error = 10038\n")) << AllLines();
  // Without a host the address is used; none that is valid means no attempt.
  EXPECT_FALSE(none.Connect(nullptr, 1, 0xFFFFFFFFu));

  EV_NetSocket udp;
  ASSERT_TRUE(udp.Create(EV_NetSocket::TYPE_UDP, false));
  EXPECT_FALSE(udp.Listen());
  EXPECT_TRUE(HasLine("EvNet: socket start listen error\n"));
  EV_NetSocket tcp;
  ASSERT_TRUE(tcp.Create(EV_NetSocket::TYPE_TCP, false));
  EXPECT_EQ(tcp.Accept(), 0u);
  EXPECT_TRUE(HasLine("EvNet: accept ev_new socket error\n"));
}

TEST_F(SocketTest, UnknownHostLogsTheLookUpText) {
  EV_NetSocket s;
  ASSERT_TRUE(s.Create(EV_NetSocket::TYPE_TCP, false));
  // An empty name fails the look-up without asking any name server.
  EXPECT_FALSE(s.Connect("", 80, 0));
  EXPECT_TRUE(HasLine("WSAError: Authoritative answer host not found.\n")) << AllLines();
}

TEST(SocketNotStarted, LookUpBeforeStartUpLogsItsText) {
  std::vector<std::string> lines;
  ASSERT_TRUE(evBaseInit("+[base.engine]\n[base]\n", nullptr, nullptr));
  g_pEvBase->GetRootLog()->AddOutput(ev_base::SmartPtr<ev_base::EvLogOutput>(new Capture(&lines)));
  EV_NetSocket s;
  EXPECT_FALSE(s.Connect("some.host", 80, 0));
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0],
            "WSAError: A successful WSAStartup call must occur before using this function.\n");
  evBaseExit();
}

TEST_F(SocketTest, StreamRoundTripAndPeerClose) {
  RawPeer server;
  ASSERT_TRUE(server.Listen());
  EV_NetSocket client;
  ASSERT_TRUE(client.Create(EV_NetSocket::TYPE_TCP, false));
  ASSERT_TRUE(client.Connect("127.0.0.1", server.Port(), 0));
  ASSERT_TRUE(PumpUntil([&] { return server.TryAccept(); }));
  ASSERT_TRUE(PumpUntil([&] { return client.IsWritable(); }));
  EXPECT_FALSE(client.HasException());
  // Nothing to read yet.
  uint8_t buf[16];
  EXPECT_EQ(client.Receive(buf, sizeof buf, false), 0);
  EXPECT_EQ(client.Send("hello", 5), 5);
  ASSERT_TRUE(PumpUntil([&] {
    server.Drain();
    return server.Received().size() == 5;
  }));
  EV_NetAddress peer;
  ASSERT_TRUE(client.GetPeerAddress(&peer));
  EXPECT_EQ(peer.m_text, "127.0.0.1");
  EXPECT_EQ(peer.m_port, server.Port());
  EXPECT_EQ(peer.m_address, 0x0100007Fu);
  // The peer goes away: the next receive says so.
  server.Close();
  int r = 0;
  ASSERT_TRUE(PumpUntil([&] {
    r = client.Receive(buf, sizeof buf, false);
    return r != 0;
  }));
  EXPECT_EQ(r, -1);
}

TEST_F(SocketTest, RefusedConnectShowsAsAnException) {
  int port = 0;
  ASSERT_NO_FATAL_FAILURE(FreePort(&port));
  EV_NetSocket s;
  ASSERT_TRUE(s.Create(EV_NetSocket::TYPE_TCP, false));
  ASSERT_TRUE(s.Connect("127.0.0.1", port, 0));
  ASSERT_TRUE(PumpUntil([&] { return s.HasException(); }));
  EXPECT_TRUE(HasLine("EvNet: Socket except error = 10061\n")) << AllLines();
}

TEST_F(SocketTest, OptionsReadBackAsSet) {
  EV_NetSocket s;
  ASSERT_TRUE(s.Create(EV_NetSocket::TYPE_TCP, true));
  EXPECT_TRUE(s.SetReuseAddress(true));
  EXPECT_TRUE(s.SetSendBufferSize(32768));
  EXPECT_EQ(s.GetSendBufferSize(), 32768);
  EXPECT_TRUE(s.SetReceiveBufferSize(16384));
  EXPECT_EQ(s.GetReceiveBufferSize(), 16384);
  uint32_t ms = 0;
  EXPECT_TRUE(s.SetTimeout(1, 1500));
  ASSERT_TRUE(s.GetTimeout(1, &ms));
  EXPECT_EQ(ms, 1500u);
  EXPECT_TRUE(s.SetTimeout(0, 700));
  ASSERT_TRUE(s.GetTimeout(0, &ms));
  EXPECT_EQ(ms, 700u);
  EXPECT_TRUE(s.Close());
  EXPECT_FALSE(s.IsValid());
}

TEST_F(SocketTest, DatagramsTravelWithTheirSender) {
  EV_NetSocket a, b;
  ASSERT_TRUE(a.Create(EV_NetSocket::TYPE_UDP, false));
  ASSERT_TRUE(b.Create(EV_NetSocket::TYPE_UDP, false));
  ASSERT_TRUE(a.Bind("127.0.0.1", 0));
  ASSERT_TRUE(b.Bind("127.0.0.1", 0));
  int portA = 0, portB = 0;
  ASSERT_TRUE(a.GetLocalAddress(nullptr, &portA, nullptr));
  ASSERT_TRUE(b.GetLocalAddress(nullptr, &portB, nullptr));
  EXPECT_EQ(a.SendTo("ping", 4, "127.0.0.1", portB), 4);
  char buf[16] = {0};
  EV_NetAddress from;
  int n = 0;
  ASSERT_TRUE(PumpUntil([&] {
    n = b.ReceiveFrom(buf, sizeof buf, &from);
    return n != 0;
  }));
  EXPECT_EQ(n, 4);
  EXPECT_EQ(std::string(buf, 4), "ping");
  EXPECT_EQ(from.m_port, portA);
  EXPECT_EQ(from.m_text, "127.0.0.1");
}

TEST_F(SocketTest, NameTakesTheSuffixAndOwner) {
  EV_NetSocket s;
  EXPECT_STREQ(s.GetName(), "EvNet");
  EXPECT_EQ(s.GetOwner(), 1u);
  s.SetName(5, nullptr);
  EXPECT_STREQ(s.GetName(), "EvNet");
  EXPECT_EQ(s.GetOwner(), 5u);
  s.SetName(6, "gate");
  EXPECT_STREQ(s.GetName(), "EvNet(gate)");
}

}  // namespace
