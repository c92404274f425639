#!/usr/bin/env python3
"""What bench_instructions.sh and bench_check.sh read after a bench program ran
under callgrind with collection switched on only inside the timed loops
(bench/support/ev_bench_count.cpp): each timed run left a dump named by its
iterations, and the program's JSON output lists the repetitions it reported.

  bench_counts.py counts DIR
      one line a benchmark: name, instructions an iteration, repetitions,
      iterations of each (tab-separated)
  bench_counts.py ratios DIR
      one line a ratio the program declared: program-given label, ratio of
      instructions (tab-separated)

DIR holds cg.out.N (the dumps), run.json and, for ratios, ratios.txt. A
benchmark's count is the median over its repetitions of a repetition's
instructions over its iterations; the library's trial runs that chose the
iteration count are not among the repetitions and are left out.
"""
import glob
import json
import os
import re
import sys

SUFFIX = re.compile(r"/(?:(?:min_time|min_warmup_time|iterations|repeats|threads):[^/]*|real_time|manual_time|process_time)")


def canonical(run_name):
    """A benchmark's name as the programs' ratios name it: function and arguments."""
    return SUFFIX.sub("", run_name)


def dumps(directory):
    """(iterations, instructions) of each timed run, in the order they ran."""
    found = []
    for path in glob.glob(os.path.join(directory, "cg.out.*")):
        tail = path.rsplit(".", 1)[1]
        if not tail.isdigit():
            continue
        iterations = None
        total = None
        with open(path, errors="replace") as f:
            for line in f:
                if line.startswith("desc: Trigger: Client Request: ev_bench iterations="):
                    iterations = int(line.rsplit("=", 1)[1])
                elif line.startswith("summary:") or line.startswith("totals:"):
                    total = int(line.split()[1])
                    break
        if iterations is not None and total is not None:
            found.append((int(tail), iterations, total))
    found.sort()
    return [(it, total) for _, it, total in found]


def counts(directory):
    """name -> (instructions an iteration, repetitions, iterations), in run order."""
    with open(os.path.join(directory, "run.json")) as f:
        runs = json.load(f).get("benchmarks", [])
    groups = []  # [name, iterations, repetitions]
    for r in runs:
        if r.get("run_type") != "iteration" or r.get("error_occurred"):
            continue
        name = canonical(r.get("run_name", r["name"]))
        it = int(r["iterations"])
        if groups and groups[-1][0] == name and groups[-1][1] == it:
            groups[-1][2] += 1
        else:
            groups.append([name, it, 1])
    timed = dumps(directory)
    at = 0
    result = {}
    for name, it, reps in groups:
        per = []
        while len(per) < reps and at < len(timed):
            n, total = timed[at]
            at += 1
            if n == it:
                per.append(total / it)
        if len(per) < reps:
            sys.stderr.write("bench_counts: no timed runs found for %s (%d of %d)\n" % (name, len(per), reps))
            continue
        if it == 1 and per and min(per) < 1e6:
            # One iteration of a short benchmark: the library's first trial
            # was taken, slowed by valgrind translating new code, and the
            # count holds what a first iteration after set-up costs.
            sys.stderr.write("bench_counts: %s ran one iteration a repetition: a larger -t counts it warm\n" % name)
        per.sort()
        k = len(per)
        median = per[k // 2] if k % 2 else (per[k // 2 - 1] + per[k // 2]) / 2
        result[name] = (median, reps, it)
    return result


def ratios(directory):
    """(label, ratio of instructions) of each declared ratio whose two sides ran."""
    c = counts(directory)
    out = []
    path = os.path.join(directory, "ratios.txt")
    if not os.path.exists(path):
        return out
    with open(path) as f:
        for line in f:
            fields = line.rstrip("\n").split("\t")
            if len(fields) != 5:
                continue
            label, ours, baseline, scale, _kind = fields
            if ours in c and baseline in c and c[baseline][0] > 0:
                out.append((label, c[ours][0] / (c[baseline][0] * float(scale))))
    return out


def main():
    if len(sys.argv) != 3 or sys.argv[1] not in ("counts", "ratios"):
        sys.stderr.write(__doc__)
        return 2
    if sys.argv[1] == "counts":
        for name, (per, reps, it) in counts(sys.argv[2]).items():
            print("%s\t%.1f\t%d\t%d" % (name, per, reps, it))
    else:
        for label, ratio in ratios(sys.argv[2]):
            print("%s\t%.4f" % (label, ratio))
    return 0


if __name__ == "__main__":
    sys.exit(main())
