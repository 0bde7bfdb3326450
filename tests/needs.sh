#!/usr/bin/env bash
# Checks, before anything is built, that every tool and library a target
# needs is there, so that nothing fails obscurely half an hour later:
#   tests/needs.sh <what> ...
#   test      make test: the plain, sanitized and Windows builds and their tests
#   package   make package and its lintian check
#   zip       make windows-zip
#   fuzz      make fuzz (clang and libFuzzer's runtime)
#   ci        .ci/run: all of the above, man, git
# What is missing is named by its Debian package. On a Debian-based machine,
# as root or with sudo that asks no password, the packages are installed
# with one apt-get install (without what they only recommend); otherwise
# the script names them and the command that installs them, and exits 2.
set -u

[ $# -gt 0 ] || set -- test

missing=()   # Debian packages
why=()       # what each is for, in the same order
need() {     # need <package> <what for>
  local p
  for p in "${missing[@]}"; do [ "$p" = "$1" ] && return 0; done
  missing+=("$1")
  why+=("$2")
}
# A program that is there and runs (a file that is only in the way, such
# as an empty one, counts as missing).
runs() { command -v "$1" >/dev/null 2>&1 && "$@" >/dev/null 2>&1 </dev/null; }
# A file with content.
present() {
  local f
  for f in "$@"; do [ -s "$f" ] && return 0; done
  return 1
}

need_build() {
  runs cmake --version || need cmake "builds"
  runs g++ --version || need g++ "builds"
  runs make --version || need make "builds"
}
need_test() {
  need_build
  present /usr/include/gtest/gtest.h || need libgtest-dev "unit tests"
  present /usr/lib/*/libgtest.a /usr/lib/libgtest.a || need libgtest-dev "unit tests"
  # The end-to-end tests pin the clock with the library alone.
  present /usr/lib/*/faketime/libfaketime.so.1 /usr/lib/faketime/libfaketime.so.1 ||
    need faketime "pinned clock of the end-to-end tests"
  runs strace -V || need strace "system-call order test"
  runs groff --version || need groff-base "manual page check"
  runs crashmail VERSION || need crashmail "netmail carried by a tosser"
  runs x86_64-w64-mingw32-g++-posix --version ||
    need g++-mingw-w64-x86-64-posix "Windows build"
  present /usr/src/googletest/CMakeLists.txt || need googletest "Windows build's unit tests"
  runs wine --version || need wine "Windows tests"
  runs wineserver --version || need wine "Windows tests"
  [ -x /usr/lib/wine/wine64 ] && present /usr/lib/wine/wine64 || need wine64 "Windows tests"
}
need_package() {
  need_build
  # CPack computes the dependencies with dpkg-shlibdeps, which needs file.
  runs dpkg-shlibdeps --version || need dpkg-dev "package dependencies"
  runs file --version || need file "package dependencies"
  runs lintian --version || need lintian "package check"
}
need_zip() {
  need_build
  runs x86_64-w64-mingw32-g++-posix --version || need g++-mingw-w64-x86-64-posix "Windows build"
  runs mandoc -Thtml || need mandoc "manual pages as HTML"
}
# libFuzzer's runtime is a package of its own (libclang-rt-14-dev for Debian
# 12's clang), which clang only recommends: a trivial target must link.
fuzzer_links() {
  local dir rc=0
  dir=$(mktemp -d) || return 1
  printf '%s\n' '#include <cstddef>' '#include <cstdint>' \
    'extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t*, std::size_t) { return 0; }' \
    >"$dir/probe.cc"
  clang++ -fsanitize=fuzzer "$dir/probe.cc" -o "$dir/probe" >/dev/null 2>&1 || rc=1
  rm -rf "$dir"
  return $rc
}
need_fuzz() {
  need_build
  if ! runs clang++ --version; then
    need clang "fuzzing"
    need libclang-rt-dev "fuzzing"
  elif ! fuzzer_links; then
    need libclang-rt-dev "fuzzing"
  fi
}

check() {
  missing=()
  why=()
  for what in "$@"; do
    case $what in
      test) need_test ;;
      package) need_package ;;
      zip) need_zip ;;
      fuzz) need_fuzz ;;
      ci) need_test; need_package; need_zip; need_fuzz
          runs man --version || need man-db "manual page check"
          runs git --version || need git "the copy the tests run in" ;;
      *) echo "needs.sh: unknown target '$what'" >&2; exit 2 ;;
    esac
  done
}
check "$@"
[ ${#missing[@]} -eq 0 ] && exit 0

# "package (what for, ...)" for the one line that says it.
list=
for i in "${!missing[@]}"; do
  list+="${list:+, }${missing[$i]} (${why[$i]})"
done

sudo=()
can_install=
if command -v apt-get >/dev/null 2>&1; then
  if [ "$(id -u)" = 0 ]; then
    can_install=1
  elif command -v sudo >/dev/null 2>&1 && sudo -n true >/dev/null 2>&1; then
    can_install=1
    sudo=(sudo -n)
  fi
fi
command="apt-get install --no-install-recommends ${missing[*]}"
if [ -z "$can_install" ]; then
  if command -v apt-get >/dev/null 2>&1; then
    echo "Missing: $list. Install them with: sudo $command" >&2
  else
    echo "Missing: $list (Debian package names; install their counterparts)." >&2
  fi
  exit 2
fi

echo "Installing $list: ${sudo[*]}${sudo:+ }$command"
export DEBIAN_FRONTEND=noninteractive
# A fresh machine's package lists may be empty or old.
"${sudo[@]}" apt-get update -qq || exit 2
"${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" || exit 2
check "$@"
if [ ${#missing[@]} -gt 0 ]; then
  echo "Still missing after the installation: ${missing[*]}" >&2
  exit 2
fi
