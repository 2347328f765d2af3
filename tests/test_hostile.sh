#!/usr/bin/env bash
# test_hostile.sh -- hostile input and failing surroundings, run against the
# built binary (CADSCRIBE_BIN): files of the wrong kind, broken and truncated
# drawings, awkward values, group codes and arguments, odd paths, outputs
# that cannot be written, and too little memory. Every case states its exit
# status, its standard output and standard error lines, and the files left
# behind. Inputs are the drawings of tests/fixtures/hostile/ or are made here.
set -uo pipefail

BIN="${CADSCRIBE_BIN:?CADSCRIBE_BIN is not set}"
case "$BIN" in /*) ;; *) BIN="$PWD/$BIN" ;; esac
SOURCE_DIR="${CADSCRIBE_SOURCE_DIR:-$(cd "$(dirname "$0")/.." && pwd)}"
FIXTURES="$SOURCE_DIR/tests/fixtures/hostile"
SANITIZED="${CADSCRIBE_SANITIZED:-0}"

BANNER="cadscribe, an AutoCad DXF to Veltra GEO file translator"
EMPTY_BOX="bounding box [1e+07,-1e+07] [1e+07,-1e+07] [1e+07,-1e+07]"
LINE_BOX="bounding box [0,1] [0,0] [0,0]"
LINE_COUNTS="tolerance 0.01: 2 points / 1 curves / 0 degenerate entities removed"
EMPTY_COUNTS="tolerance 0.01: 0 points / 0 curves / 0 degenerate entities removed"
P_ORIGIN="Point (1) = {0 *u, 0 *u, 0 *u, lc} ;"
P_UNIT_X="Point (2) = {1 *u, 0 *u, 0 *u, lc} ;"
L_1_2="Line (1) = {1, 2} ;"

scratch="$(mktemp -d "${TMPDIR:-/tmp}/cadscribe-hostile-XXXXXX")"
trap 'chmod -R u+rwx "$scratch" 2>/dev/null; rm -rf "$scratch"' EXIT
passed=0
failed=0
skipped=0
case_name=""
case_faults=()

# begin NAME: a fresh, empty working directory for one case.
begin() {
  case_name="$1"
  case_faults=()
  mkdir -p "$scratch/$1"
  cd "$scratch/$1" || exit 2
}

fault() { case_faults+=("$*"); }

# put FIXTURE [NAME]: copies a drawing of tests/fixtures/hostile/ in.
put() { cp "$FIXTURES/$1" "./${2:-$1}"; }

# invoke ARG...: runs the binary in the case directory; its standard output,
# standard error and status go to $scratch/NAME.out, .err and $status.
invoke() {
  timeout 300 "$BIN" "$@" >"$scratch/$case_name.out" 2>"$scratch/$case_name.err" </dev/null
  status=$?
}

# invoke_limited PRLIMIT-OPTION ARG...: invoke under a resource limit.
invoke_limited() {
  local limit="$1"
  shift
  timeout 300 prlimit "$limit" "$BIN" "$@" >"$scratch/$case_name.out" \
    2>"$scratch/$case_name.err" </dev/null
  status=$?
}

want_status() {
  [ "$status" -eq "$1" ] || fault "exit status $status, expected $1"
}

# compare_text WHAT FILE LINE...: FILE holds exactly these lines.
compare_text() {
  local what="$1" file="$2" expected="$scratch/$case_name.expected"
  shift 2
  if [ "$#" -gt 0 ]; then printf '%s\n' "$@" >"$expected"; else : >"$expected"; fi
  if ! cmp -s "$expected" "$file"; then
    fault "$what differs:"$'\n'"--- expected"$'\n'"$(cat -A "$expected" | head -c 1500)"$'\n'"--- got"$'\n'"$(cat -A "$file" | head -c 1500)"
  fi
}

# want_out LINE...: standard output is the banner and then these lines.
want_out() { compare_text "standard output" "$scratch/$case_name.out" "$BANNER" "$@"; }

# want_err LINE...: standard error is exactly these lines (none if none given).
want_err() { compare_text "standard error" "$scratch/$case_name.err" "$@"; }

# want_files NAME...: the case directory holds exactly these names.
want_files() {
  local got expected
  got="$(ls -A | LC_ALL=C sort | tr '\n' ' ')"
  expected=""
  [ "$#" -gt 0 ] && expected="$(printf '%s\n' "$@" | LC_ALL=C sort | tr '\n' ' ')"
  [ "$got" = "$expected" ] || fault "files left: [$got], expected [$expected]"
}

# want_geo FILE INNAME TOL STATEMENT...: FILE is the complete script for the
# given name and tolerance; the statements are the point statements, then
# "--", then the curve statements.
want_geo() {
  local file="$1" inname="$2" tol="$3"
  shift 3
  local points=() curves=() in_curves=0 s
  for s in "$@"; do
    if [ "$s" = "--" ]; then in_curves=1
    elif [ "$in_curves" -eq 0 ]; then points+=("$s")
    else curves+=("$s")
    fi
  done
  if [ ! -f "$file" ]; then
    fault "no script $file"
    return
  fi
  compare_text "script $file" "$file" \
    "/* Converted from AutoCad DXF file: $inname */" \
    "/* Tolerance $tol: ${#points[@]} points / ${#curves[@]} curves */" "" "u = 1; " "lc = 1 ;" "" \
    ${points[@]+"${points[@]}"} "" ${curves[@]+"${curves[@]}"} ""
}

# want_untouched FILE SHA256: FILE still has this content.
want_untouched() {
  [ "$(sha256sum <"$1" | cut -d' ' -f1)" = "$2" ] || fault "$1 was changed"
}

finish() {
  if [ "${#case_faults[@]}" -eq 0 ]; then
    echo "ok   $case_name"
    passed=$((passed + 1))
  else
    echo "FAIL $case_name"
    printf '     %s\n' "${case_faults[@]}"
    failed=$((failed + 1))
  fi
  cd "$scratch" || exit 2
}

