#!/usr/bin/env bash
# Runs a Windows program of the cross build under Wine, for CTest
# (CMAKE_CROSSCOMPILING_EMULATOR) and the golden cases: its standard output
# and error with the console's CR LF line ends turned into LF, its exit code
# as it is. Expects the Wine session that tests/wine_session.sh starts; on
# its own it uses whatever WINEPREFIX says.
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-winemenubuilder.exe=d;mscoree=d;mshtml=d}
wine "$@" 2> >(tr -d '\r' >&2) | tr -d '\r'
code=${PIPESTATUS[0]}
wait $!  # the error stream is written out before the caller reads it
exit "$code"
