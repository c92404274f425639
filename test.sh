#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test, then prints
# one summary: the tests run per label and the time of each phase.
set -euo pipefail
cd "$(dirname "$0")"

JOBS=$(nproc)
# Tests run half as many at a time as there are cores. Side by side they
# contend here: a unit test took twice the processor time with eight at once
# as with two, while compiling took about a tenth more, so the builds keep
# every core.
TEST_JOBS=$((JOBS / 2))
[ "$TEST_JOBS" -ge 1 ] || TEST_JOBS=1
PHASES=()
COUNTS=()
CURRENT=""
ASAN_TESTS=0
ASAN_PROGRAMS=0

# CPU_SECONDS: user plus system seconds of this shell and every child it has
# waited for. `times` must run in this shell, not in a subshell of its own.
TIMES_FILE=$(mktemp)
cpu_seconds() {
  times >"$TIMES_FILE"
  CPU_SECONDS=$(awk '{ split($1, u, /[ms]/); split($2, s, /[ms]/)
                       t += u[1] * 60 + u[2] + s[1] * 60 + s[2] }
                     END { printf "%.1f", t }' "$TIMES_FILE")
}

# phase <name> <command...>: runs the command and notes its wall and CPU time.
phase() {
  local name=$1
  shift
  CURRENT=$name
  local w0 c0
  w0=$(date +%s.%N)
  cpu_seconds
  c0=$CPU_SECONDS
  "$@"
  cpu_seconds
  PHASES+=("$name $(awk -v a="$w0" -v b="$(date +%s.%N)" 'BEGIN { printf "%.1f", b - a }') \
$(awk -v a="$c0" -v b="$CPU_SECONDS" 'BEGIN { printf "%.1f", b - a }')")
  CURRENT=""
}

# label_count <build dir> <label>: how many tests carry the label there. A
# CTest test that runs a suite counts its tests, as its program's "_cases"
# file (written when CTest lists the tests) says.
label_count() {
  local names
  names=$(ctest --test-dir "$1" -N -L "^$2\$" 2>/dev/null | sed -n 's/^ *Test *#[0-9]*: /= /p')
  { find "$1" -name '*_cases' -type f -exec cat {} +; echo "$names"; } |
    awk '$1 == "=" { n += ($2 in cases) ? cases[$2] : 1; next } { cases[$1] = $2 } END { print n + 0 }'
}

