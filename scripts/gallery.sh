#!/usr/bin/env bash
# Shows the gallery dialog on Wine virtual desktops of device sizes (240x320, 480x640 and landscape
# 320x240) and writes a screenshot of each to BUILD/gallery/dialog-WxH.png. Fails when a screenshot
# could not be taken or does not show the progress bar and the soft-key bar.
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
. "$here/wine-env.sh" "$build"
wine_fixed_layout "$0" "$@"
trap wine_session_end EXIT
wine_session_begin
mkdir -p "$build/gallery"
status=0
for size in 240x320 480x640 320x240; do
    shot="$build/gallery/dialog-$size.png"
    rm -f "$shot" "$shot.ok"
    # Each size on a desktop of its own name, so that no earlier desktop is reused.
    timeout 60 "$WINE" explorer "/desktop=Gallery$size,$size" "$build/bin/gallery.exe" \
        --shot "$(to_windows_path "$shot")" >>"$build/gallery/gallery.log" 2>&1 || true
    if [[ -f "$shot.ok" ]]; then
        echo "gallery: $shot"
    else
        echo "gallery: no good screenshot at $size (see $build/gallery/gallery.log)"
        status=1
    fi
done
exit $status
