#!/usr/bin/env bash
# install-deps.sh -- installs with apt-get whatever the build and the whole
# test suite need and this machine lacks; does nothing when all is there.
# Called by tests/run_all.sh (and so by .ci/run). Needs root (or sudo) only
# when something is missing; elsewhere (no apt-get) it names what is missing
# and leaves it to the caller's tests to skip what they cannot run.
set -euo pipefail

missing=()
need() { # need COMMAND-OR-PATH PACKAGE
  case "$1" in
    /*) [ -e "$1" ] || missing+=("$2") ;;
    *) command -v "$1" >/dev/null 2>&1 || missing+=("$2") ;;
  esac
}
need_package() { # need_package PACKAGE: a Debian package (python3-* modules
  # are installed for the system's /usr/bin/python3, whatever python3 is on PATH)
  if command -v dpkg-query >/dev/null 2>&1; then
    dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed' || missing+=("$1")
  else
    missing+=("$1")
  fi
}
need cmake cmake
need g++ g++
need make make
need python3 python3
need groff groff
need clang++ clang
need valgrind valgrind
need dpkg-shlibdeps dpkg-dev
need man man-db
need lintian lintian
need /usr/include/gtest/gtest.h libgtest-dev
need /usr/lib/llvm-14/lib/clang/14.0.6/lib/linux/libclang_rt.fuzzer-x86_64.a libclang-rt-14-dev
need_package python3-ezdxf
need_package python3-shapely
need gmsh gmsh
need_package python3-gmsh
need_package python3-numpy
need_package python3-pytest
need_package python3-dev
need_package pybind11-dev
need_package python3-pybind11

[ "${#missing[@]}" -eq 0 ] && exit 0
if ! command -v apt-get >/dev/null 2>&1; then
  echo "install-deps: no apt-get here; missing: ${missing[*]}" >&2
  exit 0
fi
sudo=()
if [ "$(id -u)" != 0 ]; then
  command -v sudo >/dev/null 2>&1 || { echo "install-deps: not root and no sudo; missing: ${missing[*]}" >&2; exit 1; }
  sudo=(sudo)
fi
echo "install-deps: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
