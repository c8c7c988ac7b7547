#!/usr/bin/env bash
# Installs what building and testing need on a fresh Debian machine; with the
# argument "build", only what building the programs needs. Run as root, or as
# a user who may use sudo.
set -euo pipefail
build_packages=(cmake g++ make)
test_packages=(binutils pkg-config libgtest-dev libgmock-dev libvterm-dev faketime telnet busybox socat util-linux
               dpkg-dev file locales python3 chromium fonts-dejavu-core lintian systemd systemd-container mmdebstrap
               glusterfs-server)
case ${1:-all} in
  build) packages=("${build_packages[@]}") ;;
  all)
    packages=("${build_packages[@]}" "${test_packages[@]}")
    # node and npm for the ENiGMA½ guide's test, from Debian unless some other
    # package already gives the commands.
    command -v node >/dev/null || packages+=(nodejs)
    command -v npm >/dev/null || packages+=(npm)
    ;;
  *) echo "Usage: scripts/install-deps.sh [build]" >&2; exit 2 ;;
esac
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
install_missing() {
  [ ${#missing[@]} -eq 0 ] && return
  local as_root=()
  if [ "$(id -u)" -ne 0 ]; then
    if ! command -v sudo >/dev/null; then
      echo "install-deps.sh: these Debian packages are missing: ${missing[*]}" >&2
      echo "Installing them needs root: run this script as root, or install sudo and allow this user to use it." >&2
      exit 1
    fi
    as_root=(sudo)
  fi
  "${as_root[@]}" apt-get update
  "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y "${missing[@]}"
}
install_missing
[ "${1:-all}" = build ] && exit 0

# The hjson parser ENiGMA½ reads its menus with, from npm, for the guide's test
# (which is skipped where it cannot be had).
node_dir="$(dirname "$0")/../build-deps/node"
if [ ! -d "$node_dir/node_modules/hjson" ]; then
  npm install --no-audit --no-fund --prefix "$node_dir" hjson@3.2.2 ||
    echo "install-deps: hjson could not be installed; the ENiGMA guide's test will be skipped" >&2
fi
