// Shared pieces of the network tests: a base object with a captured root
// log, a stepped clock, a started network engine, recording listeners and a
// raw peer that speaks frames byte by byte. Every wait is bounded in real
// time; all traffic stays on 127.0.0.1.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "base/core/ev_base.h"
#include "base/data/ev_ini.h"
#include "base/core/ev_log.h"
#include "base/core/ev_mem_packet.h"
#include "net/ev_net_client.h"
#include "net/ev_net_client_tcp.h"
#include "net/ev_net_clock.h"
#include "net/ev_net_device.h"
#include "net/ev_net_packet.h"
#include "net/ev_net_server.h"
#include "net/ev_net_socket.h"
#include "sdk/base/base_test_support.h"

namespace nettest {

using Bytes = std::vector<uint8_t>;

// The stepped clock the network layer reads during the tests.
inline std::atomic<uint32_t>& Now() {
  static std::atomic<uint32_t> now{1000000};
  return now;
}
inline uint32_t FakeNow() { return Now().load(); }
inline void Advance(uint32_t ms) { Now().fetch_add(ms); }

// Real-time bound of every wait.
constexpr int kWaitMs = 5000;

// Keeps each message logged.
using Capture = evtest::LineCapture;

inline void PutU16(Bytes& b, unsigned v) {
  b.push_back(static_cast<uint8_t>(v));
  b.push_back(static_cast<uint8_t>(v >> 8));
}
inline void PutU32(Bytes& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
inline uint16_t GetU16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
inline uint32_t GetU32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

// A write packet holding the given bytes (and no bits).
inline void FillPacket(ev_base::EvMemPacket& p, const Bytes& bytes) {
  p.BeginWrite();
  p.WriteBytes(bytes.data(), static_cast<int>(bytes.size()));
}

// A frame written by hand: header fields as given, then the body.
inline Bytes MakeFrame(uint8_t flags, unsigned bits, unsigned size, unsigned seq, const Bytes& body) {
  Bytes f;
  f.push_back(flags);
  PutU16(f, bits);
  PutU16(f, size);
  PutU16(f, seq);
  f.insert(f.end(), body.begin(), body.end());
  return f;
}

inline Bytes SystemBody(uint16_t type, std::initializer_list<uint32_t> fields) {
  Bytes b;
  PutU16(b, type);
  for (uint32_t v : fields) PutU32(b, v);
  return b;
}

inline Bytes SystemFrame(unsigned seq, uint16_t type, std::initializer_list<uint32_t> fields) {
  Bytes body = SystemBody(type, fields);
  return MakeFrame(0x44, 0, static_cast<unsigned>(body.size()), seq, body);
}

// A plain message frame holding these bytes as its byte part.
inline Bytes MessageFrame(unsigned seq, const Bytes& body) {
  return MakeFrame(0x40, 0, static_cast<unsigned>(body.size()), seq, body);
}

inline void XorFrame(Bytes& frame, const uint8_t* key, int keyLength) {
  for (size_t i = 5, k = 0; i < frame.size(); ++i, k = (k + 1) % keyLength) frame[i] ^= key[k];
}

// One frame as the peer sees it on the wire.
struct WireFrame {
  uint8_t flags = 0;
  uint16_t bits = 0;
  uint16_t size = 0;
  uint16_t seq = 0;
  Bytes body;
};

// Records what a client session reports.
struct ClientEvents : public EV_NetClientNotify {
  std::vector<int> connects;
  std::vector<Bytes> messages;   // byte parts
  std::vector<int> disconnects;
  int errors = 0;
  std::function<void(EV_NetClient*, ev_base::EvMemPacket*)> onReceive;

  void OnConnect(EV_NetClient*, int result) override { connects.push_back(result); }
  void OnReceive(EV_NetClient* session, ev_base::EvMemPacket* packet) override {
    const uint8_t* b = packet->GetByteBuffer();
    messages.emplace_back(b, b + packet->GetByteLimit());
    if (onReceive) onReceive(session, packet);
  }
  void OnDisconnect(EV_NetClient*, int reason) override { disconnects.push_back(reason); }
  void OnError(EV_NetClient*) override { ++errors; }
};

struct ServerEvents : public EV_NetServerNotify {
  std::vector<EV_NetClientTcp*> accepted;
  std::vector<EV_NetClientTcp*> closed;
  std::vector<Bytes> messages;
  std::vector<EV_NetClientTcp*> errors;
  // Echoes every message back to its sender when set.
  bool echo = false;

  void OnAccept(EV_NetServer*, EV_NetClientTcp* s) override { accepted.push_back(s); }
  void OnClose(EV_NetServer*, EV_NetClientTcp* s, int) override { closed.push_back(s); }
  void OnReceive(EV_NetServer*, EV_NetClientTcp* s, ev_base::EvMemPacket* p) override {
    const uint8_t* b = p->GetByteBuffer();
    messages.emplace_back(b, b + p->GetByteLimit());
    if (echo) {
      ev_base::EvMemPacket reply(ev_base::EvMemPacket::MAX_BYTES, ev_base::EvMemPacket::MAX_BITS);
      reply.BeginWrite();
      reply.WriteBytes(b, p->GetByteLimit());
      s->SendPacket(&reply);
    }
  }
  void OnError(EV_NetServer*, EV_NetClientTcp* s) override { errors.push_back(s); }
};

// The base started for each test, its root log open to every priority and
// each message kept in m_lines.
class NetLogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(evBaseInit("+[base.engine]\n[base]\n", nullptr, nullptr)) << evBaseError;
    g_pEvBase->GetRootLog()->SetPriority(EV_LOG_DEBUG);
    g_pEvBase->GetRootLog()->AddOutput(
        ev_base::SmartPtr<ev_base::EvLogOutput>(new Capture(&m_lines)));
  }
  void TearDown() override { evBaseExit(); }