skip() {
  echo "skip $1: $2"
  skipped=$((skipped + 1))
}

# pair-per-line drawing text from the arguments (code, value, code, ...).
dxf() { printf '%s\n' "$@"; }

# ---------------------------------------------------------------------------
# Files of the wrong kind.

begin empty_file
: >e.dxf
invoke e 0.01
want_status 0; want_out "$EMPTY_BOX" "$EMPTY_COUNTS"; want_err
want_files e.dxf e.geo; want_geo e.geo e.dxf 0.01
finish

begin dev_null_by_name   # the name has no '.', so ".dxf" is appended
invoke /dev/null 0.01
want_status 1; want_out "Cannot open input file /dev/null.dxf"; want_err; want_files
finish

begin dev_null_through_link
ln -s /dev/null n.dxf
invoke n.dxf 0.01
want_status 0; want_out "$EMPTY_BOX" "$EMPTY_COUNTS"; want_err
want_files n.dxf n.geo; want_geo n.geo n.dxf 0.01
finish

begin directory_as_input   # opens, but reading fails; the new script is removed
mkdir d.dxf
invoke d 0.01
want_status 1; want_out "Cannot read input file d.dxf"; want_err; want_files d.dxf
finish

begin input_link_loop
ln -s loop.dxf loop.dxf
invoke loop.dxf 0.01
want_status 1; want_out "Cannot open input file loop.dxf"; want_err; want_files loop.dxf
finish

# The pairs of a binary drawing (or of random bytes, or of text in UTF-16)
# never line up as SECTION / ENTITIES lines: nothing is converted, nothing
# is reported.
for f in binary random utf16; do
  begin "$f"
  put "$f.dxf"
  invoke "$f" 0.01
  want_status 0; want_out "$EMPTY_BOX" "$EMPTY_COUNTS"; want_err
  want_files "$f.dxf" "$f.geo"; want_geo "$f.geo" "$f.dxf" 0.01
  finish
done

begin fresh_random_bytes   # whatever the bytes, a completed run of the usual form
for i in 1 2 3 4 5 6 7 8; do
  head -c $((i * 4096)) /dev/urandom >"r$i.dxf"
  invoke "r$i" 0.01
  want_status 0; want_err
  if ! grep -qE '^bounding box \[[^]]*\] \[[^]]*\] \[[^]]*\]$' "$scratch/$case_name.out" ||
    ! grep -qE '^tolerance 0\.01: [0-9]+ points / [0-9]+ curves / [0-9]+ degenerate entities removed$' \
      "$scratch/$case_name.out" || [ "$(wc -l <"$scratch/$case_name.out")" -ne 3 ]; then
    fault "r$i: unexpected output: $(head -c 500 "$scratch/$case_name.out")"
    cp "r$i.dxf" "$scratch/failing-random-$i.dxf"
  fi
  [ -f "r$i.geo" ] || fault "r$i: no script"
done
finish

# ---------------------------------------------------------------------------
# Broken drawings.

begin nul_bytes   # a NUL ends a line's text, never the line itself
put nul_bytes.dxf
invoke nul_bytes 0.01
want_status 0; want_err
want_out "bounding box [1,7] [0,0] [0,0]" "tolerance 0.01: 3 points / 2 curves / 0 degenerate entities removed"
want_geo nul_bytes.geo nul_bytes.dxf 0.01 "Point (1) = {1 *u, 0 *u, 0 *u, lc} ;" \
  "Point (2) = {2 *u, 0 *u, 0 *u, lc} ;" "Point (3) = {7 *u, 0 *u, 0 *u, lc} ;" -- \
  "$L_1_2" "Line (2) = {3, 2} ;"
finish

begin megabyte_lines   # read whole: the pairing of codes and values holds
{
  dxf 0 SECTION 2 ENTITIES 0 LINE 10
  printf '1%1000000s\n' ""
  dxf 20 0 30 0 11 2 21 0 31 0 999
  head -c 1000000 /dev/zero | tr '\0' 'x'
  printf '\n0\nLINE%1000000s\n' ""
  dxf 10 3 0 ENDSEC 0 EOF
} >long.dxf
invoke long 0.01
want_status 0; want_err
want_out "bounding box [1,3] [0,0] [0,0]" "tolerance 0.01: 3 points / 2 curves / 0 degenerate entities removed"
want_geo long.geo long.dxf 0.01 "Point (1) = {1 *u, 0 *u, 0 *u, lc} ;" \
  "Point (2) = {2 *u, 0 *u, 0 *u, lc} ;" "Point (3) = {3 *u, 0 *u, 0 *u, lc} ;" -- \
  "$L_1_2" "Line (2) = {3, 2} ;"
finish

# Truncated after the second LINE's 10 pair: the pending LINE is dropped, but
# every value read widens the box. A last line without a line end is a line.
while read -r name box; do
  begin "$name"
  put "$name.dxf"
  invoke "$name" 0.01
  want_status 0; want_err; want_out "bounding box $box" "$LINE_COUNTS"
  want_geo "$name.geo" "$name.dxf" 0.01 "$P_ORIGIN" "$P_UNIT_X" -- "$L_1_2"
  finish
done <<'EOF'
truncated_entity [0,5] [0,5] [0,0]
truncated_pair [0,5] [0,0] [0,0]
truncated_number [0,5] [0,12] [0,0]
EOF

# The same LINE drawing with other line ends or without a final line end,
# and behind a UTF-8 byte-order mark (the first code line does not scan, so
# the code in force is still the starting 0).
for name in line no_newline_eof no_newline_endsec crlf utf8_bom; do
  begin "$name"
  put "$name.dxf"
  invoke "$name" 0.01
  want_status 0; want_err; want_out "$LINE_BOX" "$LINE_COUNTS"
  want_files "$name.dxf" "$name.geo"
  want_geo "$name.geo" "$name.dxf" 0.01 "$P_ORIGIN" "$P_UNIT_X" -- "$L_1_2"
  finish
