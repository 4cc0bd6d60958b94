#!/usr/bin/env bash
# Flies three reference flights on the built-in simulator and keeps what a change must not alter:
# the telemetry CSV and the console output of each. Run it with the binary before a change and
# with the one after it, then compare the two directories byte for byte (cmp or diff -r):
#
#   scripts/reference-flights.sh build/old/src/skyvane /tmp/ref-old
#   scripts/reference-flights.sh build/dev/src/skyvane /tmp/ref-new && diff -r /tmp/ref-old /tmp/ref-new
#
# The flights: the jet's circuits plan on KSFO 28R, the climb-turn plan of the light single, and a
# helicopter's vectored landing on a point 2 km out in a 15 kt wind with light turbulence.
# Each runs in a scratch directory of its own (settings and session log stay out of the checkout).
set -euo pipefail
[ $# -eq 2 ] || { echo "usage: $0 SKYVANE_BINARY OUT_DIR" >&2; exit 2; }
bin=$(realpath "$1")
root=$(cd "$(dirname "$0")/.." && pwd)
mkdir -p "$2"
out=$(realpath "$2")
export QT_QPA_PLATFORM=offscreen ALSOFT_DRIVERS=null

fly() {  # fly NAME ARGS...: one run in a fresh home, its CSV and console output kept
  local name=$1; shift
  local home
  home=$(mktemp -d)
  ( cd "$home" && "$bin" --headless --fast --sim builtin --navdata "$root/data/AIRAC" \
      --telemetry "$out/$name.csv" "$@" >"$out/$name.console" 2>&1 ) || echo "$name: exit $?" >>"$out/$name.console"
  rm -rf "$home"
  echo "$name: $(wc -l <"$out/$name.csv") rows"
}

fly circuits --aircraft b747 --airport KSFO --runway 28R --plan "$root/data/Flightplans/ksfo-circuits.txt" --duration 3600
fly climb-turn --position 37.6,-122.3,3000,280,100 --plan "$root/data/Flightplans/climb-turn.txt" --duration 900
# The point 2 km from 37.6,-122.3 on 230 degrees true, at the ground's elevation there (sea level).
fly heli-vectorland --aircraft b206 --position 37.6,-122.3,1050,230,60 --wind 250/15 --turbulence light --seed 3 \
  --exec "gpsselect PT -122.317920 37.588433 0" --exec "run target vectorland" --duration 300
