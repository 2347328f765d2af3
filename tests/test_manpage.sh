#!/usr/bin/env bash
# test_manpage.sh -- the configured manual page renders without a single
# warning (groff, and mandoc's lint when it is installed), carries the
# project version, has its sections, and documents every message the
# translator prints.
set -euo pipefail

src=${CADSCRIBE_SOURCE_DIR:?}
page=${CADSCRIBE_BUILD_DIR:?}/man/cadscribe.1
fail=0
bad() { echo "FAIL: $*"; fail=1; }

if ! command -v groff >/dev/null 2>&1; then
  # .ci/run installs groff, so in CI a missing groff is a fault, not a skip.
  if [ "${CI:-}" = true ]; then echo "FAIL: groff is not installed"; exit 1; fi
  echo "test_manpage: skipped (groff is not installed)"
  exit 0
fi
[ -f "$page" ] || { echo "FAIL: $page was not configured"; exit 1; }

version=$(sed -n 's/^project(cadscribe VERSION \([0-9.]*\).*/\1/p' "$src/CMakeLists.txt")
[ -n "$version" ] || bad "no project version in CMakeLists.txt"
grep -q '@[A-Z_]*@' "$page" && bad "unsubstituted @VARIABLE@ left in $page"
grep -q "^\.TH CADSCRIBE 1 .*\"cadscribe $version\"" "$page" || bad ".TH does not carry version $version"

warnings=$(groff -man -Tutf8 -ww -z "$page" 2>&1) || bad "groff failed"
if [ -n "$warnings" ]; then bad "groff warnings:"; echo "$warnings"; fi

if command -v mandoc >/dev/null 2>&1; then
  lint=$(mandoc -Tlint "$page" 2>&1) || true
  if [ -n "$lint" ]; then bad "mandoc -Tlint:"; echo "$lint"; fi
fi

text=$(groff -man -Tutf8 -P-c -P-b -P-u "$page" 2>/dev/null | tr -s ' \n' ' ')
for section in NAME SYNOPSIS DESCRIPTION ARGUMENTS OPTIONS OUTPUT "EXIT STATUS" DIAGNOSTICS \
  EXAMPLES NOTES BUGS; do
  grep -q "^\.SH \"\?$section\"\?\$" "$page" || bad "section $section missing"
done
grep -q "cadscribe $version" <<<"$text" || bad "rendered page does not show version $version"

# Every line the translator can print, and the degenerate radius-0 case.
for message in \
  "Usage: cadscribe infile[.dxf] tol [rot] [xtrans] [ytrans]" \
  "Cannot open input file" "Cannot create output file" \
  "Cannot create output file name: it is the input file" \
  "Cannot read input file" "Cannot write output file" "Cannot write standard output" \
  "cadscribe: unknown option" "needs a value" "takes no value" \
  "--help" "--version" "-o file, --output=file" \
  "Out of Memory in Malloc" "Out of Memory in Realloc" \
  "cadscribe, an AutoCad DXF to Veltra GEO file translator" \
  "bounding box [xmin,xmax] [ymin,ymax] [zmin,zmax]" \
  "tolerance tol: P points / C curves / D degenerate entities removed" \
  "A CIRCLE or ARC whose radius is exactly 0" \
  "cadscribe: unknown option" "needs a value" "takes no value" \
  "cadscribe: option --max-curves needs a whole number from 0 to 2147483647, not" \
  "Drawing expands to more than N curves (see --max-curves)" \
  "cadscribe: passed over 37 LWPOLYLINE, 2 SPLINE (--all converts them)" \
  "INSERT of undefined block" "INSERT of recursive block" "external reference" \
  "INSERT nested deeper than 64 levels" "--all" "--max-curves" \
  "Drawing gives no units (\$INSUNITS); say which with --from-units" \
  "entities on skipped layers" "no layer matches --skip-layer=" "--lc-uniform" "--units=unit"; do
  grep -qF -- "$message" <<<"$text" || bad "page does not show: $message"
done
# Messages in the translator's sources that the page must explain.
if compgen -G "$src/translate/*.cpp" >/dev/null; then
  while IFS= read -r message; do
    grep -qF -- "$message" <<<"$text" || bad "undocumented message in translate/: $message"
  done < <(grep -ho '"Cannot [^"%\\]*' "$src"/translate/*.cpp | sed 's/^"//; s/ *$//' | sort -u)
fi

[ "$fail" = 0 ] && echo "test_manpage: ok (groff$(command -v mandoc >/dev/null && echo ', mandoc'))"
exit "$fail"
