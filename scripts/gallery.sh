#!/usr/bin/env bash
# The gallery: every window of the suite on device-sized Wine desktops, in each language, written to
# BUILD/gallery as PNG files for a person to look at.
#
# - The support library's sample dialog (gallery.exe) at 240x320, 480x640 and landscape 320x240.
# - The GUI test programs at 240x320 (96 DPI) and 480x640 (192 DPI, as on VGA handhelds), once with
#   the built-in Chinese texts (tag "zh") and once with the English module ("en"). They run their
#   tests there (each run must pass) and write a picture of each window as it shows
#   (testing_support::GalleryShot): BUILD/gallery/<window>-<size>-<language>.png.
# - The touch list's tests once more in landscape, 320x240.
#
# The screen density is a setting of the prefix that every program reads when it starts, so the
# test that runs this script runs alone (ctest RUN_SERIAL) and the density goes back to 96 at the end.
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
. "$here/wine-env.sh" "$build"
wine_fixed_layout "$0" "$@"

gallery="$build/gallery"
log="$gallery/gallery.log"

set_dpi() {
    "$WINE" reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$1" /f >>"$log" 2>&1
}

finish() {
    set_dpi 96 || true
    wine_session_end
}
trap finish EXIT
wine_session_begin
mkdir -p "$gallery"
rm -f "$gallery"/*.png "$gallery"/*.ok "$gallery"/*.xml
: >"$log"
status=0

# The support library's dialog checks its own picture and leaves FILE.ok when it looks right.
set_dpi 96
for size in 240x320 480x640 320x240; do
    shot="$gallery/dialog-$size.png"
    [[ $size == 480x640 ]] && set_dpi 192
    timeout 60 "$WINE" explorer "/desktop=Gallery$size,$size" "$build/bin/gallery.exe" \
        --shot "$(to_windows_path "$shot")" >>"$log" 2>&1 || true
    [[ $size == 480x640 ]] && set_dpi 96
    if [[ -f "$shot.ok" ]]; then
        echo "gallery: $shot"
    else
        echo "gallery: no good screenshot at $size (see $log)"
        status=1
    fi
done

# The GUI tests of each library, on each device screen and in each language.
programs=(shell_gui_tests zipshell_gui_tests)
for program in "${programs[@]}"; do
    for screen in 240x320:96 480x640:192; do
        size=${screen%%:*}
        set_dpi "${screen##*:}"
        for language in zh:0804 en:0409; do
            tag="$size-${language%%:*}"
            if VSHELL_GALLERY_DIR="$(to_windows_path "$gallery")" VSHELL_GALLERY_TAG="$tag" \
                VSHELL_TEST_LANGID="${language##*:}" "$here/gui-test.sh" "$build" "$program" "$size" "$tag" \
                >>"$log" 2>&1; then
                echo "gallery: $program at $tag passed"
            else
                echo "gallery: $program at $tag FAILED (see $log)"
                status=1
            fi
        done
    done
    set_dpi 96
done

# The touch list also in landscape (320x240 at 96 DPI), in both languages: only its own tests, the
# dialogs are laid out for portrait screens.
for language in zh:0804 en:0409; do
    tag="320x240-${language%%:*}"
    if VSHELL_GALLERY_DIR="$(to_windows_path "$gallery")" VSHELL_GALLERY_TAG="$tag" \
        VSHELL_TEST_LANGID="${language##*:}" "$here/gui-test.sh" "$build" shell_gui_tests 320x240 "$tag" \
        -- --gtest_filter='TouchList*' >>"$log" 2>&1; then
        echo "gallery: the touch list at $tag passed"
    else
        echo "gallery: the touch list at $tag FAILED (see $log)"
        status=1
    fi
done
# The windowed host on the sample device, at both sizes and in both languages: the list in its
# views, sorted, filtered, and on the storage card.
device="$gallery/device"
rm -rf "$device"
/usr/bin/python3 "$here/sample-device.py" "$device" >>"$log" 2>&1
for screen in 240x320:96 480x640:192; do
    size=${screen%%:*}
    set_dpi "${screen##*:}"
    for language in zh:0804 en:0409; do
        tag="$size-${language%%:*}"
        cat >"$gallery/explorer-$tag.txt" <<TOUR
shot explorer-details-$tag
select Notes.txt
menu explorer-menu-$tag
view icons
shot explorer-icons-$tag
view small
shot explorer-small-icons-$tag
view details
sort size
filter s
shot explorer-filtered-$tag
filter
go \Storage Card
shot explorer-storage-card-$tag
TOUR
        VSHELL_DEVICE_ROOT="$(to_windows_path "$device")" timeout 120 "$WINE" explorer "/desktop=Explorer$tag,$size" \
            "$build/bin/vexplorer.exe" --lang "${language##*:}" --script "$(to_windows_path "$gallery/explorer-$tag.txt")" \
            --shots "$(to_windows_path "$gallery")" >>"$log" 2>&1 || true
        if [[ -f "$gallery/explorer-storage-card-$tag.png" ]]; then
            echo "gallery: the windowed host at $tag"
        else
            echo "gallery: the windowed host at $tag wrote no pictures (see $log)"
            status=1
        fi
        rm -f "$gallery/explorer-$tag.txt"
    done
done
set_dpi 96
rm -rf "$device"
ls "$gallery"/*.png | sed 's/^/gallery: /'
exit $status
