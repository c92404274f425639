// Loading a comma table (read, split, cell grid) against a plain memchr
// splitter that cuts the same cells (checked once before it is timed). The
// 5 MB table is the everyday case; the 30 MB one shows that the cost stays
// linear. The ratios are of the medians of the repetitions; the aim is at
// most 2.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "base/data/ev_archive.h"
#include "base/data/ev_table.h"
#include "ev_bench_ratio.h"

namespace {

// An item table: the title line, then lines of numbers, names, GBK text and
// now and then a quoted cell holding commas and doubled quotes.
std::string MakeTable(size_t bytes) {
  std::string t = "ID,Name,Level,Price,Weight,Icon,Desc,Flags\r\n";
  t.reserve(bytes + 256);
  uint32_t x = 2463534242u;
  char line[256];
  for (int id = 1; t.size() < bytes; ++id) {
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
}

const std::string& Table(int megabytes) {
  static std::map<int, std::string> tables;
  std::string& t = tables[megabytes];
  if (t.empty()) t = MakeTable(size_t(megabytes) * 1000 * 1000);
  return t;
}

// The baseline: the same cells cut plainly. The text is copied into a block
// of its own (the loader reads its archive into one); each line is found with
// memchr and each cell within it with memchr; a quoted cell loses its quotes
// and its doubled quotes are halved; each cell ends in a NUL where its
// separator or line end stood, and its offset goes into a list kept from
// one split to the next, with where each line's cells start.
struct PlainSplit {
  std::vector<char> text;
  std::vector<uint32_t> cells;
  std::vector<uint32_t> lines;

  __attribute__((noinline)) void Split(const char* data, size_t size, char separator) {
    text.resize(size + 1);
    memcpy(text.data(), data, size);
    text[size] = 0;
    cells.clear();
    lines.clear();
    char* const t = text.data();
    char* const end = t + size;
    char* p = t;
    while (p < end) {
      lines.push_back(static_cast<uint32_t>(cells.size()));
      char* eol = static_cast<char*>(memchr(p, '\n', static_cast<size_t>(end - p)));
      if (!eol) eol = end;
      char* const lineEnd = eol > p && eol[-1] == '\r' ? eol - 1 : eol;
      for (;;) {
        if (p < lineEnd && *p == '"') {
          char* w = p + 1;
          char* r = p + 1;
          cells.push_back(static_cast<uint32_t>(w - t));
          for (;;) {
            char* q = static_cast<char*>(memchr(r, '"', static_cast<size_t>(lineEnd - r)));
            if (!q) q = lineEnd;
            if (w != r) memmove(w, r, static_cast<size_t>(q - r));
            w += q - r;
            if (q + 1 < lineEnd && q[1] == '"') {
              *w++ = '"';
              r = q + 2;
              continue;
            }
            r = q < lineEnd ? q + 1 : q;
            break;
          }
          char* next = static_cast<char*>(memchr(r, separator, static_cast<size_t>(lineEnd - r)));
          if (!next) next = lineEnd;
          if (w != r) memmove(w, r, static_cast<size_t>(next - r));
          w += next - r;
          *w = 0;
          p = next + 1;
          if (next == lineEnd) break;
          continue;
        }
        cells.push_back(static_cast<uint32_t>(p - t));
        char* next = static_cast<char*>(memchr(p, separator, static_cast<size_t>(lineEnd - p)));
        if (!next) {
          *lineEnd = 0;
          break;
        }
        *next = 0;
        p = next + 1;
      }
      p = eol + 1;
    }
    lines.push_back(static_cast<uint32_t>(cells.size()));
  }
  const char* Cell(size_t i) const { return text.data() + cells[i]; }
};

// Whether the plain split cut the very cells the loader did, line by line.
bool SameCells(const ev_base::EvCsv& table, const PlainSplit& plain) {
  if (plain.lines.size() != static_cast<size_t>(table.m_iLineCount) + 1) return false;
  for (int l = 0; l < table.m_iLineCount; ++l) {
    const uint32_t from = plain.lines[l], to = plain.lines[l + 1];
    for (int c = 0; c < table.m_iMaxRow; ++c) {
      const char* cell = table.GetCell(l, c);
      if (from + c >= to) {
        if (cell && *cell) return false;
        continue;
      }
      if (!cell || strcmp(cell, plain.Cell(from + c)) != 0) return false;
    }
    if (to - from > static_cast<uint32_t>(table.m_iMaxRow)) return false;
  }
  return true;
}

void BM_CsvLoad(benchmark::State& state) {
  const std::string& text = Table(int(state.range(0)));
  ev_base::EvCsv table;
  for (auto _ : state) {
    const char* data = text.data();
    benchmark::DoNotOptimize(data);
    ev_base::EvMemoryArchive ar(data, static_cast<int>(text.size()));
    bool ok = table.LoadArchive(&ar);
    if (!ok) state.SkipWithError("load failed");
    benchmark::DoNotOptimize(table.GetCell(table.m_iLineCount - 1, 0));
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
  state.counters["lines"] = table.m_iLineCount;
}

void BM_CsvPlainSplit(benchmark::State& state) {
  const std::string& text = Table(int(state.range(0)));
  PlainSplit plain;
  {
    // Once, untimed: the split must give the loader's cells.
    ev_base::EvCsv table;
    ev_base::EvMemoryArchive ar(text.data(), static_cast<int>(text.size()));
    plain.Split(text.data(), text.size(), ',');
    if (!table.LoadArchive(&ar) || !SameCells(table, plain)) {
      state.SkipWithError("the plain split cut other cells than the loader");
      return;
    }
  }
  for (auto _ : state) {
    const char* data = text.data();
    size_t size = text.size();
    benchmark::DoNotOptimize(data);
    benchmark::DoNotOptimize(size);
    plain.Split(data, size, ',');
    benchmark::DoNotOptimize(plain.Cell(plain.cells.size() - 1));
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
  state.counters["lines"] = static_cast<double>(plain.lines.size() - 1);
}

BENCHMARK(BM_CsvLoad)->Arg(5)->Arg(30)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CsvPlainSplit)->Arg(5)->Arg(30)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  ev_bench::RunOptions options;
  options.repetitions = 5;
  return ev_bench::RunWithRatios(argc, argv,
                                 {{"CSV load 5 MB / plain memchr split", "BM_CsvLoad/5", "BM_CsvPlainSplit/5", 2.0},
                                  {"CSV load 30 MB / plain memchr split", "BM_CsvLoad/30", "BM_CsvPlainSplit/30", 2.0}},
                                 options);
}