done

begin lone_cr   # lines end at line feeds only: the whole file is one code line
put lone_cr.dxf
invoke lone_cr 0.01
want_status 0; want_err; want_out "$EMPTY_BOX" "$EMPTY_COUNTS"
want_geo lone_cr.geo lone_cr.dxf 0.01
finish

# Values of the second POINT's x: one that does not scan as a finite float
# leaves the register at the first POINT's 1; the bound check still runs.
while read -r label value x box; do
  begin "value_$label"
  dxf 0 SECTION 2 ENTITIES 0 POINT 10 1 20 2 30 3 0 POINT 10 "$value" 20 4 30 5 0 ENDSEC 0 EOF >v.dxf
  invoke v 0.01
  want_status 0; want_err
  want_out "bounding box $box [2,4] [3,5]" "tolerance 0.01: 2 points / 0 curves / 0 degenerate entities removed"
  if [ "$x" = 1 ]; then
    want_geo v.geo v.dxf 0.01 "Point (1) = {1 *u, 2 *u, 3 *u, lc} ;" "Point (2) = {1 *u, 4 *u, 5 *u, lc} ;" --
  elif [ "$x" = "-3" ] || [ "$x" = 0 ]; then
    want_geo v.geo v.dxf 0.01 "Point (2) = {$x *u, 4 *u, 5 *u, lc} ;" "Point (1) = {1 *u, 2 *u, 3 *u, lc} ;" --
  else
    want_geo v.geo v.dxf 0.01 "Point (1) = {1 *u, 2 *u, 3 *u, lc} ;" "Point (2) = {$x *u, 4 *u, 5 *u, lc} ;" --
  fi
  finish
done <<'EOF'
nan nan 1 [1,1]
NAN NAN 1 [1,1]
inf inf 1 [1,1]
minus_inf -inf 1 [1,1]
infinity infinity 1 [1,1]
1e39 1e39 1 [1,1]
3.5e38 3.5e38 1 [1,1]
hex 0x1p3 8 [1,8]
hex_negative -0x1.8p1 -3 [-3,1]
underflow 1e-50 0 [0,1]
12abc 12abc 12 [1,12]
letters x 1 [1,1]
EOF
begin value_blanks_only
dxf 0 SECTION 2 ENTITIES 0 POINT 10 1 20 2 30 3 0 POINT 10 "   " 20 4 30 5 0 ENDSEC 0 EOF >v.dxf
invoke v 0.01
want_status 0; want_err
want_out "bounding box [1,1] [2,4] [3,5]" "tolerance 0.01: 2 points / 0 curves / 0 degenerate entities removed"
want_geo v.geo v.dxf 0.01 "Point (1) = {1 *u, 2 *u, 3 *u, lc} ;" "Point (2) = {1 *u, 4 *u, 5 *u, lc} ;" --
finish

# Group code lines before the value 7, after the POINT's 10/20/30: codes are
# scanned with at most three digits after leading blanks; a code line that
# does not scan leaves the previous code (30) in force. ("_" is a blank.)
while read -r label code point box; do
  begin "code_$label"
  dxf 0 SECTION 2 ENTITIES 0 POINT 10 1 20 2 30 3 "${code//_/ }" 7 0 ENDSEC 0 EOF >c.dxf
  invoke c 0.01
  want_status 0; want_err
  want_out "bounding box $box" "tolerance 0.01: 1 points / 0 curves / 0 degenerate entities removed"
  want_geo c.geo c.dxf 0.01 "Point (1) = {${point//_/ } *u, lc} ;" --
  finish
done <<'EOF'
minus_1 -1 1_*u,_2_*u,_3 [1,1] [2,2] [3,3]
1001 1001 1_*u,_2_*u,_3 [1,1] [2,2] [3,3]
plus_10 +10 7_*u,_2_*u,_3 [1,7] [2,2] [3,3]
blank_10 _10 7_*u,_2_*u,_3 [1,7] [2,2] [3,3]
abc abc 1_*u,_2_*u,_7 [1,1] [2,2] [3,7]
EOF

# ---------------------------------------------------------------------------
# Arguments.

begin no_arguments
(exec -a cadscribe "$BIN" >"$scratch/$case_name.out" 2>"$scratch/$case_name.err" </dev/null)
status=$?
want_status 1; want_out "Usage: cadscribe infile[.dxf] tol [rot] [xtrans] [ytrans]"; want_err; want_files
finish

# Tolerances are read as strtod reads them; "inf" merges every point.
while read -r label tol shown points p2; do
  begin "tolerance_$label"
  put line.dxf
  invoke line "$tol"
  want_status 0; want_err
  want_out "$LINE_BOX" "tolerance $shown: $points points / 1 curves / 0 degenerate entities removed"
  if [ "$points" = 2 ]; then
    want_geo line.geo line.dxf "$shown" "$P_ORIGIN" "$P_UNIT_X" -- "Line (1) = {1, $p2} ;"
  else
    want_geo line.geo line.dxf "$shown" "$P_ORIGIN" -- "Line (1) = {1, $p2} ;"
  fi
  finish
done <<'EOF'
abc abc 0 2 2
minus_1 -1 -1 2 2
nan nan nan 2 2
inf inf inf 1 1
huge 1e39 inf 1 1
EOF

begin rotation_nan   # every rotated x and y is not a number; z is kept
put line.dxf
invoke line 0.01 nan
want_status 0; want_err; want_out "$LINE_BOX" "$LINE_COUNTS"
if [ "$(grep -cE '^Point \([12]\) = \{-?nan \*u, -?nan \*u, 0 \*u, lc\} ;$' line.geo)" != 2 ] ||
  ! grep -qxF "$L_1_2" line.geo || [ "$(wc -l <line.geo)" != 11 ]; then
  fault "script: $(cat line.geo)"
