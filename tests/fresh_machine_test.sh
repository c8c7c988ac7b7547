#!/usr/bin/env bash
# The README's first command on a fresh machine: a minimal Debian 12 root
# (mmdebstrap), with a copy of the sources and nothing installed for them,
# where fresh_demo runs scripts/demo.sh on a terminal; a plain configure
# there then says that the tests are left out. Everything lives in a
# directory of the build tree, removed at the end. Exit status 77 (skipped)
# only where the root cannot be made or a container not run.
# Usage: fresh_machine_test.sh SOURCE_DIR BUILD_DIR FRESH_DEMO_PROGRAM
set -euo pipefail
source=$1
build=$2
demo=$3
source "$(dirname "$0")/container_support.sh"
need_root_and_tools mmdebstrap systemd-nspawn git
work=$(mktemp -d "$build/fresh-machine.XXXXXX")
trap 'rm -rf "$work"' EXIT
root=$work/root

make_debian_root "$root" ""
mkdir "$root/src"
# The sources as the working tree has them, without build directories.
(cd "$source" && git ls-files -z --cached --others --exclude-standard | tar --null -T - -c) | tar -C "$root/src" -x

if ! systemd-nspawn -q -D "$root" "${nspawn_registration[@]}" /bin/true >"$work/nspawn.log" 2>&1; then
  tail -n 5 "$work/nspawn.log"
  skip "systemd-nspawn cannot run a container here"
fi
TARVELL_FRESH_ROOT=$root TARVELL_NSPAWN_OPTIONS="${nspawn_registration[*]}" timeout 1200 "$demo"

configured=$(systemd-nspawn -q -D "$root" "${nspawn_registration[@]}" --chdir=/src cmake -S . -B build 2>&1)
if ! grep -q "Tests left out: no GoogleTest" <<<"$configured"; then
  echo "a configure without GoogleTest and libvterm does not say the tests are left out:"
  echo "$configured"
  exit 1
fi
echo "fresh machine: the demo installed what it needs, built and started; the tests were left out"
