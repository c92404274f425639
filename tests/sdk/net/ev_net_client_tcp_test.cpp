// The client session against a peer that writes its frames by hand, so that
// the wire form, the handshake, the timers and hostile input can be checked
// byte by byte.
#include "net/ev_net_client_tcp.h"

#include <gtest/gtest.h>
#include <lzo/lzo1x.h>

#include "net_test_util.h"

using ev_base::EvMemPacket;
using namespace nettest;

namespace {

class ClientTcpTest : public NetTest {
 protected:
  // A client session connected to the raw peer, waiting for the handshake.
  EV_NetClientTcp* ConnectToRaw() {
    EXPECT_TRUE(m_raw.Listen());
    EV_NetClientTcp* client = StartClient(&m_events, m_raw.Port());
    if (!client) return nullptr;
    EXPECT_TRUE(PumpUntil([&] { return m_raw.TryAccept(); }));
    EXPECT_TRUE(PumpUntil([&] { return client->GetState() == EV_NET_STATE_HANDSHAKE; }));
    return client;
  }

  // Connected and past a handshake with the given seed.
  EV_NetClientTcp* Established(uint32_t seed) {
    EV_NetClientTcp* client = ConnectToRaw();
    if (!client) return nullptr;
    EXPECT_TRUE(m_raw.Send(SystemFrame(0, EV_NET_MSG_HANDSHAKE, {EV_NET_PROTOCOL_CHECK, seed})));
    EXPECT_TRUE(PumpUntil([&] { return !m_events.connects.empty(); }));
    EXPECT_EQ(m_events.connects, std::vector<int>{EV_NET_CONNECT_OK});
    EXPECT_EQ(client->GetState(), EV_NET_STATE_ESTABLISHED);
    m_serverSeq = 1;
    return client;
  }

  bool ReadFrame(WireFrame* f, const uint8_t* key = nullptr, int keyLength = 0) {
    return PumpUntil([&] { return m_raw.NextFrame(f, key, keyLength); });
  }

