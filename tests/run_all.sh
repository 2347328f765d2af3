#!/usr/bin/env bash
# The whole test suite: installs what the machine lacks
# (tools/install-deps.sh), then a short fuzz run when clang's fuzzer runtime
# is present, a build with warnings as errors and a build under
# AddressSanitizer and UndefinedBehaviorSanitizer, each with all of ctest,
# and, with g++ and with clang++, the translator built with the sanitizers
# asked for in CMAKE_CXX_FLAGS and CMAKE_EXE_LINKER_FLAGS (the usual way to
# make such a build, which must never be linked statically) running the
# command-line tests. The checks over every float (ctest label "exhaustive",
# opt-in: ctest -L exhaustive) are left out; the tests that mesh with the
# mesh generator or take big drawings (labels "gmsh", "heavy") run in the
# plain build only.
set -euo pipefail
cd "$(dirname "$0")/.."
# CADSCRIBE_JOBS: the parallel jobs of every build and ctest (default: all processors).
jobs=${CADSCRIBE_JOBS:-$(nproc 2>/dev/null || echo 2)}
export CADSCRIBE_JOBS=$jobs

bash tools/install-deps.sh

if [ -f tests/fuzz/smoke.sh ]; then
  bash tests/fuzz/smoke.sh
fi

cmake -S . -B build -DCADSCRIBE_WERROR=ON
cmake --build build -j"$jobs"
ctest --test-dir build --output-on-failure --no-tests=error -j"$jobs" -LE exhaustive

cmake -S . -B build-asan -DCADSCRIBE_WERROR=ON -DCADSCRIBE_SANITIZE=ON
cmake --build build-asan -j"$jobs"
ctest --test-dir build-asan --output-on-failure --no-tests=error -j"$jobs" -LE 'exhaustive|gmsh|heavy'

sanitizers="-fsanitize=address,undefined -fno-sanitize-recover=all"
for compiler in g++ clang++; do
  command -v "$compiler" >/dev/null 2>&1 || { echo "sanitizer flags with $compiler: skipped (not found)"; continue; }
  [ "$compiler" = g++ ] && c_compiler=gcc || c_compiler=clang
  dir=build-sanflags-$c_compiler
  cmake -S . -B "$dir" -DCMAKE_C_COMPILER="$c_compiler" -DCMAKE_CXX_COMPILER="$compiler" \
    -DCMAKE_C_FLAGS="$sanitizers" -DCMAKE_CXX_FLAGS="$sanitizers" \
    -DCMAKE_EXE_LINKER_FLAGS="$sanitizers" >/dev/null
  cmake --build "$dir" --target cadscribe test_cli -j"$jobs" >/dev/null
  CADSCRIBE_BIN="$PWD/$dir/cadscribe" CADSCRIBE_SANITIZED=1 "$dir/tests/test_cli"
  ctest --test-dir "$dir" --output-on-failure --no-tests=error -j"$jobs" \
    -R '^(test_hostile|test_threads_cli)$'
done
