// The TCP server against hand-written clients, and client sessions talking to
// the server sessions over loopback.
#include "net/ev_net_server.h"

#include <gtest/gtest.h>
#include <sys/socket.h>

#include <memory>

#include "net_test_util.h"

using ev_base::EvMemPacket;
using namespace nettest;

namespace {

class ServerTest : public NetTest {
 protected:
  ServerEvents m_serverEvents;
  ClientEvents m_clientEvents;
};

// ---- the server's side of the handshake -------------------------------------------------

TEST_F(ServerTest, FirstFrameOfAnAcceptedSessionIsTheHandshake) {
  int port = 0;
  EV_NetServerTcp* server = StartServer(&m_serverEvents, &port);
  ASSERT_NE(server, nullptr);
  RawPeer raw;
  ASSERT_TRUE(raw.ConnectTo(port));
  ASSERT_TRUE(PumpUntil([&] { return m_serverEvents.accepted.size() == 1; }));
  WireFrame f;
  ASSERT_TRUE(PumpUntil([&] { return raw.NextFrame(&f); }));
  EXPECT_EQ(f.flags, 0x44);
  EXPECT_EQ(f.bits, 0);
  EXPECT_EQ(f.seq, 0);
  ASSERT_EQ(f.size, 10);
  EXPECT_EQ(GetU16(&f.body[0]), EV_NET_MSG_HANDSHAKE);
  EXPECT_EQ(GetU32(&f.body[2]), EV_NET_PROTOCOL_CHECK);
  uint32_t seed = GetU32(&f.body[6]);
  EV_NetClientTcp* session = m_serverEvents.accepted[0];
  EXPECT_EQ(session->GetState(), EV_NET_STATE_ESTABLISHED);
  if (seed != 0) {
    uint8_t key[EV_NET_KEY_SIZE];
    EV_NetClientTcp::MakeKey(seed, key);
    ASSERT_EQ(session->GetKeyLength(), EV_NET_KEY_SIZE);
    EXPECT_EQ(Bytes(session->GetKey(), session->GetKey() + 32), Bytes(key, key + 32));
    // Its next message is scrambled with that key, numbered 1.
    ASSERT_TRUE(SendMessage(session, Noise(50)));
    ASSERT_TRUE(PumpUntil([&] { return raw.NextFrame(&f, key, 32); }));
    EXPECT_EQ(f.flags, 0x41);  // as on the wire: scrambled
    EXPECT_EQ(f.seq, 1);
    EXPECT_EQ(f.body, Noise(50));
  }
}

TEST(NetKey, DerivedKeysHaveNoZeroByteAndDependOnTheSeed) {
  uint8_t a[EV_NET_KEY_SIZE], b[EV_NET_KEY_SIZE];
  for (uint32_t seed : {1u, 2u, 0x5BD1E995u, 0xFFFFFFFFu, 0x80000000u}) {
    EV_NetClientTcp::MakeKey(seed, a);
    EV_NetClientTcp::MakeKey(seed, b);
    EXPECT_EQ(Bytes(a, a + 32), Bytes(b, b + 32));
    for (uint8_t k : a) EXPECT_NE(k, 0) << seed;
  }
  EV_NetClientTcp::MakeKey(1, a);
  EV_NetClientTcp::MakeKey(2, b);
  EXPECT_NE(Bytes(a, a + 32), Bytes(b, b + 32));
}

TEST_F(ServerTest, ListenerWithoutScramblingSendsSeedZero) {
  EV_TCPListener listener(m_device);
  ASSERT_TRUE(listener.Listen("127.0.0.1", 0, false));
  int port = 0;
  ASSERT_TRUE(listener.GetSocket().GetLocalAddress(nullptr, &port, nullptr));
  RawPeer raw;
  ASSERT_TRUE(raw.ConnectTo(port));
  std::unique_ptr<EV_NetClientTcp> session;
  ASSERT_TRUE(PumpUntil([&] {
    session.reset(listener.Accept());
    return session != nullptr;
  }));
  WireFrame f;
  ASSERT_TRUE(PumpUntil([&] { return raw.NextFrame(&f); }));
  EXPECT_EQ(f.body, SystemBody(EV_NET_MSG_HANDSHAKE, {EV_NET_PROTOCOL_CHECK, 0}));
  EXPECT_FALSE(session->IsScrambling());
  // Both directions travel plain.
  ASSERT_TRUE(SendMessage(session.get(), Noise(64)));
  ASSERT_TRUE(PumpUntil([&] { return raw.NextFrame(&f); }));
  EXPECT_EQ(f.flags, 0x40);
  EXPECT_EQ(f.seq, 1);
  EXPECT_EQ(f.body, Noise(64));
  ASSERT_TRUE(raw.Send(MessageFrame(0, Bytes{7, 8})));
  EvMemPacket in(EvMemPacket::MAX_BYTES, EvMemPacket::MAX_BITS);
  ASSERT_TRUE(PumpUntil([&] {
    session->Poll();
    return session->NextMessage(in);
  }));
  EXPECT_EQ(Bytes(in.GetByteBuffer(), in.GetByteBuffer() + in.GetByteLimit()), (Bytes{7, 8}));
  session->FreeBuffers();
}

TEST_F(ServerTest, SequenceJumpGivesAnErrorThenACloseOneUpdateLater) {
  int port = 0;
  EV_NetServerTcp* server = StartServer(&m_serverEvents, &port);
  ASSERT_NE(server, nullptr);
  RawPeer raw;
  ASSERT_TRUE(raw.ConnectTo(port));
  ASSERT_TRUE(PumpUntil([&] { return m_serverEvents.accepted.size() == 1; }));
  WireFrame f;
  ASSERT_TRUE(PumpUntil([&] { return raw.NextFrame(&f); }));
  ASSERT_TRUE(raw.Send(MessageFrame(0, Bytes{1})));
  ASSERT_TRUE(raw.Send(MessageFrame(2, Bytes{2})));
  ASSERT_TRUE(PumpUntil([&] { return !m_serverEvents.errors.empty(); }));
  EXPECT_EQ(m_serverEvents.messages, std::vector<Bytes>{Bytes{1}});
  EXPECT_TRUE(m_serverEvents.closed.empty());
  EXPECT_TRUE(HasLine("EvNet: seq error packet seq = 2, expect seq = 1, close session\n"));
  Tick();
  ASSERT_EQ(m_serverEvents.closed.size(), 1u);
  EXPECT_EQ(m_serverEvents.closed[0], m_serverEvents.accepted[0]);
  EXPECT_EQ(m_serverEvents.errors.size(), 1u);
  EXPECT_EQ(server->GetSessionCount(), 0);
  // The server closed its side.
  ASSERT_TRUE(PumpUntil([&] { return !raw.Drain(); }));
}

TEST_F(ServerTest, AcceptsEveryWaitingConnectionUpToTwentyAnUpdate) {
  int port = 0;
  EV_NetServerTcp* server = StartServer(&m_serverEvents, &port);
  ASSERT_NE(server, nullptr);
  // The server's own backlog of 5 keeps only a few connections waiting at
  // once; widened, all 25 can wait for the same update.
  ASSERT_EQ(::listen(static_cast<int>(server->GetListener()->GetSocket().GetHandle()), 64), 0);
  const int kPeers = 25;
  std::vector<std::unique_ptr<RawPeer>> peers;
  for (int i = 0; i < kPeers; ++i) {
    peers.emplace_back(new RawPeer());
    ASSERT_TRUE(peers.back()->ConnectTo(port));
  }
  // Each connection stands once its connect completes; the last one to
  // stand has long been queued by the listening side.
  for (auto& peer : peers) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
    while (!peer->Socket().IsWritable()) {
      ASSERT_LT(std::chrono::steady_clock::now(), end);
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  Tick();
  EXPECT_EQ(m_serverEvents.accepted.size(), 20u);
  EXPECT_EQ(server->GetSessionCount(), 20);
  Tick();
  EXPECT_EQ(m_serverEvents.accepted.size(), 25u);
  EXPECT_EQ(server->GetSessionCount(), 25);
  for (auto& peer : peers) {
    WireFrame f;
    ASSERT_TRUE(PumpUntil([&] { return peer->NextFrame(&f); }));
    EXPECT_EQ(f.seq, 0);
  }
}

TEST_F(ServerTest, AcceptedSessionsPingAndDieWhenSilent) {
  int port = 0;
  EV_NetServerTcp* server = StartServer(&m_serverEvents, &port);
  ASSERT_NE(server, nullptr);
  RawPeer raw;
  ASSERT_TRUE(raw.ConnectTo(port));
  ASSERT_TRUE(PumpUntil([&] { return m_serverEvents.accepted.size() == 1; }));
  WireFrame f;
  ASSERT_TRUE(PumpUntil([&] { return raw.NextFrame(&f); }));
  Advance(30001);
  ASSERT_TRUE(PumpUntil([&] { return raw.NextFrame(&f); }));
  EXPECT_EQ(f.flags, 0x44);
  EXPECT_EQ(GetU16(f.body.data()), EV_NET_MSG_PING);
  EXPECT_EQ(f.seq, 1);
  Advance(90001);
  ASSERT_TRUE(PumpUntil([&] { return m_serverEvents.closed.size() == 1; }));
  EXPECT_EQ(server->GetSessionCount(), 0);
}

TEST_F(ServerTest, ReleasedServerIsShutDownWhenDue) {
  int port = 0;
  EV_NetServerTcp* server = StartServer(&m_serverEvents, &port);
  ASSERT_NE(server, nullptr);
  ASSERT_NE(StartClient(&m_clientEvents, port), nullptr);
  ASSERT_TRUE(PumpUntil([&] { return !m_clientEvents.connects.empty(); }));
  server->Release(50);
  EXPECT_TRUE(server->IsReleased());
  Tick();
  EXPECT_EQ(m_device->GetServerCount(), 1u);
  Advance(60);
  Tick();
  EXPECT_EQ(m_device->GetServerCount(), 0u);
  // Its sessions went with it; the client sees the connection end.
  ASSERT_TRUE(PumpUntil([&] { return !m_clientEvents.disconnects.empty(); }));
  EXPECT_EQ(m_clientEvents.disconnects, std::vector<int>{1});
}

TEST_F(ServerTest, OptionsAndParameterAreStored) {
  EV_NetServerTcp server;
  EXPECT_EQ(server.GetParameter(), -1);
  server.SetParameter(9);
  EXPECT_EQ(server.GetParameter(), 9);
  EXPECT_TRUE(server.GetFirstOption());
  EXPECT_TRUE(server.GetCompressOutgoing());
  EXPECT_TRUE(server.GetAcceptCompressed());
  server.SetFirstOption(false);
  server.SetOptions(false, true);
  EXPECT_FALSE(server.GetFirstOption());
  EXPECT_FALSE(server.GetCompressOutgoing());
  EXPECT_TRUE(server.GetAcceptCompressed());
  EXPECT_EQ(server.SetUserValue(0x1122334455667788ull), 0x1122334455667788ull);
  uint32_t low = 0, high = 0;
  server.GetUserValue(&low, &high);
  EXPECT_EQ(low, 0x55667788u);
  EXPECT_EQ(high, 0x11223344u);
  EXPECT_FALSE(server.IsReleased());
  EXPECT_FALSE(server.IsReleaseDue());
}

TEST_F(ServerTest, AcceptedSessionsKeepTheirOwnOptions) {
  int port = 0;
  EV_NetServerTcp* server = StartServer(&m_serverEvents, &port);
  ASSERT_NE(server, nullptr);
  server->SetOptions(false, false);
  RawPeer raw;
  ASSERT_TRUE(raw.ConnectTo(port));
  ASSERT_TRUE(PumpUntil([&] { return m_serverEvents.accepted.size() == 1; }));
  EXPECT_TRUE(m_serverEvents.accepted[0]->GetCompressOutgoing());
  EXPECT_TRUE(m_serverEvents.accepted[0]->GetAcceptCompressed());
}

TEST_F(ServerTest, ListenOnAPortInUseFails) {
  int port = 0;
  ASSERT_NE(StartServer(&m_serverEvents, &port), nullptr);
  EV_NetServer* second = m_device->CreateServer(EV_NET_KIND_TCP);
  // Address reuse does not let two listeners share a port.
  EXPECT_FALSE(second->Listen("127.0.0.1", port, &m_serverEvents));
  EXPECT_TRUE(HasLine("EvNet: bind socket error, IP=127.0.0.1, Port=" + std::to_string(port) +
                      "\n"))
      << AllLines();
}

// ---- client sessions and server sessions together ------------------------------------

TEST_F(ServerTest, MessagesTravelBothWaysWithAndWithoutCompression) {
  EV_NetClientTcp* client = nullptr;
  int port = 0;
  ASSERT_TRUE(Connect(&m_serverEvents, &m_clientEvents, &client, &port));
  m_serverEvents.echo = true;
  EV_NetClientTcp* session = m_serverEvents.accepted[0];
  EXPECT_EQ(client->GetKeyLength(), session->GetKeyLength());
  EXPECT_EQ(Bytes(client->GetKey(), client->GetKey() + 32),
            Bytes(session->GetKey(), session->GetKey() + 32));

  std::vector<Bytes> sent = {Compressible(5000), Noise(700), Bytes{1}, Compressible(64000, 9)};
  for (const Bytes& b : sent) ASSERT_TRUE(SendMessage(client, b));
  ASSERT_TRUE(PumpUntil([&] { return m_clientEvents.messages.size() == sent.size(); }));
  EXPECT_EQ(m_serverEvents.messages, sent);
  EXPECT_EQ(m_clientEvents.messages, sent);

  // Compression off on both sides.
  client->SetOptions(false, true);
  session->SetOptions(false, true);
  ASSERT_TRUE(SendMessage(client, Compressible(3000, 4)));
  ASSERT_TRUE(PumpUntil([&] { return m_clientEvents.messages.size() == sent.size() + 1; }));
  EXPECT_EQ(m_clientEvents.messages.back(), Compressible(3000, 4));

  EV_NetStats stats;
  client->GetStats(&stats);
  EXPECT_EQ(stats.m_packetsSent, 5u);
  EXPECT_EQ(stats.m_packetsReceived, 6u);  // the handshake and five echoes
  EXPECT_GT(stats.m_bytesWritten, 0u);
  EXPECT_GT(stats.m_sendSaving, 0.0f);
  EV_NetAddress peer;
  ASSERT_TRUE(client->GetPeerAddress(&peer));
  EXPECT_EQ(peer.m_text, "127.0.0.1");
  EXPECT_EQ(peer.m_port, port);
}

TEST_F(ServerTest, KeepAlivePingsAreAnsweredBothWays) {
  EV_NetClientTcp* client = nullptr;
  ASSERT_TRUE(Connect(&m_serverEvents, &m_clientEvents, &client));
  EV_NetClientTcp* session = m_serverEvents.accepted[0];
  EV_NetStats before, after, sessionStats;
  client->GetStats(&before);
  Advance(30001);
  ASSERT_TRUE(PumpUntil([&] {
    client->GetStats(&after);
    session->GetStats(&sessionStats);
    // The client got the server's ping and the pong to its own.
    return after.m_packetsReceived >= before.m_packetsReceived + 2 &&
           sessionStats.m_packetsReceived >= 2;
  }));
  EXPECT_EQ(client->GetState(), EV_NET_STATE_ESTABLISHED);
  // Two minutes more: the pings and pongs keep both sides alive.
  for (int i = 0; i < 4; ++i) {
    Advance(30001);
    Pump(20);
  }
  EXPECT_TRUE(m_clientEvents.disconnects.empty());
  EXPECT_TRUE(m_serverEvents.closed.empty());
}

TEST_F(ServerTest, DeadPeerIsDetectedOnBothSides) {
  EV_NetClientTcp* client = nullptr;
  ASSERT_TRUE(Connect(&m_serverEvents, &m_clientEvents, &client));
  Advance(120001);
  ASSERT_TRUE(PumpUntil([&] {
    return !m_clientEvents.disconnects.empty() && !m_serverEvents.closed.empty();
  }));
  int dead = 0;
  for (const std::string& l : m_lines)
    if (l.rfind("EvNet: Tcp session dead reason = timeout", 0) == 0) ++dead;
  EXPECT_EQ(dead, 2) << AllLines();
}

TEST_F(ServerTest, ClosedServerSessionEndsTheClientSession) {
  EV_NetClientTcp* client = nullptr;
  ASSERT_TRUE(Connect(&m_serverEvents, &m_clientEvents, &client));
  m_serverEvents.accepted[0]->Release(0);
  ASSERT_TRUE(PumpUntil([&] { return !m_clientEvents.disconnects.empty(); }));
  EXPECT_EQ(m_clientEvents.disconnects, std::vector<int>{1});
  ASSERT_TRUE(PumpUntil([&] { return m_device->GetClientCount() == 0; }));
}

TEST_F(ServerTest, ReconnectOpensAFreshConnection) {
  EV_NetClientTcp* client = nullptr;
  ASSERT_TRUE(Connect(&m_serverEvents, &m_clientEvents, &client));
  ASSERT_TRUE(SendMessage(client, Bytes{1}));
  ASSERT_TRUE(SendMessage(client, Bytes{2}));
  ASSERT_TRUE(PumpUntil([&] { return m_serverEvents.messages.size() == 2; }));
  EXPECT_EQ(client->GetSendSequence(), 2);

  client->SetReconnect(100);
  EXPECT_EQ(client->GetState(), EV_NET_STATE_RECONNECT);
  Pump(5);
  EXPECT_EQ(m_serverEvents.accepted.size(), 1u);
  Advance(100);
  ASSERT_TRUE(PumpUntil([&] { return m_clientEvents.connects.size() == 2; }));
  EXPECT_EQ(m_clientEvents.connects, (std::vector<int>{EV_NET_CONNECT_OK, EV_NET_CONNECT_OK}));
  ASSERT_EQ(m_serverEvents.accepted.size(), 2u);
  // The old server session saw its connection end.
  ASSERT_TRUE(PumpUntil([&] { return m_serverEvents.closed.size() == 1; }));
  EXPECT_EQ(m_serverEvents.closed[0], m_serverEvents.accepted[0]);
  // New numbering and the new session's key.
  EXPECT_EQ(client->GetSendSequence(), 0);
  EV_NetClientTcp* session = m_serverEvents.accepted[1];
  EXPECT_EQ(Bytes(client->GetKey(), client->GetKey() + 32),
            Bytes(session->GetKey(), session->GetKey() + 32));
  ASSERT_TRUE(SendMessage(client, Bytes{3}));
  ASSERT_TRUE(PumpUntil([&] { return m_serverEvents.messages.size() == 3; }));
  EXPECT_EQ(m_serverEvents.messages.back(), Bytes{3});
  EXPECT_TRUE(m_serverEvents.errors.empty());
  EXPECT_TRUE(m_clientEvents.disconnects.empty());
}

}  // namespace
