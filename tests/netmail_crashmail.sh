#!/usr/bin/env bash
# The netmail of a run, carried by a real tosser: ListWard writes into the
# coordinator's netmail area, crashmail SCAN exports it to a packet for each
# node, crashmail TOSS with each node's own settings imports it into the
# node's netmail area, and what arrived is compared with what was meant.
#   netmail_crashmail.sh <listward> <crashmail> <check table> <comment file>
# A net with errors (9:999/0) and a clean one (9:998/0); the first run asks
# for ERRORS, the second for ALL; NOTOUCH keeps the segments as they are.
set -u
listward=$1
crashmail=$2
table=$3
comment=$4
work=$(mktemp -d "${TMPDIR:-/tmp}/listward-netmail.XXXXXX") || exit 1
fail=0
finish() {
  if [ $fail -eq 0 ]; then rm -rf "$work"; else echo "test files kept in $work"; fi
}
trap finish EXIT
bad() { echo "FAIL: $*"; fail=1; }
same() {  # same <what> <want> <got>
  [ "$2" = "$3" ] || bad "$1: want [$2], got [$3]"
}

# A tosser's settings for address, its netmail area and one link.
tosser() {  # tosser <name> <address> <sysop> <link> ...
  local name=$1 aka=$2 sysop=$3 link
  shift 3
  mkdir -p "$work/$name"/{in,out,pkt,netmail,bad,tmp}
  {
    echo "SYSOP \"$sysop\""
    echo "LOGFILE \"$work/$name/log\""
    echo "LOGLEVEL 6"
    echo "DUPEFILE \"$work/$name/dupes\" 200"
    echo "INBOUND \"$work/$name/in\""
    echo "OUTBOUND \"$work/$name/out\""
    echo "TEMPDIR \"$work/$name/tmp\""
    echo "CREATEPKTDIR \"$work/$name/tmp\""
    echo "PACKETDIR \"$work/$name/pkt\""
    echo "STATSFILE \"$work/$name/stats\""
    echo "AKA $aka"
    echo "DOMAIN \"FidoNet\""
    for link in "$@"; do
      echo "NODE $link \"\" \"\""
      echo "ROUTE \"${link%%/*}/*.*\" \"$link\" $aka"
    done
    echo "NETMAIL \"NETMAIL\" $aka MSG \"$work/$name/netmail\""
    echo "AREA \"BAD\" $aka MSG \"$work/$name/bad\""
  } >"$work/$name.prefs"
}
tosser coord 9:99/0 "Region Coordinator" 9:999/0 9:998/0
tosser node999 9:999/0 "Ann Host" 9:99/0
tosser node998 9:998/0 "Bo Host" 9:99/0

mkdir -p "$work/run/in"
cp "$table" "$work/run/LISTWARD.TAB"
cp "$comment" "$work/run/LISTWARD.CMT"
printf '%s\r\n' ';S Net 999' 'Host,999,Net_999,Townsville,Ann_Host,46-8-555-0999,9600,CM,FOO' \
  ',1,Node_1,Townsville,Cy_Node,46-8-555-0001,9600,CM,XA' >"$work/run/in/NET999.118"
printf '%s\r\n' 'Host,998,Net_998,Elsewhere,Bo_Host,46-8-555-0998,9600,CM,XA' \
  >"$work/run/in/NET998.118"
control() {  # control <ERRORS|ALL>
  printf '%s\r\n' 'ZONE 9' 'NET 999' 'INBOUND in' 'FILE NET999.* 9:999/0' \
    'FILE NET998.* 9:998/0' "NETMAIL $work/coord/netmail $1" \
    'NETMAILFROM 9:99/0 Region Coordinator' NOTOUCH >"$work/run/LISTWARD.CTL"
}

# A field of a stored message's header: text up to its NUL.
field() { dd if="$1" bs=1 skip="$2" count="$3" status=none | tr '\0' '\n' | head -n 1; }
# The header's numbers: dest node, orig node, orig net, dest net, dest zone,
# orig zone, dest point, orig point (little-endian, as od reads on this host).
numbers() { od -An -tu2 -v -j166 -N4 "$1"; od -An -tu2 -v -j172 -N12 "$1"; }
# The text's lines, kludges with ^A shown as "@".
lines() { tail -c +191 "$1" | tr -d '\0' | tr '\r\001' '\n@'; }

