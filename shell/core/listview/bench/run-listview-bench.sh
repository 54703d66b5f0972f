#!/usr/bin/env bash
# Runs the list view's bench on a 240x320 Wine desktop and prints its figures, with `ls -l` of the
# same 10,000 files as the peer of the real folder. Usage: run-listview-bench.sh BUILD. Fails when a
# figure misses its goal.
set -euo pipefail
build=$(cd "$1" && pwd)
scripts=$(cd "$(dirname "$0")/../../../../scripts" && pwd)
. "$scripts/wine-env.sh" "$build"
wine_fixed_layout "$0" "$@"

work="$build/bench-listview"
rm -rf "$work"
mkdir -p "$work/device/Many" "$work/device/Pictures"
report="$work/report.txt"
log="$work/bench.log"
# 10,000 files of a few sizes, as a folder of downloads or photos would hold.
/usr/bin/python3 - "$work/device/Many" <<'PY'
import os, sys
for i in range(10000):
    with open(os.path.join(sys.argv[1], "file %05d.dat" % i), "wb") as f:
        f.write(b"x" * (i % 500))
PY
trap wine_session_end EXIT
wine_session_begin
VSHELL_DEVICE_ROOT="$(to_windows_path "$work/device")" timeout 300 "$WINE" explorer "/desktop=ListViewBench-$$,240x320" \
    "$build/bin/listview_bench.exe" "$(to_windows_path "$report")" '\Many' '\Pictures' >"$log" 2>&1 || true
if [[ ! -f "$report" ]]; then
    echo "bench: list view wrote no report (see $log)"
    exit 1
fi
cat "$report"
# The peer: GNU ls reading the same folder with sizes and dates.
ours=$(grep "a real folder" "$report" | grep -o '[0-9.]* s ' | head -1 | tr -d ' s')
/usr/bin/python3 - "$work/device/Many" "$ours" <<'PY'
import subprocess, sys, time
start = time.monotonic()
subprocess.run(["ls", "-l", sys.argv[1]], stdout=subprocess.DEVNULL, check=True)
peer = time.monotonic() - start
ours = float(sys.argv[2])
print("bench: list view 10,000-file folder ratio %.2f (%.3f s against ls -l %.3f s)" % (ours / peer, ours, peer))
PY
grep -q "met its goals" "$report"
