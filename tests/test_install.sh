#!/usr/bin/env bash
# test_install.sh -- `cmake --install` into a scratch prefix gives exactly
# bin/cadscribe and share/man/man1/cadscribe.1; the page is shown by man -l
# (or groff) and the installed binary translates the example drawing as the
# built one does.
set -euo pipefail
: "${CADSCRIBE_SOURCE_DIR:?}" "${CADSCRIBE_BUILD_DIR:?}"
source "$CADSCRIBE_SOURCE_DIR/tests/package_checks.sh"
require_binary_and_example

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
prefix=$scratch/prefix

cmake --install "$CADSCRIBE_BUILD_DIR" --prefix "$prefix" >"$scratch/install.log" 2>&1 ||
  { cat "$scratch/install.log"; echo "FAIL: cmake --install"; exit 1; }

installed=$(cd "$prefix" && find . -type f | sort | tr '\n' ' ')
[ "$installed" = "./bin/cadscribe ./share/man/man1/cadscribe.1 " ] ||
  bad "installed files are: $installed"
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

[ "$check_failed" = 0 ] && echo "test_install: ok ($renderer, installed binary translates bracket.dxf)"
exit "$check_failed"
