#!/bin/bash
# The guard for hot paths: runs every bench program once under the
# instruction counter (scripts/bench_instructions.sh), works out each ratio
# the programs report from instructions an iteration instead of time, and
# compares them with the committed table bench/instructions.txt. Every ratio
# that grew by more than 5% is named, and the script then exits non-zero, as
# it does when a program fails or a ratio of the table was not measured. Run
# it before landing a change to a hot path; it is not part of CI.
#
#   scripts/bench_check.sh [-w] [-j JOBS] [-b BUILD] [-t SECONDS] [PROGRAM...]
#
#   PROGRAM     bench programs by name (bench_csv) or path; all of BUILD/bench by default
#   -w          writes the table from this run instead (the lines of programs not run stay)
#   -j JOBS     programs counted side by side (default 4)
#   -b BUILD    the build directory (default build)
#   -t SECONDS  the least time of a run, as in bench_instructions.sh (default 0.1)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
table=$root/bench/instructions.txt
usage() {
  sed -n '/^#   scripts/,/^#   -t/p' "$0" | sed 's/^# \{0,1\}//' >&2
  exit 2
}
write=0
jobs=4
build=$root/build
minTime=0.1
while getopts "wj:b:t:h" opt; do
  case $opt in
    w) write=1 ;;
    j) jobs=$OPTARG ;;
    b) build=$OPTARG ;;
    t) minTime=$OPTARG ;;
    *) usage ;;
  esac
done
shift $((OPTIND - 1))

programs=()
if [ $# -eq 0 ]; then
  for p in "$build"/bench/bench_*; do
    [ -x "$p" ] && [ -f "$p" ] && programs+=("$p")
  done
else
  for p in "$@"; do
    case $p in
      */*) programs+=("$p") ;;
      *) programs+=("$build/bench/$p") ;;
    esac
  done
fi
[ ${#programs[@]} -gt 0 ] || { echo "$0: no bench programs under $build/bench (build with -DEV_BUILD_BENCH=ON)" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# One program: its counts, its ratios ("program TAB label TAB ratio"), and
# its dumps removed once read.
count() {
  local program=$1 name
  name=$(basename "$program")
  if "$here/bench_instructions.sh" -t "$minTime" -o "$work/$name" "$program" >"$work/$name.counts" 2>"$work/$name.err"; then
    python3 "$here/bench_counts.py" ratios "$work/$name" | sed "s/^/$name\t/" >"$work/$name.ratios"
  else
    touch "$work/$name.failed"
  fi
  rm -f "$work/$name"/cg.out*
}

started=$(date +%s)
running=0
for program in "${programs[@]}"; do
  if [ "$running" -ge "$jobs" ]; then
    wait -n || true
    running=$((running - 1))
  fi
  count "$program" &
  running=$((running + 1))
done
wait
echo "counted ${#programs[@]} programs in $(($(date +%s) - started)) s"

failed=0
measured=$work/measured.txt
: >"$measured"
for program in "${programs[@]}"; do
  name=$(basename "$program")
  if [ -e "$work/$name.failed" ]; then
    echo "FAILED  $name:"
    sed 's/^/    /' "$work/$name.err"
    failed=1
    continue
  fi
  cat "$work/$name.ratios" >>"$measured"
done

# The programs whose lines this run stands for.
ran=$work/ran.txt
: >"$ran"
for program in "${programs[@]}"; do
  name=$(basename "$program")
  [ -e "$work/$name.failed" ] || echo "$name" >>"$ran"
done

if [ "$write" -eq 1 ]; then
  {
    echo "# The ratios of the bench programs by instructions an iteration (benchmark / baseline),"
    echo "# counted inside the timed loops: scripts/bench_check.sh compares a run with them, and"
    echo "# writes them again with -w. program TAB ratio TAB instructions ratio"
    {
      if [ -f "$table" ]; then
        grep -v '^#' "$table" | awk -F'\t' 'NR == FNR { ran[$1] = 1; next } !($1 in ran)' "$ran" - || true
      fi
      cat "$measured"
    } | sort -s -t$'\t' -k1,1
  } >"$table.new"
  mv "$table.new" "$table"
  echo "wrote $(grep -vc '^#' "$table") ratios to $table"
  exit $failed
fi

[ -f "$table" ] || { echo "$0: there is no table $table: write one with -w" >&2; exit 1; }
awk -F'\t' -v ranFile="$ran" '
  BEGIN { while ((getline line < ranFile) > 0) ran[line] = 1 }
  FNR == NR { if ($0 !~ /^#/ && NF == 3) { old[$1 "\t" $2] = $3; order[++n] = $1 "\t" $2 } next }
  { now[$1 "\t" $2] = $3; seen[++m] = $1 "\t" $2 }
  END {
    bad = 0
    for (i = 1; i <= m; ++i) {
      k = seen[i]
      split(k, f, "\t")
      if (!(k in old)) { printf "new     %s: %s  %.4fx (not in the table)\n", f[1], f[2], now[k]; continue }
      growth = old[k] > 0 ? now[k] / old[k] - 1 : 0
      if (growth > 0.05) {
        printf "GREW    %s: %s  %.4fx -> %.4fx (%+.1f%%)\n", f[1], f[2], old[k], now[k], 100 * growth
        bad = 1
      } else {
        printf "ok      %s: %s  %.4fx -> %.4fx (%+.1f%%)\n", f[1], f[2], old[k], now[k], 100 * growth
      }
    }
    for (i = 1; i <= n; ++i) {
      k = order[i]
      split(k, f, "\t")
      if ((f[1] in ran) && !(k in now)) {
        printf "MISSING %s: %s (in the table, not measured: renamed? write the table again with -w)\n", f[1], f[2]
        bad = 1
      }
    }
    exit bad
  }' "$table" "$measured" || failed=1
if [ "$failed" -ne 0 ]; then
  echo "bench check: a ratio grew by more than 5%, was not measured, or a program failed (above)"
else
  echo "bench check: no ratio grew by more than 5%"
fi
exit $failed
