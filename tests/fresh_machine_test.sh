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
skip() {
  echo "skipped: $*"
  exit 77
}
[ "$(id -u)" -eq 0 ] || skip "making a root and running a container in it needs root"
for tool in mmdebstrap systemd-nspawn git; do
  command -v "$tool" >/dev/null || { echo "$tool is missing: scripts/install-deps.sh installs it"; exit 1; }
done
work=$(mktemp -d "$build/fresh-machine.XXXXXX")
trap 'rm -rf "$work"' EXIT
root=$work/root

if ! timeout 600 mmdebstrap --variant=apt bookworm "$root" >"$work/mmdebstrap.log" 2>&1; then
  tail -n 5 "$work/mmdebstrap.log"
  skip "mmdebstrap could not make a Debian root"
fi
mkdir "$root/src"
# The sources as the working tree has them, without build directories.
(cd "$source" && git ls-files -z --cached --others --exclude-standard | tar --null -T - -c) | tar -C "$root/src" -x

# Without systemd on this machine there is no scope to make nor machine to register.
nspawn_options=""
[ -d /run/systemd/system ] || nspawn_options="--register=no --keep-unit"
if ! systemd-nspawn -q -D "$root" $nspawn_options /bin/true >"$work/nspawn.log" 2>&1; then
  tail -n 5 "$work/nspawn.log"
  skip "systemd-nspawn cannot run a container here"
fi
TARVELL_FRESH_ROOT=$root TARVELL_NSPAWN_OPTIONS=$nspawn_options timeout 1200 "$demo"

configured=$(systemd-nspawn -q -D "$root" $nspawn_options --chdir=/src cmake -S . -B build 2>&1)
if ! grep -q "Tests left out: no GoogleTest" <<<"$configured"; then
  echo "a configure without GoogleTest and libvterm does not say the tests are left out:"
  echo "$configured"
  exit 1
fi
echo "fresh machine: the demo installed what it needs, built and started; the tests were left out"
