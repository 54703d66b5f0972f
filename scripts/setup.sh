#!/usr/bin/env bash
# Installs the Debian packages listed in scripts/packages.txt that are missing, and fetches the
# source packages the build cross-compiles. Safe to run again: when everything is present it only
# checks and returns.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
mapfile -t wanted < <(grep -v -E '^\s*(#|$)' "$here/packages.txt")

missing=()
for pkg in "${wanted[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$pkg")
done
sudo=""
if [[ $(id -u) -ne 0 ]]; then sudo="sudo"; fi
if ((${#missing[@]} > 0)); then
  echo "setup: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -qq
  $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
  echo "setup: done"
fi

# Sources that Debian ships only as Linux builds, fetched once and cross-built by the build.
"$here/fetch-debian-source.sh" mbedtls 2.28.3 3b4953aa55a681e084d31892d9904cc5328d6b4958ea57b90ae4b4f94ae69a8d \
    "$here/../third_party/mbedtls/source"
"$here/fetch-debian-source.sh" expat 2.5.0 ab00ee05c7067fd10a35c5d2a4922ebba746ddd50ff83b79c828da17bbdf1757 \
    "$here/../third_party/expat/source"
# The FTP peer that cannot be installed beside vsftpd.
"$here/../ext/ftp/tests/peer/fetch-pure-ftpd.sh"
