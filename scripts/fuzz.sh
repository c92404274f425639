#!/usr/bin/env bash
# Runs the fuzz harnesses of tests/fuzz with AFL++ under AddressSanitizer and
# UndefinedBehaviorSanitizer.
#
#   scripts/fuzz.sh [-t SECONDS] [-j JOBS] [--save] [HARNESS...]
#
# Builds the harnesses in build-fuzz (sanitizers and edge coverage, AFL++'s
# persistent driver), then runs each named harness (all of them by default)
# for SECONDS (600), JOBS at a time (3), starting from its seeds in
# tests/fuzz/corpus/<name>/. What AFL++ finds stays in build-fuzz/afl/<name>/;
# with --save every crashing or hanging input is minimised with afl-tmin and
# kept as tests/fuzz/corpus/<name>/crashes/<kind>-<digest>, which the replay
# tests then run in every build. A summary of executions, paths, crashes and
# hangs per harness ends the run.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$(pwd)

SECONDS_EACH=600
JOBS=3
SAVE=0
NAMES=()
while [ $# -gt 0 ]; do
  case "$1" in
    -t) SECONDS_EACH=$2; shift 2 ;;
    -j) JOBS=$2; shift 2 ;;
    --save) SAVE=1; shift ;;
    -h|--help) sed -n '2,14p' "$0"; exit 0 ;;
    *) NAMES+=("$1"); shift ;;
  esac
done

if ! command -v afl-fuzz >/dev/null 2>&1; then
  echo "fuzz: installing afl++"
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq || true
  $SUDO apt-get install -y -qq --no-install-recommends afl++
fi
./scripts/deps.sh

BUILD=build-fuzz
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DEV_FUZZ=ON \
  -DEV_BUILD_BENCH=OFF >/dev/null
# Only the harnesses named, when some are (with the sample data the
# whole-client harness reads: the build makes it as it does in every build).
TARGETS=(fuzz_all)
if [ ${#NAMES[@]} -gt 0 ]; then
  TARGETS=()
  for n in "${NAMES[@]}"; do TARGETS+=("fuzz_$n"); done
fi
cmake --build "$BUILD" -j "$JOBS" --target "${TARGETS[@]}"

if [ ${#NAMES[@]} -eq 0 ]; then
  for f in tests/fuzz/fuzz_*.cpp; do
    n=$(basename "$f" .cpp)
    NAMES+=("${n#fuzz_}")
  done
fi

# AFL++ wants the sanitizers to abort and not to symbolise; a runaway
# allocation or resident size counts as a crash.
export ASAN_OPTIONS="abort_on_error=1:symbolize=0:detect_leaks=0:allocator_may_return_null=0:max_allocation_size_mb=1024:hard_rss_limit_mb=2048"
export UBSAN_OPTIONS="halt_on_error=1:abort_on_error=1:print_stacktrace=1:symbolize=0"
export AFL_NO_UI=1 AFL_SKIP_CPUFREQ=1 AFL_NO_AFFINITY=1 AFL_SKIP_CRASHES=1
export AFL_I_DONT_CARE_ABOUT_MISSING_CRASHES=1 AFL_MAP_SIZE=65536

run_one() {
  local name=$1
  local work="$ROOT/$BUILD/afl/$name"
  local timeout=1000
  # A session input ticks the engine many times; a Lua input may build and
  # read a hundred tables of the largest size a binding accepts.
  [ "$name" = net_session ] && timeout=3000
  # These talk over loopback TCP or run a whole client's handlers.
  case "$name" in gate_list|loopback|stage_messages) timeout=3000 ;; esac
  # These start a client once, on their first input, which with the
  # sanitizers takes over three seconds on a busy machine.
  case "$name" in game_messages|dungeon_events|scene_commands|task_messages) timeout=8000 ;; esac
  [ "$name" = lua ] && timeout=5000
  rm -rf "$work"
  mkdir -p "$work/in"
  # Seeds and saved crashes alike, flattened; a crash that is mended is a
  # good seed, and AFL_SKIP_CRASHES passes over one that is not.
  find "tests/fuzz/corpus/$name" -type f | while read -r f; do
    cp "$f" "$work/in/$(echo "${f#tests/fuzz/corpus/$name/}" | tr '/' '_')"
  done
  afl-fuzz -i "$work/in" -o "$work/out" -m none -t "$timeout" -V "$SECONDS_EACH" \
    -- "$ROOT/$BUILD/fuzz/fuzz_$name" >"$work/afl.log" 2>&1 || echo "fuzz: afl-fuzz for $name ended with $?"
}
export -f run_one
export ROOT BUILD SECONDS_EACH

echo "fuzz: ${#NAMES[@]} harnesses, ${SECONDS_EACH}s each, $JOBS at a time"
printf '%s\n' "${NAMES[@]}" | xargs -P "$JOBS" -I{} bash -c 'run_one {}'

stat_of() {
  grep -E "^$2 *:" "$1" 2>/dev/null | head -1 | sed 's/.*: *//'
}

status=0
printf '%-12s %12s %8s %8s %8s %8s\n' harness execs seconds paths crashes hangs
for name in "${NAMES[@]}"; do
  out="$BUILD/afl/$name/out/default"
  s="$out/fuzzer_stats"
  crashes=$(find "$out/crashes" -type f -name 'id:*' 2>/dev/null | wc -l)
  hangs=$(find "$out/hangs" -type f -name 'id:*' 2>/dev/null | wc -l)
  printf '%-12s %12s %8s %8s %8s %8s\n' "$name" "$(stat_of "$s" execs_done)" \
    "$(stat_of "$s" run_time)" "$(stat_of "$s" corpus_count)" "$crashes" "$hangs"
  [ "$crashes" -gt 0 ] || [ "$hangs" -gt 0 ] && status=1
  if [ "$SAVE" = 1 ]; then
    mkdir -p "tests/fuzz/corpus/$name/crashes"
    for kind in crashes hangs; do
      for f in "$out/$kind"/id:*; do
        [ -f "$f" ] || continue
        small="$BUILD/afl/$name/min.tmp"
        mode=""
        [ "$kind" = hangs ] && mode="-H"
        afl-tmin $mode -i "$f" -o "$small" -m none -t 5000 -- "$BUILD/fuzz/fuzz_$name" >/dev/null 2>&1 \
          || cp "$f" "$small"
        digest=$(sha1sum "$small" | cut -c1-12)
        cp "$small" "tests/fuzz/corpus/$name/crashes/${kind%s}-$digest"
        echo "fuzz: kept tests/fuzz/corpus/$name/crashes/${kind%s}-$digest"
      done
    done
  fi
done
exit $status
