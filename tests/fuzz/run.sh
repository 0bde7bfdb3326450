#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (AddressSanitizer and
# UndefinedBehaviorSanitizer on) and runs each for a bounded time.
#
#   tests/fuzz/run.sh [seconds per target, default 60]
#
# The seeds in tests/fuzz/corpus/<target>/ (both_ways: those of entry) are
# only read; what the fuzzer finds besides goes to <build>/corpus/<target>/
# and is kept for the next run. A crash, a broken invariant, a hang (one
# input over 10 s) or a run out of memory fails the script; the input that
# did it is saved as
# <build>/artifacts/<target>/crash-* (or timeout-*, oom-*) and can be
# replayed with <build>/fuzz_<target> <that file>.
set -euo pipefail
cd "$(dirname "$0")/../.."

seconds=${1:-60}
build=${BUILD_FUZZ:-build-fuzz}
jobs=${JOBS:-2}

cmake -S . -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLISTWARD_TESTS=OFF \
  -DLISTWARD_FUZZ=ON >/dev/null
cmake --build "$build" --target fuzz -j "$jobs"

# Longest input per target: a control file of some 200 FILE lines, a check
# table that overflows its tables of 200, a table with a few entry lines of
# 255 characters.
declare -A max_len=([control_file]=8192 [check_tables]=8192 [entry]=4096 [both_ways]=4096)
# both_ways takes the inputs of entry: it starts from the same seeds.
declare -A seeds=([control_file]=control_file [check_tables]=check_tables [entry]=entry
                  [both_ways]=entry)

failed=()
for target in control_file check_tables entry both_ways; do
  corpus=$build/corpus/$target
  artifacts=$build/artifacts/$target
  log=$build/fuzz_$target.log
  mkdir -p "$corpus" "$artifacts"
  echo "== fuzz_$target: ${seconds}s"
  if "$build/fuzz_$target" -max_total_time="$seconds" -max_len="${max_len[$target]}" \
       -timeout=10 -dict=tests/fuzz/listward.dict -artifact_prefix="$artifacts/" \
       -print_final_stats=1 "$corpus" "tests/fuzz/corpus/${seeds[$target]}" >"$log" 2>&1; then
    grep -E '^(Done|stat::number_of_executed_units|stat::peak_rss_mb)' "$log" || true
  else
    cat "$log"
    echo "!! fuzz_$target failed; input saved in $artifacts/" >&2
    failed+=("$target")
  fi
done

if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzz targets failed: ${failed[*]}" >&2
  exit 1
fi
