// Reading every entry of a pack of 2,000 files (stored, LZO and zlib mixed)
// against decompressing the same stored bytes already in memory (the limit);
// opening packs of 100,000 and 1,000,000 entries against a plain walk of the
// same file table read into a plain hash map (aim: 0.5 s for a million), and
// looking paths up through the manager in the million-entry pack against
// normalising the same paths and probing that hash map (aim: 0.3 us a
// look-up). The ratios, medians of the
// repetitions, are printed at the end of the run.
#include <benchmark/benchmark.h>
#include <lzo/lzo1x.h>
#include <stdlib.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/core/ev_base.h"
#include "pack/compress.h"
#include "pack/ev_pack_manager.h"
#include "pack/pack.h"
#include "pack/pack_lib.h"
#include "pack/unpack_file.h"
#include "ev_bench_ratio.h"

namespace {

constexpr int kReadFiles = 2000;
constexpr int kLookupEntries = 1000000;
constexpr int kLookups = 100000;
constexpr int kRepetitions = 7;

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

// The stored name of large-pack entry i.
std::string LargeName(int i) {
  char path[96];
  snprintf(path, sizeof path, "data\\model\\npc_%06d\\part_%d_%s.dds", i / 8, i % 8,
           i % 3 ? "diffuse" : "normal");
  return path;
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
BENCHMARK(BM_PackReadAll)->Arg(0)->Arg(1)->Arg(2)->Arg(3)->Repetitions(kRepetitions)->Unit(benchmark::kMillisecond);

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
BENCHMARK(BM_LimitInMemory)->Arg(0)->Arg(1)->Arg(2)->Arg(3)->Repetitions(kRepetitions)->Unit(benchmark::kMillisecond);

// ---- Large packs: opening and looking up ------------------------------------

// A pack of n empty entries, written byte by byte in the stored form, so the
// fixture costs the same whatever the library's speed.
const std::string& LargePack(int n) {
  static std::map<int, std::string> made;
  std::string& name = made[n];
  if (!name.empty()) return name;
  name = WorkDir() + "/large_" + std::to_string(n) + ".evp";
  std::vector<std::string> names;
  names.reserve(size_t(n));
  for (int i = 0; i < n; ++i) names.push_back(LargeName(i));
  std::sort(names.begin(), names.end());
  auto u32 = [](std::string& out, uint32_t v) {
    const char b[4] = {char(v), char(v >> 8), char(v >> 16), char(v >> 24)};
    out.append(b, 4);
  };
  std::string table;
  u32(table, 0);  // label
  u32(table, 0);  // remark
  u32(table, 0);  // time from
  u32(table, 0);  // time to
  for (const std::string& entry : names) {
    u32(table, uint32_t(entry.size()));
    table += entry;
    table.push_back(0);  // not deleted
    u32(table, 71);      // offset
    u32(table, 0);       // size in pack
    u32(table, 0);       // origin size
    u32(table, 1);       // stored
    u32(table, 0);       // version
    u32(table, 0);       // write time
    table.append(16, '\0');
  }
  std::string file(CPackErrStd::kStateTexts[0], CPackErrStd::kStateTextSize);
  file.resize(CPackErrStd::kStateTextSize, '\0');
  u32(file, 11);
  file += CNormalPack::kTag;
  u32(file, 1000);
  u32(file, 71);
  u32(file, uint32_t(table.size()));
  u32(file, uint32_t(names.size()));
  u32(file, 0);
  file += table;
  FILE* f = fopen(name.c_str(), "wb");
  if (!f || fwrite(file.data(), 1, file.size(), f) != file.size()) fprintf(stderr, "write %s\n", name.c_str());
  if (f) fclose(f);
  return name;
}

// The baseline of opening, doing the same job in plain C++: read the header
// and the whole table from disk, take every entry's fields, keep its name,
// and build a hash map from name to entry (std::unordered_map, sized once).
struct PlainEntry {
  std::string_view name;
  uint8_t deleted;
  int32_t offset, sizeInPack, originSize, mode, version;
  uint32_t writeTime;
  uint8_t digest[16];
};

struct PlainTable {
  std::vector<char> names;  // every name, NUL-terminated
  std::vector<PlainEntry> entries;
  std::unordered_map<std::string_view, uint32_t> byName;
};

__attribute__((noinline)) bool PlainOpen(const char* path, PlainTable& t) {
  FILE* f = fopen(path, "rb");
  if (!f) return false;
  auto at = [](const unsigned char* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
  };
  unsigned char header[71];
  bool ok = fread(header, 1, sizeof header, f) == sizeof header;
  const uint32_t offset = ok ? at(header + 55) : 0, size = ok ? at(header + 59) : 0, count = ok ? at(header + 63) : 0;
  std::vector<unsigned char> table(size);
  ok = ok && fseek(f, long(offset), SEEK_SET) == 0 && fread(table.data(), 1, size, f) == size;
  fclose(f);
  if (!ok || size < 16) return false;
  t.names.assign(size, 0);
  t.entries.clear();
  t.entries.reserve(count);
  t.byName.clear();
  t.byName.reserve(count);
  size_t p = 16, kept = 0;
  for (uint32_t i = 0; i < count; ++i) {
    if (p + 4 > size) return false;
    const uint32_t n = at(&table[p]);
    p += 4;
    if (n > size - p || size - p - n < 41) return false;
    char* name = &t.names[kept];
    memcpy(name, &table[p], n);
    const size_t length = strnlen(name, n);
    kept += length + 1;
    p += n;
    PlainEntry e;
    e.name = std::string_view(name, length);
    e.deleted = table[p];
    e.offset = int32_t(at(&table[p + 1]));
    e.sizeInPack = int32_t(at(&table[p + 5]));
    e.originSize = int32_t(at(&table[p + 9]));
    e.mode = int32_t(at(&table[p + 13]));
    e.version = int32_t(at(&table[p + 17]));
    e.writeTime = at(&table[p + 21]);
    memcpy(e.digest, &table[p + 25], 16);
    p += 41;
    // The first entry of a name stays, as the pack keeps it.
    if (t.byName.emplace(e.name, uint32_t(t.entries.size())).second) t.entries.push_back(e);
  }
  return true;
}
void BM_PackOpen(benchmark::State& state) {
  const std::string& name = LargePack(int(state.range(0)));
  for (auto _ : state) {
    std::unique_ptr<CEvPackManager> manager(new CEvPackManager);
    const char* path = name.c_str();
    benchmark::DoNotOptimize(path);
    if (!manager->OpenPack(path, false, false)) state.SkipWithError("open failed");
    benchmark::DoNotOptimize(manager.get());
    state.PauseTiming();
    manager.reset();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_PackOpen)->Name("BM_PackOpen_aim_1M_at_most_0.5s")->Arg(100000)->Arg(1000000)
    ->Repetitions(kRepetitions)->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_PackOpenBaseline(benchmark::State& state) {
  const std::string& name = LargePack(int(state.range(0)));
  for (auto _ : state) {
    std::unique_ptr<PlainTable> t(new PlainTable);
    const char* path = name.c_str();
    benchmark::DoNotOptimize(path);
    if (!PlainOpen(path, *t) || t->byName.size() != size_t(state.range(0))) state.SkipWithError("plain open failed");
    benchmark::DoNotOptimize(t.get());
    state.PauseTiming();
    t.reset();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_PackOpenBaseline)->Arg(100000)->Arg(1000000)->Repetitions(kRepetitions)
    ->Iterations(3)->Unit(benchmark::kMillisecond);

struct LookupFixture {
  std::unique_ptr<CEvPackManager> manager;
  std::vector<std::string> paths;  // as callers write them; one in eight misses
  PlainTable plain;                // the same pack opened by the plain side
};

LookupFixture& Lookup() {
  static LookupFixture f = [] {
    g_lookupMade = true;
    LookupFixture r;
    r.manager.reset(new CEvPackManager);
    r.manager->OpenPack(LargePack(kLookupEntries).c_str(), false, false);
    if (!PlainOpen(LargePack(kLookupEntries).c_str(), r.plain)) fprintf(stderr, "plain open failed\n");
    uint32_t x = 99;
    for (int i = 0; i < kLookups; ++i) {
      x = x * 1103515245u + 12345u;
      const int k = int((x >> 8) % kLookupEntries);
      char path[96];
      snprintf(path, sizeof path, "./Data/Model/NPC_%06d/Part_%d_%s.DDS", k / 8,
               i % 8 == 0 ? 9 : k % 8, k % 3 ? "diffuse" : "normal");
      r.paths.push_back(path);
    }
    return r;
  }();
  return f;
}

// The file-system look-up: normalise the caller's path, then search.
void BM_ManagerLookup(benchmark::State& state) {
  LookupFixture& f = Lookup();
  for (auto _ : state) {
    int found = 0;
    for (const std::string& p : f.paths) {
      const char* path = p.c_str();
      benchmark::DoNotOptimize(path);
      found += f.manager->Exists(path, false);
    }
    if (found != kLookups - kLookups / 8) state.SkipWithError("wrong hits");
    benchmark::DoNotOptimize(found);
  }
  state.SetItemsProcessed(state.iterations() * kLookups);
}
BENCHMARK(BM_ManagerLookup)->Name("BM_ManagerLookup_aim_1M_at_most_0.3us")
    ->Repetitions(kRepetitions)->Unit(benchmark::kMillisecond);

// The baseline of a look-up, doing the same job: the path brought into the
// stored form, then probed in the plain side's hash map of the same names.
__attribute__((noinline)) bool PlainLookup(const PlainTable& t, const char* path) {
  char buffer[256];
  size_t n = 0;
  if (path[0] == '.' && (path[1] == '/' || path[1] == '\\')) path += 2;
  for (; *path && n < sizeof buffer; ++path) {
    char c = *path;
    if (c == '/') c = '\\';
    else if (c >= 'A' && c <= 'Z') c = char(c + 32);
    buffer[n++] = c;
  }
  return t.byName.find(std::string_view(buffer, n)) != t.byName.end();
}

void BM_LookupBaseline(benchmark::State& state) {
  LookupFixture& f = Lookup();
  for (auto _ : state) {
    int found = 0;
    for (const std::string& p : f.paths) {
      const char* path = p.c_str();
      benchmark::DoNotOptimize(path);
      found += PlainLookup(f.plain, path);
    }
    if (found != kLookups - kLookups / 8) state.SkipWithError("wrong hits");
    benchmark::DoNotOptimize(found);
  }
  state.SetItemsProcessed(state.iterations() * kLookups);
}
BENCHMARK(BM_LookupBaseline)->Repetitions(kRepetitions)->Unit(benchmark::kMillisecond);

// Collects the CPU time of every repetition, or the median aggregate when
// only aggregates are reported, so the ratios can be printed at the end.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  explicit RatioReporter(OutputOptions options = OO_Tabular) : ConsoleReporter(options) {}
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs) {
      if (r.error_occurred) {
        fprintf(stderr, "benchmark failed: %s: %s\n", r.benchmark_name().c_str(), r.error_message.c_str());
        m_failed = true;
        continue;
      }
      // CPU time in nanoseconds, whatever unit the benchmark shows: on a
      // shared machine the wall clock also counts the other programs' turns.
      const double ns = r.GetAdjustedCPUTime() * 1e9 / benchmark::GetTimeUnitMultiplier(r.time_unit);
      std::string name = r.run_name.str();
      if (r.run_type == Run::RT_Iteration)
        m_times[name].push_back(ns);
      else if (r.aggregate_name == "median")
        m_medians[name] = ns;
    }
    ConsoleReporter::ReportRuns(runs);
  }
  // The median over the repetitions of the run whose name starts with prefix.
  double Median(const std::string& prefix) const {
    for (const auto& kv : m_times) {
      if (kv.first.compare(0, prefix.size(), prefix) != 0 || kv.second.empty()) continue;
      std::vector<double> t = kv.second;
      std::sort(t.begin(), t.end());
      const size_t n = t.size();
      return n % 2 ? t[n / 2] : (t[n / 2 - 1] + t[n / 2]) / 2;
    }
    for (const auto& kv : m_medians)
      if (kv.first.compare(0, prefix.size(), prefix) == 0) return kv.second;
    return 0;
  }

  bool Failed() const { return m_failed; }

 private:
  std::map<std::string, std::vector<double>> m_times;
  std::map<std::string, double> m_medians;
  bool m_failed = false;
};

// The ratios main prints, for the instruction check.
void DeclareRatios() {
  const char* kModes[] = {"all", "stored", "lzo", "zlib"};
  for (int m = 0; m < 4; ++m)
    ev_bench::DeclareRatio(std::string("read, ") + kModes[m] + " entries, ReadFile+ReadAll / in-memory limit",
                           "BM_PackReadAll/" + std::to_string(m), "BM_LimitInMemory/" + std::to_string(m));
  for (int n : {100000, 1000000})
    ev_bench::DeclareRatio("open, " + std::to_string(n) + " entries / plain read and hash map",
                           "BM_PackOpen_aim_1M_at_most_0.5s/" + std::to_string(n), "BM_PackOpenBaseline/" + std::to_string(n));
  ev_bench::DeclareRatio("manager look-up / normalise and hash-map probe", "BM_ManagerLookup_aim_1M_at_most_0.3us",
                         "BM_LookupBaseline");
}

}  // namespace

