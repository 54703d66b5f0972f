#!/usr/bin/env bash
# The source fetch takes its mirror from the machine's apt sources, in both of apt's forms, and stops
# with a message when they name none. Fixtures stand in for /etc/apt; the addresses are examples.
set -uo pipefail
fetch="$(cd "$(dirname "$0")/.." && pwd)/fetch-debian-source.sh"
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
failures=0

# check NAME EXPECTED-MIRRORS (in order, one per line; empty: the fetch must refuse) with the
# fixture in $root/NAME.
check() {
    local name=$1 expected=$2 got status
    echo "VERSION_CODENAME=bookworm" >"$root/$name/os-release"
    got=$(VSHELL_APT_ETC="$root/$name/apt" VSHELL_OS_RELEASE="$root/$name/os-release" "$fetch" --mirror 2>"$root/$name/err")
    status=$?
    if [[ -z "$expected" ]]; then
        if [[ $status -eq 0 || ! -s "$root/$name/err" ]]; then
            echo "FAIL $name: expected a refusal with a message, got status $status and '$got'"
            failures=$((failures + 1))
        fi
    elif [[ $status -ne 0 || "$got" != "$expected" ]]; then
        echo "FAIL $name: expected '$expected', got status $status and '$got': $(cat "$root/$name/err")"
        failures=$((failures + 1))
    fi
}
fixture() { mkdir -p "$root/$1/apt/sources.list.d"; cat >"$root/$1/apt/$2"; }

# One-line form: comments, other suites and options in brackets are passed over.
fixture one-line sources.list <<'LIST'
# deb http://commented.example/debian bookworm main
deb http://old.example/debian bullseye main
deb [arch=amd64 signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] http://one.example/debian/ bookworm main contrib
deb http://security.example/debian-security bookworm-security main
LIST
check one-line http://one.example/debian

# Options with blanks inside the brackets.
fixture spaced sources.list.d/a.list <<'LIST'
deb [ arch=amd64 trusted=no ] http://spaced.example/debian bookworm main
LIST
check spaced http://spaced.example/debian

# deb822: a disabled stanza, a stanza for another suite, several URIs and continued fields.
fixture deb822 sources.list.d/debian.sources <<'SOURCES'
Types: deb
URIs: http://disabled.example/debian
Suites: bookworm
Components: main
Enabled: no

Types: deb
# http://snapshot.example/archive/debian/20250520T000000Z
URIs: http://security.example/debian-security
Suites: bookworm-security
Components: main

Types: deb deb-src
URIs: http://first.example/debian
 http://second.example/debian
Suites: bookworm
 bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SOURCES
check deb822 "$(printf 'http://first.example/debian\nhttp://second.example/debian')"

# Every source for the release is a candidate, in apt's order (files sorted by name), each once.
fixture many sources.list <<'LIST'
deb http://one.example/debian bookworm main
LIST
fixture many sources.list.d/a-vendor.list <<'LIST'
deb [signed-by=/usr/share/keyrings/vendor.gpg] https://vendor.example/repo bookworm main
deb http://one.example/debian/ bookworm contrib
LIST
fixture many sources.list.d/b.sources <<'SOURCES'
Types: deb
URIs: http://two.example/debian
Suites: bookworm
Components: main
SOURCES
check many "$(printf 'http://one.example/debian\nhttps://vendor.example/repo\nhttp://two.example/debian')"

# Files that are not apt sources are not read.
fixture ignored sources.list.d/other.sources.disabled <<'SOURCES'
Types: deb
URIs: http://ignored.example/debian
Suites: bookworm
SOURCES
check ignored ""

# Nothing at all.
mkdir -p "$root/empty/apt"
check empty ""

if ((failures > 0)); then exit 1; fi
echo "apt mirror: all cases passed"
