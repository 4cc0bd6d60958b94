#!/usr/bin/env bash
# Installs what is missing, builds an optimised Skyvane and runs it on its built-in simulator.
# Without arguments it flies the demo (data/Flightplans/demo.txt): the light single takes off from
# San Francisco 28L, tours the bay and lands on the ILS. With a display it runs in real time with
# its windows, and the pilot can take over at any moment; without one it flies fast-forward on the
# console, then prints the landing report and the paths of the telemetry, the landing picture and
# (when Xvfb is installed) the map picture, all in build/run/. Arguments replace the demo
# and go to skyvane as they are (skyvane --help lists them).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
./scripts/install-deps.sh
cmake -S . -B build/run -G Ninja -DCMAKE_BUILD_TYPE=Release -DSKYVANE_TESTS=OFF -DSKYVANE_BENCH=OFF
cmake --build build/run -j "$(nproc)" --target skyvane skyvane-landingeval
skyvane=$root/build/run/src/skyvane

has_display() { [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; }

if [ $# -gt 0 ]; then
  args=("$@")
  has_display || args+=(--headless)
  exec "$skyvane" "${args[@]}"
fi

# The demo runs in a folder of its own, so its settings and session log stay out of the checkout.
demo=$root/build/run/demo
mkdir -p "$demo"
cd "$demo"
start=(--airport KSFO --runway 28L --plan "$root/data/Flightplans/demo.txt")
if has_display; then
  exec "$skyvane" "${start[@]}"
fi

echo "No display: flying the demo fast-forward (simulated time in front of each line)."
out=$root/build/run
rm -f "$out/demo.csv" "$out/demo-landing.png" "$out/demo-map.png"
runner=()
extra=()
if command -v xvfb-run >/dev/null; then
  # A private X server only to draw the moving map into a picture at the end.
  runner=(xvfb-run -a -s "-screen 0 1280x1024x24")
  extra=(--screenshot-map "$out/demo-map.png" --map-size 800x600)
fi
status=0
"${runner[@]}" "$skyvane" "${start[@]}" --headless --fast --duration 3600 --telemetry "$out/demo.csv" \
  "${extra[@]}" || status=$?
echo
echo "Landing report:"
"$out/tools/skyvane-landingeval" "$out/demo.csv" --airport KSFO --runway 28L \
  --plot "$out/demo-landing.png" || true
echo
echo "Written:"
for f in demo.csv demo-landing.png demo-map.png; do
  [ -f "$out/$f" ] && echo "  $out/$f"
done
exit "$status"
