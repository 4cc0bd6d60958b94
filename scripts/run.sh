#!/usr/bin/env bash
# Installs what is missing, builds an optimised Skyvane and runs it on its built-in simulator.
# With a display it opens its windows; without one it runs headless on the console.
# Extra arguments go to skyvane (for example: --fast --duration 600).
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
cmake -S . -B build/run -G Ninja -DCMAKE_BUILD_TYPE=Release -DSKYVANE_TESTS=OFF -DSKYVANE_BENCH=OFF
cmake --build build/run -j "$(nproc)" --target skyvane
mode=()
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then mode=(--headless); fi
exec build/run/src/skyvane "${mode[@]}" "$@"
