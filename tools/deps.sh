#!/usr/bin/env bash
# Installs the Debian 12 packages that building, testing and running need,
# only those that are missing. Uses sudo when not run as root.
set -euo pipefail
pkgs=(g++ cmake ninja-build pkg-config
      qt6-base-dev qt6-serialport-dev libqt6sql6-sqlite qt6-svg-dev libqt6svg6
      libmodbus-dev libsqlite3-dev libfftw3-dev libbenchmark-dev fonts-wqy-microhei
      qt6-translations-l10n xdg-utils)
pkgs+=("$@")
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
echo "Installing: ${missing[*]}"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
