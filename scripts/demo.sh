#!/usr/bin/env bash
# The main job: builds the sample device (or uses the device root given as the second argument) and
# takes a short tour of it with the command-line host vsh, through the shell library's namespaces.
set -euo pipefail
build=${1:-build}
device=${2:-}
here=$(cd "$(dirname "$0")" && pwd)
user_display=${DISPLAY:-}
. "$here/wine-env.sh" "$build"
wine_fixed_layout "$0" "$@"
if [[ -z "$device" ]]; then
    device="$build/sample-device"
    /usr/bin/python3 "$here/sample-device.py" "$device"
fi
root=$(to_windows_path "$device")
trap wine_session_end EXIT
wine_session_begin
step() {
    printf '\n$ vsh %s\n' "$*"
    "$WINE" "$build/bin/vsh.exe" --root "$root" "$@" 2>&1 || true
}
say() { printf '\n# %s\n' "$*"; }

echo "The device's \\ is $device; vsh shows it through VFileShell.dll."
say "The device root: its folders, with the storage card among them"
step ls -l '\'
say "My Documents, folders first, sizes and dates as the shell writes them"
step ls -l '\My Documents'
say "Only the text files (patterns filter files; folders always show)"
step ls '\My Documents' '*.txt'
say "One item in detail"
step stat '\Storage Card'
step stat '\My Documents\Notes.txt'
say "A file's bytes, read through the shell's file stream"
step cat '\My Documents\Notes.txt'
say "Writing: a new folder, a file from the host into it, and the listing"
printf 'Written by the demo on %s\n' "$(date -u +%Y-%m-%d)" >"$build/demo-note.txt"
step mkdir '\Temp\Inbox'
step put "$(to_windows_path "$build/demo-note.txt")" '\Temp\Inbox'
step ls -l -R '\Temp'
say "Copies, moves and deletes run through the shell's engine; questions are answered with --yes"
step cp '\My Documents' '\Temp\Inbox'
step ls -R '\Temp\Inbox'
say "A copy beside the original takes a new name"
step dup '\Temp\Inbox\demo-note.txt'
say "An archive is a folder: files are copied into it and read from it through the engine"
/usr/bin/python3 -c 'import sys, zipfile
with zipfile.ZipFile(sys.argv[1], "w", zipfile.ZIP_DEFLATED) as z: z.writestr("readme.txt", "An archive made on a PC.\r\n")' \
    "$build/demo-archive.zip"
step put "$(to_windows_path "$build/demo-archive.zip")" '\Temp\Inbox'
step cp '\Temp\Inbox\demo-note.txt' '\Temp\Inbox\demo-archive.zip'
step ls -l '\Temp\Inbox\demo-archive.zip'
step cat '\Temp\Inbox\demo-archive.zip\readme.txt'
say "A move to the storage card crosses volumes: copied, then removed here"
step mv --yes '\Temp\Inbox\My Documents' '\Storage Card'
step ls '\Storage Card'
say "A delete goes into the recycle bin of the item's volume, and comes back from it"
step rm --yes '\Storage Card\My Documents\Notes.txt'
step ls -l 'bin:'
step restore 'bin:\Notes.txt'
step ls '\Storage Card\My Documents'
say "Without --yes and without a terminal to ask, nothing that needs a question is done"
step rm '\Temp\Inbox\demo-note.txt'
say "Errors carry the system's own texts, in the desktop's language (the shell's built-in texts are Chinese)"
step cat '\My Documents\missing.txt'
step put "$(to_windows_path "$build/demo-note.txt")" '\Temp\Inbox'
step mkdir '\Temp\bad:name'

say "The windowed host: the same device in the list view, on a 240x320 device screen"
shots="$build/demo-shots"
rm -rf "$shots"
cat >"$build/demo-tour.txt" <<'TOUR'
shot 1-my-documents
open My Pictures
shot 2-my-pictures
up
sort size
shot 3-sorted-by-size
filter s
shot 4-filtered
filter
select Notes.txt
copy
go \Storage Card
paste
select Notes.txt
shot 5-copied-to-the-card
go \Temp\Inbox
open demo-archive.zip
shot 6-inside-an-archive
TOUR
VSHELL_DEVICE_ROOT="$root" timeout 120 "$WINE" explorer "/desktop=demo-tour-$$,240x320" "$build/bin/vexplorer.exe" \
    --lang 0409 --script "$(to_windows_path "$build/demo-tour.txt")" --shots "$(to_windows_path "$shots")" \
    >/dev/null 2>&1 || true
echo "Open a folder, sort by size, filter, copy a file to the storage card, open an archive: one picture per step in $shots"
ls "$shots" 2>/dev/null | sed 's/^/  /'
if [[ -n "$user_display" ]]; then
    say "Your display is open: the host runs on a 240x320 device desktop until you close it"
    VSHELL_DEVICE_ROOT="$root" "$WINE" explorer "/desktop=Vendra,240x320" "$build/bin/vexplorer.exe" --lang 0409 \
        >/dev/null 2>&1 || true
fi