fi
finish

# ---------------------------------------------------------------------------
# Paths.

begin path_4000_missing   # one component far beyond the system's name limit
name="$(printf 'a%.0s' $(seq 4000))"
invoke "$name" 0.01
want_status 1; want_out "Cannot open input file $name.dxf"; want_err; want_files
finish

begin path_4000_existing   # 19 directories and a file, 3994 characters in all
dir="$(printf "$(printf 'b%.0s' $(seq 200))/%.0s" $(seq 19))"
dir="${dir%/}"
file="$(printf 'p%.0s' $(seq 171)).dxf"
mkdir -p "$dir" && cp "$FIXTURES/line.dxf" "$dir/$file"
invoke "$dir/$file" 0.01
want_status 0; want_err; want_out "$LINE_BOX" "$LINE_COUNTS"
want_geo "$dir/${file%.dxf}.geo" "$dir/$file" 0.01 "$P_ORIGIN" "$P_UNIT_X" -- "$L_1_2"
[ "$((${#dir} + 1 + ${#file}))" -eq 3994 ] || fault "path length $((${#dir} + 1 + ${#file}))"
finish

begin input_named_geo   # its script would be the input itself
put line.dxf plan.geo
sum="$(sha256sum <plan.geo | cut -d' ' -f1)"
invoke plan.geo 0.01
want_status 1; want_out "Cannot create output file plan.geo: it is the input file"; want_err
want_files plan.geo; want_untouched plan.geo "$sum"
finish

begin output_hard_link_to_input
put line.dxf plan.dxf
ln plan.dxf plan.geo
sum="$(sha256sum <plan.dxf | cut -d' ' -f1)"
invoke plan 0.01
want_status 1; want_out "Cannot create output file plan.geo: it is the input file"; want_err
want_files plan.dxf plan.geo; want_untouched plan.dxf "$sum"
finish

begin output_symbolic_link_to_input
mkdir sub && put line.dxf sub/plan.dxf
ln -s sub/plan.dxf plan.geo
sum="$(sha256sum <sub/plan.dxf | cut -d' ' -f1)"
invoke ./plan.geo 0.01
want_status 1; want_out "Cannot create output file ./plan.geo: it is the input file"; want_err
want_files plan.geo sub; want_untouched sub/plan.dxf "$sum"
finish

begin output_is_directory
put line.dxf o.dxf
mkdir o.geo && : >o.geo/keep
invoke o 0.01
want_status 1; want_out "Cannot create output file o.geo"; want_err; want_files o.dxf o.geo
[ -f o.geo/keep ] && [ "$(ls -A o.geo)" = keep ] || fault "o.geo/ was changed"
finish

begin output_dangling_link
put line.dxf g.dxf
ln -s missing/dir/g.geo g.geo
invoke g 0.01
want_status 1; want_out "Cannot create output file g.geo"; want_err; want_files g.dxf g.geo
[ "$(readlink g.geo)" = missing/dir/g.geo ] || fault "g.geo link changed"
finish

# ---------------------------------------------------------------------------
# Writing and memory fail.

begin output_link_to_dev_full   # the disk is full on write
put line.dxf f.dxf
ln -s /dev/full f.geo
invoke f 0.01
want_status 1; want_out "Cannot write output file f.geo"; want_err; want_files f.dxf f.geo
[ "$(readlink f.geo)" = /dev/full ] || fault "f.geo link changed"
finish

begin output_option_to_dev_full   # a device is written, never removed
put line.dxf f.dxf
invoke -o /dev/full f 0.01
want_status 1; want_out "Cannot write output file /dev/full"; want_err; want_files f.dxf
[ -c /dev/full ] || fault "/dev/full is no longer a device"
finish

# invoke_into STDOUT ARG...: invoke with standard output sent to STDOUT.
invoke_into() {
  local into="$1"
  shift
  timeout 300 "$BIN" "$@" >"$into" 2>"$scratch/$case_name.err" </dev/null
  status=$?
}

# invoke_closed_pipe ARG...: invoke with standard output a pipe whose
# reader has already gone: the reader closes its end, then lets the run
# start.
invoke_closed_pipe() {
  rm -f "$scratch/sync"
  mkfifo "$scratch/sync"
  { read -r _ <"$scratch/sync"; exec timeout 300 "$BIN" "$@" 2>"$scratch/$case_name.err" </dev/null; } |
    { exec 0<&-; echo >"$scratch/sync"; }
  status=${PIPESTATUS[0]}
  rm -f "$scratch/sync"
}

# The report cannot be written: status 1 and one line on standard error;
# the script, complete, stays.
begin report_to_dev_full
put line.dxf
invoke_into /dev/full line 0.01
want_status 1; want_err "Cannot write standard output"
want_files line.dxf line.geo; want_geo line.geo line.dxf 0.01 "$P_ORIGIN" "$P_UNIT_X" -- "$L_1_2"
finish

begin report_to_closed_pipe
put line.dxf
invoke_closed_pipe line 0.01
want_status 1; want_err "Cannot write standard output"
want_files line.dxf line.geo; want_geo line.geo line.dxf 0.01 "$P_ORIGIN" "$P_UNIT_X" -- "$L_1_2"
finish

begin help_to_dev_full
invoke_into /dev/full --help
want_status 1; want_err "Cannot write standard output"; want_files
finish

begin version_to_closed_pipe
invoke_closed_pipe --version
want_status 1; want_err "Cannot write standard output"; want_files
finish

# The script on standard output, which fails: the report on standard error
# says so, and no file is made.
begin script_to_dev_full
put line.dxf
invoke_into /dev/full -o - line 0.01
want_status 1; want_err "$BANNER" "Cannot write standard output"; want_files line.dxf
finish