int main(int argc, char** argv) {
  evBaseInit("+[base.engine]\n[base]\nName=bench\n", nullptr, nullptr);
  RatioReporter reporter(ev_bench::ConsoleOptions(argc, argv));
  benchmark::Initialize(&argc, argv);
  DeclareRatios();
  benchmark::RunSpecifiedBenchmarks(&reporter);
  printf("\n");
  const char* kModes[] = {"all", "stored", "lzo", "zlib"};
  for (int m = 0; m < 4; ++m) {
    const std::string arg = "/" + std::to_string(m) + "/";
    const double limit = reporter.Median("BM_LimitInMemory" + arg);
    const double readAll = reporter.Median("BM_PackReadAll" + arg);
    if (limit > 0 && readAll > 0)
      printf("read, %-6s entries, ReadFile+ReadAll / in-memory limit: %.2fx\n", kModes[m],
             readAll / limit);
  }
  for (int n : {100000, 1000000}) {
    const std::string arg = "/" + std::to_string(n) + "/";
    const double open = reporter.Median("BM_PackOpen_aim_1M_at_most_0.5s" + arg);
    const double walk = reporter.Median("BM_PackOpenBaseline" + arg);
    if (open > 0 && walk > 0)
      printf("open, %7d entries: %.3f s, %.0f ns an entry; / plain read and hash map: %.2fx%s\n", n,
             open / 1e9, open / n, open / walk, n == 1000000 ? " (aim <= 0.5 s)" : "");
  }
  const double lookup = reporter.Median("BM_ManagerLookup_aim_1M_at_most_0.3us");
  const double hash = reporter.Median("BM_LookupBaseline");
  if (lookup > 0 && hash > 0)
    printf("manager look-up, 1,000,000 entries: %.0f ns; / normalise and hash-map probe: %.2fx (aim <= 300 ns)\n",
           lookup / kLookups, lookup / hash);
  printf("(each figure is the median of %d repetitions)\n", kRepetitions);
  if (g_readingMade) Reading().manager.reset();
  if (g_lookupMade) Lookup().manager.reset();
  std::string cmd = "rm -rf '" + WorkDir() + "'";
  if (system(cmd.c_str()) != 0) fprintf(stderr, "cleanup of %s failed\n", WorkDir().c_str());
  evBaseExit();
  return reporter.Failed() ? 1 : 0;
}
