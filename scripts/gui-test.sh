#!/usr/bin/env bash
# Runs a GoogleTest program of windows on a device-sized Wine desktop and passes or fails as its
# tests do. Usage: gui-test.sh BUILD PROGRAM [WIDTHxHEIGHT [TAG]] [-- TEST ARGUMENTS]
#
# On a desktop of its own the program's windows are not managed by the X server's window manager
# (there is none under Xvfb), which spares Wine its two-second wait whenever a window is hidden.
# The exit code does not come back through the desktop, so the XML report decides. The caller's
# environment passes through (VSHELL_GALLERY_DIR, VSHELL_GALLERY_TAG, VSHELL_TEST_LANGID).
set -euo pipefail
build=$(cd "$1" && pwd)
program=$2
size=${3:-240x320}
tag=${4:-$size}
shift $(( $# < 4 ? $# : 4 ))
[[ ${1:-} == -- ]] && shift
here=$(cd "$(dirname "$0")" && pwd)
. "$here/wine-env.sh" "$build"
wine_fixed_layout "$0" "$build" "$program" "$size" "$tag" -- "$@"
trap wine_session_end EXIT
wine_session_begin

results="$build/gui-results"
mkdir -p "$results"
report="$results/$program-$tag.xml"
log="$results/$program-$tag.log"
rm -f "$report"
# Each run on a desktop of its own name, so that no earlier desktop is reused.
timeout 300 "$WINE" explorer "/desktop=$program-$tag-$$,$size" "$build/bin/$program.exe" --gtest_brief=1 \
    "--gtest_output=xml:$(to_windows_path "$report")" "$@" >"$log" 2>&1 || true
if [[ -f "$report" ]] && grep -q '<testsuites [^>]*failures="0"[^>]*errors="0"' "$report"; then
    echo "$program at $tag: $(grep -o '<testsuites tests="[0-9]*"' "$report" | grep -o '[0-9]*') tests passed"
    exit 0
fi
echo "$program at $tag FAILED"
cat "$log"
exit 1
