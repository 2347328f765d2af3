#!/usr/bin/env bash
# scale_10m.sh -- one run on a drawing of more than ten million distinct
# points, to show that the point set (and its tree's path arrays) holds them
# and that the script is right, with the run's time and peak memory. Not a
# test: run it by hand.
#
#   bench/scale_10m.sh [POINTS]     (default 10,500,000; at least 2)
#
# The binary is CADSCRIBE_BIN, else build/cadscribe. The drawing is written to
# bench/data/scale_10m.dxf (ignored by git; about 30 bytes a point) and
# kept for the next run. Point i lies at p mod 4096, p div 4096 (integers),
# where p = (40503 i + 12345) mod 2^24 runs through distinct values: the
# points come in scattered order and none is within the tolerance 0.5 of
# another. A last LINE joins points 0 and 1, so it must merge into them.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
points="${1:-10500000}"
bin="${CADSCRIBE_BIN:-$root/build/cadscribe}"
data="$root/bench/data"
drawing="$data/scale_10m.dxf"
mkdir -p "$data"
[ -x "$bin" ] || { echo "no binary at $bin (set CADSCRIBE_BIN)" >&2; exit 2; }
bin="$(cd "$(dirname "$bin")" && pwd)/$(basename "$bin")"

stamp="$data/scale_10m.points"
if [ ! -f "$drawing" ] || [ "$(cat "$stamp" 2>/dev/null)" != "$points" ]; then
  echo "writing $drawing ($points points)..."
  awk -v n="$points" 'BEGIN {
    print "0\nSECTION\n2\nENTITIES";
    for (i = 0; i < n; i++) {
      p = (40503 * i + 12345) % 16777216;
      printf "0\nPOINT\n10\n%d\n20\n%d\n30\n0\n", p % 4096, int(p / 4096);
    }
    printf "0\nLINE\n10\n%d\n20\n%d\n11\n%d\n21\n%d\n", 12345 % 4096, int(12345 / 4096),
      52848 % 4096, int(52848 / 4096);
    print "0\nENDSEC\n0\nEOF" }' >"$drawing"
  echo "$points" >"$stamp"
fi
ls -l "$drawing"

run="$(mktemp -d "${TMPDIR:-/tmp}/cadscribe-scale-XXXXXX")"
trap 'rm -rf "$run"' EXIT
ln -s "$drawing" "$run/scale.dxf"
cd "$run"
if [ -x /usr/bin/time ]; then
  /usr/bin/time -v "$bin" scale 0.5 >out.txt 2>time.txt
  cat out.txt
  grep -E 'Elapsed \(wall clock\)|Maximum resident set size|User time|System time' time.txt
else
  time "$bin" scale 0.5 | tee out.txt
fi

# The script: every point once, numbered in input order, in coordinate
# order, and the LINE from point 1 to point 2.
expected="tolerance 0.5: $points points / 1 curves / 0 degenerate entities removed"
grep -qxF "$expected" out.txt || { echo "FAIL: summary is not: $expected"; exit 1; }
awk -v n="$points" '
  /^Point / {
    gsub(/[(){},]/, " ");
    num = $2; x = $4; y = $6;
    p = x + 4096 * y;
    i = ((p - 12345 + 16777216) * 6780807) % 16777216;   # 6780807 = 1 / 40503 mod 2^24
    if (num != i + 1 || i >= n) { print "FAIL: point " num " at " x ", " y " (input point " i ")"; bad = 1; exit }
    if (count > 0 && (x < px || (x == px && y <= py))) { print "FAIL: point " num " out of order"; bad = 1; exit }
    px = x; py = y; count++;
  }
  /^Line / { line = $0 }
  END {
    if (bad) exit 1;
    if (count != n) { print "FAIL: " count " point statements"; exit 1 }
    if (line != "Line (1) = {1, 2} ;") { print "FAIL: line statement: " line; exit 1 }
    print "script checked: " count " points, each once, numbered in input order, in coordinate order; Line (1) = {1, 2}"
  }' scale.geo
ls -l scale.geo