begin script_to_closed_pipe
put line.dxf
invoke_closed_pipe -o - line 0.01
want_status 1; want_err "$BANNER" "Cannot write standard output"; want_files line.dxf
finish

# A reader that leaves after the first line, with some 850 KB of script
# still to come.
begin script_to_head
awk 'BEGIN { print "0\nSECTION\n2\nENTITIES";
  for (i = 0; i < 20000; i++) printf "0\nPOINT\n10\n%d\n20\n%d\n30\n0\n", i % 1000, int(i / 1000);
  print "0\nENDSEC\n0\nEOF" }' >p.dxf
timeout 300 "$BIN" -o - p 0.01 2>"$scratch/$case_name.err" </dev/null | head -1 >"$scratch/$case_name.out"
status=${PIPESTATUS[0]}
want_status 1; want_err "$BANNER" "Cannot write standard output"; want_files p.dxf
compare_text "first line" "$scratch/$case_name.out" "/* Converted from AutoCad DXF file: p.dxf */"
finish

begin script_appended_to_input   # standard output is the input itself
put line.dxf plan.dxf
sum="$(sha256sum <plan.dxf | cut -d' ' -f1)"
timeout 300 "$BIN" -o - plan 0.01 >>plan.dxf 2>"$scratch/$case_name.err" </dev/null
status=$?
want_status 1; want_err "$BANNER" "Cannot create output file -: it is the input file"
want_files plan.dxf; want_untouched plan.dxf "$sum"
finish

# n POINTs on a grid of 1000 columns.
make_points() {
  awk -v n="$1" 'BEGIN { print "0\nSECTION\n2\nENTITIES";
    for (i = 0; i < n; i++) printf "0\nPOINT\n10\n%d\n20\n%d\n30\n0\n", i % 1000, int(i / 1000);
    print "0\nENDSEC\n0\nEOF" }'
}
# 100,000 circles: 500,000 points and 400,000 arcs, some 60 MB of records.
make_circles() {
  awk 'BEGIN { print "0\nSECTION\n2\nENTITIES";
    for (i = 0; i < 100000; i++) printf "0\nCIRCLE\n10\n%d\n20\n%d\n40\n1\n", 3 * i, i % 977;
    print "0\nENDSEC\n0\nEOF" }'
}

if command -v prlimit >/dev/null 2>&1; then
  begin output_beyond_file_size_limit   # a regular file: the partial script is removed
  make_points 20000 >p.dxf
  invoke_limited --fsize=16384 p 0.01
  want_status 1; want_out "Cannot write output file p.geo"; want_err; want_files p.dxf
  finish

  begin output_option_beyond_file_size_limit   # -o: the same, under the name given
  make_points 20000 >p.dxf
  invoke_limited --fsize=16384 -o out.geo p 0.01
  want_status 1; want_out "Cannot write output file out.geo"; want_err; want_files p.dxf
  finish
else
  skip output_beyond_file_size_limit "prlimit not found"
fi

# Under an address-space limit that lets the binary start and translate a
# small drawing but not hold a large one: the allocator's one line, status 1,
# no script. Sanitizers reserve far more address space than any such limit.
MEMORY_LIMIT=$((32 << 20))
if [ "$SANITIZED" = 1 ]; then
  skip memory_limit "sanitized build"
elif ! command -v prlimit >/dev/null 2>&1; then
  skip memory_limit "prlimit not found"
else
  begin memory_limit_small_drawing_fits
  put line.dxf
  invoke_limited --as=$MEMORY_LIMIT line 0.01
  want_status 0; want_err; want_out "$LINE_BOX" "$LINE_COUNTS"
  finish

  begin memory_limit_many_points
  make_circles >c.dxf
  invoke_limited --as=$MEMORY_LIMIT c 0.01
  want_status 1; want_out; want_err "Out of Memory in Malloc"; want_files c.dxf
  finish

  begin memory_limit_all_long_polyline   # --all: one polyline of 4 million vertices
  awk 'BEGIN { print "0\nSECTION\n2\nENTITIES\n0\nLWPOLYLINE";
    for (i = 0; i < 4000000; i++) printf "10\n%d\n20\n%d\n", i, i % 2;
    print "0\nENDSEC\n0\nEOF" }' >p.dxf
  invoke_limited --as=$MEMORY_LIMIT --all p 0.01
  want_status 1; want_out; want_err "Out of Memory in Malloc"; want_files p.dxf
  finish

  # 60,000 unit squares: the sets fit, the regions stage does not (it
  # needs about four times the limit, with or without helper threads, so
  # that a helper the limit refuses cannot make it fit); with and without
  # --all, the allocator's one line.
  awk 'BEGIN { print "0\nSECTION\n2\nENTITIES"; for (i = 0; i < 60000; i++) {
    x = (i % 200) * 2; y = int(i / 200) * 2
    printf "0\nLINE\n10\n%d\n20\n%d\n11\n%d\n21\n%d\n", x, y, x + 1, y
    printf "0\nLINE\n10\n%d\n20\n%d\n11\n%d\n21\n%d\n", x + 1, y, x + 1, y + 1
    printf "0\nLINE\n10\n%d\n20\n%d\n11\n%d\n21\n%d\n", x + 1, y + 1, x, y + 1
    printf "0\nLINE\n10\n%d\n20\n%d\n11\n%d\n21\n%d\n", x, y + 1, x, y }
    print "0\nENDSEC\n0\nEOF" }' >"$scratch/squares.dxf"
  begin memory_limit_squares_fit
  cp "$scratch/squares.dxf" sq.dxf
  invoke_limited --as=$MEMORY_LIMIT sq 0.01
  want_status 0; want_err; want_files sq.dxf sq.geo
  finish
  for lead in --surfaces "--all --surfaces"; do
    begin "memory_limit_regions_${lead// /_}"
    cp "$scratch/squares.dxf" sq.dxf
    invoke_limited --as=$MEMORY_LIMIT $lead sq 0.01
    want_status 1; want_out; want_err "Out of Memory in Malloc"; want_files sq.dxf
    finish
  done

  begin memory_limit_endless_line   # /dev/zero: one line that never ends
  ln -s /dev/zero z.dxf
  invoke_limited --as=$MEMORY_LIMIT z 0.01
  want_status 1; want_out; want_err "Out of Memory in Realloc"; want_files z.dxf
  finish

  begin memory_limit_long_line_in_big_file   # read beside the sets' owner: still one line
  { make_points 2000 | head -n -4; head -c 48000000 /dev/zero | tr '\0' x; } >long.dxf
  invoke_limited --as=$MEMORY_LIMIT long 0.01
  want_status 1; want_out; want_err "Out of Memory in Realloc"; want_files long.dxf
  finish
