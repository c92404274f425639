// Shared pieces of the loopback server tests: a started base and network
// engine on a stepped clock (the network tests' fixture), a loopback server
// on that engine loaded with the fixture data, a scripted client on the
// network layer's own client session, and a builder for expected bytes.
// Every wait is bounded in real time; all traffic stays on 127.0.0.1.
#pragma once

#include <string>
#include <vector>

#include "base/core/ev_md5.h"
#include "base/core/ev_mem_packet.h"
#include "sdk/net/net_test_util.h"
#include "support/loopback/loopback_messages.h"
#include "support/loopback/loopback_server.h"

namespace lbtest {

using nettest::Bytes;

inline std::string FixtureDir() { return std::string(EV_TEST_FIXTURES) + "/loopback"; }

inline std::string Md5Hex(const std::string& text) {
  EvMD5 md5;
  md5.DigestBuffer(text.data(), text.size());
  return md5.GetHexString();
}

// Expected bytes, written field by field as the packet writes them.
struct Wire {
  Bytes b;
  Wire& U8(unsigned v) {
    b.push_back(static_cast<uint8_t>(v));
    return *this;
  }
  Wire& U16(unsigned v) {
    nettest::PutU16(b, v);
    return *this;
  }
  Wire& U32(uint32_t v) {
    nettest::PutU32(b, v);
    return *this;
  }
  Wire& U64(uint64_t v) {
    U32(static_cast<uint32_t>(v));
    return U32(static_cast<uint32_t>(v >> 32));
  }
  // u16 length + 1, the bytes, NUL.
  Wire& Str(const std::string& s) {
    U16(static_cast<unsigned>(s.size() + 1));
    b.insert(b.end(), s.begin(), s.end());
    return U8(0);
  }
  Wire& Raw(const Bytes& more) {
    b.insert(b.end(), more.begin(), more.end());
    return *this;
  }
};

// One message as a client sees it: the byte part and the bits.
struct Message {
  Bytes bytes;
  std::vector<int> bits;
  int Id() const { return bytes.size() >= 2 ? nettest::GetU16(bytes.data()) : -1; }
};

// A client of the road on the network layer's client session.
class ScriptedClient : public EV_NetClientNotify {
 public:
  std::vector<int> connects;
  std::vector<Message> messages;
  int disconnects = 0;
  EV_NetClientTcp* session = nullptr;

  bool Open(EV_NetDevice* device, int port) {
    EV_NetClient* c = device->CreateClient(EV_NET_KIND_TCP);
    if (!c || !c->Bind("localhost", 0, this) || !c->Connect("127.0.0.1", port)) return false;
    session = static_cast<EV_NetClientTcp*>(c);
    return true;
  }
  void Close() {
    if (session) session->Release(0);
    session = nullptr;
  }
  bool Send(const Bytes& bytes, const std::vector<int>& bits = {}) {
    ev_base::EvMemPacket p(ev_base::EvMemPacket::MAX_BYTES, ev_base::EvMemPacket::MAX_BITS);
    p.BeginWrite();
    p.WriteBytes(bytes.data(), static_cast<int>(bytes.size()));
    for (int bit : bits) {
      uint32_t v = static_cast<uint32_t>(bit);
      p.SerializeBits(&v, 1);
    }
    return session && session->SendPacket(&p);
  }

