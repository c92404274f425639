// The instruction counter's view of the timed loops. Every benchmark program
// is linked with --wrap on the four calls of benchmark::State that start and
// stop a benchmark's timer (bench/CMakeLists.txt), so they come here first.
// Run under callgrind with --collect-atstart=no, collection is switched on
// exactly while the timer runs (from the loop's start to its end, less what
// a benchmark sets up between PauseTiming and ResumeTiming), and each timed
// run of a benchmark, the library's own trials of an iteration count
// included, ends with a dump that names its iterations.
// scripts/bench_instructions.sh reads those dumps. Outside valgrind each
// request is a few instructions that do nothing.
#include <benchmark/benchmark.h>

#include <cstdio>

#if defined(__has_include)
#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#define EV_BENCH_CALLGRIND 1
#endif
#endif

extern "C" {
void __real__ZN9benchmark5State16StartKeepRunningEv(benchmark::State* state);
void __real__ZN9benchmark5State17FinishKeepRunningEv(benchmark::State* state);
void __real__ZN9benchmark5State11PauseTimingEv(benchmark::State* state);
void __real__ZN9benchmark5State12ResumeTimingEv(benchmark::State* state);
void __wrap__ZN9benchmark5State16StartKeepRunningEv(benchmark::State* state);
void __wrap__ZN9benchmark5State17FinishKeepRunningEv(benchmark::State* state);
void __wrap__ZN9benchmark5State11PauseTimingEv(benchmark::State* state);
void __wrap__ZN9benchmark5State12ResumeTimingEv(benchmark::State* state);
}

namespace {

// Whether this thread collects: callgrind keeps the switch per thread, and
// only the thread that runs the benchmark is counted (a GL driver's own
// threads, for one, are not).
thread_local bool t_collecting = false;

void Collect(const benchmark::State* state, bool on) {
#ifdef EV_BENCH_CALLGRIND
  if (state->thread_index() != 0 || t_collecting == on) return;
  t_collecting = on;
  CALLGRIND_TOGGLE_COLLECT;
#else
  (void)state;
  (void)on;
#endif
}

}  // namespace

// The library's own start of the loop resumes the timer inside itself, so
// collection starts once it returns; the end stops collection before the
// library stops the timer, and dumps what the loop took.
void __wrap__ZN9benchmark5State16StartKeepRunningEv(benchmark::State* state) {
  __real__ZN9benchmark5State16StartKeepRunningEv(state);
  Collect(state, true);
}

void __wrap__ZN9benchmark5State17FinishKeepRunningEv(benchmark::State* state) {
  Collect(state, false);
  __real__ZN9benchmark5State17FinishKeepRunningEv(state);
  // The iterations are known once the library has ended the loop.
#ifdef EV_BENCH_CALLGRIND
  if (state->thread_index() == 0 && RUNNING_ON_VALGRIND) {
    char what[64];
    std::snprintf(what, sizeof what, "ev_bench iterations=%lld", static_cast<long long>(state->iterations()));
    CALLGRIND_DUMP_STATS_AT(what);
  }
#endif
}

void __wrap__ZN9benchmark5State11PauseTimingEv(benchmark::State* state) {
  Collect(state, false);
  __real__ZN9benchmark5State11PauseTimingEv(state);
}

void __wrap__ZN9benchmark5State12ResumeTimingEv(benchmark::State* state) {
  __real__ZN9benchmark5State12ResumeTimingEv(state);
  Collect(state, true);
}