fi

# ---------------------------------------------------------------------------
# The whole-drawing reading (--all) on the same hostile inputs, and on
# blocks that recurse, nest deeply or place huge arrays, and entities whose
# numbers are absurd. A run that completes prints the usual three lines; its
# standard error holds at most the one "passed over" line.

# want_all_completed FILE-STEM: status 0, the usual output, a script, and
# nothing on standard error but the note.
want_all_completed() {
  want_status 0
  if [ "$(wc -l <"$scratch/$case_name.out")" -ne 3 ] ||
    ! grep -qE '^tolerance 0\.01: [0-9]+ points / [0-9]+ curves / [0-9]+ degenerate entities removed$' \
      "$scratch/$case_name.out"; then
    fault "$1: unexpected output: $(head -c 500 "$scratch/$case_name.out")"
  fi
  if grep -qv '^cadscribe: passed over ' "$scratch/$case_name.err"; then
    fault "$1: standard error: $(head -c 500 "$scratch/$case_name.err")"
  fi
  [ -f "$1.geo" ] || fault "$1: no script"
}

begin all_hostile_fixtures
for input in "$FIXTURES"/*.dxf; do
  name="$(basename "$input" .dxf)"
  cp "$input" .
  invoke --all "$name" 0.01
  want_all_completed "$name"
done
for i in 1 2 3 4; do
  head -c $((i * 8192)) /dev/urandom >"r$i.dxf"
  invoke --all "r$i" 0.01
  want_all_completed "r$i"
done
finish

# block NAME BODY-LINES...: a BLOCK with base 0,0,0 holding the given pairs.
block() {
  local name="$1"
  shift
  dxf 0 BLOCK 2 "$name" 70 0 10 0 20 0 30 0 "$@" 0 ENDBLK
}
line_pairs() { echo 0 LINE 8 0 10 "$1" 20 0 30 0 11 "$2" 21 1 31 0; }
blocks_drawing() {   # blocks_drawing BLOCKS-TEXT ENTITIES-TEXT
  printf '0\nSECTION\n2\nBLOCKS\n%s0\nENDSEC\n0\nSECTION\n2\nENTITIES\n%s0\nENDSEC\n0\nEOF\n' "$1" "$2"
}

begin all_block_inserting_itself
blocks_drawing "$(block S $(line_pairs 0 1) 0 INSERT 2 S 10 5 20 0 30 0)
" "$(dxf 0 INSERT 2 S 10 0 20 0 30 0)
" >s.dxf
invoke --all s 0.01
want_status 0; want_err 'cadscribe: passed over 1 INSERT of recursive block "S"'
want_out "bounding box [0,0] [0,0] [0,0]" "tolerance 0.01: 2 points / 1 curves / 0 degenerate entities removed"
want_files s.dxf s.geo
finish

begin all_blocks_inserting_each_other
blocks_drawing "$(block A $(line_pairs 0 1) 0 INSERT 2 B 10 5 20 0 30 0)
$(block B 0 INSERT 2 C 10 0 20 5 30 0)
$(block C 0 INSERT 2 A 10 1 20 1 30 0 0 INSERT 2 A 10 2 20 2 30 0)
" "$(dxf 0 INSERT 2 C 10 0 20 0 30 0)
" >m.dxf
invoke --all m 0.01
want_status 0
want_err 'cadscribe: passed over 2 INSERT of recursive block "A"'
want_files m.dxf m.geo
finish

begin all_nesting_100000_levels   # no deeper than the limit, no stack spent per level
awk 'BEGIN { print "0\nSECTION\n2\nBLOCKS";
  print "0\nBLOCK\n2\nB0\n10\n0\n20\n0\n30\n0\n0\nLINE\n10\n0\n20\n0\n30\n0\n11\n1\n21\n0\n31\n0\n0\nENDBLK";
  for (i = 1; i < 100000; i++) printf "0\nBLOCK\n2\nB%d\n10\n0\n20\n0\n30\n0\n0\nINSERT\n2\nB%d\n10\n0\n20\n0\n30\n0\n0\nENDBLK\n", i, i - 1;
  print "0\nENDSEC\n0\nSECTION\n2\nENTITIES\n0\nINSERT\n2\nB99999\n10\n0\n20\n0\n30\n0\n0\nINSERT\n2\nB63\n10\n0\n20\n0\n30\n0\n0\nENDSEC\n0\nEOF" }' >deep.dxf
invoke --all deep 0.01
want_status 0; want_err "cadscribe: passed over 1 INSERT nested deeper than 64 levels"
want_out "bounding box [0,0] [0,0] [0,0]" "tolerance 0.01: 2 points / 1 curves / 0 degenerate entities removed"
finish

begin all_doubling_nesting   # 2^40 lines: ends before placing any
awk 'BEGIN { print "0\nSECTION\n2\nBLOCKS";
  print "0\nBLOCK\n2\nB0\n10\n0\n20\n0\n30\n0\n0\nLINE\n10\n0\n20\n0\n30\n0\n11\n1\n21\n0\n31\n0\n0\nENDBLK";
  for (i = 1; i <= 40; i++) printf "0\nBLOCK\n2\nB%d\n10\n0\n20\n0\n30\n0\n0\nINSERT\n2\nB%d\n10\n0\n20\n0\n30\n0\n0\nINSERT\n2\nB%d\n10\n0\n20\n1\n30\n0\n0\nENDBLK\n", i, i - 1, i - 1;
  print "0\nENDSEC\n0\nSECTION\n2\nENTITIES\n0\nINSERT\n2\nB40\n10\n0\n20\n0\n30\n0\n0\nENDSEC\n0\nEOF" }' >dbl.dxf
invoke --all dbl 0.01
want_status 1; want_out "Drawing expands to more than 100000000 curves (see --max-curves)"; want_err
want_files dbl.dxf
finish

begin all_huge_array   # 32767 x 32767 copies, counted before they are placed
blocks_drawing "$(block L $(line_pairs 0 1))
" "$(dxf 0 INSERT 2 L 10 0 20 0 30 0 70 32767 71 32767 44 2 45 2)
" >h.dxf
invoke --all h 0.01
want_status 1; want_out "Drawing expands to more than 100000000 curves (see --max-curves)"; want_err
want_files h.dxf
blocks_drawing "$(block L $(line_pairs 0 1))
" "$(dxf 0 INSERT 2 L 10 0 20 0 30 0 70 46341 71 46341 44 2 45 2)
" >h2.dxf
invoke --all --max-curves 2000000000 h2 0.01
want_status 1; want_out "Drawing expands to more than 2000000000 curves (see --max-curves)"; want_err
want_files h.dxf h2.dxf
finish

begin all_huge_array_of_nothing   # copies of a block of text only: nothing to place
blocks_drawing "$(block T 0 TEXT 10 0 20 0 30 0 1 x)
" "$(dxf 0 INSERT 2 T 10 0 20 0 30 0 70 32767 71 32767 44 2 45 2)
" >t.dxf
invoke --all t 0.01
want_status 0; want_err
want_out "bounding box [0,0] [0,0] [0,0]" "tolerance 0.01: 0 points / 0 curves / 0 degenerate entities removed"
finish

begin all_degenerate_inserts
blocks_drawing "$(block L $(line_pairs 0 1))
" "$(dxf 0 INSERT 2 L 41 nan 0 INSERT 2 L 42 inf 0 INSERT 2 L 43 1e300 0 INSERT 2 L 41 0 \
  0 INSERT 2 L 50 1e300 0 INSERT 2 L 70 2 44 -inf 0 INSERT 2 L 71 2 45 1e300 0 INSERT 2 L 70 0 \
  0 INSERT 2 L 70 -5 0 INSERT 2 L 10 1e300 0 INSERT 2 L)
" >d.dxf
invoke --all d 0.01
want_status 0; want_err
want_out "bounding box [1e+300,1e+300] [1e+07,-1e+07] [1e+07,-1e+07]" \
  "tolerance 0.01: 2 points / 1 curves / 10 degenerate entities removed"
finish

begin all_bad_entities   # each counted as degenerate and dropped; the line stays
dxf 0 SECTION 2 ENTITIES 0 VERTEX 10 1 20 1 0 SEQEND \
  0 LWPOLYLINE 10 0 20 0 42 nan 10 1 20 0 0 LWPOLYLINE 10 0 20 0 42 1e300 10 1 20 0 \
  0 CIRCLE 40 1 210 0 220 0 230 0 0 ELLIPSE 11 1 40 0 0 ELLIPSE 11 1 40 -2 0 ELLIPSE 11 1 40 nan \
  0 SPLINE 71 3 40 0 40 1 10 0 20 0 10 1 20 1 0 SPLINE 71 0 40 0 40 1 10 0 20 0 \
  0 SPLINE 71 50 40 0 40 1 10 0 20 0 0 SPLINE 71 1 40 1 40 0 40 1 10 0 20 0 10 1 20 1 \
  0 SPLINE 71 1 40 0 40 0 40 1 40 1 41 1 41 -1 10 0 20 0 10 1 20 1 0 SPLINE 71 3 11 0 21 0 \
  $(line_pairs 0 1) 0 POLYLINE 0 VERTEX 10 5 20 5 0 VERTEX 10 6 20 5 0 ENDSEC 0 EOF >b.dxf
invoke --all b 0.01
want_status 0; want_err   # 12: the VERTEX, 2 bulges, 3 ratios, 6 splines; the circle stays
want_out "bounding box [0,6] [0,5] [0,0]" "tolerance 0.01: 8 points / 6 curves / 12 degenerate entities removed"
[ -f b.geo ] || fault "no script"
finish

begin all_million_knots   # a spline of a million knots that do not match its points
awk 'BEGIN { print "0\nSECTION\n2\nENTITIES\n0\nSPLINE\n71\n3";
  for (i = 0; i < 1000000; i++) printf "40\n%d\n", i;
  print "10\n0\n20\n0\n10\n1\n20\n1\n0\nENDSEC\n0\nEOF" }' >k.dxf
invoke --all k 0.01
want_status 0; want_err
want_out "bounding box [0,1] [0,1] [1e+07,-1e+07]" "tolerance 0.01: 0 points / 0 curves / 1 degenerate entities removed"
finish

begin all_many_undefined_blocks   # distinct names, and a block of them placed many times
awk 'BEGIN { print "0\nSECTION\n2\nBLOCKS\n0\nBLOCK\n2\nP\n10\n0\n20\n0\n30\n0";
  for (i = 0; i < 50000; i++) printf "0\nINSERT\n2\nU%d\n", i;
  print "0\nENDBLK\n0\nENDSEC\n0\nSECTION\n2\nENTITIES";
  for (i = 0; i < 50000; i++) printf "0\nINSERT\n2\nP\n0\nINSERT\n2\nV%d\n", i;
  print "0\nENDSEC\n0\nEOF" }' >u.dxf
invoke --all u 0.01
want_status 0
want_out "bounding box [1e+07,-1e+07] [1e+07,-1e+07] [1e+07,-1e+07]" \
  "tolerance 0.01: 0 points / 0 curves / 0 degenerate entities removed"
if [ "$(wc -l <"$scratch/$case_name.err")" -ne 1 ] ||
  ! grep -qE '^cadscribe: passed over 50000 INSERT of undefined block "U[0-9]+", .*, and [0-9]+ more$' \
    "$scratch/$case_name.err"; then
  fault "note: $(head -c 300 "$scratch/$case_name.err")"
fi
finish

begin all_alternating_sections   # a block and an insert per section pair: planned once
awk 'BEGIN { for (i = 0; i < 20000; i++)
    printf "0\nSECTION\n2\nBLOCKS\n0\nBLOCK\n2\nB%d\n0\nLINE\n10\n%d\n11\n%d.5\n0\nENDBLK\n0\nENDSEC\n0\nSECTION\n2\nENTITIES\n0\nINSERT\n2\nB%d\n0\nENDSEC\n", i, i, i, i;
  print "0\nEOF" }' >alt.dxf
invoke --all alt 0.01
want_status 0; want_err
want_out "bounding box [1e+07,-1e+07] [1e+07,-1e+07] [1e+07,-1e+07]" \
  "tolerance 0.01: 40000 points / 20000 curves / 0 degenerate entities removed"
finish

begin all_unknown_option
put line.dxf
invoke --al line 0.01
want_status 1; want_out "Usage: $BIN infile[.dxf] tol [rot] [xtrans] [ytrans]"
want_err "cadscribe: unknown option --al"; want_files line.dxf
finish

# ---------------------------------------------------------------------------
# Regions and groups (--surfaces=all --layers, with and without --all) on the
# same hostile inputs: a completed run prints the fourth line, its standard
# error holds only the notes, and no statement of the script is other than
# the kinds it writes.

# want_regions_completed FILE-STEM: as want_all_completed, with the fourth line.
want_regions_completed() {
  want_status 0
  if [ "$(wc -l <"$scratch/$case_name.out")" -ne 4 ] ||
    ! grep -qE '^surfaces [0-9]+ \([0-9]+ holes\), [0-9]+ curves left open$' "$scratch/$case_name.out"; then
    fault "$1: unexpected output: $(head -c 500 "$scratch/$case_name.out")"
  fi
  if grep -qvE '^cadscribe: (passed over |[0-9]+ crossings with ellipse or spline pieces left unsplit$|open end at \([^ ]+, [^ ]+\): ([^ ]+ from the end at \([^ ]+, [^ ]+\)|no other end within 1% of the drawing)$|[0-9]+ open ends; a tolerance of [^ ]+ would close [0-9]+ of them$)' \
    "$scratch/$case_name.err" || [ "$(grep -c '^cadscribe: open end at' "$scratch/$case_name.err")" -gt 10 ]; then
    fault "$1: standard error: $(head -c 500 "$scratch/$case_name.err")"
  fi
  if [ ! -f "$1.geo" ]; then
    fault "$1: no script"
  elif grep -qvE '^(/\* .* \*/|u = 1; |lc = [0-9.e+-]+ ;|Point \([0-9]+\) = \{.*\} ;|(Line|Circle|Ellipse|Bezier) \([0-9]+\) = \{[0-9, ]+\} ;|Curve Loop \([0-9]+\) = \{[-0-9, ]+\} ;|Plane Surface \([0-9]+\) = \{[0-9, ]+\} ;|(Curve|Point) \{[0-9, ]+\} In Surface \{[0-9]+\} ;|Physical (Curve|Surface) \("[^"\\]*"\) = \{[0-9, ]+\} ;|)$' \
    "$1.geo"; then
    fault "$1: a statement of another kind: $(grep -vE '^(Point|Line|Circle|Curve|Plane|Physical)' "$1.geo" | head -3)"
  fi
}

