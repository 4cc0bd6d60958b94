#!/bin/sh
# Durability run: the jet flies touch-and-go circuits on KSFO 28R for 24 simulated hours
# (--fast), while the resident memory of the process is sampled every few seconds of wall time
# and tied to the simulated time of the newest telemetry row, with its open descriptors and threads. Afterwards the touchdowns of the
# first and of the last simulated hour are compared (distance past the threshold, sink, offset
# from the centre line).
#
#   bench/durability/circuits24h.sh [DURATION_S]      (default 86400)
#
# Environment: SKYVANE_BUILD (default build/dev), OUT (default build/durability),
# SAMPLE_S (wall seconds between samples, default 1: the run takes minutes), AIRCRAFT (default b747).
# Writes OUT/rss.csv (wall_s,sim_s,rss_kb,fds,threads), OUT/telemetry.csv, OUT/landings.txt and prints
# the summary (also OUT/summary.txt). Not part of CI.
set -eu
here=$(cd "$(dirname "$0")/../.." && pwd)
build=${SKYVANE_BUILD:-$here/build/dev}
out=${OUT:-$here/build/durability}
duration=${1:-86400}
sample_s=${SAMPLE_S:-1}
aircraft=${AIRCRAFT:-b747}
skyvane=$build/src/skyvane
landingeval=$build/tools/skyvane-landingeval
for f in "$skyvane" "$landingeval"; do
    [ -x "$f" ] || { echo "circuits24h: $f is not built (targets skyvane, skyvane-landingeval)" >&2; exit 2; }
done

mkdir -p "$out/run"
rm -f "$out/telemetry.csv" "$out/rss.csv"
plan=$here/bench/durability/ksfo-circuits-forever.txt
# The program writes its session log and settings where it runs.
# Unlimited fuel: the jet's approach load lasts under five hours of circuits, and a jet getting
# lighter lands differently; the run is to show what changes with time alone.
(cd "$out/run" && exec "$skyvane" --headless --fast --aircraft "$aircraft" --airport KSFO --runway 28R \
    --unlimited-fuel --plan "$plan" --duration "$duration" --telemetry "$out/telemetry.csv") \
    > "$out/console.txt" 2>&1 &
pid=$!
trap 'kill $pid 2>/dev/null || true' INT TERM

# The simulated time of the newest whole row of the telemetry file (rows are written whole).
sim_now() {
    [ -s "$out/telemetry.csv" ] || { echo 0; return; }
    col=$(head -n 1 "$out/telemetry.csv" | tr ',' '\n' | grep -n -x simtime | cut -d: -f1)
    tail -c 4096 "$out/telemetry.csv" | tail -n 2 | head -n 1 | cut -d, -f"${col:-1}"
}

start=$(date +%s)
echo "wall_s,sim_s,rss_kb,fds,threads" > "$out/rss.csv"
while kill -0 $pid 2>/dev/null; do
    rss=$(awk '/^VmRSS:/ {print $2}' /proc/$pid/status 2>/dev/null || true)
    threads=$(awk '/^Threads:/ {print $2}' /proc/$pid/status 2>/dev/null || true)
    fds=$(ls /proc/$pid/fd 2>/dev/null | wc -l)
    [ -n "$rss" ] && echo "$(( $(date +%s) - start )),$(sim_now),$rss,$fds,$threads" >> "$out/rss.csv"
    sleep "$sample_s"
done
status=0
wait $pid || status=$?
echo "skyvane exited with $status after $(( $(date +%s) - start )) s of wall time"

"$landingeval" "$out/telemetry.csv" --airport KSFO --runway 28R > "$out/landings.txt" || true
python3 "$here/bench/durability/summarise.py" "$out/rss.csv" "$out/landings.txt" "$duration" | tee "$out/summary.txt"
