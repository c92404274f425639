// Runs a benchmark program and prints, after the usual table, each ratio of
// one of its benchmarks against its baseline, with the aim beside it. A
// ratio is the median CPU time of the benchmark's repetitions over the median
// of the baseline's, so one slow repetition on a shared machine does not move
// it. Three repetitions run unless the command line asks for another number;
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
};

// Keeps every repetition's CPU time, and the median aggregates, per name.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs) {
      if (r.error_occurred) {
        m_failed.push_back(r.benchmark_name() + ": " + r.error_message);
        continue;
      }
      std::string name = r.run_name.function_name;
      if (!r.run_name.args.empty()) name += "/" + r.run_name.args;
      const double ns = r.GetAdjustedCPUTime() * 1e9 / benchmark::GetTimeUnitMultiplier(r.time_unit);
      if (r.run_type == Run::RT_Iteration)
        m_samples[name].push_back(ns);
      else if (r.aggregate_name == "median")
        m_medians[name] = ns;
    }
    ConsoleReporter::ReportRuns(runs);
  }

  // The median in ns and the number of repetitions it stands for; 0 when
  // the benchmark did not run.
  double Median(const std::string& name, int* count) const {
    auto s = m_samples.find(name);
    if (s != m_samples.end() && !s->second.empty()) {
      std::vector<double> v = s->second;
      std::sort(v.begin(), v.end());
      const size_t n = v.size();
      *count = static_cast<int>(n);
      return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
    }
    auto m = m_medians.find(name);
    *count = 0;
    return m == m_medians.end() ? 0 : m->second;
  }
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

inline void PrintRatioLine(const RatioReporter& reporter, const Ratio& r) {
  int na = 0, nb = 0;
  const double a = reporter.Median(r.ours, &na);
  const double b = reporter.Median(r.baseline, &nb);
  char aim[64];
  if (r.share)
    snprintf(aim, sizeof aim, "share, not a ratio");
  else if (r.aim > 0)
    snprintf(aim, sizeof aim, "aim <= %gx", r.aim);
  else
    snprintf(aim, sizeof aim, "no aim set");
  if (a <= 0 || b <= 0) {
    printf("  %-44s not run (%s)\n", r.label, aim);
    return;
  }
  const double ratio = a / (b * r.scale);
  char reps[48];
  if (na > 0 && nb > 0)
    snprintf(reps, sizeof reps, "%d/%d repetitions", na, nb);
  else
    snprintf(reps, sizeof reps, "reported medians");
  const char* verdict = r.share || r.aim <= 0 ? "" : ratio <= r.aim ? "  MET" : "  NOT MET";
  printf("  %-44s %8.2fx  (%s; %s)%s\n", r.label, ratio, aim, reps, verdict);
}

inline void PrintRatios(const RatioReporter& reporter, const std::vector<Ratio>& ratios) {
  bool anyRatio = false, anyShare = false;
  for (const Ratio& r : ratios) (r.share ? anyShare : anyRatio) = true;
  if (anyRatio) {
    printf("\nratios (median CPU time of the repetitions, benchmark / baseline doing the same work):\n");
    for (const Ratio& r : ratios)
      if (!r.share) PrintRatioLine(reporter, r);
  }
  if (anyShare) {
    printf("\nshares (median CPU time of the repetitions, benchmark / a baseline doing only a part of "
           "its work; not ratios):\n");
    for (const Ratio& r : ratios)
      if (r.share) PrintRatioLine(reporter, r);
  }
  fflush(stdout);
}

struct RunOptions {
  // The repetitions of all benchmarks run interleaved in random order, so a
  // change in the machine's load falls on a benchmark and its baseline
  // alike; a flag given on the command line still wins.
  bool interleave = false;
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
inline int RunWithRatios(int argc, char** argv, const std::vector<Ratio>& ratios,
                         const RunOptions& options = RunOptions()) {
  std::vector<char*> args(argv, argv + argc);
  bool repetitionsGiven = false;
  for (int i = 1; i < argc; ++i)
    if (strncmp(argv[i], "--benchmark_repetitions", 23) == 0) repetitionsGiven = true;
  static char kThree[] = "--benchmark_repetitions=3";
  if (!repetitionsGiven) args.insert(args.begin() + 1, kThree);
  static char kInterleave[] = "--benchmark_enable_random_interleaving=true";
  if (options.interleave) args.insert(args.begin() + 1, kInterleave);
  int count = static_cast<int>(args.size());
  args.push_back(nullptr);
  benchmark::Initialize(&count, args.data());
  if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  PrintRatios(reporter, ratios);
  if (options.notes) {
    options.notes(reporter);
    fflush(stdout);
  }
  int rc = 0;
  for (const std::string& failed : reporter.Failed()) {
    fprintf(stderr, "benchmark failed: %s\n", failed.c_str());
    rc = 1;
  }
  if (options.consistent && !options.consistent()) {
    fprintf(stderr, "the consistency check of the two sides failed\n");
    rc = 1;
  }
  benchmark::Shutdown();
  return rc;
}

}  // namespace ev_bench
