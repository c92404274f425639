// Loading a comma table (read, split, cell grid) against a plain scan of the
// same bytes that counts separators and line ends. The 5 MB table is the
// everyday case; the 30 MB one shows that the cost stays linear. At the end
// the program prints ours / baseline as the ratio of the medians of the
// repetitions; the aim is at most 2.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "base/data/ev_archive.h"
#include "base/data/ev_table.h"
#include "ev_bench_ratio.h"

namespace {

const int kRepetitions = 5;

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

// The baseline: one pass over the bytes, no copy, no cells. Kept out of line
// so the compiler cannot fold it into the loop that measures it.
__attribute__((noinline)) size_t PlainScan(const char* text, size_t size, char separator) {
  size_t separators = 0;
  size_t lines = 0;
  for (size_t i = 0; i < size; ++i) {
    separators += text[i] == separator;
    lines += text[i] == '\n';
  }
  return separators + lines;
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

void BM_CsvPlainScan(benchmark::State& state) {
  const std::string& text = Table(int(state.range(0)));
  for (auto _ : state) {
    const char* data = text.data();
    size_t size = text.size();
    benchmark::DoNotOptimize(data);
    benchmark::DoNotOptimize(size);
    size_t n = PlainScan(data, size, ',');
    benchmark::DoNotOptimize(n);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}

BENCHMARK(BM_CsvLoad)->Name("BM_CsvLoad_aim_at_most_2x_PlainScan")->Arg(5)->Arg(30)
    ->Repetitions(kRepetitions)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CsvPlainScan)->Arg(5)->Arg(30)->Repetitions(kRepetitions)
    ->Unit(benchmark::kMillisecond);

// Collects the real time of every repetition, or the median aggregate when
// only aggregates are reported, so the ratios can be printed at the end.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  explicit RatioReporter(OutputOptions options = OO_Tabular) : ConsoleReporter(options) {}
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs) {
      const std::string name = r.run_name.str();
      if (r.run_type == Run::RT_Iteration)
        m_times[name].push_back(r.GetAdjustedRealTime());
      else if (r.aggregate_name == "median")
        m_medians[name] = r.GetAdjustedRealTime();
    }
    ConsoleReporter::ReportRuns(runs);
  }
  double Median(const std::string& name) const {
    auto it = m_times.find(name);
    if (it != m_times.end() && !it->second.empty()) {
      std::vector<double> t = it->second;
      std::sort(t.begin(), t.end());
      const size_t n = t.size();
      return n % 2 ? t[n / 2] : (t[n / 2 - 1] + t[n / 2]) / 2;
    }
    auto m = m_medians.find(name);
    return m == m_medians.end() ? 0 : m->second;
  }

 private:
  std::map<std::string, std::vector<double>> m_times;
  std::map<std::string, double> m_medians;
};

}  // namespace

int main(int argc, char** argv) {
  RatioReporter reporter(ev_bench::ConsoleOptions(argc, argv));
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  printf("\n");
  for (int mb : {5, 30}) {
    const std::string arg = "/" + std::to_string(mb) + "/repeats:" + std::to_string(kRepetitions);
    const double ours = reporter.Median("BM_CsvLoad_aim_at_most_2x_PlainScan" + arg);
    const double base = reporter.Median("BM_CsvPlainScan" + arg);
    if (ours > 0 && base > 0)
      printf("CSV load %2d MB / plain scan: %.2fx (median of %d; aim <= 2x)\n", mb, ours / base,
             kRepetitions);
  }
  benchmark::Shutdown();
  return 0;
}
