#!/usr/bin/env bash
# Proves that two versions of listward behave the same, byte for byte:
#
#   tests/equiv/equiv.sh [--cases N] [--seed S] [--profile P] [--jobs J] A B
#
# A and B are each a built listward binary (a path) or a git commit-ish of
# this repository, which is then built in a temporary worktree (Release,
# target listward only) and cached by commit hash under
# ${TMPDIR:-/tmp}/listward-equiv-builds. Both run on N generated cases
# (gen_cases.py, seed S, profile clean or damaged) and on every golden case
# of tests/golden; run_cases.py compares stdout, stderr, exit code and every
# file left behind. Exit code 0 when all are equal; 1 at the first case that
# differs, whose directories are kept; 2 for a usage or build problem.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
cases=2000
seed=1
profile=clean
jobs=2

usage() {
  sed -n '2,13p' "${BASH_SOURCE[0]}" | sed 's/^# \{0,1\}//'
  exit "$1"
}
fail() { echo "equiv.sh: $*" >&2; exit 2; }

sides=()
while [ $# -gt 0 ]; do
  case "$1" in
    --cases) cases=${2:?}; shift 2 ;;
    --seed) seed=${2:?}; shift 2 ;;
    --profile) profile=${2:?}; shift 2 ;;
    --jobs) jobs=${2:?}; shift 2 ;;
    -h|--help) usage 0 ;;
    -*) fail "unknown option $1" ;;
    *) sides+=("$1"); shift ;;
  esac
done
[ ${#sides[@]} -eq 2 ] || usage 2 >&2
case "$profile" in clean|damaged) ;; *) fail "profile must be clean or damaged" ;; esac
for n in "$cases" "$seed" "$jobs"; do
  [[ "$n" =~ ^[0-9]+$ ]] || fail "not a number: $n"
done
command -v faketime >/dev/null || fail "faketime is needed (it pins the clock)"

repo=$(git -C "$here" rev-parse --show-toplevel)
tmp=${TMPDIR:-/tmp}
cache="$tmp/listward-equiv-builds"
work=$(mktemp -d "$tmp/listward-equiv.XXXXXX")
worktrees=()
keep_work=0
cleanup() {
  local wt
  for wt in "${worktrees[@]}"; do
    git -C "$repo" worktree remove --force "$wt" 2>/dev/null || rm -rf "$wt"
  done
  [ ${#worktrees[@]} -eq 0 ] || git -C "$repo" worktree prune
  if [ $keep_work = 1 ]; then rm -rf "$work/cases" "$work/build"; else rm -rf "$work"; fi
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# Sets binary to the listward of one side: the file itself, or the cached
# build of the commit. (Not run in a subshell, so that the exit trap knows
# the worktree of a build that fails.)
resolve() {
  local side=$1 hash src log
  if [ -f "$side" ]; then
    [ -x "$side" ] || fail "$side is not executable"
    binary=$(realpath "$side")
    return
  fi
  hash=$(git -C "$repo" rev-parse --verify --quiet "$side^{commit}") ||
    fail "$side is neither a file nor a commit of $repo"
  if [ ! -x "$cache/$hash/listward" ]; then
    src="$work/build/$hash"
    log="$work/build/$hash.log"
    mkdir -p "$work/build"
    echo "building $side ($hash)" >&2
    worktrees+=("$src")
    git -C "$repo" worktree add --detach --quiet "$src" "$hash" >"$log" 2>&1 ||
      { cat "$log" >&2; fail "cannot check out $side"; }
    # LISTWARD_TESTS=OFF spares GoogleTest where the commit knows the
    # option; older commits ignore it.
    if ! { cmake -S "$src" -B "$src/build" -DCMAKE_BUILD_TYPE=Release -DLISTWARD_TESTS=OFF &&
           cmake --build "$src/build" --target listward -j 2; } >>"$log" 2>&1; then
      tail -n 30 "$log" >&2
      fail "building $side failed"
    fi
    mkdir -p "$cache/$hash"
    # Two checks building one commit at once must not see half a binary.
    cp "$src/build/listward" "$cache/$hash/listward.$$"
    mv -f "$cache/$hash/listward.$$" "$cache/$hash/listward"
    git -C "$repo" worktree remove --force "$src"
    unset 'worktrees[-1]'
  fi
  binary="$cache/$hash/listward"
}

resolve "${sides[0]}"; a=$binary
resolve "${sides[1]}"; b=$binary
echo "A: ${sides[0]} ($a)"
echo "B: ${sides[1]} ($b)"
echo "generating $cases cases, seed $seed, profile $profile"
python3 "$here/gen_cases.py" --seed "$seed" --cases "$cases" --profile "$profile" \
  --jobs "$jobs" "$work/cases"
set +e
python3 "$here/run_cases.py" --work "$work/runs" --jobs "$jobs" \
  --label " (seed $seed, profile $profile)" \
  --generated "$work/cases" --golden "$repo/tests/golden" "$a" "$b"
status=$?
set -e
[ $status = 0 ] || keep_work=1
exit $status
