#!/usr/bin/env bash
# test_threads_cli.sh -- the built binary on a drawing big enough for threads
# (a regular file of over 1 MiB, some 130,000 points and 110,000 curves)
# writes the same script and standard output when it may use every
# processor as when taskset keeps it on one (where it runs on one thread).
# Skipped without taskset or with a single processor.
set -uo pipefail
BIN="${CADSCRIBE_BIN:?CADSCRIBE_BIN is not set}"
case "$BIN" in /*) ;; *) BIN="$PWD/$BIN" ;; esac
command -v taskset >/dev/null 2>&1 || { echo "skipped: taskset not found"; exit 0; }
[ "$(nproc)" -ge 2 ] || { echo "skipped: one processor"; exit 0; }

scratch="$(mktemp -d "${TMPDIR:-/tmp}/cadscribe-threads-XXXXXX")"
trap 'rm -rf "$scratch"' EXIT
cd "$scratch" || exit 2

# chains of lines meeting exactly or within the tolerance, circles, arcs,
# points and degenerate lines, in two ENTITIES sections
awk 'BEGIN { srand(11); print "0\nSECTION\n2\nENTITIES"; x = 0; y = 0;
  for (i = 0; i < 60000; i++) {
    if (i == 30000) print "0\nENDSEC\n0\nSECTION\n2\nENTITIES";
    k = i % 8; nx = int(rand() * 4000) / 4; ny = int(rand() * 4000) / 4;
    j = (i % 5 == 0) ? 0.0003 : 0;
    if (k < 4) { printf "0\nLINE\n8\n0\n10\n%.4f\n20\n%.4f\n30\n0\n11\n%.4f\n21\n%.4f\n31\n0\n", x + j, y, (k == 3 ? x : nx), (k == 3 ? y : ny); x = nx; y = ny }
    else if (k == 4) printf "0\nCIRCLE\n10\n%.2f\n20\n%.2f\n30\n0\n40\n%.2f\n", nx, ny, 0.25 + i % 3;
    else if (k == 5) printf "0\nARC\n10\n%.2f\n20\n%.2f\n30\n0\n40\n1.5\n50\n%d\n51\n%d\n", nx, ny, (i * 37) % 360, (i * 91) % 360;
    else printf "0\nPOINT\n10\n%.4E\n20\n%.4E\n30\n0\n", nx + j, ny;
  }
  print "0\nENDSEC\n0\nEOF" }' >big.dxf
size=$(stat -c %s big.dxf)
[ "$size" -gt $((1 << 20)) ] || { echo "FAIL: the drawing has only $size bytes"; exit 1; }

failed=0
"$BIN" big 0.001 >several.out 2>several.err || { echo "FAIL: status $? on every processor"; failed=1; }
mv big.geo several.geo
taskset -c 0 "$BIN" big 0.001 >one.out 2>one.err || { echo "FAIL: status $? on one processor"; failed=1; }
mv big.geo one.geo
cmp -s several.geo one.geo || { echo "FAIL: the scripts differ"; failed=1; }
cmp -s several.out one.out || { echo "FAIL: the standard outputs differ"; failed=1; }
[ ! -s several.err ] && [ ! -s one.err ] || { echo "FAIL: standard error: $(cat several.err one.err)"; failed=1; }
grep -q ' points / [0-9]* curves / ' several.out || { echo "FAIL: no summary"; failed=1; }

# over an existing script three times as long (emptied on a thread of its
# own when the run may use several processors, at once on one), and through
# a symbolic link to such a file: the new script alone, nothing of the old;
# the same for the whole-drawing reading
"$BIN" --all -o all.geo big 0.001 >/dev/null 2>&1 || { echo "FAIL: status $? with --all"; failed=1; }
for how in several one all; do
  run() { case "$how" in one) taskset -c 0 "$@" ;; all) "$1" --all "${@:2}" ;; *) "$@" ;; esac; }
  want=several.geo; [ "$how" = all ] && want=all.geo
  cat "$want" "$want" "$want" >old.geo
  cp old.geo big.geo
  run "$BIN" big 0.001 >/dev/null 2>&1 || { echo "FAIL: status $? over an old script ($how)"; failed=1; }
  cmp -s big.geo "$want" || { echo "FAIL: over an old script ($how) the script is not the new one alone"; failed=1; }
  rm -f big.geo; cp old.geo target.geo; ln -s target.geo big.geo
  run "$BIN" big 0.001 >/dev/null 2>&1 || { echo "FAIL: status $? through a link ($how)"; failed=1; }
  [ -L big.geo ] && cmp -s target.geo "$want" || { echo "FAIL: through a link ($how) the target is not the new script alone"; failed=1; }
  rm -f big.geo target.geo old.geo
done
[ "$failed" -eq 0 ] && echo "ok: $(tail -n 1 several.out)"
exit "$failed"
