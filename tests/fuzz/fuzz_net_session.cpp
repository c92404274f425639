// A live client session against a peer that speaks whatever the input says.
// The session connects over loopback TCP to a listening socket of ours, the
// way the client connects to its server; our end of the pair then plays the
// input as a program of steps: raw bytes, whole frames with the right
// sequence (scrambled with the key of the last handshake when asked), a
// handshake, engine ticks with the clock moved on, messages the session sends
// itself, and reading what it sent. Our end always closes with a reset, so
// no connection is left waiting and ports do not run out.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/core/ev_mem_packet.h"
#include "base/data/ev_ini.h"
#include "net/ev_net_client_tcp.h"
#include "net/ev_net_clock.h"
#include "net/ev_net_device.h"
#include "net/ev_net_packet.h"
#include "support/fuzz_support.h"

using ev_base::EvMemPacket;

namespace {

uint32_t g_now = 1000000;
uint32_t Now() { return g_now; }

// Whatever the session reports; a message is read the way a dispatcher
// starts reading one, and some are answered.
struct Listener : public EV_NetClientNotify {
  int connects = 0;
  int messages = 0;
  void OnConnect(EV_NetClient*, int) override { ++connects; }
  void OnReceive(EV_NetClient* session, EvMemPacket* packet) override {
    ++messages;
    uint16_t id = 0;
    packet->ReadBytes(&id, 2);
    uint32_t bits = 0;
    packet->SerializeBits(&bits, 3);
    if (id & 1) {
      EvMemPacket reply(EvMemPacket::MAX_BYTES, EvMemPacket::MAX_BITS);
      reply.BeginWrite();
      reply.WriteBytes(packet->GetByteBuffer(), packet->GetByteLimit());
      session->SendPacket(&reply);
    }
  }
  void OnDisconnect(EV_NetClient*, int) override {}
};

int Listening(int* port) {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return -1;
  sockaddr_in sa = {};
  sa.sin_family = AF_INET;
  sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof sa;
  if (bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0 || listen(fd, 16) != 0 ||
      getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &length) != 0) {
    close(fd);
    return -1;
  }
  *port = ntohs(sa.sin_port);
  return fd;
}

struct World {
  EV_NetDeviceStd* device = nullptr;
  int listener = -1;
  int port = 0;
};

World& TheWorld() {
  static World world;
  if (!world.device) {
    evfuzz::StartBase();
    EvNetSetClockSource(Now);
    world.device = new EV_NetDeviceStd();
    ev_base::EvIni ini;
    if (!world.device->Init(ini)) abort();
    world.listener = Listening(&world.port);
    if (world.listener < 0) abort();
  }
  return world;
}

void Tick(World& w, uint32_t ms) {
  g_now += ms;
  w.device->Tick(static_cast<int>(ms));
}

class Peer {
 public:
  explicit Peer(int fd) : m_fd(fd) {}
  ~Peer() {
    // A reset, not a close: neither end keeps the connection waiting.
    linger l = {1, 0};
    setsockopt(m_fd, SOL_SOCKET, SO_LINGER, &l, sizeof l);
    close(m_fd);
  }

  // Sends what the socket takes now; the rest is dropped, as a peer that
  // cannot wait would drop it.
  void Send(const std::string& bytes) {
    size_t done = 0;
    for (int tries = 0; done < bytes.size() && tries < 4; ++tries) {
      ssize_t n = send(m_fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL | MSG_DONTWAIT);
      if (n <= 0) break;
      done += static_cast<size_t>(n);
    }
  }

  void Drain() {
    char buffer[65536];
    for (int i = 0; i < 8; ++i)
      if (recv(m_fd, buffer, sizeof buffer, MSG_DONTWAIT) <= 0) break;
  }

  void Frame(uint8_t flags, uint16_t bits, const std::string& body, bool nextSequence) {
    std::string f;
    f.push_back(static_cast<char>(flags));
    f.push_back(static_cast<char>(bits));
    f.push_back(static_cast<char>(bits >> 8));
    f.push_back(static_cast<char>(body.size()));
    f.push_back(static_cast<char>(body.size() >> 8));
    f.push_back(static_cast<char>(m_sequence));
    f.push_back(static_cast<char>(m_sequence >> 8));
    f += body;
    if ((flags & EV_NET_FLAG_SCRAMBLED) && m_keyed)
      for (size_t i = 5, k = 0; i < f.size(); ++i, k = (k + 1) % EV_NET_KEY_SIZE) f[i] ^= m_key[k];
    if (nextSequence) m_sequence = EvNetNextSequence(m_sequence);
    Send(f);
  }

