#!/usr/bin/env bash
# Benchmarks: each compares the suite with a peer in the same run and prints the ratio. Not part of
# the tests.
set -euo pipefail
build=${1:-build}
here=$(cd "$(dirname "$0")" && pwd)
. "$here/wine-env.sh" "$build"
wine_fixed_layout "$0" "$@"
trap wine_session_end EXIT
wine_session_begin
cd "$build"
ctest --output-on-failure -V -L bench "${@:2}" | grep -E "ratio|bench:|Passed|Failed|tests passed"