summary() {
  local status=$?
  rm -f "$TIMES_FILE"
  echo
  if [ -n "$CURRENT" ] || [ "$status" -ne 0 ]; then
    echo "== test.sh: FAILED${CURRENT:+ in $CURRENT}"
  else
    echo "== test.sh: all passed"
  fi
  if [ ${#COUNTS[@]} -gt 0 ]; then
    echo "tests run: ${COUNTS[*]}"
  fi
  printf '%-14s %9s %9s\n' phase wall cpu
  local p name wall cpu tw=0 tc=0
  for p in "${PHASES[@]}"; do
    read -r name wall cpu <<<"$p"
    printf '%-14s %8.1fs %8.1fs\n' "$name" "$wall" "$cpu"
    tw=$(awk -v a="$tw" -v b="$wall" 'BEGIN { print a + b }')
    tc=$(awk -v a="$tc" -v b="$cpu" 'BEGIN { print a + b }')
  done
  printf '%-14s %8.1fs %8.1fs\n' total "$tw" "$tc"
}
trap summary EXIT

phase deps ./scripts/deps.sh

main_build() {
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build build -j "$JOBS"
}
phase build main_build

phase test ctest --test-dir build --output-on-failure -j "$TEST_JOBS" -LE 'x11|tsan'
COUNTS+=("unit $(label_count build unit), gl $(label_count build gl), fuzz $(label_count build fuzz), process $(label_count build process)")
if [ "$(label_count build x11)" != 0 ]; then
  phase test-x11 xvfb-run -a ctest --test-dir build --output-on-failure -L x11
  COUNTS[-1]+=", x11 $(label_count build x11)"
fi

# The thread and file-cache tests once more under ThreadSanitizer, in a build
# of their own that holds only what they stand on.
tsan_build() {
  cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DEV_TSAN=ON >/dev/null
  cmake --build build-tsan -j "$JOBS" --target test_base_threads
}
phase build-tsan tsan_build
phase test-tsan ctest --test-dir build-tsan --output-on-failure -j "$TEST_JOBS" -L tsan
COUNTS+=("| tsan $(label_count build-tsan tsan)")

# Every unit and gl test program once more under AddressSanitizer and
# UndefinedBehaviorSanitizer, in a build of their own, with every fuzz seed
# and saved crashing input replayed through its harness (no fuzzing here:
# scripts/fuzz.sh does that). The gl programs draw on the software
# rasterizer, which is not instrumented: the sanitizers watch our side of it.
# Leaks are looked for in the replays only: test fixtures make file systems
# they never shut down.
# The test programs' and fuzz harnesses' own sources are not compiled again:
# their objects come from the main build (EV_TEST_OBJECTS_FROM), linked with
# the sanitized libraries they test, which are shared libraries here
# (EV_SHARED_LIBS): about a hundred programs link them.
#
# The programs and their tests are those CTest runs in the main build under
# the labels, so a new program is taken without an edit here. A test that
# CTest gives a process of its own (its suite looks at what the process
# loaded before it) gets one here too; the rest of its program runs in one
# process, or in shards.
ASAN_LABELS=(unit gl)
# The programs that take longest start first, in this order; the client's,
# the longest by far, runs in shards side by side.
ASAN_LONGEST=(test_game_client test_scene test_ui_gl test_shared test_game_client_gl test_base)
declare -A ASAN_SHARDS=([test_game_client]=6)
# Tests left out here, by program ("Suite.Test:Suite.*"): none.
declare -A ASAN_SKIP=()
ASAN_PROGRAM_LIST=()
declare -A ASAN_ALONE=() ASAN_GL=()
asan_list() {
  local label program filter
  for label in "${ASAN_LABELS[@]}"; do
    while read -r program filter; do
      if [ -z "${ASAN_ALONE[$program]+set}" ]; then
        ASAN_PROGRAM_LIST+=("$program")
        ASAN_ALONE[$program]=""
      fi
      if [ "$label" = gl ]; then ASAN_GL[$program]=1; fi
      case $filter in
        *.\*) ;;
        *) ASAN_ALONE[$program]+="${ASAN_ALONE[$program]:+:}$filter" ;;
      esac
    done < <(ctest --test-dir build -N -V -L "^$label\$" |
             sed -n 's|^[0-9]*: Test command: [^ ]*/\(test_[A-Za-z0-9_]*\) "--gtest_filter=\(.*\)"$|\1 \2|p')
  done
  if [ ${#ASAN_PROGRAM_LIST[@]} = 0 ]; then
    echo "== CTest lists no test program of the labels ${ASAN_LABELS[*]} in build"
    return 1
  fi
}
asan_build() {
  asan_list
  cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DEV_SANITIZE=ON \
    -DEV_BUILD_BENCH=OFF -DEV_TEST_OBJECTS_FROM=build -DEV_SHARED_LIBS=ON >/dev/null
  cmake --build build-asan -j "$JOBS" --target "${ASAN_PROGRAM_LIST[@]}" fuzz_all
}
phase build-asan asan_build

# Starting a sanitized process per suite costs far more than most suites, so
# a program runs whole in one process (or in its shards). Half as many
# processes as cores run side by side, the longest first (all eight at once
# cost nearly twice the CPU of one after another here, four at once a third
# more for a third of the wait); once all ended, the output of each that
# failed is printed. A process that runs past its time fails.
# The fuzz replays keep ctest.
export EVPLAT_WINDOW=null EVPLAT_D3D8=record SDL_AUDIODRIVER=dummy UBSAN_OPTIONS=print_stacktrace=1
ASAN_TIMEOUT=900
asan_unit() {
  local t i n k filter rc ran out failed=0 dir running=0 width=$TEST_JOBS order=() runs=() alone=()
  local -A counted=()
  dir=$(mktemp -d)
  for t in "${ASAN_LONGEST[@]}"; do
    if [ -n "${ASAN_ALONE[$t]+set}" ]; then order+=("$t"); fi
  done
  for t in "${ASAN_PROGRAM_LIST[@]}"; do
    case " ${ASAN_LONGEST[*]} " in *" $t "*) ;; *) order+=("$t") ;; esac
  done
  # A run is "<program> <shard> <shards> [<filter>]": each program's shards
  # without its tests that run alone, then those tests.
  for t in "${order[@]}"; do
    filter=${ASAN_SKIP[$t]:-}
    if [ -n "${ASAN_ALONE[$t]}" ]; then filter+="${filter:+:}${ASAN_ALONE[$t]}"; fi
    n=${ASAN_SHARDS[$t]:-1}
    for ((i = 0; i < n; i++)); do runs+=("$t $i $n ${filter:+-$filter}"); done
  done
  for t in "${order[@]}"; do
    IFS=: read -ra alone <<<"${ASAN_ALONE[$t]}"
    for filter in "${alone[@]}"; do
      case ":${ASAN_SKIP[$t]:-}:" in *":$filter:"*) continue ;; esac
      runs+=("$t 0 1 $filter")
    done
  done
  for k in "${!runs[@]}"; do
    if [ "$running" -ge "$width" ]; then
      wait -n || true
      running=$((running - 1))
    fi
    running=$((running + 1))
    read -r t i n filter <<<"${runs[$k]}"
    (cd build-asan/tests
     rc=0
     env ${ASAN_GL[$t]:+LP_NUM_THREADS=1} GTEST_TOTAL_SHARDS="$n" GTEST_SHARD_INDEX="$i" \
       ASAN_OPTIONS=detect_leaks=0:allocator_may_return_null=0 \
       timeout -k 10 "$ASAN_TIMEOUT" "./$t" --gtest_brief=1 ${filter:+"--gtest_filter=$filter"} \
       >"$dir/$k.out" 2>&1 || rc=$?
     echo "$rc" >"$dir/$k.rc") &
  done
  wait
  for k in "${!runs[@]}"; do
    read -r t i n filter <<<"${runs[$k]}"
    rc=$(cat "$dir/$k.rc")
    if [ "$rc" != 0 ]; then
      cat "$dir/$k.out"
      out="$t"
      if [ "$n" -gt 1 ]; then out+=" shard $((i + 1)) of $n"; fi
      case $filter in -*|"") ;; *) out+=" $filter" ;; esac
      echo "== $out failed under the sanitizers (exit $rc)"
      failed=1
      continue
    fi
    # The last summary is the program's own: a test that runs itself again
    # in a fresh process prints that copy's summary before it.
    ran=$(sed -n 's/^\[==========\] \([0-9]*\) tests\{0,1\} from .* ran\..*/\1/p' "$dir/$k.out" | tail -n 1)
    case $ran in
      "" | *[!0-9]*)
        echo "== $t: no count of the tests run in its output"
        failed=1
        continue
        ;;
    esac
    ASAN_TESTS=$((ASAN_TESTS + ran))
    if [ -z "${counted[$t]+set}" ]; then
      counted[$t]=1
      ASAN_PROGRAMS=$((ASAN_PROGRAMS + 1))
    fi
  done
  rm -rf "$dir"
  return $failed
}
phase test-asan asan_unit
COUNTS+=("| asan: unit and gl $ASAN_TESTS ($ASAN_PROGRAMS programs)")
phase test-fuzz env ASAN_OPTIONS=allocator_may_return_null=0 \
  ctest --test-dir build-asan --output-on-failure -j "$TEST_JOBS" -L fuzz
COUNTS+=("fuzz $(label_count build-asan fuzz)")