  void OnConnect(EV_NetClient*, int result) override { connects.push_back(result); }
  void OnReceive(EV_NetClient*, ev_base::EvMemPacket* packet) override {
    Message m;
    m.bytes.assign(packet->GetByteBuffer(), packet->GetByteBuffer() + packet->GetByteLimit());
    int bits = packet->GetBitLimit();
    for (int i = 0; i < bits; ++i) {
      uint32_t v = 0;
      packet->SerializeBits(&v, 1);
      m.bits.push_back(static_cast<int>(v));
    }
    messages.push_back(m);
  }
  void OnDisconnect(EV_NetClient*, int) override {
    ++disconnects;
    session = nullptr;
  }
};

// The base, a network engine on a stepped clock and a started server whose
// data are the fixture files.
class LoopbackTest : public nettest::NetTest {
 protected:
  void SetUp() override {
    nettest::NetTest::SetUp();
    if (HasFatalFailure()) return;
    m_server.reset(new LoopbackServer(m_device));
    ASSERT_TRUE(m_server->GetEvents().LoadFile(LOOPBACK_EVENT_LIST));
    ASSERT_TRUE(m_server->GetData().LoadFile((FixtureDir() + "/accounts.txt").c_str()));
    ASSERT_TRUE(m_server->GetClientData().Load(FixtureDir() + "/client"));
    m_server->GetScenario().queueStepMs = 0;
    ASSERT_TRUE(m_server->Start(LoopbackServer::Config()));
  }
  void TearDown() override {
    m_clients.clear();
    m_server.reset();
    nettest::NetTest::TearDown();
  }

  // One engine tick and one server update, the clock one millisecond on.
  void Step() {
    nettest::Advance(1);
    m_device->Tick(1);
    m_server->Update(1);
  }
  bool Until(const std::function<bool()>& done) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(nettest::kWaitMs);
    while (!done()) {
      if (std::chrono::steady_clock::now() > end) return false;
      Step();
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return true;
  }

  // A connected client of one of the three servers.
  ScriptedClient* Connect(int port) {
    m_clients.emplace_back(new ScriptedClient());
    ScriptedClient* c = m_clients.back().get();
    EXPECT_TRUE(c->Open(m_device, port));
    EXPECT_TRUE(Until([&] { return !c->connects.empty(); }));
    EXPECT_EQ(c->connects.size() ? c->connects[0] : -1, EV_NET_CONNECT_OK);
    return c;
  }
  // The next message after the count already seen.
  bool Next(ScriptedClient* c, size_t seen, Message* out) {
    if (!Until([&] { return c->messages.size() > seen; })) return false;
    *out = c->messages[seen];
    return true;
  }
  bool Disconnected(ScriptedClient* c) {
    return Until([&] { return c->disconnects > 0; });
  }

  // The login request as the client writes it.
  static Bytes LoginRequest(const std::string& account, const std::string& password) {
    return Wire().U16(C2A_LOGIN).Str(account).Str(password).b;
  }
  // Through the login server up to the redirect, on a fresh connection;
  // the redirect message is kept in m_redirect.
  bool LoginAndRedirect(const std::string& account, const std::string& password) {
    ScriptedClient* login = Connect(m_server->GetLoginPort());
    Message m;
    if (!Next(login, 0, &m) || m.Id() != A2C_LOGIN_START) return false;
    if (!login->Send(LoginRequest(account, Md5Hex(password))) || !Next(login, 1, &m) || m.Id() != A2C_LOGIN_RET)
      return false;
    if (!login->Send(Wire().U16(C2A_SELECT_WORLD).U64(m_server->GetData().GetWorlds()[0].key).b)) return false;
    if (!Next(login, 2, &m_redirect) || m_redirect.Id() != A2C_REDIR) return false;
    login->Close();
    return true;
  }
  // The game login with the tokens of the last redirect.
  Bytes GameLogin() const {
    uint32_t t1 = 0, t2 = 0;
    uint64_t t3 = 0;
    m_server->GetLastTokens(&t1, &t2, &t3);
    return Wire().U16(C2S_LOGIN).U32(t1).U32(t2).U64(t3).b;
  }
  Message m_redirect;

  std::unique_ptr<LoopbackServer> m_server;
  std::vector<std::unique_ptr<ScriptedClient>> m_clients;
};

// Fixture accounts: typed "tester" (password "secret"), token "platform"
// (token "tok-123"), "pinner" (PIN "2468", bytes 1,2,3), "guarded"
// (security "guard"), "temp" (7199 seconds). "tester" has two roles.
const char kTesterPassword[] = "secret";

}  // namespace lbtest
