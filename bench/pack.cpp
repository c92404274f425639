// Reading every entry of a pack of 2,000 files (stored, LZO and zlib mixed)
// against decompressing the same stored bytes already in memory (the limit),
// and looking up paths in a pack of 100,000 entries. The ratios are printed
// at the end of the run.
#include <benchmark/benchmark.h>
#include <lzo/lzo1x.h>
#include <stdlib.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/core/ev_base.h"
#include "pack/compress.h"
#include "pack/ev_pack_manager.h"
#include "pack/pack.h"
#include "pack/pack_lib.h"
#include "pack/unpack_file.h"

namespace {

constexpr int kReadFiles = 2000;
constexpr int kLookupEntries = 100000;
constexpr int kLookups = 100000;

std::string& WorkDir() {
  static std::string dir = [] {
    char pattern[] = "/tmp/evpack_bench_XXXXXX";
    const char* made = mkdtemp(pattern);
    return std::string(made ? made : "/tmp");
  }();
  return dir;
}

// Text-like content: words from a small vocabulary with numbers, the way
// tables, scripts and layouts look; compresses about 3:1 with LZO.
std::string FileContent(int index, size_t size) {
  static const char* kWords[] = {"item", "npc", "quest", "level", "skill", "model", "texture",
                                 "name", "value", "<node", "/>", "id=", "=", ",", "\r\n", " "};
  std::string s;
  s.reserve(size);
  uint32_t x = uint32_t(index) * 2654435761u + 7;
  while (s.size() < size) {
    x = x * 1103515245u + 12345u;
    s += kWords[(x >> 16) % 16];
    if ((x >> 8) % 3 == 0) s += std::to_string((x >> 4) % 1000);
  }
  s.resize(size);
  return s;
}

struct ReadFixture {
  std::unique_ptr<CEvPackManager> manager;
  CPack* pack = nullptr;
  std::vector<PackEntry*> entries;
  std::vector<PackBuffer> raw;  // the stored bytes of every entry, in memory
  int64_t originBytes = 0;
};

bool g_readingMade = false, g_lookupMade = false;

ReadFixture& Reading() {
  static ReadFixture f = [] {
    g_readingMade = true;
    ReadFixture r;
    const std::string name = WorkDir() + "/read.evp";
    {
      CPackErrStd lib;
      lib.Init();
      lib.CreatePackage(name.c_str(), false, 0);
      CPack* p = lib.FindPackage(name.c_str());
      for (int i = 0; i < kReadFiles; ++i) {
        const size_t size = 1024 + (size_t(i) * 7919) % (63 * 1024);
        const std::string body = FileContent(i, size);
        char path[64];
        snprintf(path, sizeof path, "data\\bench\\file_%04d.txt", i);
        p->AddData(path, body.data(), int(body.size()), lib.FindCompress(1 + i % 3, 0), 0, false);
      }
    }
    r.manager.reset(new CEvPackManager);
    r.manager->OpenPack(name.c_str(), false, false);
    r.pack = r.manager->GetPackLibrary()->GetPackages().front();
    r.pack->GetEntries(r.entries, true);
    for (PackEntry* e : r.entries) {
      PackBuffer b;
      b.Reserve(e->SizeInPack);
      r.pack->ReadRaw(b.Data(), e);
      r.raw.push_back(std::move(b));
      r.originBytes += e->OriginSize;
    }
    return r;
  }();
  return f;
}

// What a reader of the file system gets: the entry opened and read whole.
// Arg: 0 every entry, else only the entries of that compression mode.
bool Wanted(const benchmark::State& state, const PackEntry* e) {
  return state.range(0) == 0 || e->CompressMode == state.range(0);
}

int64_t WantedBytes(const benchmark::State& state, const ReadFixture& f) {
  int64_t n = 0;
  for (const PackEntry* e : f.entries)
    if (Wanted(state, e)) n += e->OriginSize;
  return n;
}

void BM_PackReadAll(benchmark::State& state) {
  ReadFixture& f = Reading();
  for (auto _ : state) {
    int64_t sum = 0;
    for (PackEntry* e : f.entries) {
      if (!Wanted(state, e)) continue;
      std::unique_ptr<CUnpackFile> file(f.pack->ReadFile(e));
      if (!file) state.SkipWithError("unreadable entry");
      PackBuffer all = file->ReadAll();
      sum += all.Size() > 0 ? all.Data()[0] : 0;
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetBytesProcessed(state.iterations() * WantedBytes(state, f));
}
BENCHMARK(BM_PackReadAll)->Arg(0)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond);

// The same entries into a caller's buffer.
void BM_PackReadEntryData(benchmark::State& state) {
  ReadFixture& f = Reading();
  std::vector<char> out(64 * 1024 + 1024);
  for (auto _ : state) {
    for (PackEntry* e : f.entries)
      if (Wanted(state, e) && !f.pack->ReadEntryData(e, out.data()))
        state.SkipWithError("unreadable entry");
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * WantedBytes(state, f));
}
BENCHMARK(BM_PackReadEntryData)->Arg(0)->Unit(benchmark::kMillisecond);

// The limit: the stored bytes already in memory, decompressed (or copied)
// straight into a buffer that is already there.
void BM_LimitInMemory(benchmark::State& state) {
  ReadFixture& f = Reading();
  std::vector<unsigned char> out(64 * 1024 + 1024);
  for (auto _ : state) {
    for (size_t i = 0; i < f.entries.size(); ++i) {
      const PackEntry* e = f.entries[i];
      if (!Wanted(state, e)) continue;
      const unsigned char* in = reinterpret_cast<const unsigned char*>(f.raw[i].Data());
      if (e->CompressMode == 2) {
        lzo_uint n = lzo_uint(e->OriginSize);
        if (lzo1x_decompress_safe(in, lzo_uint(e->SizeInPack), out.data(), &n, nullptr) !=
            LZO_E_OK)
          state.SkipWithError("lzo");
      } else if (e->CompressMode == 3) {
        uLongf n = uLongf(e->OriginSize);
        if (uncompress(out.data(), &n, in, uLong(e->SizeInPack)) != Z_OK)
          state.SkipWithError("zlib");
      } else {
        memcpy(out.data(), in, size_t(e->SizeInPack));
      }
    }
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * WantedBytes(state, f));
}
BENCHMARK(BM_LimitInMemory)->Arg(0)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond);

struct LookupFixture {
  std::unique_ptr<CEvPackManager> manager;
  CPack* pack = nullptr;
  std::vector<std::string> names;  // as stored
  std::vector<std::string> paths;  // as callers write them
};

LookupFixture& Lookup() {
  static LookupFixture f = [] {
    g_lookupMade = true;
    LookupFixture r;
    const std::string name = WorkDir() + "/lookup.evp";
    {
      CPackErrStd lib;
      lib.Init();
      lib.CreatePackage(name.c_str(), false, 0);
      CPack* p = lib.FindPackage(name.c_str());
      CCompress* stored = lib.FindCompress(1, 0);
      for (int i = 0; i < kLookupEntries; ++i) {
        char path[96];
        snprintf(path, sizeof path, "data\\model\\npc_%05d\\part_%d_%s.dds", i / 8, i % 8,
                 i % 3 ? "diffuse" : "normal");
        p->AddData(path, path, 8, stored, 0, false);
      }
    }
    r.manager.reset(new CEvPackManager);
    r.manager->OpenPack(name.c_str(), false, false);
    r.pack = r.manager->GetPackLibrary()->GetPackages().front();
    uint32_t x = 99;
    for (int i = 0; i < kLookups; ++i) {
      x = x * 1103515245u + 12345u;
      const int k = int((x >> 8) % kLookupEntries);
      char path[96];
      snprintf(path, sizeof path, "data\\model\\npc_%05d\\part_%d_%s.dds", k / 8, k % 8,
               k % 3 ? "diffuse" : "normal");
      r.names.push_back(path);
      // Callers write paths every which way; one in eight misses.
      snprintf(path, sizeof path, "./Data/Model/NPC_%05d/Part_%d_%s.DDS", k / 8,
               i % 8 == 0 ? 9 : k % 8, k % 3 ? "diffuse" : "normal");
      r.paths.push_back(path);
    }
    return r;
  }();
  return f;
}

void BM_PackFindEntry(benchmark::State& state) {
  LookupFixture& f = Lookup();
  for (auto _ : state) {
    int found = 0;
    for (const std::string& n : f.names) found += f.pack->FindEntry(n.c_str()) != nullptr;
    if (found != kLookups) state.SkipWithError("missed");
    benchmark::DoNotOptimize(found);
  }
  state.SetItemsProcessed(state.iterations() * kLookups);
}
BENCHMARK(BM_PackFindEntry)->Unit(benchmark::kMillisecond);

// The file-system look-up: normalise the caller's path, then search.
void BM_PackManagerExists(benchmark::State& state) {
  LookupFixture& f = Lookup();
  for (auto _ : state) {
    int found = 0;
    for (const std::string& p : f.paths) found += f.manager->Exists(p.c_str(), false);
    benchmark::DoNotOptimize(found);
  }
  state.SetItemsProcessed(state.iterations() * kLookups);
}
BENCHMARK(BM_PackManagerExists)->Unit(benchmark::kMillisecond);

// Keeps the real time of every run so the ratios can be printed at the end.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    // With repetitions the fastest run counts: the machine is shared.
    for (const Run& r : runs) {
      if (r.run_type != Run::RT_Iteration) continue;
      const double ns =
          r.GetAdjustedRealTime() * (r.time_unit == benchmark::kMillisecond ? 1e6 : 1.0);
      auto it = m_ns.find(r.run_name.str());
      if (it == m_ns.end() || ns < it->second) m_ns[r.run_name.str()] = ns;
    }
    ConsoleReporter::ReportRuns(runs);
  }
  double Ns(const std::string& name) const {
    auto it = m_ns.find(name);
    return it == m_ns.end() ? 0 : it->second;
  }

 private:
  std::map<std::string, double> m_ns;
};

}  // namespace