for reading in all classic; do
  begin "regions_hostile_fixtures_$reading"
  lead=()
  [ "$reading" = all ] && lead=(--all)
  for input in "$FIXTURES"/*.dxf; do
    name="$(basename "$input" .dxf)"
    cp "$input" .
    invoke "${lead[@]}" --surfaces=all --layers "$name" 0.01
    want_regions_completed "$name"
  done
  for i in 1 2 3 4; do
    head -c $((i * 8192)) /dev/urandom >"r$i.dxf"
    invoke "${lead[@]}" --surfaces --layers "r$i" 0.01
    want_regions_completed "r$i"
  done
  finish
done

# ---------------------------------------------------------------------------
# Inputs the fuzzer found faults with: each must give a completed run of the
# usual form, and exactly the output kept beside it where there is one.
for input in "$FIXTURES"/fuzz_*.dxf; do
  [ -e "$input" ] || continue
  name="$(basename "$input" .dxf)"
  begin "$name"
  cp "$input" .
  invoke "$name" 0.01
  want_status 0; want_err
  if [ -f "$FIXTURES/$name.out" ]; then
    mapfile -t lines <"$FIXTURES/$name.out"
    want_out "${lines[@]}"
  elif [ "$(grep -cE '^(bounding box|tolerance 0\.01:) ' "$scratch/$name.out")" != 2 ]; then
    fault "output: $(cat "$scratch/$name.out")"
  fi
  [ -f "$name.geo" ] || fault "no script"
  finish
done

echo "$passed passed, $failed failed, $skipped skipped"
[ "$failed" -eq 0 ]
