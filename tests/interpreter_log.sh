#!/bin/sh
# Stands in for the command interpreter in end-to-end cases: appends the
# directory it was started in (relative to the folder of $COMMAND_LOG) and
# its arguments, each in brackets, to $COMMAND_LOG, then runs the command.
root=$(dirname "$COMMAND_LOG")
here=$(pwd)
{
  printf '.%s:' "${here#"$root"}"
  printf ' [%s]' "$@"
  printf '\n'
} >> "$COMMAND_LOG"
exec /bin/sh "$@"