  RawPeer m_raw;
  ClientEvents m_events;
  unsigned m_serverSeq = 0;
};

Bytes Unpack(const Bytes& packed) {
  Bytes out(70000);
  lzo_uint n = out.size();
  EXPECT_EQ(lzo1x_decompress_safe(packed.data(), packed.size(), out.data(), &n, nullptr), LZO_E_OK);
  out.resize(n);
  return out;
}

TEST_F(ClientTcpTest, SeedZeroLeavesEveryFrameUnscrambled) {
  EV_NetClientTcp* client = Established(0);
  ASSERT_NE(client, nullptr);
  EXPECT_FALSE(client->IsScrambling());
  EXPECT_EQ(client->GetKeyLength(), 0);
  Bytes body = Noise(300);
  ASSERT_TRUE(SendMessage(client, body));
  WireFrame f;
  ASSERT_TRUE(ReadFrame(&f));
  EXPECT_EQ(f.flags, 0x40);
  EXPECT_EQ(f.seq, 0);
  EXPECT_EQ(f.bits, 0);
  EXPECT_EQ(f.body, body);
  // Messages from the peer come through unscrambled too.
  ASSERT_TRUE(m_raw.Send(MessageFrame(m_serverSeq++, Bytes{1, 2, 3})));
  ASSERT_TRUE(PumpUntil([&] { return !m_events.messages.empty(); }));
  EXPECT_EQ(m_events.messages[0], (Bytes{1, 2, 3}));
}

TEST_F(ClientTcpTest, SeededSessionScramblesAndCompressesItsMessages) {
  const uint32_t seed = 0x12345678;
  EV_NetClientTcp* client = Established(seed);
  ASSERT_NE(client, nullptr);
  uint8_t key[EV_NET_KEY_SIZE];
  EV_NetClientTcp::MakeKey(seed, key);
  ASSERT_EQ(client->GetKeyLength(), EV_NET_KEY_SIZE);
  EXPECT_EQ(Bytes(client->GetKey(), client->GetKey() + 32), Bytes(key, key + 32));

  Bytes plain = Noise(200);
  Bytes packable = Compressible(3000);
  ASSERT_TRUE(SendMessage(client, plain));
  ASSERT_TRUE(SendMessage(client, packable));
  WireFrame f;
  ASSERT_TRUE(ReadFrame(&f, key, 32));
  EXPECT_EQ(f.flags, 0x41);  // scrambled, not compressed
  EXPECT_EQ(f.seq, 0);
  EXPECT_EQ(f.body, plain);
  ASSERT_TRUE(ReadFrame(&f, key, 32));
  EXPECT_EQ(f.flags, 0x43);  // scrambled and compressed
  EXPECT_EQ(f.seq, 1);
  EXPECT_LT(f.body.size(), packable.size());
  EXPECT_EQ(Unpack(f.body), packable);

  // The peer's scrambled and compressed frames are read back.
  Bytes reply = Compressible(2000, 3);
  Bytes work(LZO1X_1_MEM_COMPRESS);
  Bytes packed(reply.size() * 2);
  lzo_uint n = packed.size();
  ASSERT_EQ(lzo1x_1_compress(reply.data(), reply.size(), packed.data(), &n, work.data()), LZO_E_OK);
  packed.resize(n);
  Bytes frame = MakeFrame(0x43, 0, static_cast<unsigned>(packed.size()), m_serverSeq++, packed);
  XorFrame(frame, key, 32);
  ASSERT_TRUE(m_raw.Send(frame));
  ASSERT_TRUE(PumpUntil([&] { return !m_events.messages.empty(); }));
  EXPECT_EQ(m_events.messages[0], reply);

  EV_NetStats stats;
  client->GetStats(&stats);
  EXPECT_EQ(stats.m_packetsSent, 2u);
  EXPECT_EQ(stats.m_packetsReceived, 2u);  // the handshake and the message
  EXPECT_GT(stats.m_sendSaving, 0.0f);
  EXPECT_GT(stats.m_recvSaving, 0.0f);
}

TEST_F(ClientTcpTest, WrongCheckValueReportsABadHandshake) {
  EV_NetClientTcp* client = ConnectToRaw();
  ASSERT_NE(client, nullptr);
  ASSERT_TRUE(m_raw.Send(SystemFrame(0, EV_NET_MSG_HANDSHAKE, {EV_NET_PROTOCOL_CHECK + 1, 7})));
  ASSERT_TRUE(PumpUntil([&] { return !m_events.connects.empty(); }));
  EXPECT_EQ(m_events.connects, std::vector<int>{EV_NET_CONNECT_BAD_HANDSHAKE});
  EXPECT_NE(client->GetState(), EV_NET_STATE_ESTABLISHED);
  EXPECT_TRUE(client->IsReleased());
  // Released with no delay: gone at a later tick.
  ASSERT_TRUE(PumpUntil([&] { return m_device->GetClientCount() == 0; }));
}

TEST_F(ClientTcpTest, SendWorksOnlyOnceEstablished) {
  EV_NetClientTcp* client = ConnectToRaw();
  ASSERT_NE(client, nullptr);
  EXPECT_FALSE(SendMessage(client, Bytes{5}));
  EXPECT_EQ(client->GetSendSequence(), 0);
  ASSERT_TRUE(m_raw.Send(SystemFrame(0, EV_NET_MSG_HANDSHAKE, {EV_NET_PROTOCOL_CHECK, 0})));
  ASSERT_TRUE(PumpUntil([&] { return !m_events.connects.empty(); }));
  ASSERT_TRUE(SendMessage(client, Bytes{5}));
  WireFrame f;
  ASSERT_TRUE(ReadFrame(&f));
  EXPECT_EQ(f.seq, 0);
  EXPECT_EQ(f.body, Bytes{5});
  EXPECT_EQ(client->GetSendSequence(), 1);
}

// The last second's rates are its bytes per elapsed millisecond times 1000,
// counted again from 0 after each second; the averages are all bytes over
// the whole seconds since the connection stood.
TEST_F(ClientTcpTest, RatesCountTheLastSecondAndAveragesTheWholeSessionInBytesPerSecond) {
  const uint32_t start = FakeNow();
  EV_NetClientTcp* client = Established(0);
  ASSERT_NE(client, nullptr);
  const uint32_t established = FakeNow();
  ASSERT_TRUE(SendMessage(client, Bytes(100, 7)));
  WireFrame f;
  ASSERT_TRUE(ReadFrame(&f));
  EV_NetStats stats;
  client->GetStats(&stats);
  const uint32_t written = stats.m_bytesWritten;
  const uint32_t read = stats.m_bytesRead;
  ASSERT_GT(written, 7u);
  ASSERT_GT(read, 0u);
  ASSERT_LT(FakeNow() - start, 900u) << "the set-up took more than a second of the session's clock";
  EXPECT_EQ(stats.m_sendRate, 0u);  // no second has passed yet
  Advance(5000);
  Tick();
  client->GetStats(&stats);
  const uint32_t now = FakeNow();
  // The second began when the connection stood, between start and established.
  EXPECT_GE(stats.m_sendRate, uint64_t(written) * 1000 / (now - start));
  EXPECT_LE(stats.m_sendRate, uint64_t(written) * 1000 / (now - established));
  EXPECT_GE(stats.m_recvRate, uint64_t(read) * 1000 / (now - start));
  EXPECT_LE(stats.m_recvRate, uint64_t(read) * 1000 / (now - established));
  EXPECT_GT(stats.m_sendRate, 0u);
  EXPECT_EQ(stats.m_averageSendRate, written / 5);
  EXPECT_EQ(stats.m_averageRecvRate, read / 5);
  // A quiet second after it: nothing was counted since.
  Advance(1500);
  Tick();
  client->GetStats(&stats);
  EXPECT_EQ(stats.m_sendRate, 0u);
  EXPECT_EQ(stats.m_recvRate, 0u);
  EXPECT_EQ(stats.m_averageSendRate, written / 6);
}

TEST_F(ClientTcpTest, EmptyPacketIsNotSent) {
  EV_NetClientTcp* client = Established(0);
  ASSERT_NE(client, nullptr);
  EXPECT_FALSE(SendMessage(client, Bytes{}));
  EXPECT_TRUE(HasLine("EvNet: send empty packet refused\n"));
  EXPECT_EQ(client->GetSendSequence(), 0);
}

TEST_F(ClientTcpTest, PingIsAnsweredWithTheSameClock) {
  EV_NetClientTcp* client = Established(0);
  ASSERT_NE(client, nullptr);
  ASSERT_TRUE(m_raw.Send(SystemFrame(m_serverSeq++, EV_NET_MSG_PING, {12345})));
  WireFrame f;
  ASSERT_TRUE(ReadFrame(&f));
  EXPECT_EQ(f.flags, 0x44);
  EXPECT_EQ(f.seq, 0);
  EXPECT_EQ(f.body, SystemBody(EV_NET_MSG_PONG, {12345}));
  EXPECT_TRUE(m_events.messages.empty());  // system frames stay inside the session
}

TEST_F(ClientTcpTest, KeepAlivePingsEveryThirtySecondsAndPongsSetTheLatency) {
  EV_NetClientTcp* client = Established(0);
  ASSERT_NE(client, nullptr);
  Pump(5);
  WireFrame f;
  EXPECT_FALSE(m_raw.NextFrame(&f));  // no ping yet
  Advance(30001);
  ASSERT_TRUE(ReadFrame(&f));
  EXPECT_EQ(f.flags, 0x44);
  ASSERT_EQ(f.body.size(), 6u);
  EXPECT_EQ(GetU16(f.body.data()), EV_NET_MSG_PING);
  uint32_t sentAt = GetU32(f.body.data() + 2);
  EXPECT_GE(FakeNow(), sentAt);
  // Answer it 250 ms later.
  Advance(250);
  uint32_t before = FakeNow();
  ASSERT_TRUE(m_raw.Send(SystemFrame(m_serverSeq++, EV_NET_MSG_PONG, {sentAt})));
  EV_NetStats stats;
  ASSERT_TRUE(PumpUntil([&] {
    client->GetStats(&stats);
    return stats.m_latency != 0;
  }));
  EXPECT_GE(stats.m_latency, before - sentAt);
  EXPECT_LE(stats.m_latency, FakeNow() - sentAt);
  // The next ping comes 30 seconds after the first.
  Advance(30001);
  ASSERT_TRUE(ReadFrame(&f));
  EXPECT_EQ(GetU16(f.body.data()), EV_NET_MSG_PING);
  EXPECT_EQ(f.seq, 1);
}

TEST_F(ClientTcpTest, SilentPeerIsDeclaredDeadAfterTwoMinutes) {
  EV_NetClientTcp* client = Established(0);
  ASSERT_NE(client, nullptr);
  Pump(3);
  Advance(119000);
  Pump(3);
  EXPECT_TRUE(m_events.disconnects.empty());
  Advance(1500);
  uint32_t last = 0;
  ASSERT_TRUE(PumpUntil([&] { return !m_events.disconnects.empty(); }));
  EXPECT_EQ(m_events.disconnects, std::vector<int>{1});
  bool found = false;
  for (const std::string& line : m_lines) {
    unsigned now = 0;
    if (sscanf(line.c_str(), "EvNet: Tcp session dead reason = timeout, now=%u, last=%u\n", &now,
               &last) == 2) {
      found = true;
      EXPECT_GT(now - last, 120000u);
    }
  }
  EXPECT_TRUE(found) << AllLines();
  EXPECT_TRUE(client->IsReleased());
}

TEST_F(ClientTcpTest, HandshakeThatNeverComesTimesOut) {
  EV_NetClientTcp* client = ConnectToRaw();
  ASSERT_NE(client, nullptr);
  Advance(29000);
  Pump(3);
  EXPECT_TRUE(m_events.connects.empty());
  Advance(1100);
  ASSERT_TRUE(PumpUntil([&] { return !m_events.connects.empty(); }));
  EXPECT_EQ(m_events.connects, std::vector<int>{EV_NET_CONNECT_TIMEOUT});
  EXPECT_TRUE(HasLine("EvNet: waiting seed timeout\n"));
  EXPECT_TRUE(client->IsReleased());
}

TEST_F(ClientTcpTest, ConnectionNotMadeInThirtySecondsTimesOut) {
  ASSERT_TRUE(m_raw.Listen());
  EV_NetClientTcp* client = StartClient(&m_events, m_raw.Port());
  ASSERT_NE(client, nullptr);
  EXPECT_EQ(client->GetState(), EV_NET_STATE_CONNECTING);
  // The time-out is looked at before the socket's readiness.
  Advance(30001);
  m_device->Tick(0);
  EXPECT_EQ(m_events.connects, std::vector<int>{EV_NET_CONNECT_TIMEOUT});
  EXPECT_FALSE(HasLine("EvNet: connecting failed\n"));
}

TEST_F(ClientTcpTest, RefusedConnectionReportsFailure) {
  // A port that was free a moment ago.
  int port = 0;
  ASSERT_NO_FATAL_FAILURE(FreePort(&port));
  EV_NetClientTcp* client = StartClient(&m_events, port);
  ASSERT_NE(client, nullptr);
  ASSERT_TRUE(PumpUntil([&] { return !m_events.connects.empty(); }));
  EXPECT_EQ(m_events.connects, std::vector<int>{EV_NET_CONNECT_FAILED});
  EXPECT_TRUE(HasLine("EvNet: connecting failed\n"));
  ASSERT_TRUE(PumpUntil([&] { return m_device->GetClientCount() == 0; }));
}

TEST_F(ClientTcpTest, CompressionSwitchTakesEffectOnTheThirdMessage) {
  EV_NetClientTcp* client = Established(0);
  ASSERT_NE(client, nullptr);
  client->SetOptions(true, false);
  // A compressed frame while they are refused is dropped, its number counted.
  Bytes work(LZO1X_1_MEM_COMPRESS);
  Bytes text = Compressible(500);
  Bytes packed(1000);
  lzo_uint n = packed.size();
  ASSERT_EQ(lzo1x_1_compress(text.data(), text.size(), packed.data(), &n, work.data()), LZO_E_OK);
  packed.resize(n);
  auto compressed = [&](unsigned seq) {
    return MakeFrame(0x42, 0, static_cast<unsigned>(packed.size()), seq, packed);
  };
  ASSERT_TRUE(m_raw.Send(compressed(m_serverSeq++)));
  ASSERT_TRUE(m_raw.Send(MessageFrame(m_serverSeq++, Bytes{1})));
  ASSERT_TRUE(PumpUntil([&] { return !m_events.messages.empty(); }));
  EXPECT_EQ(m_events.messages, std::vector<Bytes>{Bytes{1}});

  for (int i = 1; i <= 4; ++i) {
    ASSERT_TRUE(m_raw.Send(SystemFrame(m_serverSeq++, EV_NET_MSG_COMPRESS, {})));
    ASSERT_TRUE(m_raw.Send(MessageFrame(m_serverSeq++, Bytes{static_cast<uint8_t>(10 + i)})));
    ASSERT_TRUE(PumpUntil([&] { return m_events.messages.size() == 1u + i; }));
    EXPECT_EQ(client->GetAcceptCompressed(), i >= 3) << i;
  }
  ASSERT_TRUE(m_raw.Send(compressed(m_serverSeq++)));
  ASSERT_TRUE(PumpUntil([&] { return m_events.messages.size() == 6u; }));
  EXPECT_EQ(m_events.messages.back(), text);
  EXPECT_EQ(client->GetState(), EV_NET_STATE_ESTABLISHED);
}

TEST_F(ClientTcpTest, SendRingGrowsOnceThenRefuses) {
  EV_NetClientTcp* client = Established(0);
  ASSERT_NE(client, nullptr);
  EXPECT_EQ(client->GetSendRingCapacity(), 64262);
  EXPECT_EQ(client->GetSendRingLimit(), 96256);
  EvMemPacket p(EvMemPacket::MAX_BYTES, EvMemPacket::MAX_BITS);
  FillPacket(p, Noise(30000));
  // Without a flush and without ticks, the frames stay in the ring.
  EXPECT_TRUE(client->Send(&p, false, false));
  EXPECT_TRUE(client->Send(&p, false, false));
  EXPECT_EQ(CountLines("EvNet: Resize socket buf from 64262 to 96256\n"), 0);
  EXPECT_TRUE(client->Send(&p, false, false));
  EXPECT_EQ(CountLines("EvNet: Resize socket buf from 64262 to 96256\n"), 1);
  EXPECT_EQ(client->GetSendRingCapacity(), 96256);
  EXPECT_FALSE(client->Send(&p, false, false));
  EXPECT_EQ(client->GetSendSequence(), 3);
  EXPECT_EQ(client->GetState(), EV_NET_STATE_ESTABLISHED);
  // All three frames reach the peer whole and in order.
  for (int i = 0; i < 3; ++i) {
    WireFrame f;
    ASSERT_TRUE(ReadFrame(&f)) << i;
    EXPECT_EQ(f.seq, i);
    EXPECT_EQ(f.body.size(), 30000u);
  }
  // A smaller limit takes effect for the next growth.
  client->SetBufferSizes(1, 0);
  EXPECT_EQ(client->GetSendRingLimit(), 1024);
}

// A frame written across the end of the send ring goes out in two parts,
// the ring's tail and then its start, and reaches the peer whole.
TEST_F(ClientTcpTest, AFrameWrappedRoundTheSendRingIsSentWholeInTwoParts) {
  EV_NetClientTcp* client = Established(0);
  ASSERT_NE(client, nullptr);
  const int capacity = client->GetSendRingCapacity();
  EvMemPacket p(EvMemPacket::MAX_BYTES, EvMemPacket::MAX_BITS);
  const Bytes a = Noise(30000);
  FillPacket(p, a);
  ASSERT_TRUE(client->Send(&p, false, false));
  ASSERT_TRUE(client->Send(&p, false, false));
  // The first two leave the ring; the third starts 60,014 bytes in and
  // ends past the ring's end.
  ASSERT_TRUE(PumpUntil([&] { return client->GetSendRingHeld() == 0; }));
  Bytes b = Noise(30001);
  b[0] ^= 0x5A;
  FillPacket(p, b);
  ASSERT_TRUE(client->Send(&p, false, false));
  ASSERT_GT(2 * 30007 + client->GetSendRingHeld(), capacity);
  EXPECT_EQ(client->GetSendRingCapacity(), capacity);  // no growth: the ring wraps
  for (int i = 0; i < 3; ++i) {
    WireFrame f;
    ASSERT_TRUE(ReadFrame(&f)) << i;
    EXPECT_EQ(f.seq, i);
    EXPECT_EQ(f.body, i < 2 ? a : b) << i;
  }
  EXPECT_EQ(client->GetSendRingHeld(), 0);
  EXPECT_EQ(client->GetState(), EV_NET_STATE_ESTABLISHED);
}

TEST_F(ClientTcpTest, ListenerThatReleasesTheSessionGetsNothingMore) {
  EV_NetClientTcp* client = Established(0);
  ASSERT_NE(client, nullptr);
  m_events.onReceive = [](EV_NetClient* session, EvMemPacket*) { session->Release(100); };
  Bytes two = MessageFrame(m_serverSeq, Bytes{1});
  Bytes second = MessageFrame(m_serverSeq + 1, Bytes{2});
  two.insert(two.end(), second.begin(), second.end());
  ASSERT_TRUE(m_raw.Send(two));
  ASSERT_TRUE(PumpUntil([&] { return !m_events.messages.empty(); }));
  Pump(5);
  EXPECT_EQ(m_events.messages.size(), 1u);
  EXPECT_TRUE(m_device->HasClient(client));
  Advance(200);
  Pump(2);
  EXPECT_FALSE(m_device->HasClient(client));
}

TEST_F(ClientTcpTest, LaterHandshakeIsIgnored) {
  EV_NetClientTcp* client = Established(0);
  ASSERT_NE(client, nullptr);
  ASSERT_TRUE(m_raw.Send(SystemFrame(m_serverSeq++, EV_NET_MSG_HANDSHAKE, {EV_NET_PROTOCOL_CHECK, 99})));
  ASSERT_TRUE(m_raw.Send(MessageFrame(m_serverSeq++, Bytes{4})));
  ASSERT_TRUE(PumpUntil([&] { return !m_events.messages.empty(); }));
  EXPECT_EQ(m_events.connects.size(), 1u);
  EXPECT_EQ(client->GetKeyLength(), 0);
}

TEST_F(ClientTcpTest, SequencesRunPastSixtyFiveThousandToOne) {
  EV_NetClientTcp* client = Established(0);
  ASSERT_NE(client, nullptr);
  // Incoming: 1 .. 65000 after the handshake's 0, then 1 and 2 again.
  std::vector<unsigned> seqs;
  for (unsigned s = 1; s <= 65000; ++s) seqs.push_back(s);
  seqs.push_back(1);
  seqs.push_back(2);
  const size_t batch = 2000;
  for (size_t i = 0; i < seqs.size(); i += batch) {
    Bytes chunk;
    for (size_t j = i; j < std::min(seqs.size(), i + batch); ++j) {
      Bytes f = MessageFrame(seqs[j], Bytes{static_cast<uint8_t>(j)});
      chunk.insert(chunk.end(), f.begin(), f.end());
    }
    ASSERT_TRUE(m_raw.Send(chunk));
    size_t want = std::min(seqs.size(), i + batch);
    ASSERT_TRUE(PumpUntil([&] { return m_events.messages.size() == want; })) << i;
  }
  EXPECT_EQ(m_events.errors, 0);
  EXPECT_EQ(client->GetExpectedSequence(), 3);

  // Outgoing: the 65,001st message after 0 .. 65000 carries 1.
  EvMemPacket p;
  FillPacket(p, Bytes{1});
  std::vector<uint16_t> seen;
  size_t offset = 0;
  auto collect = [&] {
    m_raw.Drain();
    Bytes& in = m_raw.Received();
    while (in.size() - offset >= 7) {
      uint16_t size = GetU16(&in[offset + 3]);
      if (in.size() - offset < 7u + size) break;
      seen.push_back(GetU16(&in[offset + 5]));
      offset += 7 + size;
    }
  };
  for (int i = 0; i < 65002; ++i) {
    ASSERT_TRUE(client->Send(&p, true, false)) << i;
    if (i % 1000 == 999) {
      Tick();
      collect();
    }
  }
  ASSERT_TRUE(PumpUntil([&] {
    collect();
    return seen.size() == 65002;
  }));
  EXPECT_EQ(seen[0], 0);
  EXPECT_EQ(seen[65000], 65000);
  EXPECT_EQ(seen[65001], 1);
}

TEST_F(ClientTcpTest, NamesCarryTheSuffix) {
  EV_NetClientTcp* client = static_cast<EV_NetClientTcp*>(m_device->CreateClient(EV_NET_KIND_TCP));
  client->SetName(7, "login");
  EXPECT_STREQ(client->GetName(), "EvNet(login)");
  EXPECT_EQ(client->GetOwner(), 7u);
  EXPECT_STREQ(client->GetSocket().GetName(), "EvNet(login)");
  client->SetName(8, std::string(300, 'x').c_str());
  EXPECT_EQ(strlen(client->GetName()), 126u);
  EXPECT_EQ(strlen(client->GetSocket().GetName()), 127u);
  EXPECT_EQ(std::string(client->GetName()).substr(0, 19), "EvNet(login)(xxxxxx");
}

// ---- hostile input --------------------------------------------------------------------

struct Hostile {
  const char* name;
  std::function<Bytes(unsigned seq)> bytes;  // seq: the number the client expects
  std::vector<std::string> lines;            // logged, in this order
  bool closes;                               // else the frame is dropped and the session lives
  size_t delivered = 0;                      // good messages ahead of the bad input
  bool hangUp = false;                       // the peer closes after sending
};

void PrintTo(const Hostile& h, std::ostream* os) { *os << h.name; }

class HostileFrames : public ClientTcpTest, public ::testing::WithParamInterface<Hostile> {};

TEST_P(HostileFrames, CloseOrDropWithALogLine) {
  const Hostile& h = GetParam();
  EV_NetClientTcp* client = Established(0);
  ASSERT_NE(client, nullptr);
  m_lines.clear();
  ASSERT_TRUE(m_raw.Send(h.bytes(m_serverSeq)));
  if (h.hangUp) m_raw.Close();
  if (h.closes) {
    ASSERT_TRUE(PumpUntil([&] { return !m_events.disconnects.empty(); })) << AllLines();
    EXPECT_EQ(m_events.disconnects, std::vector<int>{1});
    EXPECT_EQ(m_events.messages.size(), h.delivered);
    EXPECT_TRUE(client->IsReleased());
    // A rejected frame is reported before the close; a cut stream is just a close.
    EXPECT_EQ(m_events.errors, std::string(h.name) == "StreamCutMidFrame" ? 0 : 1);
  } else {
    // The next frame in order still arrives.
    ASSERT_TRUE(m_raw.Send(MessageFrame(m_serverSeq + 1, Bytes{42})));
    ASSERT_TRUE(PumpUntil([&] { return !m_events.messages.empty(); })) << AllLines();
    EXPECT_EQ(m_events.messages, std::vector<Bytes>{Bytes{42}});
    EXPECT_EQ(client->GetState(), EV_NET_STATE_ESTABLISHED);
    EXPECT_EQ(m_events.errors, 0);
  }
  size_t at = 0;
  for (const std::string& want : h.lines) {
    while (at < m_lines.size() && m_lines[at] != want) ++at;
    EXPECT_LT(at, m_lines.size()) << "missing: " << want << "in:\n" << AllLines();
  }
}

Bytes Garbage(size_t n) { return Noise(n, 777); }

const Hostile kHostile[] = {
    {"FlagsNotMarked", [](unsigned s) { return MakeFrame(0x00, 0, 4, s, Bytes(4, 1)); },
     {"EvNet: net packet flag error\n", "EvNet: (RecvPacket) begin read packet failed (-1)\n"},
     true},
    {"HighFlagBits", [](unsigned s) { return MakeFrame(0xC0, 0, 4, s, Bytes(4, 1)); },
     {"EvNet: net packet flag error\n"}, true},
    {"BitCountTooLarge", [](unsigned s) { return MakeFrame(0x40, 2041, 300, s, Bytes(300, 1)); },
     {"EvNet: net packet bit size error (2041)\n",
      "EvNet: (RecvPacket) begin read packet failed (-1)\n"},
     true},
    {"BodyTooLarge", [](unsigned s) { return MakeFrame(0x40, 0, 64256, s, Bytes(100, 1)); },
     {"EvNet: net packet size error (64256)\n"}, true},
    {"BodyEmpty", [](unsigned s) { return MakeFrame(0x40, 0, 0, s, Bytes{}); },
     {"EvNet: net packet size error (0)\n"}, true},
    {"SequenceSkipped",
     [](unsigned s) {
       Bytes a = MessageFrame(s, Bytes{1});
       Bytes b = MessageFrame(s + 2, Bytes{2});
       a.insert(a.end(), b.begin(), b.end());
       return a;
     },
     {"EvNet: seq error packet seq = 3, expect seq = 2, close session\n"}, true, 1},
    {"SequenceRepeated", [](unsigned s) { return MessageFrame(s - 1, Bytes{1}); },
     {"EvNet: seq error packet seq = 0, expect seq = 1, close session\n"}, true},
    {"BodyShorterThanBitPart", [](unsigned s) { return MakeFrame(0x40, 16, 1, s, Bytes{9}); },
     {"EvNet: datasize error total = 1, bit size = 2, close session\n"}, true},
    {"BytePartBeyondAnyPacket",
     [](unsigned s) { return MakeFrame(0x40, 0, 64255, s, Bytes(64255, 3)); },
     {"EvNet: load packet failed total = 64255, bit size = 0, close session\n"}, true},
    {"ScrambledWithoutKey", [](unsigned s) { return MakeFrame(0x41, 0, 3, s, Bytes{1, 2, 3}); },
     {"EvNet: scrambled packet without key, close session\n"}, true},
    {"StreamCutMidFrame",
     [](unsigned s) {
       Bytes f = MessageFrame(s, Bytes(10, 5));
       f.resize(12);
       return f;
     },
     {"EvNet: Tcp session closed by peer or read error\n"}, true, 0, true},
    {"CorruptLzoBody", [](unsigned s) { return MakeFrame(0x42, 0, 40, s, Garbage(40)); },
     {"EvNet: decompress packet failed, seq = 1, packet dropped\n"}, false},
    {"LzoBodyTooLarge",
     [](unsigned s) {
       Bytes big(70000, 0);
       Bytes packed(big.size() + big.size() / 16 + 64 + 3);
       Bytes work(LZO1X_1_MEM_COMPRESS);
       lzo_uint n = packed.size();
       lzo1x_1_compress(big.data(), big.size(), packed.data(), &n, work.data());
       packed.resize(n);
       return MakeFrame(0x42, 0, static_cast<unsigned>(n), s, packed);
     },
     {"EvNet: decompress packet failed, seq = 1, packet dropped\n"}, false},
    {"UnknownSystemType", [](unsigned s) { return SystemFrame(s, 999, {1, 2}); }, {}, false},
    {"ShortPing", [](unsigned s) { return MakeFrame(0x44, 0, 3, s, Bytes{12, 0, 1}); }, {}, false},
};

INSTANTIATE_TEST_SUITE_P(Table, HostileFrames, ::testing::ValuesIn(kHostile),
                         [](const ::testing::TestParamInfo<Hostile>& i) { return i.param.name; });

}  // namespace
