#!/bin/bash
# Instructions an iteration of a bench program's benchmarks: a measure this
# machine's timing noise does not move. The program runs once under
# callgrind, which collects only inside the timed loops: the program's calls
# that start and stop a benchmark's timer switch collection on and off
# (bench/support/ev_bench_count.cpp), so set-up, the library's own work
# between runs and what a benchmark does between PauseTiming and
# ResumeTiming are not counted, whatever repetitions the program fixes. Each
# timed run is dumped with its iterations; a benchmark's count is the median
# over its repetitions of a repetition's instructions over its iterations
# (the library's trial runs that choose the iteration count are left out).
# Only the thread that runs the benchmark is counted: a GL driver's
# rasteriser threads are not (LP_NUM_THREADS=0 in the environment brings
# llvmpipe's onto it).
#
#   scripts/bench_instructions.sh [-t SECONDS] [-r N] [-o DIR] PROGRAM [BENCHMARK BASELINE] [-- ARGS...]
#
# With two benchmarks (named by function, then "/" and the arguments when
# there are some), only those run and their ratio is printed last:
#   scripts/bench_instructions.sh build/bench/bench_game_task_table BM_TaskTableLoad BM_CompileTheSameTexts
#   -t SECONDS  the benchmark library's least time of a run (default 0.1;
#               under callgrind code runs some fifty times slower)
#   -r N        the repetitions, for benchmarks that leave them to the command line
#   -o DIR      keeps the dumps, the JSON output, the program's output and the
#               ratios it declares (ratios.txt) in DIR
#   ARGS        go to the program as they are (e.g. --creatures=100)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
usage() {
  sed -n '/^#   scripts/,/^#   ARGS/p' "$0" | sed 's/^# \{0,1\}//' >&2
  exit 2
}
minTime=0.1
repetitions=
keep=
while getopts "t:r:o:h" opt; do
  case $opt in
    t) minTime=$OPTARG ;;
    r) repetitions=$OPTARG ;;
    o) keep=$OPTARG ;;
    *) usage ;;
  esac
done
shift $((OPTIND - 1))
[ $# -ge 1 ] || usage
program=$1
shift
names=()
while [ $# -gt 0 ] && [ "$1" != "--" ]; do
  names+=("$1")
  shift
done
[ $# -gt 0 ] && shift
[ ${#names[@]} -eq 0 ] || [ ${#names[@]} -eq 2 ] || usage

command -v valgrind >/dev/null || { echo "$0: valgrind is not installed (scripts/deps.sh installs it)" >&2; exit 1; }
command -v python3 >/dev/null || { echo "$0: python3 is needed to read the counts" >&2; exit 1; }
[ -x "$program" ] || { echo "$0: $program is not a program" >&2; exit 1; }
if [ -n "$keep" ]; then
  work=$keep
  mkdir -p "$work"
  rm -f "$work"/cg.out* "$work"/run.json "$work"/ratios.txt
else
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
fi

args=(--benchmark_min_time="$minTime" --benchmark_enable_random_interleaving=false --benchmark_color=false
      --benchmark_out="$work/run.json" --benchmark_out_format=json)
[ -n "$repetitions" ] && args+=(--benchmark_repetitions="$repetitions")
if [ ${#names[@]} -eq 2 ]; then
  args+=("--benchmark_filter=^(${names[0]}|${names[1]})(/|\$)")
fi
# The program's own arguments last, as given.
if ! EV_BENCH_RATIOS="$work/ratios.txt" valgrind --tool=callgrind --collect-atstart=no --dump-line=no \
    --callgrind-out-file="$work/cg.out" "$program" "${args[@]}" "$@" >"$work/output.txt" 2>"$work/valgrind.txt"; then
  echo "$0: $program failed under callgrind; the end of its output:" >&2
  tail -n 15 "$work/output.txt" "$work/valgrind.txt" >&2
  exit 1
fi
if ! ls "$work"/cg.out.* >/dev/null 2>&1; then
  echo "$0: no timed run of $program was counted: was it built with valgrind/callgrind.h (scripts/deps.sh installs valgrind)?" >&2
  exit 1
fi

python3 "$here/bench_counts.py" counts "$work" >"$work/counts.txt"
declare -A per
while IFS=$'\t' read -r name count reps iterations; do
  per[$name]=$count
  printf '%-56s %16.0f instructions an iteration (%d repetitions of %d iteration(s))\n' "$name" "$count" "$reps" \
    "$iterations"
done <"$work/counts.txt"
if [ ${#names[@]} -eq 2 ]; then
  for name in "${names[@]}"; do
    if [ -z "${per[$name]:-}" ]; then
      echo "$0: $program has no benchmark $name, or it did not run" >&2
      exit 1
    fi
  done
  awk -v a="${per[${names[0]}]}" -v b="${per[${names[1]}]}" -v n="${names[0]} / ${names[1]}" \
    'BEGIN { printf "%-56s %16.4fx\n", n, a / b }'
fi
