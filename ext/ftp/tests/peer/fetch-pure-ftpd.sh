#!/usr/bin/env bash
# pure-ftpd cannot be installed beside vsftpd (both provide ftp-server): its Debian packages are
# downloaded (apt checks them against the signed package lists) and unpacked into a folder of the
# peer tests, once. Its libraries come from scripts/packages.txt.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
dest="$here/pure-ftpd"
[[ -x "$dest/usr/sbin/pure-ftpd" && -x "$dest/usr/bin/pure-pw" ]] && exit 0
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
chmod 755 "$work"
echo "setup: unpacking pure-ftpd for the FTP peer tests"
(cd "$work" && apt-get download -qq pure-ftpd pure-ftpd-common >/dev/null 2>"$work/download.log") ||
    { cat "$work/download.log" >&2; exit 1; }
rm -rf "$dest"
mkdir -p "$dest"
for deb in "$work"/*.deb; do dpkg-deb -x "$deb" "$dest"; done
