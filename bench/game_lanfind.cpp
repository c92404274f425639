// LanFind over 50,000 message keys against a plain hash-map lookup of the
// same key texts. Both sides look every key up once per iteration, in the
// same shuffled order, and add up the lengths of the texts they find.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "game_bench.h"
#include "shared/misc/gs_localize.h"

namespace {

constexpr int kKeys = 50000;

struct Data {
  std::vector<std::string> keys;  // shuffled lookup order
  std::vector<std::string> texts;
  std::unordered_map<std::string, std::string> plain;
};

Data& Make() {
  static Data d = [] {
    Data data;
    std::string csv = "STRID,LAN\n";
    char key[64];
    char text[64];
    for (int i = 0; i < kKeys; ++i) {
      snprintf(key, sizeof key, "MSG_%s_%05d", (i % 3) ? "ITEM_DESCRIPTION" : "UI", i);
      snprintf(text, sizeof text, "text number %d", i * 7);
      data.keys.push_back(key);
      data.texts.push_back(text);
      csv += std::string(key) + "," + text + "\n";
    }
    AddLanguageTableFromMemory("bench.csv", csv.data(), static_cast<int>(csv.size()), nullptr);
    for (int i = 0; i < kKeys; ++i) data.plain.emplace(data.keys[static_cast<size_t>(i)], data.texts[static_cast<size_t>(i)]);
    uint32_t x = game_bench::kSeed;
    for (int i = kKeys - 1; i > 0; --i)
      std::swap(data.keys[static_cast<size_t>(i)], data.keys[game_bench::NextRandom(&x) % static_cast<uint32_t>(i + 1)]);
    return data;
  }();
  return d;
}

// The baseline's lookup, kept out of line so the loop cannot be specialised.
__attribute__((noinline)) const std::string* PlainFind(
    const std::unordered_map<std::string, std::string>& map, const std::string& key) {
  auto it = map.find(key);
  return it == map.end() ? nullptr : &it->second;
}

void BM_LanFind(benchmark::State& state) {
  Data& d = Make();
  const std::vector<std::string>* keys = &d.keys;
  benchmark::DoNotOptimize(keys);
  for (auto _ : state) {
    size_t total = 0;
    for (const std::string& key : *keys) total += strlen(LanFind(key.c_str()));
    benchmark::DoNotOptimize(total);
  }
  state.SetItemsProcessed(state.iterations() * kKeys);
}

void BM_PlainHashMap(benchmark::State& state) {
  Data& d = Make();
  const std::vector<std::string>* keys = &d.keys;
  const std::unordered_map<std::string, std::string>* map = &d.plain;
  benchmark::DoNotOptimize(keys);
  benchmark::DoNotOptimize(map);
  for (auto _ : state) {
    size_t total = 0;
    for (const std::string& key : *keys) {
      const std::string* text = PlainFind(*map, key);
      total += text ? strlen(text->c_str()) : 0;
    }
    benchmark::DoNotOptimize(total);
  }
  state.SetItemsProcessed(state.iterations() * kKeys);
}

BENCHMARK(BM_LanFind)->Unit(benchmark::kMicrosecond)->Repetitions(9);
BENCHMARK(BM_PlainHashMap)->Unit(benchmark::kMicrosecond)->Repetitions(9);

}  // namespace

int main(int argc, char** argv) {
  return game_bench::Main(argc, argv, {{"LanFind / plain hash map", "BM_LanFind", "BM_PlainHashMap", 0}},
                          ev_bench::RunOptions(), [] { CGsLocalize::GetInstance()->Exit(); });
}