# Checks a message as the node imported it against the report it carries.
check() {  # check <message> <to> <subject> <dest net> <report>
  local msg=$1 to=$2 subject=$3 net=$4 report=$5
  [ -f "$msg" ] || { bad "$msg not imported"; return; }
  same "$msg from" "Region Coordinator" "$(field "$msg" 0 36)"
  same "$msg to" "$to" "$(field "$msg" 36 36)"
  same "$msg subject" "$subject" "$(field "$msg" 72 72)"
  same "$msg addresses" "0 0 99 $net 9 9 0 0" "$(numbers "$msg" | tr -s ' \n' ' ' | sed 's/^ //;s/ $//')"
  local text
  text=$(lines "$msg")
  same "$msg INTL" "@INTL 9:$net/0 9:99/0" "$(grep '^@INTL' <<<"$text")"
  grep -Eq '^@MSGID: 9:99/0 [0-9a-f]{8}$' <<<"$text" || bad "$msg MSGID: $(grep '^@MSGID' <<<"$text")"
  same "$msg PID" "@PID: ListWard $("$listward" --version | sed -n 's/^ListWard \([^ ]*\).*/\1/p')" \
    "$(grep '^@PID' <<<"$text")"
  same "$msg CHRS" "@CHRS: CP437 2" "$(grep '^@CHRS' <<<"$text")"
  # The tosser adds its own kludges (Via); the rest is the report, line for
  # line.
  same "$msg text" "$(tr -d '\r' <"$report")" "$(grep -v '^@' <<<"$text")"
}

# Exports the coordinator's netmail and tosses each packet at its node.
carry() {
  (cd "$work" && "$crashmail" SETTINGS coord.prefs SCAN >"$work/scan.log" 2>&1) ||
    bad "crashmail SCAN: $(cat "$work/scan.log")"
  local out n=0
  for out in "$work"/coord/out/*.out; do
    [ -f "$out" ] || continue
    n=$((n + 1))
    case $(basename "$out") in
      03e70000.out) mv "$out" "$work/node999/in/0000000$n.pkt" ;;
      03e60000.out) mv "$out" "$work/node998/in/0000000$n.pkt" ;;
      *) bad "packet for an unknown node: $out" ;;
    esac
  done
  local node
  for node in node999 node998; do
    (cd "$work" && "$crashmail" SETTINGS $node.prefs TOSS >"$work/toss.log" 2>&1) ||
      bad "crashmail TOSS at $node: $(cat "$work/toss.log")"
  done
}

# ERRORS: the net with errors gets its message, the clean one none.
control ERRORS
(cd "$work/run" && "$listward" >"$work/run1.txt" 2>&1) || bad "first run: exit $?"
same "first run's netmail lines" "# Netmail to 9:999/0 written as $work/coord/netmail/2.msg" \
  "$(grep -i 'netmail' "$work/run1.txt")"
cp "$work/run/NET999.RPT" "$work/NET999.RPT.1"
carry
check "$work/node999/netmail/2.msg" "Ann Host" "Nodelist segment NET999.118: 1 errors" 999 \
  "$work/NET999.RPT.1"
same "node 998 after the first run" "" "$(ls "$work/node998/netmail")"

# ALL: both, the clean net's as a receipt; numbers go on from the highest.
control ALL
(cd "$work/run" && "$listward" >"$work/run2.txt" 2>&1) || bad "second run: exit $?"
same "second run's netmail lines" "# Netmail to 9:999/0 written as $work/coord/netmail/3.msg
# Netmail to 9:998/0 written as $work/coord/netmail/4.msg" "$(grep -i 'netmail' "$work/run2.txt")"
carry
check "$work/node999/netmail/3.msg" "Ann Host" "Nodelist segment NET999.118: 1 errors" 999 \
  "$work/run/NET999.RPT"
check "$work/node998/netmail/2.msg" "Bo Host" "Nodelist segment NET998.118: no errors" 998 \
  "$work/run/NET998.RPT"
same "bad messages" "" "$(ls "$work/node999/bad" "$work/node998/bad" "$work/coord/bad" | grep msg)"
[ $fail -eq 0 ] && echo "netmail carried by crashmail as meant"
exit $fail
