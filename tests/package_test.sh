#!/usr/bin/env bash
# The files that `cmake --install` and the Debian package put where the manual
# page and the guides say: the programs, both manual pages, the guides, the
# example configurations, the systemd units and the service's user. The
# package passes lintian without an error, its programs are stripped (the
# build tree's keep their debug information) and built hardened, and the
# service unit is rated 4.0 or less by systemd-analyze security.
set -euo pipefail
build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

expected=(
  usr/bin/tarvell
  usr/bin/tarvdump
  usr/share/man/man1/tarvell.1.gz
  usr/share/man/man1/tarvdump.1.gz
  usr/share/doc/tarvell/copyright
  usr/share/doc/tarvell/changelog.gz
  usr/share/doc/tarvell/README.md
  usr/share/doc/tarvell/synchronet.md
  usr/share/doc/tarvell/mystic.md
  usr/share/doc/tarvell/enigma.md
  usr/share/doc/tarvell/wwiv.md
  usr/share/doc/tarvell/systemd.md
  usr/share/doc/tarvell/serial-modem.md
  usr/share/doc/tarvell/several-hosts.md
  usr/share/doc/tarvell/examples/door.cfg
  usr/share/doc/tarvell/examples/systemd/door.cfg
  usr/share/doc/tarvell/examples/systemd/DOOR32.SYS
  usr/lib/systemd/system/tarvell.socket
  usr/lib/systemd/system/tarvell@.service
  usr/lib/systemd/system/tarvell-check.service
  usr/lib/systemd/system/tarvell-check.timer
  usr/lib/sysusers.d/tarvell.conf
  usr/lib/tmpfiles.d/tarvell.conf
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

for tool in lintian systemd-analyze readelf; do
  command -v "$tool" >/dev/null || { echo "$tool is missing: scripts/install-deps.sh installs it"; exit 1; }
done
lintian_report=$(lintian --no-tag-display-limit "$deb" 2>&1 | grep -v 'running with root privileges' || true)
if grep -q '^E:' <<<"$lintian_report"; then
  echo "lintian finds errors in the package:"
  echo "$lintian_report"
  failed=1
fi

dpkg-deb -x "$deb" "$work/unpacked"
# Each listing is read whole: grep -q could end it early, and pipefail count that as a failure.
hardened() {  # what, program
  local what=$1 program=$2 header dynamic segments symbols
  header=$(readelf -h "$program") dynamic=$(readelf -d "$program")
  segments=$(readelf -l "$program") symbols=$(readelf -W --dyn-syms "$program")
  grep -q 'Type: *DYN' <<<"$header" || { echo "$what is not position-independent"; failed=1; }
  grep -q 'BIND_NOW' <<<"$dynamic" || { echo "$what is not linked with -z now"; failed=1; }
  grep -q 'GNU_RELRO' <<<"$segments" || { echo "$what is not linked with -z relro"; failed=1; }
  grep -q '__[a-z]*_chk' <<<"$symbols" || { echo "$what calls no checked (fortified) function"; failed=1; }
}
has_debug_information() { grep -q '\.debug_info' <<<"$(readelf -S "$1")"; }
for program in tarvell tarvdump; do
  packaged=$work/unpacked/usr/bin/$program
  hardened "the package's $program" "$packaged"
  if has_debug_information "$packaged"; then echo "the package's $program is not stripped"; failed=1; fi
done
has_debug_information "$build/door/tarvell" || { echo "the build tree's tarvell lost its debug information"; failed=1; }

exposure=$(systemd-analyze security --offline=yes "$work/unpacked/usr/lib/systemd/system/tarvell@.service" 2>&1 |
  sed -n 's/.*Overall exposure level for [^:]*: \([0-9.]*\).*/\1/p')
if [ -z "$exposure" ] || ! awk -v e="$exposure" 'BEGIN { exit !(e <= 4.0) }'; then
  echo "systemd-analyze security rates tarvell@.service ${exposure:-(no rating)}, above 4.0"
  failed=1
fi

[ "$failed" -eq 0 ] || exit 1
echo "package: every file where the manual says, lintian clean, hardened, service exposure $exposure"
