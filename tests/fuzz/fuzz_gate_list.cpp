// The list server's reply as the start stage's gate-list query takes it. A
// list server of ours (the engine's own TCP server on loopback) waits for the
// query's request byte and answers with the input as the reply's bytes; the
// query reads it (kind, address text, port, one more byte) and hands the
// address to a start stage, or fails and re-arms. The first byte splits the
// input: bit 0 sends the rest as two replies (cut in the middle), bit 1 lets
// the list server close the connection after its reply.
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "base/core/ev_base.h"
#include "base/core/ev_mem_packet.h"
#include "gs_loginsession/game_stage_start.h"
#include "gs_loginsession/get_gate_list.h"
#include "net/ev_net_client.h"
#include "net/ev_net_client_tcp.h"
#include "net/ev_net_device.h"
#include "net/ev_net_server.h"
#include "support/fuzz_support.h"

namespace {

const char kIni[] = "[base.engine]\nnet = \"local,EV_NetDeviceStd\"\n[base]\n";

int64_t g_seconds = 1000;
int64_t Seconds() { return g_seconds; }

// The list server: keeps the session that sent the request byte.
struct ListServer : EV_NetServerNotify {
  EV_NetClientTcp* asking = nullptr;
  int requests = 0;
  void OnAccept(EV_NetServer*, EV_NetClientTcp*) override {}
  void OnClose(EV_NetServer*, EV_NetClientTcp* session, int) override {
    if (session == asking) asking = nullptr;
  }
  void OnReceive(EV_NetServer*, EV_NetClientTcp* session, ev_base::EvMemPacket* packet) override {
    uint8_t request = 0;
    if (packet->ReadBytes(&request, 1) && request == CGetGateList::LIST_REQUEST) {
      asking = session;
      ++requests;
    }
  }
  void OnError(EV_NetServer*, EV_NetClientTcp* session) override {
    if (session == asking) asking = nullptr;
  }
};

struct World {
  EV_NetDeviceStd* device = nullptr;
  EV_NetServer* server = nullptr;
  ListServer list;
  int port = 0;
};

World& TheWorld() {
  static World w;
  if (!w.device) {
    evfuzz::StartBase(kIni);
    w.device = dynamic_cast<EV_NetDeviceStd*>(g_pEvBase->FindEngine("net"));
    if (!w.device) abort();
    CGetGateList::SetClock(&Seconds);
    w.server = w.device->CreateServer(EV_NET_KIND_TCP);
    if (!w.server || !w.server->Listen("127.0.0.1", 0, &w.list)) {
      fprintf(stderr, "gate_list: the list server cannot listen\n");
      abort();
    }
    w.port = static_cast<EV_NetServerTcp*>(w.server)->GetLocalPort();
  }
  return w;
}

void Tick(World& w, int times) {
  for (int i = 0; i < times; ++i) w.device->Tick(1);
}

// Ticks until done, for at most a few seconds of real time: a loaded machine
// delivers loopback traffic late, and a bound in ticks alone would call that
// a fault.
template <class Done>
bool TickUntil(World& w, Done done) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  for (int i = 0; !done(); ++i) {
    if (std::chrono::steady_clock::now() > end) return false;
    Tick(w, 1);
    if (i > 200) usleep(100);
  }
  return true;
}

void Reply(World& w, const std::string& bytes) {
  if (!w.list.asking) return;
  ev_base::EvMemPacket packet(ev_base::EvMemPacket::MAX_BYTES, ev_base::EvMemPacket::MAX_BITS);
  packet.BeginWrite();
  packet.WriteBytes(bytes.data(), static_cast<int>(bytes.size()));
  w.list.asking->SendPacket(&packet);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  World& w = TheWorld();
  evfuzz::Reader in(data, size);
  const uint8_t mode = in.U8();
  std::string reply = in.Rest();
  if (reply.size() > static_cast<size_t>(ev_base::EvMemPacket::MAX_BYTES))
    reply.resize(ev_base::EvMemPacket::MAX_BYTES);
  const size_t clients = w.device->GetClientCount();
  {
    CGameStageStart stage;
    CGetGateList query("127.0.0.1", static_cast<uint16_t>(w.port), &stage);
    w.list.asking = nullptr;
    // The first tick arms the query, the second connects.
    g_seconds += CGetGateList::ARM_DELAY_S + 1;
    query.Tick();
    query.Tick();
    TickUntil(w, [&] { return w.list.asking != nullptr; });
    if (!w.list.asking) {
      fprintf(stderr, "gate_list: the query never asked (%s)\n", query.GetLastFailure().c_str());
      abort();
    }
    if (mode & 1) {
      Reply(w, reply.substr(0, reply.size() / 2));
      Tick(w, 20);
      Reply(w, reply.substr(reply.size() / 2));
    } else {
      Reply(w, reply);
    }
    if ((mode & 2) && w.list.asking) {
      w.list.asking->Release(0);
      w.list.asking = nullptr;
    }
    for (int i = 0; i < 200 && !query.IsFinished() && query.HasConnection(); ++i) {
      Tick(w, 1);
      query.Tick();
    }
    // A reply that was read hands its address on whole.
    if (query.IsFinished() && stage.GetServerAddressText().size() >= reply.size()) {
      fprintf(stderr, "gate_list: an address longer than its reply\n");
      abort();
    }
    // The query's connection goes with it.
  }
  if (w.list.asking) w.list.asking->Release(0);
  w.list.asking = nullptr;
  TickUntil(w, [&] { return w.device->GetClientCount() <= clients; });
  if (w.device->GetClientCount() > clients) {
    fprintf(stderr, "gate_list: %zu sessions left over\n", w.device->GetClientCount() - clients);
    abort();
  }
  return 0;
}
