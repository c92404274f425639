// Framing and unframing 100,000 messages of 64 to 2,048 bytes the way a
// session does it (build, number, compress; parse, decompress, load into the
// receive packet), against calling LZO1X-1 compression and safe
// decompression on the same bodies.
#include <benchmark/benchmark.h>
#include <lzo/lzo1x.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "base/core/ev_mem_packet.h"
#include "net/ev_net_packet.h"
#include "ev_bench_ratio.h"

using ev_base::EvMemPacket;

namespace {

constexpr int kMessages = 100000;
constexpr int kDistinct = 1000;  // bodies cycled through
constexpr int kMinBytes = 64;
constexpr int kMaxBytes = 2048;

uint32_t Next(uint32_t& x) {
  x ^= x << 13;
  x ^= x >> 17;
  x ^= x << 5;
  return x;
}

// Bodies shaped like game messages: small numbers, ids, repeated names and
// coordinates, so that compression pays as it does on the wire.
const std::vector<std::vector<uint8_t>>& Bodies() {
  static std::vector<std::vector<uint8_t>> bodies = [] {
    static const char* const kNames[] = {"guard_captain", "river_village", "iron_sword",
                                         "healing_herb", "north_gate", "merchant"};
    std::vector<std::vector<uint8_t>> all(kDistinct);
    uint32_t x = 2463534242u;
    for (auto& body : all) {
      size_t size = kMinBytes + Next(x) % (kMaxBytes - kMinBytes + 1);
      while (body.size() < size) {
        switch (Next(x) % 4) {
          case 0: {  // an entity record
            uint32_t id = 100000 + Next(x) % 64;
            int16_t pos[3] = {static_cast<int16_t>(Next(x) % 512), 0,
                              static_cast<int16_t>(Next(x) % 512)};
            body.insert(body.end(), reinterpret_cast<uint8_t*>(&id),
                        reinterpret_cast<uint8_t*>(&id) + 4);
            body.insert(body.end(), reinterpret_cast<uint8_t*>(pos),
                        reinterpret_cast<uint8_t*>(pos) + 6);
            break;
          }
          case 1: {  // a name
            const char* name = kNames[Next(x) % 6];
            body.push_back(static_cast<uint8_t>(strlen(name)));
            body.insert(body.end(), name, name + strlen(name));
            break;
          }
          case 2:  // a run of flags
            body.insert(body.end(), 8, static_cast<uint8_t>(Next(x) % 3));
            break;
          default:  // a few random bytes
            for (int i = 0; i < 4; ++i) body.push_back(static_cast<uint8_t>(Next(x)));
        }
      }
      body.resize(size);
    }
    return all;
  }();
  return bodies;
}

std::vector<std::unique_ptr<EvMemPacket>>& Packets() {
  static std::vector<std::unique_ptr<EvMemPacket>> packets = [] {
    std::vector<std::unique_ptr<EvMemPacket>> all;
    for (const auto& body : Bodies()) {
      all.emplace_back(new EvMemPacket(kMaxBytes, 0));
      all.back()->BeginWrite();
      all.back()->WriteBytes(body.data(), static_cast<int>(body.size()));
    }
    return all;
  }();
  return packets;
}

void BM_FrameAndUnframe(benchmark::State& state) {
  auto& packets = Packets();
  std::unique_ptr<EV_NetPacket> send(new EV_NetPacket());
  std::unique_ptr<EV_NetPacket> recv(new EV_NetPacket());
  EvMemPacket in(EvMemPacket::MAX_BYTES, EvMemPacket::MAX_BITS);
  uint16_t seq = 0;
  int64_t wire = 0;
  for (auto _ : state) {
    for (int i = 0; i < kMessages; ++i) {
      EvMemPacket& p = *packets[i % kDistinct];
      send->Build(p);
      send->SetSequence(seq);
      seq = EvNetNextSequence(seq);
      send->Compress();
      int n = recv->Parse(send->GetFrame(), send->GetFrameLength());
      wire += n;
      if (recv->IsCompressed() && !recv->Decompress()) state.SkipWithError("decompress");
      if (!recv->LoadInto(in)) state.SkipWithError("load");
      benchmark::DoNotOptimize(in.GetByteBuffer()[0]);
    }
  }
  state.counters["wire_bytes_per_msg"] =
      static_cast<double>(wire) / (static_cast<double>(state.iterations()) * kMessages);
}
BENCHMARK(BM_FrameAndUnframe)->Unit(benchmark::kMillisecond);

// The same with the session key applied both ways.
void BM_FrameAndUnframeScrambled(benchmark::State& state) {
  auto& packets = Packets();
  std::unique_ptr<EV_NetPacket> send(new EV_NetPacket());
  std::unique_ptr<EV_NetPacket> recv(new EV_NetPacket());
  EvMemPacket in(EvMemPacket::MAX_BYTES, EvMemPacket::MAX_BITS);
  uint8_t key[32];
  for (int i = 0; i < 32; ++i) key[i] = static_cast<uint8_t>(i * 7 + 1);
  for (auto _ : state) {
    for (int i = 0; i < kMessages; ++i) {
      send->Build(*packets[i % kDistinct]);
      send->Compress();
      send->Scramble(key, 32);
      recv->Parse(send->GetFrame(), send->GetFrameLength());
      recv->Unscramble(key, 32);
      if (recv->IsCompressed()) recv->Decompress();
      recv->LoadInto(in);
      benchmark::DoNotOptimize(in.GetByteBuffer()[0]);
    }
  }
}
BENCHMARK(BM_FrameAndUnframeScrambled)->Unit(benchmark::kMillisecond);

// The limit: the compression library alone on the same bodies.
void BM_LzoLimit(benchmark::State& state) {
  const auto& bodies = Bodies();
  if (lzo_init() != LZO_E_OK) state.SkipWithError("lzo_init");
  std::vector<uint8_t> work(LZO1X_1_MEM_COMPRESS);
  std::vector<uint8_t> packed(kMaxBytes + kMaxBytes / 16 + 64 + 3);
  std::vector<uint8_t> out(kMaxBytes);
  for (auto _ : state) {
    for (int i = 0; i < kMessages; ++i) {
      const auto& body = bodies[i % kDistinct];
      lzo_uint packedLength = packed.size();
      lzo1x_1_compress(body.data(), body.size(), packed.data(), &packedLength, work.data());
      lzo_uint outLength = out.size();
      lzo1x_decompress_safe(packed.data(), packedLength, out.data(), &outLength, nullptr);
      benchmark::DoNotOptimize(out[0]);
    }
  }
}
BENCHMARK(BM_LzoLimit)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return ev_bench::RunWithRatios(
      argc, argv,
      {{"frame and unframe vs LZO alone", "BM_FrameAndUnframe", "BM_LzoLimit", 0},
       {"scrambled frames vs LZO alone", "BM_FrameAndUnframeScrambled", "BM_LzoLimit", 0}});
}
