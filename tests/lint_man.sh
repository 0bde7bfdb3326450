#!/usr/bin/env bash
# Renders each manual page with every groff warning switched on and fails on
# any message: a warning is a page that shows wrong somewhere.
#   lint_man.sh <groff> <page> ...
set -u
groff=$1
shift
fail=0
for page in "$@"; do
  # The default device and the one man uses on a UTF-8 terminal.
  messages=$(LC_ALL=C "$groff" -ww -z -man "$page" 2>&1
             LC_ALL=C "$groff" -ww -z -man -Tutf8 "$page" 2>&1)
  if [ -n "$messages" ]; then
    echo "$page:"
    echo "$messages"
    fail=1
  fi
done
exit $fail
