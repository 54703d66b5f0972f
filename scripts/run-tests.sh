#!/usr/bin/env bash
# Runs every test of the build (all labels but bench and slow) under one Wine session. Arguments
# after the build folder go to ctest: `-L slow` runs only the slow ones.
set -euo pipefail
build=${1:-build}
here=$(cd "$(dirname "$0")" && pwd)
. "$here/wine-env.sh" "$build"
wine_fixed_layout "$0" "$@"
trap wine_session_end EXIT
wine_session_begin
cd "$build"
if [[ " ${*:2} " == *" -L "* ]]; then
  ctest --output-on-failure -j "$(nproc)" "${@:2}"
else
  ctest --output-on-failure -j "$(nproc)" -LE 'bench|slow' "${@:2}"
fi
