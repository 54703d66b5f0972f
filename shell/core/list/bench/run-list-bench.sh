#!/usr/bin/env bash
# Runs the touch list's bench on a 480x640 Wine desktop at 192 DPI (a VGA handheld) and prints its
# figures. Usage: run-list-bench.sh BUILD. Fails when a figure misses its goal.
set -euo pipefail
build=$(cd "$1" && pwd)
scripts=$(cd "$(dirname "$0")/../../../../scripts" && pwd)
. "$scripts/wine-env.sh" "$build"
wine_fixed_layout "$0" "$@"

results="$build/bench-list"
mkdir -p "$results"
report="$results/touch-list.txt"
log="$results/touch-list.log"
rm -f "$report"

set_dpi() {
    "$WINE" reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$1" /f >>"$log" 2>&1
}
finish() {
    set_dpi 96 || true
    wine_session_end
}
trap finish EXIT
wine_session_begin
: >"$log"
set_dpi 192
# The exit code does not come back through the desktop: the report's last line says.
timeout 300 "$WINE" explorer "/desktop=ListBench-$$,480x640" "$build/bin/touch_list_bench.exe" \
    "$(to_windows_path "$report")" >>"$log" 2>&1 || true
if [[ ! -f "$report" ]]; then
    echo "bench: touch list wrote no report (see $log)"
    exit 1
fi
cat "$report"
grep -q "met its goals" "$report"
