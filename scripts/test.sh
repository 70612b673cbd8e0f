#!/usr/bin/env bash
# Builds the library and the tests with warnings as errors under
# AddressSanitizer + UndefinedBehaviorSanitizer and runs the whole suite;
# the tests of the calculation threads run once more under ThreadSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."

./scripts/install-deps.sh

jobs=$(nproc 2>/dev/null || echo 2)

cmake -S . -B build/asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSM_SANITIZE=address -DSM_WERROR=ON -DSM_BUILD_BENCH=OFF
cmake --build build/asan -j"$jobs"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
ctest --test-dir build/asan --output-on-failure -j"$jobs" --timeout 900

if [ -f tests/tsan_tests.txt ]; then
  cmake -S . -B build/tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSM_SANITIZE=thread -DSM_WERROR=ON -DSM_BUILD_BENCH=OFF
  cmake --build build/tsan -j"$jobs"
  export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1
  ctest --test-dir build/tsan --output-on-failure -j"$jobs" --timeout 900 -R "$(paste -sd'|' tests/tsan_tests.txt)"
fi

# The fuzz targets, 20 s each, two at once (clang only; without it the
# script says so and passes). Their inputs are replayed by the suite above
# in every build.
FUZZ_JOBS=2 ./scripts/fuzz.sh 20
