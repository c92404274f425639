// Loading an ini document of 10,000 items from a file, against the plain C
// limit of reading the same bytes into memory (a share: the limit parses
// nothing).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/data/ev_ini.h"
#include "ev_bench_ratio.h"

namespace {

enum { SECTIONS = 100, ITEMS_PER_SECTION = 100 };

// 100 sections of 100 items, every value type the format has, with comments.
std::string MakeText() {
  std::string text = "# generated settings\n";
  char line[160];
  for (int s = 0; s < SECTIONS; ++s) {
    snprintf(line, sizeof line, "\n[section.%d]\n", s);
    text += line;
    for (int i = 0; i < ITEMS_PER_SECTION; ++i) {
      switch (i % 6) {
        case 0: snprintf(line, sizeof line, "Count%d = %d\n", i, s * 1000 + i); break;
        case 1: snprintf(line, sizeof line, "Scale%d = %d.%03d ; tuned\n", i, i, s); break;
        case 2: snprintf(line, sizeof line, "Mask%d = 0x%08X\n", i, s * 7919u + i); break;
        case 3: snprintf(line, sizeof line, "Enabled%d = %s\n", i, i % 4 ? "true" : "false"); break;
        case 4: snprintf(line, sizeof line, "Name%d = \"item %d of section %d\"\n", i, i, s); break;
        default: snprintf(line, sizeof line, "Path%d = data\\\\models\\\\m%d.evm\n", i, i); break;
      }
      text += line;
    }
  }
  return text;
}

std::string g_dir;
std::string g_path;

void RemoveBenchFile() {
  if (!g_path.empty()) unlink(g_path.c_str());
  if (!g_dir.empty()) rmdir(g_dir.c_str());
}

const std::string& BenchFile() {
  std::string& path = g_path;
  if (path.empty()) {
    char pattern[] = "/tmp/bench_ini_XXXXXX";
    const char* dir = mkdtemp(pattern);
    if (dir) {
      g_dir = dir;
      atexit(RemoveBenchFile);
    }
    path = std::string(dir ? dir : "/tmp") + "/bench.ini";
    std::string text = MakeText();
    FILE* f = fopen(path.c_str(), "wb");
    if (f) {
      fwrite(text.data(), 1, text.size(), f);
      fclose(f);
    }
  }
  return path;
}

void BM_EvIniLoadFile(benchmark::State& state) {
  const std::string& path = BenchFile();
  // One load untimed: the first on a fresh heap costs less than the ones
  // after it, which would make a repetition of few iterations look cheaper.
  {
    EvIni warm;
    warm.LoadFile(path.c_str());
  }
  for (auto _ : state) {
    EvIni ini;
    if (!ini.LoadFile(path.c_str())) {
      state.SkipWithError(ini.GetLastError());
      return;
    }
    benchmark::DoNotOptimize(ini.SectionCount());
  }
  state.SetItemsProcessed(state.iterations() * SECTIONS * ITEMS_PER_SECTION);
}
BENCHMARK(BM_EvIniLoadFile)->Unit(benchmark::kMicrosecond);

// The limit: open the file, take its length, read it whole.
void BM_ReadFileBytes(benchmark::State& state) {
  const std::string& path = BenchFile();
  // Sized once untimed: a first iteration that zero-fills the whole buffer
  // would weigh more the fewer iterations a repetition runs.
  std::vector<char> buffer;
  {
    FILE* f = fopen(path.c_str(), "rb");
    if (f) {
      fseek(f, 0, SEEK_END);
      buffer.resize(static_cast<size_t>(ftell(f)) + 1);
      fclose(f);
    }
  }
  for (auto _ : state) {
    FILE* f = fopen(path.c_str(), "rb");
    if (!f) {
      state.SkipWithError("bench file missing");
      return;
    }
    fseek(f, 0, SEEK_END);
    long n = ftell(f);
    fseek(f, 0, SEEK_SET);
    buffer.resize(static_cast<size_t>(n) + 1);
    size_t got = fread(buffer.data(), 1, static_cast<size_t>(n), f);
    buffer[got] = 0;
    fclose(f);
    benchmark::DoNotOptimize(buffer.data());
  }
  state.SetItemsProcessed(state.iterations() * SECTIONS * ITEMS_PER_SECTION);
}
BENCHMARK(BM_ReadFileBytes)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  return ev_bench::RunWithRatios(
      argc, argv, {{"ini load vs reading the bytes", "BM_EvIniLoadFile", "BM_ReadFileBytes", 0, 1.0, true}});
}
