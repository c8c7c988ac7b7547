#!/usr/bin/env bash
# The files that `cmake --install` and the Debian package put where the manual
# page and the guides say: the programs, both manual pages, the guides, the
# example configurations and the systemd units.
set -euo pipefail
build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

expected=(
  usr/bin/tarvell
  usr/bin/tarvdump
  usr/share/man/man1/tarvell.1
  usr/share/man/man1/tarvdump.1
  usr/share/doc/tarvell/README.md
  usr/share/doc/tarvell/synchronet.md
  usr/share/doc/tarvell/mystic.md
  usr/share/doc/tarvell/enigma.md
  usr/share/doc/tarvell/wwiv.md
  usr/share/doc/tarvell/systemd.md
  usr/share/doc/tarvell/serial-modem.md
  usr/share/doc/tarvell/examples/door.cfg
  usr/share/doc/tarvell/examples/systemd/door.cfg
  usr/share/doc/tarvell/examples/systemd/DOOR32.SYS
  usr/lib/systemd/system/tarvell.socket
  usr/lib/systemd/system/tarvell@.service
)
failed=0
check() {  # what, listing of paths
  local what=$1 listing=$2
  for path in "${expected[@]}"; do
    if ! grep -qx "$path" <<<"$listing"; then
      echo "$what lacks $path"
      failed=1
    fi
  done
}

DESTDIR="$work/stage" cmake --install "$build" --prefix /usr >/dev/null
check "cmake --install" "$(cd "$work/stage" && find . -type f | sed 's|^\./||')"
version=$("$work/stage/usr/bin/tarvell" --version)
[ "$version" = "tarvell 1.03" ] || { echo "installed tarvell says: $version"; failed=1; }

(cd "$build" && cpack -G DEB -B "$work/package" >/dev/null)
deb=$(ls "$work"/package/tarvell_*.deb)
check "the package" "$(dpkg-deb -c "$deb" | awk '{print $6}' | sed 's|^\./||')"
[ "$(dpkg-deb -f "$deb" Package)" = tarvell ] || { echo "package name: $(dpkg-deb -f "$deb" Package)"; failed=1; }
dpkg-deb -f "$deb" Depends | grep -q libc6 || { echo "the package names no libc6 dependency"; failed=1; }

[ "$failed" -eq 0 ] || exit 1
echo "package: every file where the manual says"
