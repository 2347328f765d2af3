#!/usr/bin/env bash
# A short fuzz run for the test suite: builds fuzz_translate (build-fuzz beside
# the sources) and fuzzes the committed corpus for about 60 seconds, the build
# included in a budget of 85 seconds. Any crash, sanitizer report, broken
# invariant, timeout or memory blow-up fails the run. Skips, with a line that
# says so, where clang or its fuzzer runtime is missing.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
build="${CADSCRIBE_FUZZ_BUILD:-$root/build-fuzz}"
started=$SECONDS

skip() {
  echo "fuzz smoke: skipped ($1)"
  exit 0
}
command -v clang++ >/dev/null 2>&1 || skip "clang++ not found"
probe="$(mktemp -d)"
trap 'rm -rf "$probe"' EXIT
printf 'extern "C" int LLVMFuzzerTestOneInput(const unsigned char *, unsigned long) { return 0; }\n' \
  >"$probe/probe.cpp"
clang++ -fsanitize=fuzzer,address,undefined "$probe/probe.cpp" -o "$probe/probe" >/dev/null 2>&1 ||
  skip "clang's fuzzer runtime is not installed"

cmake -S "$root" -B "$build" -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCADSCRIBE_FUZZ=ON -DCADSCRIBE_TESTS=OFF >/dev/null
cmake --build "$build" --target fuzz_translate -j"${CADSCRIBE_JOBS:-$(nproc 2>/dev/null || echo 2)}" >/dev/null

budget=$((85 - (SECONDS - started)))
[ "$budget" -gt 60 ] && budget=60
[ "$budget" -lt 15 ] && budget=15
findings="$build/smoke-findings"
rm -rf "$findings"
mkdir -p "$findings" "$probe/work"
log="$build/smoke.log"
if ! "$build/fuzz_translate" -max_total_time="$budget" -timeout=10 -rss_limit_mb=2048 \
  -max_len=65536 -dict="$here/dxf.dict" -artifact_prefix="$findings/" -print_final_stats=1 \
  "$probe/work" "$here/corpus" >"$log" 2>&1; then
  tail -n 60 "$log"
  echo "fuzz smoke: FAILED; the input that failed is in $findings:"
  ls -l "$findings"
  exit 1
fi
runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
coverage=$(grep -E '^#[0-9]+' "$log" | tail -n 1 | grep -oE 'cov: [0-9]+ ft: [0-9]+' || true)
echo "fuzz smoke: passed, ${runs:-?} runs in ${budget} s (${coverage:-no coverage line}), $((SECONDS - started)) s in all"
