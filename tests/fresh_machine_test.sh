#!/usr/bin/env bash
# The README's first command on a fresh machine: a minimal Debian 12 root
# (mmdebstrap), with a copy of the sources and nothing installed for them,
# where fresh_demo runs scripts/demo.sh on a terminal; a plain configure
# there then says that the tests are left out. scripts/install-deps.sh, as a
# user without sudo, says what it needs and installs nothing; as a user who
# may use sudo, it installs through sudo. Everything lives in a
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
# A command in the root, on pipes (no terminal, so that nothing in it can wait for a password).
in_root() { timeout 600 systemd-nspawn -q --pipe -D "$root" "${nspawn_registration[@]}" --chdir=/src "$@"; }

refused=$(in_root --user=nobody bash scripts/install-deps.sh build 2>&1) && status=0 || status=$?
if [ "$status" -ne 1 ] || ! grep -q "Installing them needs root" <<<"$refused"; then
  echo "install-deps.sh as a user without sudo (exit status $status):"
  echo "$refused"
  exit 1
fi

TARVELL_FRESH_ROOT=$root TARVELL_NSPAWN_OPTIONS="${nspawn_registration[*]}" timeout 1200 "$demo"

# make goes again, for a user who may use sudo to put it back.
in_root sh -ec 'apt-get install -y -q sudo >/dev/null
  useradd -m sysop
  echo "sysop ALL=(ALL) NOPASSWD: ALL" >/etc/sudoers.d/sysop
  apt-get remove -y -q make >/dev/null'
in_root --user=sysop bash scripts/install-deps.sh build >"$work/sudo.log" 2>&1 || { cat "$work/sudo.log"; exit 1; }
in_root dpkg-query -W -f='${Status}' make | grep -q "install ok installed" ||
  { cat "$work/sudo.log"; echo "install-deps.sh through sudo did not install make"; exit 1; }

configured=$(in_root cmake -S . -B build 2>&1)
if ! grep -q "Tests left out: no GoogleTest" <<<"$configured"; then
  echo "a configure without GoogleTest and libvterm does not say the tests are left out:"
  echo "$configured"
  exit 1
fi
echo "fresh machine: the demo installed what it needs, built and started; the tests were left out;"
echo "install-deps.sh refused without sudo and installed through it"
