// Runs a benchmark program and prints, after the usual table, each ratio of
// one of its benchmarks against its baseline, with the aim beside it. A
// ratio is the median CPU time of the benchmark's repetitions over the median
// of the baseline's, so one slow repetition on a shared machine does not move
// it. Three repetitions (or the program's own number) run unless the command
// line asks for another number;
// with --benchmark_report_aggregates_only the medians Google Benchmark
// reports are used instead of the single runs. A program may ask for its
// repetitions to run interleaved, and may print lines of its own from the
// same medians after the ratios.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace ev_bench {

struct Ratio {
  const char* label;     // what the ratio says, e.g. "4x4 multiply vs Eigen"
  const char* ours;      // benchmark name with its arguments, e.g. "BM_LuSolve/64"
  const char* baseline;
  double aim;            // the ratio to stay under; 0 when none was set
  double scale = 1.0;    // the baseline's time is multiplied by this first
  // The baseline does only a part of the benchmark's work (it reads the
  // bytes that the benchmark parses, say): the line is printed as a share of
  // the time, never as a ratio, and has no aim.
  bool share = false;
  // The baseline is the framework alone (a table's loader with a row reader
  // that reads no cells): it does less than the benchmark, so the line is no
  // ratio against the same work. It keeps its aim and is printed as the
  // benchmark's time over the framework's, with the framework's share.
  bool framework = false;
};

// The console reporter's options from the command line: colour codes only
// when --benchmark_color asks for them, or, left at "auto", when the output
// is a terminal and NO_COLOR is not set. Tabular counters as before.
benchmark::ConsoleReporter::OutputOptions ConsoleOptions(int argc, char** argv);

// Keeps every repetition's CPU time, and the median aggregates, per name.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  explicit RatioReporter(OutputOptions options = OO_Tabular) : ConsoleReporter(options) {}
  void ReportRuns(const std::vector<Run>& runs) override;

  // The median in ns and the number of repetitions it stands for; 0 when
  // the benchmark did not run.
  double Median(const std::string& name, int* count) const;
  double Median(const std::string& name) const {
    int count = 0;
    return Median(name, &count);
  }
  // The runs that stopped with an error (a benchmark whose own check of its
  // result failed), as "name: message".
  const std::vector<std::string>& Failed() const { return m_failed; }

 private:
  std::map<std::string, std::vector<double>> m_samples;
  std::map<std::string, double> m_medians;
  std::vector<std::string> m_failed;
};

// Names a ratio the program reports, for the instruction check
// (scripts/bench_check.sh): when the environment's EV_BENCH_RATIOS names a
// file, the line "label TAB benchmark TAB baseline TAB scale TAB kind" (kind
// "ratio", "share" or "framework") is added to it, once for each label.
// Benchmarks are named as RatioReporter names them: the function's name,
// then "/" and the arguments when it has some. PrintRatioLine declares its
// ratio; a program that prints its own ratio lines declares each of them.
void DeclareRatio(const std::string& label, const std::string& ours, const std::string& baseline,
                  double scale = 1.0, const char* kind = "ratio");
void DeclareRatio(const Ratio& r);

void PrintRatioLine(const RatioReporter& reporter, const Ratio& r);
void PrintRatios(const RatioReporter& reporter, const std::vector<Ratio>& ratios);

struct RunOptions {
  // The repetitions of all benchmarks run interleaved in random order, so a
  // change in the machine's load falls on a benchmark and its baseline
  // alike; a flag given on the command line still wins.
  bool interleave = false;
  // The repetitions run when the command line names none (three when 0).
  // A program that wants more sets them here rather than on each benchmark,
  // so the command line can still ask for another number.
  int repetitions = 0;
  // Called after the ratios, to print the program's own lines from the
  // reporter's medians.
  std::function<void(const RatioReporter&)> notes;
  // Called after the runs: false when the program's own check of what the
  // two sides computed fails, which makes the program exit non-zero.
  std::function<bool()> consistent;
};

// The body of main: three repetitions by default, the runs, then the ratios.
// Answers 1, for main to return, when a benchmark stopped with an error or
// the program's consistency check failed.
int RunWithRatios(int argc, char** argv, const std::vector<Ratio>& ratios,
                  const RunOptions& options = RunOptions());

}  // namespace ev_bench
