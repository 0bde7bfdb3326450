#!/bin/sh
# Stands in for the command interpreter in end-to-end cases: appends the
# directory it was started in (relative to the folder of $COMMAND_LOG) and
# its arguments, each in brackets, to $COMMAND_LOG, then runs the command.
root=$(dirname "$COMMAND_LOG")
# Private directories have random names: the log shows them masked.
here=$(pwd | sed -e 's/\.lw-unpack-[A-Za-z0-9]\{6\}/.lw-unpack-XXXXXX/g' \
                 -e 's/listward-dry-run-[A-Za-z0-9]\{6\}/listward-dry-run-XXXXXX/g')
{
  printf '.%s:' "${here#"$root"}"
  printf ' [%s]' "$@"
  printf '\n'
} >> "$COMMAND_LOG"
exec /bin/sh "$@"
