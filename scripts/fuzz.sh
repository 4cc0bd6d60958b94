#!/usr/bin/env bash
# Coverage-guided fuzzing of the parsers of outside input (tests/fuzz), built with clang and
# libFuzzer in build/fuzz (a configure of its own: the main build uses g++).
#
#   scripts/fuzz.sh TARGET SECONDS   fuzz one target (interpreter, flightplan_text, ...) for SECONDS
#   scripts/fuzz.sh all SECONDS      each target in turn, SECONDS each
#   scripts/fuzz.sh replay           every target over its committed corpus once (scripts/test.sh)
#
# Fuzzing works on a copy of the committed corpus (build/fuzz/corpus/TARGET), so new inputs never
# land in the source tree unasked; crash, leak and timeout inputs go to build/artifacts/fuzz/TARGET/.
# Exit status: non-zero when a target crashed (or the build failed).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

targets=(interpreter flightplan_text flightplan_import navaids settings_ini flightgear_replies navconv_dat)
jobs=${SKYVANE_FUZZ_JOBS:-2}

usage() { echo "usage: $0 TARGET|all SECONDS  |  $0 replay   (targets: ${targets[*]})" >&2; exit 2; }
[ $# -ge 1 ] || usage
what=$1

if ! command -v clang++ >/dev/null || ! [ -n "$(ls /usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a 2>/dev/null)" ]; then
  ./scripts/install-deps.sh
fi

build() {  # build [TARGET...]: configures build/fuzz once, builds what is asked
  if [ ! -f build/fuzz/build.ninja ]; then
    CC=clang CXX=clang++ cmake -S . -B build/fuzz -G Ninja -DSKYVANE_FUZZ=ON -DSKYVANE_TESTS=OFF \
      -DSKYVANE_BENCH=OFF >/dev/null
  fi
  cmake --build build/fuzz -j "$jobs" --target "$@"
}

export QT_QPA_PLATFORM=offscreen ALSOFT_DRIVERS=null
# Leaks are checked by the test suite; here they would stop a run at its first input instead of
# letting it search on. A sanitizer report aborts, so libFuzzer keeps the input that caused it.
export ASAN_OPTIONS=detect_leaks=0:abort_on_error=1:symbolize=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

run_one() {  # run_one TARGET SECONDS
  local t=$1 seconds=$2
  local work=build/fuzz/corpus/$t artifacts=build/artifacts/fuzz/$t log=build/artifacts/fuzz/$t.log
  mkdir -p "$work" "$artifacts"
  cp -n tests/fuzz/corpus/"$t"/* "$work"/ 2>/dev/null || true
  echo "== $t: ${seconds}s"
  local status=0
  (cd build/fuzz && ./tests/fuzz/"${t}"_fuzz -max_total_time="$seconds" -timeout=25 -rss_limit_mb=4096 \
    -max_len=16384 -close_fd_mask=1 -print_final_stats=1 -artifact_prefix="$root/$artifacts/" "$root/$work") >"$log" 2>&1 || status=$?
  # The last status line carries the totals: "#N DONE cov: C ft: F corp: ..."; the final stats the rest.
  grep -E '^#[0-9]+[[:space:]]+(DONE|pulse|NEW|REDUCE|INITED)' "$log" | tail -1 || true
  grep -E '^stat::(number_of_executed_units|peak_rss_mb)' "$log" || true
  if [ $status -ne 0 ]; then
    echo "!! $t: the fuzzer stopped with status $status; see $log and $artifacts/" >&2
    grep -E 'ERROR: |SUMMARY: |runtime error|Test unit written' "$log" | head -5 >&2 || true
  fi
  return $status
}

replay() {  # every input of every committed corpus once
  build "${targets[@]/%/_fuzz}"
  local failed=0
  for t in "${targets[@]}"; do
    if ! (cd build/fuzz && ./tests/fuzz/"${t}"_fuzz -runs=0 "$root"/tests/fuzz/corpus/"$t") \
        >build/fuzz/replay-"$t".log 2>&1; then
      echo "!! corpus replay of $t failed:" >&2
      tail -30 build/fuzz/replay-"$t".log >&2
      failed=1
    else
      echo "corpus replay $t: $(ls tests/fuzz/corpus/"$t" | wc -l) inputs, $(grep -Eo 'cov: [0-9]+ ft: [0-9]+' build/fuzz/replay-"$t".log | tail -1)"
    fi
  done
  return $failed
}

case $what in
replay) replay ;;
all)
  [ $# -eq 2 ] || usage
  build "${targets[@]/%/_fuzz}"
  failed=0
  for t in "${targets[@]}"; do run_one "$t" "$2" || failed=1; done
  exit $failed
  ;;
*)
  [ $# -eq 2 ] || usage
  printf '%s\n' "${targets[@]}" | grep -qx "$what" || usage
  build "${what}_fuzz"
  run_one "$what" "$2"
  ;;
esac
