// The log hot path: a message formatted by a category and written as one line
// to a file output, against the plain C limit of formatting the same line with
// snprintf and handing it to fwrite.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

#include "base/core/ev_base.h"
#include "base/core/ev_log.h"
#include "ev_bench_ratio.h"

namespace {

std::string BenchDir() {
  static std::string dir;
  if (dir.empty()) {
    char pattern[] = "/tmp/bench_log_XXXXXX";
    const char* made = mkdtemp(pattern);
    dir = made ? made : "/tmp";
  }
  return dir;
}

void BM_EvLogFileOutput(benchmark::State& state) {
  std::string path = BenchDir() + "/ev.log";
  ev_base::EvLog log("Base");
  if (!log.AddFileOutput("log", path.c_str(), false)) {
    state.SkipWithError("log file did not open");
    return;
  }
  int frame = 0;
  for (auto _ : state) log.Info("frame %d: %s took %.2f ms\n", ++frame, "Present", 1.25);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_EvLogFileOutput);

// The same line text: the basic layout's prefix, then the message.
int FormatPlain(char* line, size_t size, int frame) {
  time_t now = time(nullptr);
  struct tm t;
  localtime_r(&now, &t);
  char message[1024];
  snprintf(message, sizeof message, "frame %d: %s took %.2f ms\n", frame, "Present", 1.25);
  return snprintf(line, size, "[%04d%02d%02d %02d:%02d:%02d %s %s] %s", t.tm_year + 1900,
                  t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec, "INFO", "Base", message);
}

// Each line formatted by hand and handed to fwrite into the named scratch file;
// with flush, also flushed to the system before the next one.
void RunPlain(benchmark::State& state, const char* name, bool flush) {
  std::string path = BenchDir() + name;
  FILE* file = fopen(path.c_str(), "w");
  if (!file) {
    state.SkipWithError("file did not open");
    return;
  }
  char line[1224];
  int frame = 0;
  for (auto _ : state) {
    int n = FormatPlain(line, sizeof line, ++frame);
    fwrite(line, 1, static_cast<size_t>(n), file);
    if (flush) fflush(file);
  }
  fclose(file);
  state.SetItemsProcessed(state.iterations());
}

void BM_PlainSnprintfFwrite(benchmark::State& state) { RunPlain(state, "/plain.log", false); }
BENCHMARK(BM_PlainSnprintfFwrite);

// The plain limit with the same durability as the file output: every line
// flushed to the system before the call returns.
void BM_PlainSnprintfFwriteFlush(benchmark::State& state) { RunPlain(state, "/flushed.log", true); }
BENCHMARK(BM_PlainSnprintfFwriteFlush);

// A message below the threshold costs the walk to the top and one comparison.
void BM_EvLogFiltered(benchmark::State& state) {
  ev_base::SmartPtr<ev_base::EvLog> root(new ev_base::EvLog("root"));
  ev_base::SmartPtr<ev_base::EvLog> child = root->GetChild("Base");
  root->SetPriority(EV_LOG_WARN);
  int frame = 0;
  for (auto _ : state) child->Debug("frame %d\n", ++frame);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_EvLogFiltered);

}  // namespace

int main(int argc, char** argv) {
  int rc = ev_bench::RunWithRatios(
      argc, argv,
      {{"log line vs snprintf+fwrite+fflush", "BM_EvLogFileOutput", "BM_PlainSnprintfFwriteFlush", 0},
       {"log line vs snprintf+fwrite", "BM_EvLogFileOutput", "BM_PlainSnprintfFwrite", 0}});
  // The log files are scratch.
  std::string dir = BenchDir();
  if (dir != "/tmp") {
    for (const char* name : {"/ev.log", "/plain.log", "/flushed.log"}) unlink((dir + name).c_str());
    rmdir(dir.c_str());
  }
  return rc;
}
