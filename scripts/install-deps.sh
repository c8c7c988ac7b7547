#!/usr/bin/env bash
# Installs what building and testing need on a fresh Debian machine.
set -euo pipefail
packages=(cmake g++ binutils make pkg-config libgtest-dev libgmock-dev libvterm-dev faketime telnet busybox socat util-linux dpkg-dev file locales
          python3 chromium fonts-dejavu-core)
# node and npm for the ENiGMA½ guide's test, from Debian unless some other
# package already gives the commands.
command -v node >/dev/null || packages+=(nodejs)
command -v npm >/dev/null || packages+=(npm)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo_cmd=()
  [ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y "${missing[@]}"
fi

# The hjson parser ENiGMA½ reads its menus with, from npm, for the guide's test
# (which is skipped where it cannot be had).
node_dir="$(dirname "$0")/../build-deps/node"
if [ ! -d "$node_dir/node_modules/hjson" ]; then
  npm install --no-audit --no-fund --prefix "$node_dir" hjson@3.2.2 ||
    echo "install-deps: hjson could not be installed; the ENiGMA guide's test will be skipped" >&2
fi
