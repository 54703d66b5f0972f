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
"$here/../third_party/mbedtls/fetch-source.sh"
"$here/../third_party/expat/fetch-source.sh"
# The FTP peer that cannot be installed beside vsftpd.
"$here/../ext/ftp/tests/peer/fetch-pure-ftpd.sh"
