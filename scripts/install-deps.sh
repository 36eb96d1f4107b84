#!/usr/bin/env bash
# Installs the Debian packages the build needs, when they are missing.
# As root it uses apt-get; otherwise it names the packages to install.
set -euo pipefail

packages=(cmake make g++ pkg-config libjsoncpp-dev libgtest-dev libgmock-dev libcli11-dev libbenchmark-dev
          libcpp-httplib-dev libssl-dev libcurl4-openssl-dev libmicrohttpd-dev libgnutls28-dev libpugixml-dev curl help2man
          iproute2 nftables)
packages+=("$@")
# The outside ONVIF client's test runs on node; a node from elsewhere serves as well.
if ! command -v node >/dev/null 2>&1 || ! command -v npm >/dev/null 2>&1; then
  packages+=(nodejs npm)
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ]; then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
else
  echo "Missing packages: ${missing[*]}" >&2
  echo "Install them with: sudo apt-get install ${missing[*]}" >&2
  exit 1
fi
