#!/usr/bin/env bash
# Builds fuzz_translate with clang (build-fuzz beside the sources) and fuzzes
# the whole translation for SECONDS of wall time with JOBS parallel workers
# (default 1; more than one runs libFuzzer's fork mode, which goes on after
# a finding and keeps every one).
# New inputs go to tests/fuzz/corpus-work/ (not committed), findings to
# build-fuzz/findings/. Usage: tests/fuzz/run.sh SECONDS [JOBS]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
seconds="${1:?usage: run.sh SECONDS [JOBS]}"
jobs="${2:-1}"
build="${CADSCRIBE_FUZZ_BUILD:-$root/build-fuzz}"

cmake -S "$root" -B "$build" -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCADSCRIBE_FUZZ=ON -DCADSCRIBE_TESTS=OFF >/dev/null
cmake --build "$build" --target fuzz_translate -j4 >/dev/null

work="$here/corpus-work"
findings="$build/findings"
mkdir -p "$work" "$findings"
cd "$build"
args=(-max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=65536
  -dict="$here/dxf.dict" -artifact_prefix="$findings/" -print_final_stats=1)
if [ "$jobs" -gt 1 ]; then
  args+=(-fork="$jobs" -ignore_crashes=1 -ignore_timeouts=1 -ignore_ooms=1)
fi
exec "$build/fuzz_translate" "${args[@]}" "$work" "$here/corpus"
