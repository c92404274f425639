// The loopback test server's reading of client messages. The server runs on
// the engine's network device with its own event list and accounts; a client
// session of ours connects to one of its three listeners and, when the input
// asks, first walks the login road to a later state (logged in at the login
// server, holding the tokens at the game server, or in the game); then it
// sends the input's messages. The first byte picks the listener (value % 3)
// and the road ((value / 3) % 3); the rest is messages, each a u16 length and
// that many bytes (the message id first).
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/core/ev_base.h"
#include "base/core/ev_mem_packet.h"
#include "net/ev_net_client.h"
#include "net/ev_net_client_tcp.h"
#include "net/ev_net_device.h"
#include "support/fuzz_support.h"
#include "support/loopback/loopback_messages.h"
#include "support/loopback/loopback_server.h"

namespace {

const char kIni[] = "[base.engine]\nnet = \"local,EV_NetDeviceStd\"\n[base]\n";
// The sample account and the MD5 of its password, as the client sends it.
const char kAccount[] = "loopback";
const char kSecret[] = "742a7604699c568aa19a0ddd73085575";
constexpr int kMaxMessages = 64;

struct Client : EV_NetClientNotify {
  EV_NetClientTcp* session = nullptr;
  std::vector<std::string> received;
  bool connected = false;
  bool closed = false;

  bool Open(EV_NetDevice* device, int port) {
    EV_NetClient* c = device->CreateClient(EV_NET_KIND_TCP);
    if (!c) return false;
    session = static_cast<EV_NetClientTcp*>(c);
    if (!c->Bind("localhost", 0, this) || !c->Connect("127.0.0.1", port)) {
      Close();
      return false;
    }
    return true;
  }
  void Close() {
    if (session) session->Release(0);
    session = nullptr;
  }
  void Send(const std::string& bytes) {
    if (!session) return;
    ev_base::EvMemPacket p(ev_base::EvMemPacket::MAX_BYTES, ev_base::EvMemPacket::MAX_BITS);
    p.BeginWrite();
    p.WriteBytes(bytes.data(), static_cast<int>(bytes.size()));
    session->SendPacket(&p);
  }
  void OnConnect(EV_NetClient*, int result) override {
    connected = result == EV_NET_CONNECT_OK;
    if (!connected) closed = true;
  }
  void OnReceive(EV_NetClient*, ev_base::EvMemPacket* packet) override {
    received.emplace_back(reinterpret_cast<const char*>(packet->GetByteBuffer()), packet->GetByteLimit());
  }
  void OnDisconnect(EV_NetClient*, int) override {
    closed = true;
    session = nullptr;
  }
};

struct World {
  EV_NetDeviceStd* device = nullptr;
  LoopbackServer* server = nullptr;
};

World& TheWorld() {
  static World w;
  if (!w.device) {
    evfuzz::StartBase(kIni);
    w.device = dynamic_cast<EV_NetDeviceStd*>(g_pEvBase->FindEngine("net"));
    if (!w.device) abort();
    w.server = new LoopbackServer(w.device);
    if (!w.server->GetEvents().LoadFile(LOOPBACK_EVENT_LIST) || !w.server->GetData().LoadFile(LOOPBACK_ACCOUNTS)) {
      fprintf(stderr, "loopback: the server's lists do not load\n");
      abort();
    }
    w.server->GetScenario().queueStepMs = 0;
    if (!w.server->Start(LoopbackServer::Config())) {
      fprintf(stderr, "loopback: the server cannot listen\n");
      abort();
    }
  }
  return w;
}

void Step(World& w, int times = 1) {
  for (int i = 0; i < times; ++i) {
    w.device->Tick(1);
    w.server->Update(1);
  }
}

// Steps until done, for at most a few seconds of real time: a loaded machine
// delivers loopback traffic late, and a bound in steps alone would call that
// a fault.
template <class Done>
bool StepUntil(World& w, Done done) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  for (int i = 0; !done(); ++i) {
    if (std::chrono::steady_clock::now() > end) return false;
    Step(w);
    if (i > 200) usleep(100);
  }
  return true;
}

