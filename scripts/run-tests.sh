#!/usr/bin/env bash
# Runs every test of the build (all labels but bench) under one Wine session.
set -euo pipefail
build=${1:-build}
here=$(cd "$(dirname "$0")" && pwd)
. "$here/wine-env.sh" "$build"
wine_fixed_layout "$0" "$@"
trap wine_session_end EXIT
wine_session_begin
cd "$build"
ctest --output-on-failure -j "$(nproc)" -LE bench "${@:2}"
