#!/usr/bin/env bash
# Installs the built tree into a scratch prefix and checks every installed header there with
# check-headers.py: each compiles alone, and what each declares out of line a caller can link.
set -euo pipefail
build_dir=$1
cxx=$2
missing=()
for tool in python3 clang++-14 nm c++filt "$cxx"; do
  command -v "$tool" >/dev/null 2>&1 || missing+=("$tool")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "check-headers: needs ${missing[*]}, not found (scripts/install-deps.sh installs them)" >&2
  exit 1
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cmake --install "$build_dir" --prefix "$work/prefix" >/dev/null
python3 "$(dirname "$0")/check-headers.py" "$work/prefix" "$cxx"
