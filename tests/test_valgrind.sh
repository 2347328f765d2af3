#!/usr/bin/env bash
# test_valgrind.sh -- the translator under valgrind's memcheck: the example
# drawing, a generated drawing of 100,000 entities of every kind, and the
# runs that end in a failure. Each must show no memory error and release
# every block it allocated (every record and node of both sets included).
# The binary is the one linked against the shared libraries
# (CADSCRIBE_SHARED_BIN, else CADSCRIBE_BIN), whose allocations memcheck
# can follow. Skipped without valgrind and in the sanitized build.
set -uo pipefail

BIN="${CADSCRIBE_SHARED_BIN:-${CADSCRIBE_BIN:?CADSCRIBE_BIN is not set}}"
case "$BIN" in /*) ;; *) BIN="$PWD/$BIN" ;; esac
SOURCE_DIR="${CADSCRIBE_SOURCE_DIR:-$(cd "$(dirname "$0")/.." && pwd)}"

if [ "${CADSCRIBE_SANITIZED:-0}" = 1 ]; then
  echo "skipped: the sanitized build manages memory itself"
  exit 0
fi
if ! command -v valgrind >/dev/null 2>&1; then
  echo "skipped: valgrind not found"
  exit 0
fi

scratch="$(mktemp -d "${TMPDIR:-/tmp}/cadscribe-valgrind-XXXXXX")"
trap 'rm -rf "$scratch"' EXIT
cd "$scratch" || exit 2
passed=0
failed=0
skipped=0

# memcheck NAME STATUS ERROR-EXIT ARG...: runs the binary under memcheck and
# expects the given exit status; ERROR-EXIT is the status memcheck gives a
# run with any error or unreleased block (distinct from STATUS).
memcheck() {
  local name="$1" want="$2" error_exit="$3"
  shift 3
  valgrind -q --error-exitcode="$error_exit" --leak-check=full --errors-for-leak-kinds=all \
    --show-leak-kinds=all --log-file="$scratch/$name.vg" "$BIN" "$@" >"$scratch/$name.out" 2>&1
  local status=$?
  if [ "$status" -eq "$want" ] && [ ! -s "$scratch/$name.vg" ]; then
    echo "ok   $name"
    passed=$((passed + 1))
  else
    echo "FAIL $name: status $status (expected $want)"
    head -n 60 "$scratch/$name.vg" "$scratch/$name.out"
    failed=$((failed + 1))
  fi
}

if [ -f "$SOURCE_DIR/examples/bracket.dxf" ]; then
  cp "$SOURCE_DIR/examples/bracket.dxf" .
  memcheck example 0 1 bracket.dxf 0.001
else
  echo "skip example: examples/bracket.dxf not found"
  skipped=$((skipped + 1))
fi

# 100,000 entities: lines, points, circles, arcs (split and whole), traces,
# solids and faces (degenerate and not), text; end points shared in part.
awk 'BEGIN { srand(7); print "0\nSECTION\n2\nENTITIES";
  for (i = 0; i < 100000; i++) {
    k = i % 10; x = int(rand() * 20000) / 10; y = int(rand() * 20000) / 10;
    if (k < 4) printf "0\nLINE\n8\nwalls\n10\n%g\n20\n%g\n30\n0\n11\n%g\n21\n%g\n31\n0\n", x, y, x + 1.5, y;
    else if (k < 6) printf "0\nPOINT\n10\n%g\n20\n%g\n30\n0\n", x, y;
    else if (k == 6) printf "0\nCIRCLE\n10\n%g\n20\n%g\n30\n0\n40\n%g\n", x, y, 0.5 + i % 7;
    else if (k == 7) printf "0\nARC\n10\n%g\n20\n%g\n30\n0\n40\n2\n50\n%d\n51\n%d\n", x, y, (i * 37) % 360, (i * 91) % 360;
    else if (k == 8) printf "0\n%s\n10\n%g\n20\n%g\n11\n%g\n21\n%g\n12\n%g\n22\n%g\n13\n%g\n23\n%g\n",
      (i % 3 == 0 ? "TRACE" : i % 3 == 1 ? "SOLID" : "3DFACE"), x, y, x + 1, y, x, y + int(i / 10) % 2, x, y + 1;
    else printf "0\nTEXT\n10\n%g\n20\n%g\n1\nlabel %d\n", x, y, i;
  }
  print "0\nENDSEC\n0\nEOF" }' >mix.dxf
memcheck entities_100000 0 1 mix 0.01
grep -q ' points / 95000 curves / ' "$scratch/entities_100000.out" ||
  { echo "FAIL entities_100000: unexpected summary: $(cat "$scratch/entities_100000.out")"; failed=$((failed + 1)); }

# The failures release what they hold as well (valgrind's error status must
# then differ from the binary's own status 1).
mkdir dir.dxf
memcheck failure_read_error 1 99 dir 0.01
ln -s /dev/full full.geo && cp mix.dxf full.dxf
memcheck failure_disk_full 1 99 full 0.01
memcheck failure_missing_input 1 99 missing 0.01
memcheck failure_usage 1 99 only-one-argument

echo "$passed passed, $failed failed, $skipped skipped"
[ "$failed" -eq 0 ]
