#!/usr/bin/env bash
# Runs a command (the Windows build's tests) in a Wine session of its own:
# a private prefix in a temporary directory, its wineserver started
# persistent and the prefix booted before the command, so that no Wine
# service starts during a test and holds the test's output pipes open. The
# session's wineserver, and only it, is stopped at the end, also on failure.
set -euo pipefail
for tool in wine wineserver wineboot; do
  command -v "$tool" >/dev/null ||
    { echo "wine_session.sh: $tool not found (Debian packages wine, wine64)" >&2; exit 2; }
done
export WINEPREFIX
WINEPREFIX=$(mktemp -d "${TMPDIR:-/tmp}/listward-wine.XXXXXX")
export WINEDEBUG=-all
export WINEDLLOVERRIDES="winemenubuilder.exe=d;mscoree=d;mshtml=d"
end() {
  wineserver -k </dev/null >/dev/null 2>&1 || true
  rm -rf "$WINEPREFIX" "$WINEPREFIX.log"
}
trap end EXIT
# Their chatter goes; a failure says what failed, with what they said. It
# goes to a file, not a pipe: the wineserver that -p leaves running would
# hold a pipe open to the end of the session.
start() {
  local rc=0
  "$@" </dev/null >"$WINEPREFIX.log" 2>&1 || rc=$?
  if [ $rc != 0 ]; then
    echo "wine_session.sh: '$*' failed (exit $rc): $(cat "$WINEPREFIX.log")" >&2
    exit 2
  fi
}
start wineserver -p
start wineboot -i
"$@"