  bool HasLine(const std::string& line) const {
    for (const std::string& l : m_lines)
      if (l == line) return true;
    return false;
  }

  int CountLines(const std::string& line) const {
    int n = 0;
    for (const std::string& l : m_lines)
      if (l == line) ++n;
    return n;
  }

  std::string AllLines() const {
    std::string all;
    for (const std::string& l : m_lines) all += l;
    return all;
  }

  std::vector<std::string> m_lines;
};

// A started network engine on a stepped clock.
class NetTest : public NetLogTest {
 protected:
  void SetUp() override {
    NetLogTest::SetUp();
    if (HasFatalFailure()) return;
    Now() = 1000000;
    EvNetSetClockSource(FakeNow);
    m_device = new EV_NetDeviceStd();
    ASSERT_TRUE(m_device->Init(m_ini));
  }

  void TearDown() override {
    if (m_device) {
      m_device->Shutdown();
      delete m_device;
    }
    EvNetSetClockSource(nullptr);
    NetLogTest::TearDown();
  }

  // One engine tick, the clock one millisecond on.
  void Tick() {
    Advance(1);
    m_device->Tick(1);
  }

  // Ticks until the condition holds, at most kWaitMs of real time.
  bool PumpUntil(const std::function<bool()>& done) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
    while (!done()) {
      if (std::chrono::steady_clock::now() > end) return false;
      Tick();
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return true;
  }

  void Pump(int rounds) {
    for (int i = 0; i < rounds; ++i) {
      Tick();
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
  }

  // A started server on an ephemeral loopback port.
  EV_NetServerTcp* StartServer(ServerEvents* events, int* port) {
    EV_NetServer* server = m_device->CreateServer(EV_NET_KIND_TCP);
    EXPECT_NE(server, nullptr);
    if (!server) return nullptr;
    EXPECT_TRUE(server->Listen("127.0.0.1", 0, events));
    auto* tcp = static_cast<EV_NetServerTcp*>(server);
    *port = tcp->GetLocalPort();
    EXPECT_GT(*port, 0);
    return tcp;
  }

  EV_NetClientTcp* StartClient(ClientEvents* events, int port) {
    EV_NetClient* client = m_device->CreateClient(EV_NET_KIND_TCP);
    EXPECT_NE(client, nullptr);
    if (!client) return nullptr;
    EXPECT_TRUE(client->Bind("localhost", 0, events));
    EXPECT_TRUE(client->Connect("127.0.0.1", port));
    return static_cast<EV_NetClientTcp*>(client);
  }

  // One message through a session.
  bool SendMessage(EV_NetClient* session, const Bytes& bytes) {
    ev_base::EvMemPacket p(ev_base::EvMemPacket::MAX_BYTES, ev_base::EvMemPacket::MAX_BITS);
    FillPacket(p, bytes);
    return session->SendPacket(&p);
  }

  // A loopback port that was free a moment ago: bound, read and let go.
  static void FreePort(int* port) {
    EV_NetSocket probe;
    ASSERT_TRUE(probe.Create(EV_NetSocket::TYPE_TCP, false));
    ASSERT_TRUE(probe.Bind("127.0.0.1", 0));
    ASSERT_TRUE(probe.GetLocalAddress(nullptr, port, nullptr));
  }

  // Client and server sessions established, handshake done.
  bool Connect(ServerEvents* serverEvents, ClientEvents* clientEvents, EV_NetClientTcp** client,
               int* port = nullptr) {
    int p = 0;
    if (!StartServer(serverEvents, &p)) return false;
    if (port) *port = p;
    *client = StartClient(clientEvents, p);
    if (!*client) return false;
    return PumpUntil([&] { return !clientEvents->connects.empty(); }) &&
           clientEvents->connects.back() == EV_NET_CONNECT_OK && serverEvents->accepted.size() == 1;
  }

  ev_base::EvIni m_ini;
  EV_NetDeviceStd* m_device = nullptr;
};

// A peer that speaks the protocol by hand over a plain socket.
class RawPeer {
 public:
  // Listens on an ephemeral loopback port.
  bool Listen() {
    if (!m_listen.Create(EV_NetSocket::TYPE_TCP, false)) return false;
    m_listen.SetReuseAddress(true);
    if (!m_listen.Bind("127.0.0.1", 0) || !m_listen.Listen()) return false;
    return m_listen.GetLocalAddress(nullptr, &m_port, nullptr);
  }
  int Port() const { return m_port; }

