#!/bin/bash
# Instructions a benchmark iteration takes, and the ratio of two benchmarks
# of one program: a measure this machine's timing noise does not move.
# Each benchmark runs under callgrind with one and with three repetitions
# (one iteration each, the benchmark's own set-up counted in both), and an
# iteration is half the difference.
#
#   scripts/bench_instructions.sh build/bench/bench_game_task_table BM_TaskTableLoad BM_CompileTheSameTexts
set -euo pipefail
if [ $# -ne 3 ]; then
  echo "usage: $0 BENCH_PROGRAM BENCHMARK BASELINE" >&2
  exit 2
fi
program=$1
command -v valgrind >/dev/null || { echo "$0: valgrind is not installed" >&2; exit 1; }
[ -x "$program" ] || { echo "$0: $program is not a program" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A benchmark's name as the program lists it: a benchmark that fixes its own
# repetitions is listed with "/repeats:N", and the command line's number of
# repetitions no longer reaches it, so the two runs below could not differ.
for name in "$2" "$3"; do
  listed=$("$program" --benchmark_list_tests=true --benchmark_filter="^$name(/repeats:[0-9]+)?\$" 2>/dev/null |
    grep -E "^$name(/repeats:[0-9]+)?\$" || true)
  if [ -z "$listed" ]; then
    echo "$0: $program has no benchmark $name" >&2
    exit 1
  fi
  case "$listed" in
    */repeats:*)
      echo "$0: $name fixes its repetitions ($listed): set them in the program (RunOptions::repetitions) instead" >&2
      exit 1
      ;;
  esac
done

# Collected instructions of a benchmark function over the given repetitions.
collect() {
  valgrind --tool=callgrind --toggle-collect="*$1(benchmark::State*" --callgrind-out-file="$work/$1.$2.out" \
    "$program" --benchmark_filter="^$1\$" --benchmark_min_time=0.001 --benchmark_repetitions="$2" \
    2>&1 >/dev/null | sed -n 's/.*Collected : \([0-9]*\).*/\1/p'
}

declare -A per
for name in "$2" "$3"; do
  collect "$name" 1 >"$work/$name.1" &
  collect "$name" 3 >"$work/$name.3" &
done
wait
for name in "$2" "$3"; do
  one=$(cat "$work/$name.1")
  three=$(cat "$work/$name.3")
  if [ -z "$one" ] || [ -z "$three" ] || [ "$three" -le "$one" ]; then
    echo "$0: no instructions counted for $name (is it a benchmark of $program?)" >&2
    exit 1
  fi
  per[$name]=$(((three - one) / 2))
  printf '%-40s %12d instructions an iteration\n' "$name" "${per[$name]}"
done
awk -v a="${per[$2]}" -v b="${per[$3]}" -v n="$2 / $3" 'BEGIN { printf "%-40s %12.4fx\n", n, a / b }'
