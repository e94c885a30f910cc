#!/usr/bin/env bash
# Runs the checks of .clang-tidy over every translation unit of the project's own code, from the
# compile commands of preset tidy; fails on any finding. The counts of suppressed warnings in system
# headers are left out of the log.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --preset tidy >/dev/null
log=$(mktemp)
trap 'rm -f "$log"' EXIT
status=0
run-clang-tidy-14 -p build/tidy -quiet -j "$(nproc)" \
  "^$PWD/(graph|query|host|platform|tests|bench|fuzz|examples)/" >"$log" 2>&1 || status=$?
grep -v -E '^[0-9]+ warnings? generated\.$|^Suppressed [0-9]+ warnings|^Use -header-filter|^clang-tidy-14 .* -quiet ' \
  "$log" || true
[ "$status" -eq 0 ] && echo "tidy: no findings"
exit "$status"
