#!/usr/bin/env bash
# Fetches Debian's expat source package into third_party/expat/source, once.
#
# apt runs with a sources list, lists and cache of its own in a scratch folder, so the system's apt
# configuration is neither read for sources nor changed. apt checks every downloaded file against the
# signed Sources index (Debian's archive keyring); the upstream tarball must moreover be the one this
# project was built and tested with, or the fetch stops.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
dest="$here/source"
version=2.5.0
upstream_sha256=ab00ee05c7067fd10a35c5d2a4922ebba746ddd50ff83b79c828da17bbdf1757

[[ -f "$dest/.fetched-$version" ]] && exit 0

# The Debian mirror the system already uses for its binary packages.
mirror=$(grep -h -o -E 'https?://[^ ]+/debian/?( |$)' /etc/apt/sources.list /etc/apt/sources.list.d/*.sources \
         /etc/apt/sources.list.d/*.list 2>/dev/null | head -1 | tr -d ' ' || true)
mirror=${mirror:-http://deb.debian.org/debian}
suite=$(. /etc/os-release && echo "${VERSION_CODENAME:-bookworm}")

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/lists/partial" "$work/cache/archives/partial" "$work/parts"
echo "deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] $mirror $suite main" >"$work/sources.list"
apt_private=(-o "Dir::Etc::SourceList=$work/sources.list" -o "Dir::Etc::SourceParts=$work/parts"
             -o "Dir::State::Lists=$work/lists" -o "Dir::Cache=$work/cache" -o "Debug::NoLocking=1"
             -o "APT::Sandbox::User=root")
echo "setup: fetching the expat source package from $mirror ($suite)"
apt-get -qq "${apt_private[@]}" update
(cd "$work" && apt-get -qq "${apt_private[@]}" source --download-only expat >/dev/null)

tarball=$(ls "$work"/expat_"$version".orig.tar.* 2>/dev/null | head -1 || true)
if [[ -z "$tarball" ]]; then
    echo "setup: Debian's expat is not version $version any more:" "$work"/*.dsc >&2
    exit 1
fi
actual=$(sha256sum "$tarball" | cut -d' ' -f1)
if [[ "$actual" != "$upstream_sha256" ]]; then
    echo "setup: $tarball has SHA-256 $actual, expected $upstream_sha256" >&2
    exit 1
fi
# dpkg-source checks the other files against the .dsc and applies Debian's patches.
(cd "$work" && dpkg-source -x ./*.dsc unpacked >/dev/null 2>"$work/dpkg-source.log") || { cat "$work/dpkg-source.log" >&2; exit 1; }
rm -rf "$dest"
mv "$work/unpacked" "$dest"
touch "$dest/.fetched-$version"
echo "setup: expat $version is in $dest"
