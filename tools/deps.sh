#!/usr/bin/env bash
# The Debian 12 packages Axtune needs, installed when missing.
#
#   tools/deps.sh [--list] [--demo] [PACKAGE...]
#
# Without --demo: what building, testing and running everything needs (the
# tests, benchmarks and package checks included); --demo: only what building
# and running the program and the simulated drive needs (tools/demo). Further
# packages can be named after it. Says which packages are missing and installs
# them with apt-get, as root or through sudo; without either it prints the one
# command that installs them and exits with status 1. --list prints the
# packages, one a line, and installs nothing.
set -euo pipefail
demo=(g++ cmake ninja-build pkg-config
      qt6-base-dev qt6-serialport-dev libqt6sql6-sqlite qt6-svg-dev libqt6svg6
      libmodbus-dev libsqlite3-dev libfftw3-dev fonts-wqy-microhei qt6-translations-l10n
      qt6-l10n-tools qt6-tools-dev)
# Tests and benchmarks: Google Benchmark, xdg-open for the About box's links,
# appstreamcli and desktop-file-validate for the metainfo and desktop entry.
full=("${demo[@]}" libbenchmark-dev xdg-utils appstream desktop-file-utils)
list=0
if [ "${1:-}" = "--list" ]; then
  list=1
  shift
fi
pkgs=("${full[@]}")
if [ "${1:-}" = "--demo" ]; then
  pkgs=("${demo[@]}")
  shift
fi
pkgs+=("$@")
if [ $list -eq 1 ]; then
  printf '%s\n' "${pkgs[@]}"
  exit 0
fi
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
cmd="apt-get update && apt-get install -y --no-install-recommends ${missing[*]}"
echo "deps.sh: missing Debian packages: ${missing[*]}" >&2
if [ "$(id -u)" -eq 0 ]; then
  sudo=()
elif command -v sudo >/dev/null 2>&1; then
  sudo=(sudo)
else
  echo "deps.sh: not root and no sudo here; install them as root with:" >&2
  echo "  su -c '$cmd'" >&2
  exit 1
fi
echo "deps.sh: installing them (${sudo[*]:-as root} apt-get)" >&2
"${sudo[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
