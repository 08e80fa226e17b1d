#!/usr/bin/env bash
# The checking runs, each in a build folder of its own, all with clang:
#   asan  every test, built with AddressSanitizer and UndefinedBehaviorSanitizer
#   tsan  the engine and document tests, built with ThreadSanitizer
#   fuzz  each fuzz target over its committed corpus, then FUZZ_SECONDS
#         (default 60) of new inputs
# Usage: scripts/proof.sh [asan|tsan|fuzz]...   (none: all three, in that order)
# A finding fails the run; fuzz findings are kept in build-fuzz/findings/.
set -euo pipefail
cd "$(dirname "$0")/.."

FUZZ_SECONDS=${FUZZ_SECONDS:-60}
CXX_COMPILER=${PROVENDEX_PROOF_CXX:-$(command -v clang++ || command -v clang++-14)}
JOBS=$(nproc)

# The engine, provider and document suites: the code that runs threads.
TSAN_FILTER='LaneKernel*:ParallelDigest*:LookAhead*:ProviderDocument*:DigestDocument*:Commands*'

configure() {  # folder, then further CMake options
  local folder=$1; shift
  local launcher=()
  command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  cmake -S . -B "$folder" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_COMPILER="$CXX_COMPILER" "${launcher[@]}" "$@" >/dev/null
}

run_asan() {
  echo "== AddressSanitizer and UndefinedBehaviorSanitizer: every test but the X11 ones" >&2
  configure build-asan -DPROVENDEX_SANITIZE=address,undefined -DPROVENDEX_BUILD_BENCH=OFF
  cmake --build build-asan -j"$JOBS" >&2
  (cd build-asan &&
    ASAN_OPTIONS=detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1 \
    UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j"$JOBS" -E '^provendex_window_[a-z]+_under_x11$')
  # Left out above: under the X server, the system's keyboard library reads a
  # string past its end in a way strict_string_checks reports before the
  # first window opens. Those checks are about window titles, frames and
  # keys, not this program's memory, and the main suite runs them.
}

run_tsan() {
  echo "== ThreadSanitizer: the engine and document tests" >&2
  configure build-tsan -DPROVENDEX_SANITIZE=thread -DPROVENDEX_BUILD_GUI=OFF \
    -DPROVENDEX_BUILD_BENCH=OFF
  cmake --build build-tsan -j"$JOBS" --target provendex_core_tests >&2
  local variant
  for variant in 0 1; do  # the kernels this processor offers, then the portable ones
    TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 PROVENDEX_PORTABLE_MD5=$variant \
      build-tsan/tests/provendex_core_tests --gtest_filter="$TSAN_FILTER" --gtest_brief=1
  done
}

run_fuzz() {
  echo "== Fuzz targets: the committed corpus, then ${FUZZ_SECONDS} s of new inputs each" >&2
  configure build-fuzz -DPROVENDEX_SANITIZE=address,undefined -DPROVENDEX_BUILD_FUZZ=ON \
    -DPROVENDEX_BUILD_GUI=OFF -DPROVENDEX_BUILD_TESTS=OFF -DPROVENDEX_BUILD_BENCH=OFF
  cmake --build build-fuzz -j"$JOBS" --target list_round_trip_fuzz path_rules_fuzz >&2
  mkdir -p build-fuzz/findings
  local target
  for target in list_round_trip path_rules; do
    # New inputs go to a scratch corpus; the committed seeds stay as they are.
    mkdir -p "build-fuzz/corpus/$target"
    local log="build-fuzz/findings/$target.log"
    if ! UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
      "build-fuzz/fuzz/${target}_fuzz" "build-fuzz/corpus/$target" "fuzz/corpus/$target" \
      -max_total_time="$FUZZ_SECONDS" -max_len=12000 -timeout=30 -rss_limit_mb=2048 \
      -artifact_prefix="build-fuzz/findings/$target-" -print_final_stats=1 >"$log" 2>&1; then
      tail -n 40 "$log" >&2
      echo "fuzz target $target found a fault: the input is in build-fuzz/findings/" >&2
      return 1
    fi
    grep -E 'DONE|stat::number_of_executed_units' "$log" >&2
  done
}

steps=("$@")
((${#steps[@]})) || steps=(asan tsan fuzz)
for step in "${steps[@]}"; do
  case $step in
    asan) run_asan ;;
    tsan) run_tsan ;;
    fuzz) run_fuzz ;;
    *) echo "unknown step: $step (asan, tsan or fuzz)" >&2; exit 2 ;;
  esac
done
