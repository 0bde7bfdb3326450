#!/usr/bin/env bash
# Runs a command (the Windows build's tests) in a Wine session of its own:
# a private prefix in a temporary directory, its wineserver started
# persistent and the prefix booted before the command, so that no Wine
# service starts during a test and holds the test's output pipes open. The
# session's wineserver, and only it, is stopped at the end, also on failure.
set -euo pipefail
export WINEPREFIX
WINEPREFIX=$(mktemp -d "${TMPDIR:-/tmp}/listward-wine.XXXXXX")
export WINEDEBUG=-all
export WINEDLLOVERRIDES="winemenubuilder.exe=d;mscoree=d;mshtml=d"
end() {
  wineserver -k </dev/null >/dev/null 2>&1 || true
  rm -rf "$WINEPREFIX"
}
trap end EXIT
wineserver -p </dev/null >/dev/null 2>&1
wineboot -i </dev/null >/dev/null 2>&1
"$@"
