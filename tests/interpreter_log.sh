#!/bin/sh
# Stands in for the command interpreter in end-to-end cases: appends the
# directory it was started in (relative to the folder of $COMMAND_LOG) and
# its arguments, each in brackets, to $COMMAND_LOG, then runs the command.
root=$(dirname "$COMMAND_LOG")
# A private unpack directory has a random name: the log shows it masked.
here=$(pwd | sed 's/\.lw-unpack-[A-Za-z0-9]\{6\}/.lw-unpack-XXXXXX/g')
{
  printf '.%s:' "${here#"$root"}"
  printf ' [%s]' "$@"
  printf '\n'
} >> "$COMMAND_LOG"
exec /bin/sh "$@"
