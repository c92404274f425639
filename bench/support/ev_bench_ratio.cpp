// The ratio reporter and the common main of the benchmark programs, compiled
// once for all of them.
#include "ev_bench_ratio.h"

#include <unistd.h>

#include <cstdlib>
#include <set>

namespace ev_bench {

benchmark::ConsoleReporter::OutputOptions ConsoleOptions(int argc, char** argv) {
  std::string color = "auto";
  for (int i = 1; i < argc; ++i) {
    const char* a = argv[i];
    if (strncmp(a, "--benchmark_color=", 18) == 0)
      color = a + 18;
    else if (strcmp(a, "--benchmark_color") == 0)
      color = "true";
  }
  bool on;
  if (color == "true" || color == "yes" || color == "1")
    on = true;
  else if (color == "false" || color == "no" || color == "0")
    on = false;
  else {
    const char* term = getenv("TERM");
    const char* noColor = getenv("NO_COLOR");
    on = isatty(STDOUT_FILENO) && !(noColor && *noColor) && !(term && strcmp(term, "dumb") == 0);
  }
  return static_cast<benchmark::ConsoleReporter::OutputOptions>(
      benchmark::ConsoleReporter::OO_Tabular | (on ? benchmark::ConsoleReporter::OO_Color : 0));
}

void RatioReporter::ReportRuns(const std::vector<Run>& runs) {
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

double RatioReporter::Median(const std::string& name, int* count) const {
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

void DeclareRatio(const std::string& label, const std::string& ours, const std::string& baseline, double scale,
                  const char* kind) {
  const char* path = getenv("EV_BENCH_RATIOS");
  if (!path || !*path) return;
  static std::set<std::string> declared;
  if (!declared.insert(label).second) return;
  FILE* f = fopen(path, "a");
  if (!f) {
    fprintf(stderr, "EV_BENCH_RATIOS: %s cannot be written\n", path);
    return;
  }
  fprintf(f, "%s\t%s\t%s\t%.17g\t%s\n", label.c_str(), ours.c_str(), baseline.c_str(), scale, kind);
  fclose(f);
}

void DeclareRatio(const Ratio& r) {
  DeclareRatio(r.label, r.ours, r.baseline, r.scale, r.framework ? "framework" : r.share ? "share" : "ratio");
}

void PrintRatioLine(const RatioReporter& reporter, const Ratio& r) {
  DeclareRatio(r);
  int na = 0, nb = 0;
  const double a = reporter.Median(r.ours, &na);
  const double b = reporter.Median(r.baseline, &nb);
  char aim[64];
  if (r.share && !r.framework)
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
  const char* verdict = (r.share && !r.framework) || r.aim <= 0 ? "" : ratio <= r.aim ? "  MET" : "  NOT MET";
  if (r.framework) {
    printf("  %-44s %8.2fx  (%s; the framework's share %.0f%%; %s)%s\n", r.label, ratio, aim, 100.0 / ratio, reps,
           verdict);
    return;
  }
  printf("  %-44s %8.2fx  (%s; %s)%s\n", r.label, ratio, aim, reps, verdict);
}

void PrintRatios(const RatioReporter& reporter, const std::vector<Ratio>& ratios) {
  bool anyRatio = false, anyShare = false, anyFramework = false;
  for (const Ratio& r : ratios) (r.framework ? anyFramework : r.share ? anyShare : anyRatio) = true;
  if (anyRatio) {
    printf("\nratios (median CPU time of the repetitions, benchmark / baseline doing the same work):\n");
    for (const Ratio& r : ratios)
      if (!r.share && !r.framework) PrintRatioLine(reporter, r);
  }
  if (anyFramework) {
    printf("\nshare of the framework (median CPU time of the repetitions, benchmark / the framework alone, "
           "a reader that reads no cells; not a baseline doing the same work):\n");
    for (const Ratio& r : ratios)
      if (r.framework) PrintRatioLine(reporter, r);
  }
  if (anyShare) {
    printf("\nshares (median CPU time of the repetitions, benchmark / a baseline doing only a part of "
           "its work; not ratios):\n");
    for (const Ratio& r : ratios)
      if (r.share && !r.framework) PrintRatioLine(reporter, r);
  }
  fflush(stdout);
}

int RunWithRatios(int argc, char** argv, const std::vector<Ratio>& ratios, const RunOptions& options) {
  std::vector<char*> args(argv, argv + argc);
  bool repetitionsGiven = false;
  for (int i = 1; i < argc; ++i)
    if (strncmp(argv[i], "--benchmark_repetitions", 23) == 0) repetitionsGiven = true;
  static char kRepetitions[48];
  snprintf(kRepetitions, sizeof kRepetitions, "--benchmark_repetitions=%d",
           options.repetitions > 0 ? options.repetitions : 3);
  if (!repetitionsGiven) args.insert(args.begin() + 1, kRepetitions);
  static char kInterleave[] = "--benchmark_enable_random_interleaving=true";
  if (options.interleave) args.insert(args.begin() + 1, kInterleave);
  int count = static_cast<int>(args.size());
  args.push_back(nullptr);
  benchmark::Initialize(&count, args.data());
  if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 1;
  RatioReporter reporter(ConsoleOptions(argc, argv));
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
