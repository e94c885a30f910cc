#!/usr/bin/env bash
# Installs the built tree into a scratch prefix, then builds and runs a small program against it
# the way a native caller would.
set -euo pipefail
build_dir=$1
source_dir=$2
flags=${3:-}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cmake --install "$build_dir" --prefix "$work/prefix" >/dev/null
cmake -S "$source_dir" -B "$work/build" -G Ninja -DCMAKE_PREFIX_PATH="$work/prefix" \
  -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="$flags" >/dev/null
cmake --build "$work/build" >/dev/null
"$work/build/consumer"
# The same program built by hand from what pkg-config says of the package.
pc=$(find "$work/prefix" -name vesk_qrv.pc)
export PKG_CONFIG_PATH=$(dirname "$pc")
libdir=$(pkg-config --variable=libdir vesk_qrv)
# shellcheck disable=SC2046,SC2086
c++ -std=c++20 $flags $(pkg-config --cflags vesk_qrv) "$source_dir/main.cpp" -o "$work/by-pkg-config" \
  $(pkg-config --libs vesk_qrv) -Wl,-rpath,"$libdir"
"$work/by-pkg-config"
