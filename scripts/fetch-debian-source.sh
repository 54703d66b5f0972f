#!/usr/bin/env bash
# Fetches a Debian source package into a folder of the project, once, for the build to cross-compile.
# Usage: fetch-debian-source.sh PACKAGE VERSION UPSTREAM_SHA256 DEST
#        fetch-debian-source.sh --mirror      (prints the mirrors it would try, in order)
#
# The mirror is the one the machine's own apt sources name for its release (the one-line form in
# sources.list and *.list, and the deb822 form in *.sources); the project keeps no address of its
# own. apt then runs with a sources list, lists and cache of its own in a scratch folder, so the
# system's apt configuration is not changed. apt checks every downloaded file against the signed
# Sources index (Debian's archive keyring); the upstream tarball must moreover be the one this
# project was built and tested with, or the fetch stops.
set -euo pipefail
# Tests point these at fixtures.
apt_etc=${VSHELL_APT_ETC:-/etc/apt}
os_release=${VSHELL_OS_RELEASE:-/etc/os-release}

if [[ "${1:-}" != "--mirror" ]]; then
    package=$1
    version=$2
    upstream_sha256=$3
    dest=$4
    [[ -f "$dest/.fetched-$version" ]] && exit 0
fi

suite=$(. "$os_release" && echo "${VERSION_CODENAME:-}")
if [[ -z "$suite" ]]; then
    echo "setup: $os_release names no release (VERSION_CODENAME): cannot find a Debian mirror" >&2
    exit 1
fi

# The URIs of the enabled "deb" and "deb-src" sources of one file for the suite, in order.
one_line_mirrors() {
    awk -v suite="$suite" '
        { sub(/#.*/, "") }
        $1 == "deb" || $1 == "deb-src" {
            i = 2
            if ($i ~ /^\[/) { while (i <= NF && $i !~ /\]$/) i++; i++ }
            if ($(i + 1) == suite) print $i
        }' "$1"
}
deb822_mirrors() {
    # Stanzas are separated by blank lines; a field may go on over indented lines.
    awk -v suite="$suite" '
        function flush() {
            if (types ~ /(^| )deb(-src)?( |$)/ && enabled !~ /^(no|false)$/ && (" " suites " ") ~ (" " suite " ")) {
                n = split(uris, list, " ")
                for (k = 1; k <= n; k++) print list[k]
            }
            types = ""; uris = ""; suites = ""; enabled = ""; field = ""
        }
        /^[ \t]*#/ { next }
        /^[ \t]*$/ { flush(); next }
        /^[ \t]/ { if (field == "uris") uris = uris " " $0; else if (field == "suites") suites = suites " " $0; next }
        {
            name = tolower($0); sub(/:.*/, "", name)
            value = $0; sub(/^[^:]*:[ \t]*/, "", value)
            field = name
            if (name == "types") types = value
            else if (name == "uris") uris = value
            else if (name == "suites") suites = value
            else if (name == "enabled") enabled = tolower(value)
        }
        END { flush() }' "$1"
}
# Every source file in the order apt reads them.
apt_mirrors() {
    [[ -f "$apt_etc/sources.list" ]] && one_line_mirrors "$apt_etc/sources.list"
    local f
    for f in "$apt_etc"/sources.list.d/*; do
        [[ -f "$f" ]] || continue
        case "$f" in
        *.list) one_line_mirrors "$f" ;;
        *.sources) deb822_mirrors "$f" ;;
        esac
    done
    return 0
}

# Every candidate once, in apt's order: a source for the release may also be another vendor's
# repository, which holds no Debian source package and fails the keyring check; the next one is tried.
mapfile -t mirrors < <(apt_mirrors | sed 's:/*$::' | awk '!seen[$0]++')
if ((${#mirrors[@]} == 0)); then
    echo "setup: the apt sources of this machine ($apt_etc/sources.list, $apt_etc/sources.list.d/*.list" >&2
    echo "setup: and *.sources) name no enabled Debian mirror for '$suite': add one, then run this again" >&2
    exit 1
fi
if [[ "${1:-}" == "--mirror" ]]; then
    printf '%s\n' "${mirrors[@]}"
    exit 0
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fetched=""
for mirror in "${mirrors[@]}"; do
    rm -rf "$work"/*
    mkdir -p "$work/lists/partial" "$work/cache/archives/partial" "$work/parts"
    echo "deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] $mirror $suite main" >"$work/sources.list"
    apt_private=(-o "Dir::Etc::SourceList=$work/sources.list" -o "Dir::Etc::SourceParts=$work/parts"
                 -o "Dir::State::Lists=$work/lists" -o "Dir::Cache=$work/cache" -o "Debug::NoLocking=1"
                 -o "APT::Sandbox::User=root")
    echo "setup: fetching the $package source package from $mirror ($suite)"
    if apt-get -qq "${apt_private[@]}" update 2>"$work/update.log" &&
        (cd "$work" && apt-get -qq "${apt_private[@]}" source --download-only "$package" >/dev/null 2>"$work/source.log"); then
        fetched=$mirror
        break
    fi
    echo "setup: $mirror has no signed Debian source of $package for $suite: $(tail -1 "$work"/*.log 2>/dev/null | tail -1)" >&2
done
if [[ -z "$fetched" ]]; then
    echo "setup: none of the mirrors of this machine's apt sources gave the $package source package" >&2
    exit 1
fi

tarball=$(ls "$work/${package}_$version".orig.tar.* 2>/dev/null | head -1 || true)
if [[ -z "$tarball" ]]; then
    echo "setup: Debian's $package is not version $version any more:" "$work"/*.dsc >&2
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
echo "setup: $package $version is in $dest"
