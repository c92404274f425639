// Server messages through the client's listener into the start stage's
// channel (its own 4 handlers and 30 of the bench's), against calling the
// same handler directly. Each pass hands 100,000 messages over, cycling
// through the 30 ids. The start stage is made as the client makes it, so the
// program starts the script engine it needs first.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "base/core/ev_base.h"
#include "base/core/ev_mem_packet.h"
#include "ev_bench_ratio.h"
#include "game_client.h"
#include "game_stage.h"
#include "net_notify.h"

namespace {

const int kHandlers = 30;
const int kMessages = 100000;
const int kFirstId = 2000;

int64_t g_sum = 0;

// Thirty handlers that each read their field.
template <int N>
int32_t Handler(ev_base::EvMemPacket* packet) {
  uint32_t value = 0;
  packet->SerializeValue(value);
  g_sum += value + N;
  return 0;
}

template <int... N>
std::vector<CmdFunction> MakeHandlers(std::integer_sequence<int, N...>) {
  return {&Handler<N>...};
}

struct Shared {
  CGameClient* client = nullptr;
  std::vector<CmdFunction> handlers;
  std::vector<ev_base::EvMemPacket*> packets;  // one per id: u16 id, u32 field
  bool ok = false;

  Shared() {
    handlers = MakeHandlers(std::make_integer_sequence<int, kHandlers>());
    client = new CGameClient();
    SetGameClient(client);
    // The start stage runs its login script when it is made: the script
    // engine is started (main) and the script lies where the stage looks.
    if (!client->CreateStage("gs_start", nullptr)) {
      fprintf(stderr, "bench: the start stage was not made\n");
      return;
    }
    client->SetStage("gs_start");
    CGameStage* stage = client->GetCurrentStage();
    if (!stage) return;
    for (int i = 0; i < kHandlers; ++i) {
      stage->RegisterCmd(kFirstId + i, handlers[i], "bench", "");
      uint8_t bytes[6] = {static_cast<uint8_t>((kFirstId + i) & 0xFF), static_cast<uint8_t>((kFirstId + i) >> 8),
                          static_cast<uint8_t>(i), 0, 0, 0};
      ev_base::EvMemPacket* p = new ev_base::EvMemPacket();
      p->LoadForRead(bytes, sizeof bytes, nullptr, 0);
      packets.push_back(p);
    }
    ok = true;
  }
};

Shared& Get() {
  static Shared shared;
  return shared;
}

// The baseline reads the id the same way and calls its handler straight from
// a table, behind a call the compiler cannot see through.
__attribute__((noinline)) void DirectCall(const std::vector<CmdFunction>& handlers, ev_base::EvMemPacket* packet) {
  uint16_t id = 0;
  packet->SerializeValue(id);
  if (packet->IsError()) return;
  handlers[static_cast<int16_t>(id) - kFirstId](packet);
}

void BM_NotifyToStageChannel(benchmark::State& state) {
  Shared& s = Get();
  if (!s.ok) {
    state.SkipWithError("no stage to deliver to");
    return;
  }
  CNetNotify notify;
  for (auto _ : state) {
    for (int m = 0; m < kMessages; ++m) {
      ev_base::EvMemPacket* p = s.packets[m % kHandlers];
      p->SetPositions(0, 0);
      benchmark::DoNotOptimize(p);
      notify.OnReceive(nullptr, p);
    }
    benchmark::ClobberMemory();
  }
  benchmark::DoNotOptimize(g_sum);
  state.SetItemsProcessed(state.iterations() * kMessages);
}
BENCHMARK(BM_NotifyToStageChannel);

void BM_DirectHandlerCall(benchmark::State& state) {
  Shared& s = Get();
  if (!s.ok) {
    state.SkipWithError("no handlers to call");
    return;
  }
  for (auto _ : state) {
    for (int m = 0; m < kMessages; ++m) {
      ev_base::EvMemPacket* p = s.packets[m % kHandlers];
      p->SetPositions(0, 0);
      benchmark::DoNotOptimize(p);
      DirectCall(s.handlers, p);
    }
    benchmark::ClobberMemory();
  }
  benchmark::DoNotOptimize(g_sum);
  state.SetItemsProcessed(state.iterations() * kMessages);
}
BENCHMARK(BM_DirectHandlerCall);

// The engine the start stage needs: the script engine, in a scratch folder
// holding the stage's login script where its look-up finds it.
bool StartEngine(std::string* folder) {
  char pattern[] = "/tmp/bench_client_net_XXXXXX";
  const char* made = mkdtemp(pattern);
  if (!made || chdir(made) != 0) return false;
  *folder = made;
  const std::string dir = *folder + "/local/loginsession";
  if (system(("mkdir -p '" + dir + "'").c_str()) != 0) return false;
  FILE* f = fopen((dir + "/login.lua").c_str(), "wb");
  if (!f) return false;
  fputs("-- the login scene of the benchmark: empty\n", f);
  fclose(f);
  return evBaseInit(
      "+[base.engine]\nscript = \"local,EvScriptMgr\"\n[base]\nName = bench\n[script]\nlanguage = \"lua\"\n"
      "log = false\n[base.log]\nPriority = 3\n",
      nullptr, nullptr);
}

}  // namespace

int main(int argc, char** argv) {
  std::string folder;
  if (!StartEngine(&folder)) {
    fprintf(stderr, "bench: the engine did not start: %s\n", evBaseError);
    return 1;
  }
  int rc = ev_bench::RunWithRatios(argc, argv,
                                   {{"100,000 messages: listener and stage channel vs direct handler call",
                                     "BM_NotifyToStageChannel", "BM_DirectHandlerCall", 0}});
  if (!Get().ok) rc = 1;
  evBaseExit();
  if (system(("rm -rf '" + folder + "'").c_str()) != 0) fprintf(stderr, "cleanup of %s failed\n", folder.c_str());
  return rc;
}
