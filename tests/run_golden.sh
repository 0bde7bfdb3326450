#!/usr/bin/env bash
# Runs one end-to-end case of tests/golden:
#   run_golden.sh <program> <case folder> [emulator]
#   input/       copied into a fresh directory, which is current for the run
#   setup.sh     optional, run there first (directories, modes, scripts)
#   args         optional, one argument per line
#   env          optional, VAR=value lines added to the environment
#   expected/    stdout.txt, exit_code, optional stderr.txt, and files/: every
#                file the directory holds afterwards, compared byte for byte,
#                and every symbolic link, compared by its target text
#   crc_checked  optional, rewritten segments (paths in the run directory)
#                whose header CRC is checked against their content here
# In args, env and setup.sh, @CASE@ is the case folder and @DIR@ the run
# directory; in the output the run directory reads @DIR@.
# The clock is pinned to Wednesday 2026-12-16 so headers are dated Friday
# 2026-12-18, day 352. A run that takes longer than GOLDEN_TIMEOUT seconds
# (default 60) is killed and fails: a hang is a fault like any other.
# UPDATE_GOLDEN=1 writes the results into expected/.
#
# With an emulator (tests/wine_run.sh for the Windows program) the program
# runs through it, and files of expected-windows/ (same layout as expected/)
# stand in for those of expected/ where Windows really differs: the
# directory separator in messages, the interpreter's "/C" in the command
# log. The interpreter_log.sh of a case's COMSPEC is then the Windows
# program $GOLDEN_INTERPRETER names, and the run directory also reads @DIR@
# in its Windows spelling (Z:\tmp\...). UPDATE_GOLDEN=1 then writes the
# files that differ from expected/ into expected-windows/. The Wine
# session's wineserver must be running already (tests/wine_session.sh starts
# it): one that a case started would keep the case's pinned clock, and every
# wait of a Windows program with a timeout would end at once.
set -u
bin=$(realpath "$1")
case_dir=$(realpath "$2")
emulator=${3:+$(realpath "$3")}
work=$(mktemp -d "${TMPDIR:-/tmp}/listward-golden.XXXXXX")
dir="$work/dir"
mkdir -p "$dir"
[ -d "$case_dir/input" ] && cp -a "$case_dir/input/." "$dir/"

subst() { sed -e "s#@CASE@#$case_dir#g" -e "s#@DIR@#$dir#g"; }

if [ -f "$case_dir/setup.sh" ]; then
  (cd "$dir" && subst < "$case_dir/setup.sh" | bash) || { echo "setup failed"; exit 1; }
fi
args=()
if [ -f "$case_dir/args" ]; then
  while IFS= read -r a || [ -n "$a" ]; do args+=("$(printf '%s' "$a" | subst)"); done < "$case_dir/args"
fi
envs=()
if [ -f "$case_dir/env" ]; then
  while IFS= read -r e || [ -n "$e" ]; do [ -n "$e" ] && envs+=("$(printf '%s' "$e" | subst)"); done < "$case_dir/env"