  void Handshake(uint32_t check, uint32_t seed) {
    std::string body;
    auto put = [&body](uint32_t v, int n) {
      for (int i = 0; i < n; ++i) body.push_back(static_cast<char>(v >> (8 * i)));
    };
    put(EV_NET_MSG_HANDSHAKE, 2);
    put(check, 4);
    put(seed, 4);
    Frame(EV_NET_FLAG_MARK | EV_NET_FLAG_SYSTEM, 0, body, true);
    if (seed) EV_NetClientTcp::MakeKey(seed, m_key);
    m_keyed = seed != 0;
  }

  void SetSequence(uint16_t s) { m_sequence = s; }

 private:
  int m_fd;
  uint16_t m_sequence = 0;
  uint8_t m_key[EV_NET_KEY_SIZE] = {};
  bool m_keyed = false;
};

int AcceptPeer(World& w) {
  pollfd p = {w.listener, POLLIN, 0};
  for (int i = 0; i < 200; ++i) {
    if (poll(&p, 1, 10) > 0) return accept(w.listener, nullptr, nullptr);
    Tick(w, 1);
  }
  return -1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  World& w = TheWorld();
  Listener listener;
  EV_NetClient* session = w.device->CreateClient(EV_NET_KIND_TCP);
  // A session that closes is deleted by the engine's tick; ask before each
  // use, comparing pointers only (a cast would read the freed object).
  const EV_NetClientTcp* tcp = static_cast<EV_NetClientTcp*>(session);
  auto alive = [&] { return w.device->HasClient(tcp); };
  if (!session->Bind("127.0.0.1", 0, &listener) || !session->Connect("127.0.0.1", w.port)) {
    session->Release(0);
    Tick(w, 1);
    return 0;
  }
  int fd = AcceptPeer(w);
  if (fd < 0) {
    fprintf(stderr, "fuzz: loopback accept failed (%d)\n", errno);
    abort();
  }
  {
    Peer peer(fd);
    // The session takes its connection as soon as the socket is writable.
    for (int i = 0; i < 100 && alive() && session->GetState() == EV_NET_STATE_CONNECTING; ++i)
      Tick(w, 1);

    evfuzz::Reader in(data, size);
    int steps = 0;
    while (!in.Empty() && ++steps < 256) {
      switch (in.U8() % 8) {
        case 0: peer.Send(in.Field()); break;
        case 1: {
          uint8_t flags = in.U8();
          uint16_t bits = in.U16();
          peer.Frame(flags, bits, in.Field(), true);
          break;
        }
        case 2: {
          uint32_t check = in.Bool() ? EV_NET_PROTOCOL_CHECK : in.U32();
          peer.Handshake(check, in.U32());
          break;
        }
        case 3: {
          int ticks = in.U8() % 16 + 1;
          uint32_t ms = in.U16();
          for (int i = 0; i < ticks; ++i) Tick(w, ms);
          break;
        }
        case 4: {
          std::string bytes = in.Field();
          EvMemPacket packet(EvMemPacket::MAX_BYTES, EvMemPacket::MAX_BITS);
          packet.BeginWrite();
          packet.WriteBytes(bytes.data(), static_cast<int>(bytes.size()));
          if (alive()) session->SendPacket(&packet);
          break;
        }
        case 5: peer.Drain(); break;
        case 6: peer.SetSequence(in.U16()); break;
        default: {
          // A frame with a wrong sequence, or compressed, or both.
          uint8_t flags = in.U8();
          peer.Frame(flags, 0, in.Field(), false);
          break;
        }
      }
      Tick(w, 1);
    }
    for (int i = 0; i < 4; ++i) Tick(w, 1);
    EV_NetStats stats;
    if (alive()) session->GetStats(&stats);
  }
  // Our end is gone with a reset; the session sees it and is let go.
  Tick(w, 1);
  if (alive()) session->Release(0);
  Tick(w, 1);
  if (w.device->GetClientCount() != 0) {
    fprintf(stderr, "fuzz: a released session was not deleted\n");
    abort();
  }
  return 0;
}
