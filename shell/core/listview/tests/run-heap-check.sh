#!/usr/bin/env bash
# Views destroyed while their loader decodes, under Wine's heap checking: the run passes only when
# the tests pass and the heap reported nothing. Usage: run-heap-check.sh BUILD.
set -euo pipefail
build=$(cd "$1" && pwd)
scripts=$(cd "$(dirname "$0")/../../../../scripts" && pwd)
WINEDEBUG=warn+heap,err+heap "$scripts/gui-test.sh" "$build" listview_gui_tests 240x320 heap-check \
    -- --gtest_filter='ListViewThumbnailTest.*:ListViewTest.TheOverrideTable*'
log="$build/gui-results/listview_gui_tests-heap-check.log"
if grep -E "(warn|err):heap" "$log"; then
    echo "listview heap check: the heap reported the lines above"
    exit 1
fi
echo "listview heap check: nothing reported"