fi
run=("$bin" "${args[@]}")
expected_own=
if [ -n "$emulator" ]; then
  # A case of Windows alone has only its own expected/.
  [ -f "$case_dir/windows_only" ] || expected_own="$case_dir/expected-windows"
  winpath() { echo "Z:${1//\//\\}"; }
  for i in "${!envs[@]}"; do
    case ${envs[$i]} in
      COMSPEC=*)
        # Wine puts the COMSPEC of its registry over the one it inherits;
        # cmd.exe sets the case's for the program it starts.
        comspec=${envs[$i]#COMSPEC=}
        [[ $comspec = */interpreter_log.sh ]] && comspec=${GOLDEN_INTERPRETER:?names interpreter_log.exe}
        unset "envs[$i]"
        run=(cmd /C "set COMSPEC=$(winpath "$comspec")&& $(winpath "$bin") ${args[*]}")
        ;;
    esac
  done
fi

# libfaketime is preloaded directly, without the faketime wrapper, which
# would be one more process keeping files in /dev/shm. The sanitizer runtime
# wants to be first in the preload list; faketime's library is there too,
# which is harmless for these runs.
faketime_lib=$(ls /usr/lib/*/faketime/libfaketime.so.1 /usr/lib/faketime/libfaketime.so.1 2>/dev/null | head -n 1)
[ -n "$faketime_lib" ] || { echo "libfaketime not found (package faketime)"; exit 1; }
export ASAN_OPTIONS="${ASAN_OPTIONS:-}:verify_asan_link_order=0"
# Only the clock is pinned; file times stay true (NO_FAKE_STAT), since the
# newest of several matching files is the one taken. timeout stays outside
# the preload: a stopped clock would stop its timer.
# libfaketime keeps a semaphore and shared memory in /dev/shm named after
# the process id, removes them only when the process exits normally, and
# stops a later process with the same id at start when only the memory was
# left. The preloaded process gets the id of the small shell before it, so
# that shell clears the names first, and they are cleared again after.
(cd "$dir" && timeout -k 5 "${GOLDEN_TIMEOUT:-60}" \
   sh -c 'echo $$ > "$0" && rm -f /dev/shm/faketime_shm_$$ /dev/shm/sem.faketime_sem_$$ && exec "$@"' "$work/pid" \
   env "${envs[@]}" LD_PRELOAD="$faketime_lib" FAKETIME='2026-12-16 12:00:00' NO_FAKE_STAT=1 \
   $emulator "${run[@]}" > "$work/stdout.raw" 2> "$work/stderr.raw")
code=$?
pid=$(cat "$work/pid" 2>/dev/null) && rm -f "/dev/shm/faketime_shm_$pid" "/dev/shm/sem.faketime_sem_$pid"
[ $code = 124 ] && echo "timed out after ${GOLDEN_TIMEOUT:-60} seconds"
windir="Z:${dir//\//\\\\}"
sed -e "s#$dir#@DIR@#g" -e "s#$windir#@DIR@#g" "$work/stdout.raw" > "$work/stdout.txt"
sed -e "s#$dir#@DIR@#g" -e "s#$windir#@DIR@#g" "$work/stderr.raw" > "$work/stderr.txt"

# CRC-16/XMODEM of everything after the first line, bit by bit: an
# independent check of the CRC the program writes into the header.
crc16_after_first_line() {
  local crc=0 b i
  for b in $(tail -n +2 "$1" | od -An -v -tu1); do
    crc=$(( crc ^ (b << 8) ))
    for i in 1 2 3 4 5 6 7 8; do
      if (( crc & 0x8000 )); then crc=$(( ((crc << 1) ^ 0x1021) & 0xFFFF ))
      else crc=$(( (crc << 1) & 0xFFFF )); fi
    done
  done
  printf '%05d' "$crc"
}
crc_fail=0
if [ -f "$case_dir/crc_checked" ]; then
  while IFS= read -r f; do
    [ -z "$f" ] && continue
    want=$(crc16_after_first_line "$dir/$f")
    got=$(head -n 1 "$dir/$f" | tr -d '\r\n' | tail -c 5)
    [ "$want" = "$got" ] || { echo "CRC of $f: header says '$got', content gives $want"; crc_fail=1; }
  done < "$case_dir/crc_checked"
fi

expected="$case_dir/expected"
if [ "${UPDATE_GOLDEN:-}" = 1 ] && [ -n "$expected_own" ]; then
  # Only what differs from the common expectation.
  rm -rf "$expected_own"
  own() { mkdir -p "$(dirname "$expected_own/$2")"; cp "$1" "$expected_own/$2"; }
  for f in stdout.txt stderr.txt; do
    if [ -s "$work/$f" ] || [ -f "$expected/$f" ]; then
      cmp -s "$work/$f" "$expected/$f" || own "$work/$f" "$f"
    fi
  done
  [ "$code" = "$(cat "$expected/exit_code")" ] || { mkdir -p "$expected_own"; echo "$code" > "$expected_own/exit_code"; }
  (cd "$dir" && find . -type f) | while IFS= read -r f; do
    cmp -s "$dir/$f" "$expected/files/$f" || own "$dir/$f" "files/$f"
  done
  rm -rf "$work"
  echo "updated $expected_own"
  exit $crc_fail
elif [ "${UPDATE_GOLDEN:-}" = 1 ]; then
  rm -rf "$expected"
  mkdir -p "$expected/files"
  cp "$work/stdout.txt" "$expected/stdout.txt"
  [ -s "$work/stderr.txt" ] && cp "$work/stderr.txt" "$expected/stderr.txt"
  echo "$code" > "$expected/exit_code"
  cp -a "$dir/." "$expected/files/"
  # FIFOs, sockets and devices a case made have no place in the source tree.
  find "$expected/files" ! -type f ! -type l ! -type d -delete
  rm -rf "$work"
  echo "updated $expected"
  exit $crc_fail
fi

# The expected form of a file: this platform's own where it has one.
want() {
  if [ -n "$expected_own" ] && [ -e "$expected_own/$1" ]; then echo "$expected_own/$1"
  else echo "$expected/$1"; fi
}
fail=$crc_fail
if ! diff -u "$(want stdout.txt)" "$work/stdout.txt"; then echo "stdout differs"; fail=1; fi
if [ -f "$(want stderr.txt)" ]; then
  diff -u "$(want stderr.txt)" "$work/stderr.txt" || { echo "stderr differs"; fail=1; }
elif [ -s "$work/stderr.txt" ]; then
  echo "unexpected stderr:"; cat "$work/stderr.txt"; fail=1
fi
want_code=$(cat "$(want exit_code)")
[ "$code" = "$want_code" ] || { echo "exit code $code, expected $want_code"; fail=1; }

# Regular files by name, links by name and target: a link that became a
# file, or a file a link, shows here.
listing() { (cd "$1" 2>/dev/null && find . \( -type f -printf '%p\n' \) -o \( -type l -printf '%p -> %l\n' \) | sort); }
want_files=$( (listing "$expected/files"; [ -n "$expected_own" ] && listing "$expected_own/files") | sort -u)
got_files=$(listing "$dir")
if [ "$want_files" != "$got_files" ]; then
  echo "files differ:"; diff <(echo "$want_files") <(echo "$got_files"); fail=1
fi
while IFS= read -r f; do
  [ -z "$f" ] && continue
  if [ -f "$dir/$f" ] && ! cmp -s "$(want "files/$f")" "$dir/$f"; then
    echo "content of $f differs:"
    diff <(od -c "$(want "files/$f")") <(od -c "$dir/$f") | head -20
    fail=1
  fi
done <<< "$want_files"

if [ $fail = 0 ]; then rm -rf "$work"; else echo "kept run directory: $dir"; fi
exit $fail
