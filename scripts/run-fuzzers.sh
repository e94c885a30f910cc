#!/usr/bin/env bash
# Runs every fuzz target of build/fuzz one after another, each for the given seconds, starting from
# its committed corpus (fuzz/corpus/<name>, only read) and what earlier runs found
# (build/fuzz/fuzz-work/<name>). A crash, hang, leak or sanitizer report stops the run with the
# input in build/fuzz/fuzz-artifacts/.
# Usage: scripts/run-fuzzers.sh <seconds> [target...]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:?seconds per target}
shift
list=build/fuzz/fuzz/fuzzers.txt
[ -f "$list" ] || { echo "run-fuzzers: $list missing; build the preset fuzz first" >&2; exit 1; }

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:symbolize=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
mkdir -p build/fuzz/fuzz-artifacts
status=0
while read -r name binary corpus maxlen; do
  if [ $# -gt 0 ] && [[ " $* " != *" $name "* ]]; then
    continue
  fi
  work=build/fuzz/fuzz-work/$name
  mkdir -p "$work"
  log=build/fuzz/fuzz-artifacts/$name.log
  echo "== $name: ${seconds}s, inputs up to $maxlen bytes"
  if "$binary" -max_total_time="$seconds" -max_len="$maxlen" -timeout=20 -rss_limit_mb=3072 \
       -print_final_stats=1 -artifact_prefix="build/fuzz/fuzz-artifacts/$name-" \
       "$work" "$corpus" >"$log" 2>&1; then
    runs=$(grep -aE '^stat::number_of_executed_units' "$log" | tail -1 | awk '{print $2}')
    echo "   $runs executions, corpus $(ls "$work" | wc -l) + $(ls "$corpus" | wc -l) inputs"
    echo "$(date -u +%FT%TZ) $name ${seconds}s $runs" >>build/fuzz/fuzz-artifacts/runs.txt
  else
    status=1
    echo "   FAILED: see $log"
    grep -aE '==FINDING==|ERROR: |SUMMARY: |runtime error|Test unit written' "$log" | head -10 | sed 's/^/   /'
  fi
done <"$list"
exit $status