int main(int argc, char** argv) {
  evBaseInit("+[base.engine]\n[base]\nName=bench\n", nullptr, nullptr);
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const char* kModes[] = {"all", "stored", "lzo", "zlib"};
  for (int m = 0; m < 4; ++m) {
    const std::string arg = "/" + std::to_string(m);
    const double limit = reporter.Ns("BM_LimitInMemory" + arg);
    const double readAll = reporter.Ns("BM_PackReadAll" + arg);
    if (limit > 0 && readAll > 0)
      printf("read ratio, %-6s entries (limit / ReadFile+ReadAll): %.3f\n", kModes[m],
             limit / readAll);
  }
  const double limit = reporter.Ns("BM_LimitInMemory/0");
  const double readInto = reporter.Ns("BM_PackReadEntryData/0");
  if (limit > 0 && readInto > 0)
    printf("read ratio, all    entries (limit / ReadEntryData):    %.3f\n", limit / readInto);
  const double find = reporter.Ns("BM_PackFindEntry");
  const double exists = reporter.Ns("BM_PackManagerExists");
  if (find > 0) printf("FindEntry:        %.1f ns a look-up\n", find / kLookups);
  if (exists > 0) printf("manager Exists:   %.1f ns a look-up\n", exists / kLookups);
  if (g_readingMade) Reading().manager.reset();
  if (g_lookupMade) Lookup().manager.reset();
  std::string cmd = "rm -rf '" + WorkDir() + "'";
  if (system(cmd.c_str()) != 0) fprintf(stderr, "cleanup of %s failed\n", WorkDir().c_str());
  evBaseExit();
  return 0;
}