// Opens a session to the port and ticks until it is connected.
bool Connect(World& w, Client& c, int port) {
  if (!c.Open(w.device, port)) return false;
  StepUntil(w, [&] { return c.connected || c.closed; });
  return c.connected;
}

// Ticks until the client holds a message with the id, or gives up.
bool Await(World& w, Client& c, uint16_t id) {
  bool found = false;
  StepUntil(w, [&] {
    for (const std::string& m : c.received)
      if (m.size() >= 2 && static_cast<uint8_t>(m[0]) + (static_cast<uint8_t>(m[1]) << 8) == id) found = true;
    return found || c.closed;
  });
  return found;
}

std::string U16(uint16_t v) { return std::string{static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)}; }
std::string Text(const std::string& s) { return U16(static_cast<uint16_t>(s.size() + 1)) + s + '\0'; }
template <class T>
std::string Raw(T v) {
  return std::string(reinterpret_cast<const char*>(&v), sizeof v);
}

// Logs in at the login server and picks the world: the redirect's tokens are
// the server's last ones afterwards.
bool LogIn(World& w, Client& login) {
  if (!Await(w, login, A2C_LOGIN_START)) return false;
  login.Send(U16(C2A_LOGIN) + Text(kAccount) + Text(kSecret));
  if (!Await(w, login, A2C_LOGIN_RET)) return false;
  return true;
}

bool Redirect(World& w, Client& login) {
  login.Send(U16(C2A_SELECT_WORLD) + Raw<uint64_t>(1));
  return Await(w, login, A2C_REDIR);
}

void Abandon(Client& c) {
  c.Close();
  c.received.clear();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  World& w = TheWorld();
  // An input may delete or make roles: each one starts from the same accounts.
  if (!w.server->GetData().LoadFile(LOOPBACK_ACCOUNTS)) abort();
  evfuzz::Reader in(data, size);
  const uint8_t mode = in.U8();
  const int listener = mode % 3;
  const int road = (mode / 3) % 3;
  const size_t clients = w.device->GetClientCount();
  Client login, target;
  Client* fuzzed = &target;
  bool ready = true;
  if (listener == 0) {
    ready = Connect(w, target, w.server->GetListPort());
  } else if (listener == 1) {
    ready = Connect(w, target, w.server->GetLoginPort());
    if (ready && road >= 1) ready = LogIn(w, target);
  } else {
    if (road >= 1) {
      ready = Connect(w, login, w.server->GetLoginPort()) && LogIn(w, login) && Redirect(w, login);
      Abandon(login);
    }
    if (ready) ready = Connect(w, target, w.server->GetGamePort());
    if (ready && road >= 1) {
      uint32_t t1 = 0, t2 = 0;
      uint64_t t3 = 0;
      w.server->GetLastTokens(&t1, &t2, &t3);
      target.Send(U16(C2S_LOGIN) + Raw(t1) + Raw(t2) + Raw(t3));
      ready = Await(w, target, S2C_LIST_CHAR);
    }
    if (ready && road >= 2) {
      target.Send(U16(C2S_ENTER_GAME) + Raw<int64_t>(1001) + Text(""));
      ready = Await(w, target, S2C_ENTER_GAME);
    }
  }
  if (!ready) {
    fprintf(stderr, "loopback: the road to listener %d, step %d failed\n", listener, road);
    abort();
  }
  for (int n = 0; n < kMaxMessages && !in.Empty() && fuzzed->session; ++n) {
    const uint16_t length = in.U16();
    fuzzed->Send(in.Bytes(length));
    Step(w, 4);
  }
  Step(w, 20);
  Abandon(login);
  Abandon(target);
  StepUntil(w, [&] { return w.device->GetClientCount() <= clients && w.server->GetSessionCount() == 0; });
  if (w.device->GetClientCount() > clients || w.server->GetSessionCount() > 0) {
    fprintf(stderr, "loopback: %d server sessions left over\n", w.server->GetSessionCount());
    abort();
  }
  return 0;
}
