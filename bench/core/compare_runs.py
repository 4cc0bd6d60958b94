#!/usr/bin/env python3
"""Two skyvane binaries side by side: a fast hour of the jet, and the start.

Runs the binaries alternately (old, new, old, new, ...) so that whatever else the machine does
falls on both alike, and prints the median of each and the ratio.

  hour   a --fast hour of the jet in light turbulence: wall and CPU seconds, peak memory
  start  the start of a headless run: milliseconds from the program's launch to the first
         console line, which the first control cycle writes when it connects to the simulator;
         and the start-up time the program itself logs ("First control cycle N ms after start",
         counted from its static initialisation, so without the dynamic linking before it)

  bench/core/compare_runs.py hour  --old /tmp/skyvane-main --new build/rel/src/skyvane --runs 5
  bench/core/compare_runs.py start --old /tmp/skyvane-main --new build/rel/src/skyvane --runs 21

Each binary runs in a directory of its own (its settings file and session log stay there); one
run of each before the measured ones installs the settings file, as a first start does.
"""
import argparse
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

FLIGHT = ["--headless", "--fast", "--aircraft", "b747", "--position", "37.6,-122.3,10000,280,250",
          "--turbulence", "light", "--seed", "1"]
HOUR = FLIGHT + ["--duration", "3600"]
# One control cycle and out.
START = FLIGHT + ["--duration", "0.1"]
FIRST_CYCLE = re.compile(rb"First control cycle (\d+) ms after start")


def run(binary, args, workdir):
    """Wall s, CPU s, peak RSS MB, ms to the first console line, ms the program logged."""
    t0 = time.perf_counter()
    proc = subprocess.Popen([binary] + args, cwd=workdir, stdout=subprocess.PIPE,
                            stderr=subprocess.DEVNULL)
    proc.stdout.readline()
    first_line_ms = (time.perf_counter() - t0) * 1000.0
    proc.stdout.read()
    _, status, usage = os.wait4(proc.pid, 0)
    wall_s = time.perf_counter() - t0
    proc.returncode = os.waitstatus_to_exitcode(status)
    if proc.returncode != 0:
        sys.exit(f"{binary} exited with {proc.returncode}")
    cpu_s = usage.ru_utime + usage.ru_stime
    with open(os.path.join(workdir, "session_dbg.txt"), "rb") as f:
        m = FIRST_CYCLE.search(f.read())
    logged_ms = float(m.group(1)) if m else float("nan")
    return wall_s, cpu_s, usage.ru_maxrss / 1024.0, first_line_ms, logged_ms


def main():
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument("what", choices=["hour", "start"])
    p.add_argument("--old", required=True)
    p.add_argument("--new", required=True)
    p.add_argument("--runs", type=int, default=0, help="runs of each (default: hour 5, start 21)")
    a = p.parse_args()
    runs = a.runs or (5 if a.what == "hour" else 21)
    args = HOUR if a.what == "hour" else START
    binaries = {"old": os.path.abspath(a.old), "new": os.path.abspath(a.new)}
    dirs = {k: tempfile.mkdtemp(prefix=f"skyvane-compare-{k}-") for k in binaries}
    try:
        for k in binaries:
            run(binaries[k], START, dirs[k])
        results = {k: [] for k in binaries}
        for _ in range(runs):
            for k in binaries:
                results[k].append(run(binaries[k], args, dirs[k]))
    finally:
        for d in dirs.values():
            shutil.rmtree(d, ignore_errors=True)

    def med(k, i):
        return statistics.median(r[i] for r in results[k])

    print(f"{a.what}: {runs} runs of each, alternated; medians")
    print(" ".join(args))
    if a.what == "hour":
        print(f"{'':4} {'wall s':>8} {'cpu s':>8} {'peak MB':>8} {'x real time':>12}")
        for k in binaries:
            print(f"{k:4} {med(k, 0):8.3f} {med(k, 1):8.3f} {med(k, 2):8.1f} {3600.0 / med(k, 0):12.0f}")
        print(f"old/new wall {med('old', 0) / med('new', 0):.2f}x, cpu {med('old', 1) / med('new', 1):.2f}x")
    else:
        print(f"{'':4} {'first line ms':>14} {'logged ms':>10} {'whole run ms':>13}")
        for k in binaries:
            print(f"{k:4} {med(k, 3):14.1f} {med(k, 4):10.1f} {med(k, 0) * 1000.0:13.1f}")
        print(f"old/new first line {med('old', 3) / med('new', 3):.2f}x")


if __name__ == "__main__":
    main()
