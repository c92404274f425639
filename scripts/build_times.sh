#!/usr/bin/env bash
# Where the build time goes, read from the ninja logs of the builds that
# ./test.sh makes (build, build-tsan, build-asan; or the folders named):
# the ten most expensive steps over all of them, each build's ten most
# expensive targets, and each build's total.
#
#   scripts/build_times.sh [-n N] [build-dir...]
#
# A step's time is the wall time ninja saw it take, so on an idle machine it
# is close to its CPU time; a step built by ccache from the cache counts as
# the little it took. Each output counts once, at its last build, so after a
# partial rebuild the totals mix the cold build with the rebuilt steps: for a
# cold figure read the logs of a fresh build. "span" is the wall time of the
# last ninja run in that folder.
set -euo pipefail
cd "$(dirname "$0")/.."

TOP=10
if [ "${1:-}" = "-n" ]; then TOP=$2; shift 2; fi
if [ $# -eq 0 ]; then set -- build build-tsan build-asan; fi

tmp=$(mktemp)
trap 'rm -f "$tmp"' EXIT

for dir in "$@"; do
  log=$dir/.ninja_log
  if [ ! -f "$log" ]; then
    echo "$dir: no .ninja_log (not built yet)" >&2
    continue
  fi
  # Entries are appended as steps end, so within one ninja run the end times
  # never go back: a smaller end time starts a new run. A later entry of the
  # same output replaces the earlier one.
  awk -v build="$(basename "$dir")" -F'\t' '
    /^#/ { next }
    {
      if (NR > 1 && $2 + 0 < lastEnd) run++
      lastEnd = $2 + 0
      dur[$4] = ($2 - $1) / 1000.0
      runOf[$4] = run
      if (!(run in first) || $1 + 0 < first[run]) first[run] = $1 + 0
      if ($2 + 0 > last[run]) last[run] = $2 + 0
    }
    END {
      for (o in dur) printf "%s\t%s\t%.3f\n", build, o, dur[o]
      printf "#span\t%s\t%.3f\n", build, (last[run] - first[run]) / 1000.0
    }' "$log" >>"$tmp"
done

if [ ! -s "$tmp" ]; then
  echo "no build logs found" >&2
  exit 1
fi

# The target of a step: the part before ".dir/" of an object's path, else the output.
target_of='function target(o,   t) {
  if (match(o, /CMakeFiles\/[^\/]+\.dir\//)) {
    t = substr(o, RSTART + 11, RLENGTH - 16)
    return t
  }
  return o
}'

echo "== the $TOP most expensive steps (seconds)"
grep -v '^#' "$tmp" | sort -t$'\t' -k3,3 -g -r | awk -v n="$TOP" 'NR <= n' |
  awk -F'\t' '{ printf "%8.1f  %-10s %s\n", $3, $1, $2 }'

for dir in "$@"; do
  b=$(basename "$dir")
  grep -q "^$b	" "$tmp" || continue
  echo
  echo "== $b: the $TOP most expensive targets (seconds, steps)"
  awk -F'\t' -v b="$b" "$target_of"'
    $1 == b { t = target($2); s[t] += $3; n[t]++ }
    END { for (t in s) printf "%s\t%.1f\t%d\n", t, s[t], n[t] }' "$tmp" |
    sort -t$'\t' -k2,2 -g -r | awk -v n="$TOP" 'NR <= n' |
    awk -F'\t' '{ printf "%8.1f  %5d  %s\n", $2, $3, $1 }'
done

echo
echo "== totals (sum of step times; span: wall time of the last run)"
awk -F'\t' '
  $1 == "#span" { span[$2] = $3; next }
  { s[$1] += $3; n[$1]++; all += $3 }
  END {
    for (b in s) printf "%-12s %6d steps  %8.1f s  (%5.1f min)   span %7.1f s\n", b, n[b], s[b], s[b] / 60, span[b]
    printf "%-12s %6s        %8.1f s  (%5.1f min)\n", "all", "", all, all / 60
  }' "$tmp" | sort -k1,1
