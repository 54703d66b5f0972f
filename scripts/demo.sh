#!/usr/bin/env bash
# The main job: builds the sample device (or uses the device root given as the first argument) and
# shows it through the shell library with the command-line host.
set -euo pipefail
build=${1:-build}
device=${2:-}
here=$(cd "$(dirname "$0")" && pwd)
. "$here/wine-env.sh" "$build"
if [[ -z "$device" ]]; then
    device="$build/sample-device"
    /usr/bin/python3 "$here/sample-device.py" "$device"
fi
root=$(to_windows_path "$device")
trap wine_session_end EXIT
wine_session_begin
vsh() { "$WINE" "$build/bin/vsh.exe" --root "$root" "$@" 2>&1; }
step() { printf '\n$ vsh %s\n' "$*"; vsh "$@"; }

echo "The device root \\ is $device"
step ls '\'
step ls '\My Documents'
step ls '\Storage Card'