  bool TryAccept() {
    if (!m_listen.IsReadable()) return false;
    EV_NetSocket::Handle h = m_listen.Accept();
    if (!h) return false;
    m_sock.Attach(h);
    return true;
  }

  bool ConnectTo(int port) {
    if (!m_sock.Create(EV_NetSocket::TYPE_TCP, false)) return false;
    return m_sock.Connect("127.0.0.1", port, 0);
  }

  // Sends everything, waiting for room at most kWaitMs.
  bool Send(const Bytes& bytes) {
    size_t done = 0;
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
    while (done < bytes.size()) {
      int n = m_sock.Send(bytes.data() + done, static_cast<int>(bytes.size() - done));
      if (n < 0) return false;
      done += n;
      if (std::chrono::steady_clock::now() > end) return false;
    }
    return true;
  }

  // Reads what has arrived; false once the connection is gone.
  bool Drain() {
    uint8_t buf[65536];
    for (;;) {
      int n = m_sock.Receive(buf, sizeof buf, false);
      if (n < 0) {
        m_closed = true;
        return false;
      }
      if (n == 0) return true;
      m_in.insert(m_in.end(), buf, buf + n);
    }
  }

  // The next whole frame received, if any, unscrambled with key when given;
  // the flags stay as they came over the wire.
  bool NextFrame(WireFrame* out, const uint8_t* key = nullptr, int keyLength = 0) {
    Drain();
    if (m_in.size() < 7) return false;
    uint16_t size = GetU16(&m_in[3]);
    if (m_in.size() < 7u + size) return false;
    Bytes frame(m_in.begin(), m_in.begin() + 7 + size);
    m_in.erase(m_in.begin(), m_in.begin() + 7 + size);
    if ((frame[0] & 1) && key) XorFrame(frame, key, keyLength);
    out->flags = frame[0];
    out->bits = GetU16(&frame[1]);
    out->size = GetU16(&frame[3]);
    out->seq = GetU16(&frame[5]);
    out->body.assign(frame.begin() + 7, frame.end());
    return true;
  }

  void Close() { m_sock.Close(); }
  bool IsClosed() const { return m_closed; }
  EV_NetSocket& Socket() { return m_sock; }
  Bytes& Received() { return m_in; }

 private:
  EV_NetSocket m_listen;
  EV_NetSocket m_sock;
  int m_port = 0;
  Bytes m_in;
  bool m_closed = false;
};

// Bytes that LZO shrinks well.
inline Bytes Compressible(size_t n, uint8_t salt = 0) {
  Bytes b(n);
  for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>((i / 16) % 7 + salt);
  return b;
}

// Bytes that do not shrink.
inline Bytes Noise(size_t n, uint32_t seed = 12345) {
  Bytes b(n);
  uint32_t x = seed ? seed : 1;
  for (size_t i = 0; i < n; ++i) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    b[i] = static_cast<uint8_t>(x >> 11);
  }
  return b;
}

}  // namespace nettest
