#!/usr/bin/env python3
"""Summary of a durability run: resident memory after the first simulated hour and at the end,
and the touchdowns of the first and the last simulated hour side by side.

    summarise.py RSS.csv LANDINGS.txt DURATION_S
"""
import csv
import re
import statistics
import sys

HOUR_S = 3600.0

# "Landing: KSFO 28R, 412 m past threshold, 1.2 m right, sink 3.4 ft/s, 140 kt, crab 0"
# followed by "  at 1234.5 s (line 5678); bounce ..."
LANDING = re.compile(r"Landing: .*?, (\d+) m (past|before) threshold, ([\d.]+) m (left|right), "
                     r"sink ([-\d.]+) ft/s, (\d+) kt")
AT = re.compile(r"^\s+at ([\d.]+) s")


def rss_samples(path):
    with open(path) as f:
        return [(float(r["wall_s"]), float(r["sim_s"] or 0), int(r["rss_kb"]), int(r.get("fds") or 0),
                 int(r.get("threads") or 0)) for r in csv.DictReader(f)]


def landings(path):
    out, pending = [], None
    with open(path) as f:
        for line in f:
            m = LANDING.search(line)
            if m:
                along = float(m.group(1)) * (1 if m.group(2) == "past" else -1)
                right = float(m.group(3)) * (1 if m.group(4) == "right" else -1)
                pending = {"along_m": along, "right_m": right, "sink_fps": float(m.group(5)),
                           "kt": float(m.group(6))}
                continue
            m = AT.match(line)
            if m and pending is not None:
                pending["t"] = float(m.group(1))
                out.append(pending)
                pending = None
    return out


def spread(values):
    if not values:
        return "-"
    q = statistics.quantiles(values, n=4) if len(values) > 1 else [values[0]] * 3
    return (f"min {min(values):7.1f}  q1 {q[0]:7.1f}  median {q[1]:7.1f}  q3 {q[2]:7.1f}  "
            f"max {max(values):7.1f}  mean {statistics.fmean(values):7.1f}")


def main():
    rss_path, landings_path, duration = sys.argv[1], sys.argv[2], float(sys.argv[3])
    samples = [s for s in rss_samples(rss_path) if s[1] > 0]
    if samples:
        first_hour = next((s for s in samples if s[1] >= HOUR_S), samples[-1])
        last = samples[-1]
        peak = max(samples, key=lambda s: s[2])
        print(f"RSS after the first simulated hour: {first_hour[2]} kB (sim {first_hour[1]:.0f} s, "
              f"wall {first_hour[0]:.0f} s)")
        print(f"RSS at the end:                     {last[2]} kB (sim {last[1]:.0f} s, wall {last[0]:.0f} s)")
        print(f"RSS peak:                           {peak[2]} kB (sim {peak[1]:.0f} s)")
        # The growth per simulated hour over everything after the first hour (least squares).
        later = [s for s in samples if s[1] >= HOUR_S]
        if len(later) > 2:
            xs = [s[1] / HOUR_S for s in later]
            ys = [s[2] for s in later]
            mx, my = statistics.fmean(xs), statistics.fmean(ys)
            sxx = sum((x - mx) ** 2 for x in xs)
            slope = sum((x - mx) * (y - my) for x, y in zip(xs, ys)) / sxx if sxx else 0.0
            print(f"RSS trend after the first hour:     {slope:+.1f} kB per simulated hour")
        print(f"open descriptors after the first hour / at the end / most: "
              f"{first_hour[3]} / {last[3]} / {max(s[3] for s in samples)}")
        print(f"threads after the first hour / at the end / most:          "
              f"{first_hour[4]} / {last[4]} / {max(s[4] for s in samples)}")
    ls = landings(landings_path)
    end = max([duration] + [l["t"] for l in ls])
    print(f"touchdowns: {len(ls)}")
    for name, lo, hi in (("first hour", 0.0, HOUR_S), ("last hour", end - HOUR_S, end)):
        part = [l for l in ls if lo <= l["t"] <= hi]
        print(f"{name} ({lo:.0f}-{hi:.0f} s): {len(part)} touchdowns")
        print(f"  past threshold m  {spread([l['along_m'] for l in part])}")
        print(f"  sink ft/s         {spread([l['sink_fps'] for l in part])}")
        print(f"  centre line |m|   {spread([abs(l['right_m']) for l in part])}")
        print(f"  speed kt          {spread([l['kt'] for l in part])}")


if __name__ == "__main__":
    main()
