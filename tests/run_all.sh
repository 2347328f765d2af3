#!/usr/bin/env bash
# The whole test suite: installs what the machine lacks
# (tools/install-deps.sh), then a short fuzz run when clang's fuzzer runtime
# is present, a build with warnings as errors running all of ctest, and two
# builds under AddressSanitizer and UndefinedBehaviorSanitizer running all of
# ctest side by side on the processors: one with g++ (CADSCRIBE_SANITIZE),
# one with clang++ and the sanitizers asked for in CMAKE_CXX_FLAGS and the
# linker flags (the usual way to make such a build, which must never be
# linked statically). Last, g++ with the same flags runs the command-line
# tests. The checks over every float (built only with
# -DCADSCRIBE_EXHAUSTIVE=ON, label "exhaustive") are left out everywhere;
# the heavy tests (labels in
# HEAVY_LABELS) run only in the build with warnings as errors.
set -euo pipefail
cd "$(dirname "$0")/.."
# CADSCRIBE_JOBS: the parallel jobs of every build and ctest (default: all processors).
jobs=${CADSCRIBE_JOBS:-$(nproc 2>/dev/null || echo 2)}
export CADSCRIBE_JOBS=$jobs
# the CTest labels of tests too slow to repeat under the sanitizers
HEAVY_LABELS='gmsh|heavy'
sanitized_skip="^(exhaustive|$HEAVY_LABELS)\$"
sanitizers="-fsanitize=address,undefined -fno-sanitize-recover=all"

# The builds below take about 2 GB of disk beside the checkout, and the
# compilers write their temporary files to TMPDIR (default /tmp).
for dir in . "${TMPDIR:-/tmp}"; do
  free_kb=$(df -Pk "$dir" 2>/dev/null | awk 'NR == 2 { print $4 }')
  if [ -n "$free_kb" ] && [ "$free_kb" -lt 3000000 ]; then
    echo "warning: $(( free_kb / 1024 )) MiB free on the disk of $dir; the suite needs about 2.5 GB" >&2
  fi
done

bash tools/install-deps.sh

if [ -f tests/fuzz/smoke.sh ]; then
  bash tests/fuzz/smoke.sh
fi

cmake -S . -B build -DCADSCRIBE_WERROR=ON
cmake --build build -j"$jobs"
ctest --test-dir build --output-on-failure --no-tests=error -j"$jobs" -LE exhaustive

# The two sanitizer builds share the processors, each with half of them.
half=$(( jobs > 1 ? jobs / 2 : 1 ))
sanitized_gcc() {
  cmake -S . -B build-asan -DCADSCRIBE_WERROR=ON -DCADSCRIBE_SANITIZE=ON
  cmake --build build-asan -j"$half"
  ctest --test-dir build-asan --output-on-failure --no-tests=error -j"$half" -LE "$sanitized_skip"
}
sanitized_clang() {
  cmake -S . -B build-sanflags-clang -DCADSCRIBE_WERROR=ON \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DCMAKE_C_FLAGS="$sanitizers" -DCMAKE_CXX_FLAGS="$sanitizers" \
    -DCMAKE_EXE_LINKER_FLAGS="$sanitizers" -DCMAKE_SHARED_LINKER_FLAGS="$sanitizers"
  cmake --build build-sanflags-clang -j"$half"
  ctest --test-dir build-sanflags-clang --output-on-failure --no-tests=error -j"$half" \
    -LE "$sanitized_skip"
}
# Each runs with its output in a log, shown whole when it ends (the g++ one
# first), so that the two never interleave; either failing fails the suite.
logs=$(mktemp -d)
trap 'rm -rf "$logs"' EXIT
sanitized_gcc >"$logs/gcc" 2>&1 &
gcc_job=$!
if command -v clang++ >/dev/null 2>&1; then
  sanitized_clang >"$logs/clang" 2>&1 &
  clang_job=$!
else
  echo "the whole suite with clang++'s sanitizers: skipped (clang++ not found)" >"$logs/clang"
  clang_job=
fi
gcc_status=0 clang_status=0
wait "$gcc_job" || gcc_status=$?
cat "$logs/gcc"
[ -z "$clang_job" ] || wait "$clang_job" || clang_status=$?
cat "$logs/clang"
[ "$gcc_status" -eq 0 ] || { echo "the g++ sanitizer build failed (status $gcc_status)"; exit 1; }
[ "$clang_status" -eq 0 ] || { echo "the clang++ sanitizer build failed (status $clang_status)"; exit 1; }

if command -v g++ >/dev/null 2>&1; then
  dir=build-sanflags-gcc
  cmake -S . -B "$dir" -DCMAKE_C_COMPILER=gcc -DCMAKE_CXX_COMPILER=g++ \
    -DCMAKE_C_FLAGS="$sanitizers" -DCMAKE_CXX_FLAGS="$sanitizers" \
    -DCMAKE_EXE_LINKER_FLAGS="$sanitizers" >/dev/null
  cmake --build "$dir" --target cadscribe test_cli -j"$jobs" >/dev/null
  CADSCRIBE_BIN="$PWD/$dir/cadscribe" CADSCRIBE_SANITIZED=1 "$dir/tests/test_cli"
  ctest --test-dir "$dir" --output-on-failure --no-tests=error -j"$jobs" \
    -R '^(test_hostile|test_threads_cli)$'
fi
