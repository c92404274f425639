// Loading the scene cache's NPC index of 50,000 NPC entries (10 scenes of
// 50 blocks of 100 NPCs) through the cache's own load, against a plain read
// of the same file into a flat list of the same records: the cost of the
// per-scene and per-block maps and the row look-ups over the reading.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/core/ev_base.h"
#include "base/data/ev_file.h"
#include "ev_bench_ratio.h"
#include "gs_scene/scene_cache.h"

namespace {

constexpr int kScenes = 10, kBlocks = 50, kNpcs = 100;
const char kPath[] = "bench_scene_npc_idx.dat";

void WriteIndexFile() {
  SceneNpcIndex index;
  uint32_t x = 12345;
  for (uint32_t s = 1; s <= kScenes; ++s)
    for (uint32_t b = 1; b <= kBlocks; ++b)
      for (int n = 0; n < kNpcs; ++n) {
        x = x * 1103515245u + 12345u;
        SSceneNpcEntry e;
        e.x = static_cast<float>(x % 5000);
        e.y = static_cast<float>((x >> 8) % 5000);
        e.dir = static_cast<uint8_t>(x >> 24);
        index[s][b].push_back(e);
      }
  const std::string bytes = WriteSceneNpcIndex(index);
  FILE* f = fopen(kPath, "wb");
  if (!f) return;
  fwrite(bytes.data(), 1, bytes.size(), f);
  fclose(f);
}

struct SPlainRecord {
  uint32_t scene, block;
  float x, y;
  uint8_t dir;
  uint16_t npc, model;
};

void BM_SceneCacheLoad(benchmark::State& state) {
  for (auto _ : state) {
    CSceneCache cache;
    if (!cache.SerializeIndex(kPath, 0)) state.SkipWithError("the index did not load");
    benchmark::DoNotOptimize(cache.GetIndex().size());
  }
  state.SetItemsProcessed(state.iterations() * kScenes * kBlocks * kNpcs);
}

// The same file through the engine's files, its records copied into a flat list.
void BM_PlainRead(benchmark::State& state) {
  ev_base::EvFile* files = g_pEvBase->GetFileSystem();
  for (auto _ : state) {
    ev_base::EvArchive* ar = files->OpenRead(kPath, ev_base::EVFILE_READ_QUIET);
    if (!ar) {
      state.SkipWithError("no file");
      break;
    }
    std::vector<uint8_t> bytes(static_cast<size_t>(ar->Length()));
    ar->Serialize(bytes.data(), static_cast<int>(bytes.size()));
    files->CloseArchive(ar);
    std::vector<SPlainRecord> records;
    const uint8_t* p = bytes.data();
    const uint8_t* end = p + bytes.size();
    auto u32 = [&p]() {
      uint32_t v;
      memcpy(&v, p, 4);
      p += 4;
      return v;
    };
    const uint32_t scenes = u32();
    for (uint32_t s = 0; s < scenes && p < end; ++s) {
      const uint32_t scene = u32(), blocks = u32();
      for (uint32_t b = 0; b < blocks; ++b) {
        const uint32_t block = u32(), count = u32();
        for (uint32_t n = 0; n < count; ++n) {
          SPlainRecord r;
          r.scene = scene;
          r.block = block;
          memcpy(&r.x, p, 4);
          memcpy(&r.y, p + 4, 4);
          r.dir = p[12];
          memcpy(&r.npc, p + 13, 2);
          memcpy(&r.model, p + 15, 2);
          p += SCENE_NPC_RECORD_BYTES;
          records.push_back(r);
        }
      }
    }
    benchmark::DoNotOptimize(records.data());
  }
  state.SetItemsProcessed(state.iterations() * kScenes * kBlocks * kNpcs);
}

BENCHMARK(BM_SceneCacheLoad)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainRead)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (!evBaseInit("+[base.engine]\n[base]\nName = bench\n", nullptr, nullptr)) return 1;
  WriteIndexFile();
  ev_bench::RunOptions options;
  options.interleave = true;
  const int rc = ev_bench::RunWithRatios(
      argc, argv, {{"scene NPC index load / plain read", "BM_SceneCacheLoad", "BM_PlainRead", 1.5}}, options);
  remove(kPath);
  evBaseExit();
  return rc;
}
