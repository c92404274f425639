// Loading a 5 MB comma table (read, count pass, fill pass, cell array) against
// a plain scan of the same bytes that counts separators and line ends.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "base/data/ev_archive.h"
#include "base/data/ev_table.h"

namespace {

// An item table: the title line, then lines of numbers, names, GBK text and
// now and then a quoted cell holding commas and doubled quotes.
const std::string& Table() {
  static const std::string text = [] {
    std::string t = "ID,Name,Level,Price,Weight,Icon,Desc,Flags\r\n";
    uint32_t x = 2463534242u;
    char line[256];
    for (int id = 1; t.size() < 5 * 1000 * 1000; ++id) {
      x ^= x << 13;
      x ^= x >> 17;
      x ^= x << 5;
      const char* desc = (x & 7) == 0 ? "\"Sharp, light, \"\"old\"\" blade\""
                                      : "\xD2\xBB\xB0\xD1\xC6\xD5\xCD\xA8\xB5\xC4\xB5\xB6";
      snprintf(line, sizeof line, "%d,item_%u,%u,%u,%u.%u,icon/%u.dds,%s,0x%X\r\n", id,
               x % 100000, x % 60, x % 99999, x % 50, x % 10, x % 700, desc, x & 0xFFFF);
      t += line;
    }
    return t;
  }();
  return text;
}

void BM_CsvLoad(benchmark::State& state) {
  const std::string& text = Table();
  ev_base::EvCsv table;
  for (auto _ : state) {
    ev_base::EvMemoryArchive ar(text.data(), static_cast<int>(text.size()));
    bool ok = table.LoadArchive(&ar);
    benchmark::DoNotOptimize(ok);
    benchmark::DoNotOptimize(table.GetCell(table.m_iLineCount - 1, 0));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(text.size()));
  state.counters["lines"] = table.m_iLineCount;
}

// The limit: one pass over the bytes, no copy, no cells.
void BM_CsvScanLimit(benchmark::State& state) {
  const std::string& text = Table();
  for (auto _ : state) {
    size_t separators = 0;
    size_t lines = 0;
    for (char c : text) {
      separators += c == ',';
      lines += c == '\n';
    }
    benchmark::DoNotOptimize(separators);
    benchmark::DoNotOptimize(lines);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(text.size()));
}

BENCHMARK(BM_CsvLoad)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CsvScanLimit)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
