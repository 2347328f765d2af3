#!/usr/bin/env bash
# test_install.sh -- `cmake --install` into a scratch prefix gives exactly
# bin/cadscribe and share/man/man1/cadscribe.1, and where the Python module
# is built its package in lib/python3.X/site-packages/cadscribe; the page is
# shown by man -l (or groff), the installed binary translates the example
# drawing as the built one does, and so does the installed module.
set -euo pipefail
: "${CADSCRIBE_SOURCE_DIR:?}" "${CADSCRIBE_BUILD_DIR:?}"
source "$CADSCRIBE_SOURCE_DIR/tests/package_checks.sh"
require_binary_and_example

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
prefix=$scratch/prefix

cmake --install "$CADSCRIBE_BUILD_DIR" --prefix "$prefix" >"$scratch/install.log" 2>&1 ||
  { cat "$scratch/install.log"; echo "FAIL: cmake --install"; exit 1; }

expected="./bin/cadscribe "
if [ -n "${CADSCRIBE_MODULE_DIR:-}" ]; then
  site=$("$CADSCRIBE_PYTHON" -c 'import sys; print("lib/python%d.%d/site-packages" % sys.version_info[:2])')
  for f in $(cd "$CADSCRIBE_MODULE_DIR" && ls cadscribe/*.py cadscribe/*.pyi cadscribe/py.typed \
             cadscribe/_core*.so | sort); do
    expected+="./$site/$f "
  done
fi
expected+="./share/man/man1/cadscribe.1 "
installed=$(cd "$prefix" && find . -type f | LC_ALL=C sort | tr '\n' ' ')
expected=$(tr ' ' '\n' <<<"$expected" | grep . | LC_ALL=C sort | tr '\n' ' ')
[ "$installed" = "$expected" ] || bad "installed files are: $installed, not $expected"
[ -x "$prefix/bin/cadscribe" ] || bad "bin/cadscribe is not executable"

page=$prefix/share/man/man1/cadscribe.1
version=$(project_version)
if [ -f "$page" ]; then
  # .ci/run installs man-db: CI shows the page with man itself.
  [ "${CI:-}" = true ] && ! command -v man >/dev/null 2>&1 && { echo "FAIL: man is not installed"; exit 1; }
  if command -v man >/dev/null 2>&1; then
    shown=$(MANWIDTH=80 man -l "$page" 2>"$scratch/man.err") || bad "man -l failed"
    renderer="man -l"
  elif command -v groff >/dev/null 2>&1; then
    shown=$(groff -man -Tutf8 -P-cbu "$page" 2>"$scratch/man.err") || bad "groff failed"
    renderer=groff
  else
    skip_or_fail "neither man nor groff is installed"
  fi
  [ -s "$scratch/man.err" ] && bad "$renderer complained: $(cat "$scratch/man.err")"
  for text in "CADSCRIBE(1)" "SYNOPSIS" "cadscribe infile[.dxf] tol [rot] [xtrans] [ytrans]" \
    "cadscribe $version"; do
    grep -qF -- "$text" <<<"$shown" || bad "$renderer does not show: $text"
  done
else
  bad "no manual page at $page"
fi

same_as_built "$prefix/bin/cadscribe" "$scratch"

if [ -n "${CADSCRIBE_MODULE_DIR:-}" ]; then
  # the installed package, imported from its site directory, writes the
  # built binary's script
  drawing=$CADSCRIBE_SOURCE_DIR/examples/bracket.dxf
  "$CADSCRIBE_BIN" -o "$scratch/built.geo" "$drawing" 0.001 >/dev/null
  PYTHONPATH=$prefix/$site "$CADSCRIBE_PYTHON" -c '
import sys, cadscribe
assert cadscribe.__file__.startswith(sys.argv[1]), cadscribe.__file__
cadscribe.translate(sys.argv[2], 0.001).write(sys.argv[3])' "$prefix/$site" "$drawing" \
    "$scratch/module.geo" || bad "the installed module does not run"
  cmp -s "$scratch/built.geo" "$scratch/module.geo" || bad "the installed module's script differs"
fi

[ "$check_failed" = 0 ] && echo "test_install: ok ($renderer, installed binary translates bracket.dxf)"
exit "$check_failed"
