#!/usr/bin/env bash
# test_deb.sh -- CPack builds cadscribe_VERSION_ARCH.deb holding the binary
# (stripped, linked against the shared libraries), the compressed manual
# page, the machine-readable copyright file with the text of LICENSE and the
# changelog of this version, with a control file whose Depends names the
# package of every shared library the binary needs; unpacked into a scratch
# root with dpkg -x, its binary translates the example drawing as the built
# one. lintian, where installed (.ci/run installs it), reports no error and
# no warning on it.
set -euo pipefail
# Outputs are taken whole before grep -q reads them: grep -q ends at its
# first match, and the writer it leaves on a broken pipe fails the pipeline.
: "${CADSCRIBE_SOURCE_DIR:?}" "${CADSCRIBE_BUILD_DIR:?}"
source "$CADSCRIBE_SOURCE_DIR/tests/package_checks.sh"
require_binary_and_example
# dpkg-shlibdeps (dpkg-dev) computes Depends; .ci/run installs it.
for tool in cpack dpkg dpkg-deb dpkg-shlibdeps; do
  command -v "$tool" >/dev/null 2>&1 || skip_or_fail "$tool is not installed"
done

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
version=$(project_version)
arch=$(dpkg --print-architecture)

(cd "$CADSCRIBE_BUILD_DIR" && cpack --config CPackConfig.cmake -G DEB -B "$scratch/out") \
  >"$scratch/cpack.log" 2>&1 || { cat "$scratch/cpack.log"; echo "FAIL: cpack -G DEB"; exit 1; }
debs=$(cd "$scratch/out" && ls -- *.deb 2>/dev/null | tr '\n' ' ')
[ "$debs" = "cadscribe_${version}_${arch}.deb " ] ||
  { echo "FAIL: expected cadscribe_${version}_${arch}.deb, cpack made: ${debs:-nothing}"; exit 1; }
deb=$scratch/out/cadscribe_${version}_${arch}.deb

contents=$(dpkg-deb -c "$deb" | awk '{print $NF}')
grep -qx './usr/bin/cadscribe' <<<"$contents" || bad "no ./usr/bin/cadscribe in the package"
grep -qx './usr/share/man/man1/cadscribe\.1\.gz' <<<"$contents" ||
  bad "no compressed manual page in the package"
for doc in copyright changelog.gz; do
  grep -qx "./usr/share/doc/cadscribe/$doc" <<<"$contents" || bad "no /usr/share/doc/cadscribe/$doc in the package"
done

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = cadscribe ] || bad "Package is '$(field Package)'"
[ "$(field Version)" = "$version" ] || bad "Version is '$(field Version)'"
[ "$(field Architecture)" = "$arch" ] || bad "Architecture is '$(field Architecture)'"
grep -qE '^.+ <[^ >]+@[^ >]+>$' <<<"$(field Maintainer)" || bad "Maintainer is '$(field Maintainer)'"
[ -n "$(field Description)" ] || bad "no Description"

# Depends: the package that owns each library the binary loads.
depends=$(field Depends)
depends_names=$(sed 's/([^)]*)//g; s/[,|]/\n/g' <<<"$depends" | tr -d ' ')
owner() { # owner LIBRARY-PATH: the package that ships it, without :arch
  local path real candidate
  path=$1
  real=$(readlink -f "$path")
  for candidate in "$path" "/usr$path" "${path#/usr}" "$real" "/usr$real" "${real#/usr}"; do
    if dpkg -S "$candidate" >/dev/null 2>&1; then
      dpkg -S "$candidate" | head -n 1 | cut -d: -f1
      return 0
    fi
  done
}
root=$scratch/root
dpkg -x "$deb" "$root"
while read -r library; do
  package=$(owner "$library")
  if [ -z "$package" ]; then
    bad "no package ships $library"
  elif ! grep -qxF -- "$package" <<<"$depends_names"; then
    bad "Depends '$depends' lacks $package (for $library)"
  fi
done < <(ldd "$root/usr/bin/cadscribe" | awk '$2 == "=>" && $3 ~ /^\// {print $3}')
# Each dependency is a package of this system, so the package installs here.
for package in $depends_names; do
  dpkg -s "$package" >/dev/null 2>&1 || bad "dependency $package is not a package installed here"
done

# The program: stripped, and loading the shared libraries (Debian ships no
# static programs).
if command -v readelf >/dev/null 2>&1; then
  grep -q ' \.symtab ' <<<"$(readelf -S --wide "$root/usr/bin/cadscribe")" &&
    bad "the packaged binary is not stripped"
  grep -q '(NEEDED)' <<<"$(readelf -d "$root/usr/bin/cadscribe")" ||
    bad "the packaged binary is linked statically"
fi

# copyright: the machine-readable format, the project's copyright and the
# licence text of LICENSE (after its copyright line), one space in.
copyright=$root/usr/share/doc/cadscribe/copyright
if [ -f "$copyright" ]; then
  [ "$(head -n 1 "$copyright")" = "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/" ] ||
    bad "copyright is not in the machine-readable format"
  grep -qx 'Copyright: 2026 the cadscribe authors' "$copyright" || bad "copyright names no copyright holder"
  grep -qx 'License: Expat' "$copyright" || bad "copyright names no licence"
  license_in_package=$(sed -n '/^License: Expat$/,$p' "$copyright" | tail -n +2 | grep '^ ' | sed 's/^ //; s/^\.$//' |
    grep -v '^$' | grep -v '^License:')
  license_text=$(sed '1,/^Copyright/d' "$CADSCRIBE_SOURCE_DIR/LICENSE" | grep -v '^$')
  [ -n "$license_text" ] && [ "$license_in_package" = "$license_text" ] ||
    bad "copyright does not hold the text of LICENSE"
fi
changelog=$root/usr/share/doc/cadscribe/changelog.gz
if [ -f "$changelog" ]; then
  grep -q "^cadscribe ($version) " <<<"$(zcat "$changelog" | sed -n 1p)" ||
    bad "the changelog's latest entry is not version $version"
fi

if command -v lintian >/dev/null 2>&1; then
  lintian_status=0
  lintian "$deb" >"$scratch/lintian.txt" 2>&1 || lintian_status=$?
  if grep -qE '^[EW]: ' "$scratch/lintian.txt"; then
    bad "lintian reports:"
    grep -E '^[EW]: ' "$scratch/lintian.txt"
  elif [ "$lintian_status" != 0 ]; then
    bad "lintian failed (status $lintian_status):"
    cat "$scratch/lintian.txt"
  fi
elif [ "${CI:-}" = true ]; then
  bad "lintian is not installed"
fi

man_in_root=$(ls "$root"/usr/share/man/man1/cadscribe.1* 2>/dev/null | head -n 1)
[ -n "$man_in_root" ] && grep -q "cadscribe $version" <<<"$(zcat -f "$man_in_root")" ||
  bad "the packaged page does not carry version $version"
same_as_built "$root/usr/bin/cadscribe" "$scratch"

[ "$check_failed" = 0 ] && echo "test_deb: ok ($(basename "$deb"), Depends: $depends)"
exit "$check_failed"
