#!/usr/bin/env bash
# The whole test suite: a short fuzz run when clang's fuzzer runtime is
# present, then a build with warnings as errors and a build under
# AddressSanitizer and UndefinedBehaviorSanitizer, each with all of ctest
# but the checks over every float (label "exhaustive": ctest -L exhaustive).
# JOBS caps the parallel jobs (default: the processors).
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${JOBS:-$(nproc 2>/dev/null || echo 2)}

if [ -f tests/fuzz/smoke.sh ]; then
  bash tests/fuzz/smoke.sh
fi

cmake -S . -B build -DCADSCRIBE_WERROR=ON
cmake --build build -j"$jobs"
ctest --test-dir build --output-on-failure -j"$jobs" -LE exhaustive

cmake -S . -B build-asan -DCADSCRIBE_WERROR=ON -DCADSCRIBE_SANITIZE=ON
cmake --build build-asan -j"$jobs"
ctest --test-dir build-asan --output-on-failure -j"$jobs" -LE exhaustive
