#!/usr/bin/env bash
# Installs what is missing, builds an optimised Skyvane and runs it on its built-in simulator.
# Without arguments it starts the light single lined up on runway 28L at San Francisco (the demo
# region shipped in data/AIRAC): with a display in real time with its windows, without one a
# two-minute fast-forward flight whose telemetry goes to build/run/demo.csv. Arguments replace
# that start and go to skyvane as they are (skyvane --help lists them).
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
cmake -S . -B build/run -G Ninja -DCMAKE_BUILD_TYPE=Release -DSKYVANE_TESTS=OFF -DSKYVANE_BENCH=OFF
cmake --build build/run -j "$(nproc)" --target skyvane
args=("$@")
if [ ${#args[@]} -eq 0 ]; then
  args=(--airport KSFO --runway 28L)
  if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    args+=(--headless --fast --duration 120 --telemetry build/run/demo.csv)
    echo "No display: flying a two-minute fast-forward demo; telemetry in build/run/demo.csv"
  fi
elif [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  args+=(--headless)
fi
exec build/run/src/skyvane "${args[@]}"
