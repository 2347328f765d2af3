# package_checks.sh -- helpers shared by test_install.sh and test_deb.sh
# (sourced, not a test of its own): skipping, and running a binary on the
# example drawing beside the freshly built one.

check_failed=0
bad() { echo "FAIL: $*"; check_failed=1; }

# skip_or_fail WHY: outside CI a missing prerequisite skips the test; in CI
# (.ci/run installs the tools and the tree holds the translator) it fails.
skip_or_fail() {
  if [ "${CI:-}" = true ]; then
    echo "FAIL: $1"
    exit 1
  fi
  echo "$(basename "$0" .sh): skipped ($1)"
  exit 0
}

# project_version: the VERSION of the top-level project() call.
project_version() {
  sed -n 's/^project(cadscribe VERSION \([0-9.]*\).*/\1/p' "$CADSCRIBE_SOURCE_DIR/CMakeLists.txt"
}

# translate_example BINARY DIR: copies examples/bracket.dxf into DIR and
# translates it there; fails unless the run exits 0 and leaves bracket.geo.
translate_example() {
  local binary=$1 dir=$2
  mkdir -p "$dir"
  cp "$CADSCRIBE_SOURCE_DIR/examples/bracket.dxf" "$dir/"
  if ! (cd "$dir" && "$binary" bracket 0.001 >stdout.txt 2>stderr.txt); then
    bad "$binary bracket 0.001 failed:"
    cat "$dir/stdout.txt" "$dir/stderr.txt"
    return 1
  fi
  [ -s "$dir/bracket.geo" ] || { bad "$binary left no bracket.geo"; return 1; }
}

# same_as_built BINARY SCRATCH: BINARY translates the example exactly as the
# freshly built binary does (standard output and the whole script).
same_as_built() {
  local binary=$1 scratch=$2
  translate_example "$CADSCRIBE_BIN" "$scratch/built" || return 0
  translate_example "$binary" "$scratch/installed" || return 0
  grep -q '^tolerance 0.001: [0-9]* points / [0-9]* curves / [0-9]* degenerate entities removed$' \
    "$scratch/installed/stdout.txt" || bad "no summary line from $binary"
  cmp -s "$scratch/built/stdout.txt" "$scratch/installed/stdout.txt" ||
    bad "$binary prints something else than the built binary"
  cmp -s "$scratch/built/bracket.geo" "$scratch/installed/bracket.geo" ||
    bad "$binary writes another script than the built binary"
}

# require_binary_and_example: the built translator and the example drawing.
require_binary_and_example() {
  [ -n "${CADSCRIBE_BIN:-}" ] && [ -x "$CADSCRIBE_BIN" ] || skip_or_fail "the cadscribe target is not built"
  [ -f "$CADSCRIBE_SOURCE_DIR/examples/bracket.dxf" ] || skip_or_fail "examples/bracket.dxf is missing"
}
