#!/usr/bin/env bash
# Installs what is missing, builds everything under AddressSanitizer and UndefinedBehaviorSanitizer
# and runs every test. Benchmarks are built (so they keep compiling) but not run. Then every libFuzzer
# target (tests/fuzz, a clang build of its own in build/fuzz) runs each input of its committed corpus
# once: the inputs that once crashed stay fixed.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
jobs=$(nproc)
cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSKYVANE_SANITIZE=ON
cmake --build build/test -j "$jobs"
mkdir -p build/artifacts
export QT_QPA_PLATFORM=offscreen ALSOFT_DRIVERS=null
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1
# libdbus's own one-off allocation under a real X display is not ours (tests/lsan.supp says why).
export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp"
ctest --test-dir build/test --output-on-failure -j "$jobs" "$@"
SKYVANE_FUZZ_JOBS="$jobs" ./scripts/fuzz.sh replay
