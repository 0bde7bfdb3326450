#!/usr/bin/env bash
# Whole runs of the Windows program under Wine that the golden cases cannot
# show (inside the Wine session of tests/wine_session.sh):
#   concurrent  two runs at once, from two directories that share a segment:
#               the waiting run lets go of the segment (Windows cannot
#               replace a file that is open), and both end 0 with the
#               segment rewritten right, nothing left behind
#   interrupt   Ctrl-C (Wine turns SIGINT into it) during a rewrite: exit
#               code 130, the segment as it was, no temporary file left
# Usage: windows_runs.sh <listward.exe> <case>
set -u
bin=$(realpath "$1")
work=$(mktemp -d "${TMPDIR:-/tmp}/listward-windows.XXXXXX")
trap 'rm -rf "$work"' EXIT
export WINEDEBUG=-all
fail() { echo "$*"; exit 1; }

# A segment of n entries of our own making.
segment() {
  awk -v n="$1" 'BEGIN {
    printf ";S synthetic segment\r\n"
    for (i = 1; i <= n; i++)
      printf ",%d,Node_%d,Town,Sys_Op,46-8-555-%04d,33600,CM,XA,V34\r\n", i, i, i % 10000
  }'
}
setup() {
  mkdir -p "$1"
  printf 'ZONE 9\r\nNET 999\r\nINBOUND ../shared\r\nFILE NET999.118 9:999/0\r\n' > "$1/LISTWARD.CTL"
  printf 'BAUDRATE 33600\r\nFLAGS CM\r\nFLAGS XA\r\nFLAGS V34\r\n' > "$1/LISTWARD.TAB"
  : > "$1/LISTWARD.CMT"
}
leftovers() { ls -A "$work/shared" | grep -v '^NET999\.118$'; }

case $2 in
  concurrent)
    mkdir -p "$work/shared"
    setup "$work/d1"
    setup "$work/d2"
    segment 100000 > "$work/orig"
    cp "$work/orig" "$work/shared/NET999.118"
    (cd "$work/d1" && wine "$bin" > out.txt 2>&1) || fail "single run failed"
    cp "$work/shared/NET999.118" "$work/once"
    for trial in 1 2 3 4 5; do
      cp "$work/orig" "$work/shared/NET999.118"
      (cd "$work/d1" && wine "$bin" > out.txt 2>&1) & first=$!
      (cd "$work/d2" && wine "$bin" > out.txt 2>&1) & second=$!
      wait $first || fail "trial $trial: first run ended $?: $(tail -3 "$work/d1/out.txt")"
      wait $second || fail "trial $trial: second run ended $?: $(tail -3 "$work/d2/out.txt")"
      cmp -s "$work/once" "$work/shared/NET999.118" || fail "trial $trial: segment differs"
      [ -z "$(leftovers)" ] || fail "trial $trial: left behind: $(leftovers)"
    done
    ;;
  interrupt)
    mkdir -p "$work/shared"
    setup "$work/d1"
    segment 3000000 > "$work/shared/NET999.118"
    cp "$work/shared/NET999.118" "$work/orig"
    (cd "$work/d1" && exec wine "$bin" > out.txt 2>&1) & run=$!
    # The rewrite has begun once its temporary file is there.
    for _ in $(seq 600); do
      [ -n "$(leftovers)" ] && break
      kill -0 $run 2>/dev/null || break
      sleep 0.05
    done
    [ -n "$(leftovers)" ] || fail "no rewrite seen"
    kill -INT $run
    wait $run
    code=$?
    [ $code = 130 ] || fail "exit code $code, expected 130: $(tail -3 "$work/d1/out.txt")"
    cmp -s "$work/orig" "$work/shared/NET999.118" || fail "segment changed"
    [ -z "$(leftovers)" ] || fail "left behind: $(leftovers)"
    ;;
  *) fail "unknown case $2" ;;
esac
echo "passed"
