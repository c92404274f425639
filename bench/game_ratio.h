// The ratio line of the game-system benchmarks: each measured function runs
// in repetitions, and the medians of a pair are compared. Only the median
// aggregates of CPU time are read (the machine is shared, and waiting for it
// is not work), so the line is the same with
// --benchmark_report_aggregates_only.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace gamebench {

// The repetitions of the measured pair run interleaved in random order, so a
// change in the machine's load falls on both alike; a flag given on the
// command line still wins.
inline std::vector<char*> WithInterleaving(int argc, char** argv) {
  static char flag[] = "--benchmark_enable_random_interleaving=true";
  std::vector<char*> args(argv, argv + argc);
  args.insert(args.begin() + 1, flag);
  args.push_back(nullptr);
  return args;
}

class MedianReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs)
      if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")
        m_medians[run.run_name.function_name] = run.GetAdjustedCPUTime();
    ConsoleReporter::ReportRuns(runs);
  }
  // Prints "<label>: <ratio>x (median <a> / median <b>)" when both ran.
  void PrintRatio(const char* label, const char* measured, const char* baseline) const {
    auto a = m_medians.find(measured);
    auto b = m_medians.find(baseline);
    if (a == m_medians.end() || b == m_medians.end() || b->second <= 0) return;
    printf("%s: %.3fx (median %s / median %s)\n", label, a->second / b->second, measured, baseline);
  }

 private:
  std::map<std::string, double> m_medians;
};

}  // namespace gamebench
