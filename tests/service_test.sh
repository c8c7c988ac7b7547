#!/usr/bin/env bash
# The telnet service as a sysop sets it up, on real systemd: the package is
# built and installed into a minimal Debian root, which boots with
# systemd-nspawn on a private network (nothing but its own loopback). The
# guide's set-up enables tarvell.socket; service_calls then runs the guide's
# sysop command and two telnet callers at once, watched by the sysop as the
# service's user; the journal must hold both calls under their own nodes.
# Everything lives in a directory of the build tree, removed at the end.
# Exit status 77 (skipped) only where a container cannot be made or booted.
# Usage: service_test.sh BUILD_DIR SERVICE_CALLS_PROGRAM
set -euo pipefail
build=$1
calls=$2
source "$(dirname "$0")/container_support.sh"
need_root_and_tools mmdebstrap systemd-nspawn nsenter telnet

work=$(mktemp -d "$build/service-test.XXXXXX")
machine=tarvell-test-${work##*.}-$$
root=$work/root
nspawn=
leader=
cleanup() {
  if [ -n "$nspawn" ] && kill -0 "$nspawn" 2>/dev/null; then
    kill -TERM "$nspawn"  # the container shuts down in order
    for _ in $(seq 1 60); do
      kill -0 "$nspawn" 2>/dev/null || break
      sleep 0.5
    done
    kill -KILL "$nspawn" 2>/dev/null || true
    # The end of a container's init ends every process in it.
    [ -n "$leader" ] && kill -KILL "$leader" 2>/dev/null || true
  fi
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
failed=0
fail() {
  echo "$*"
  failed=1
}

(cd "$build" && cpack -G DEB -B "$work/package" >/dev/null)
deb=$(ls "$work"/package/tarvell_*.deb)
make_debian_root "$root" systemd,systemd-sysv,dbus,sudo
echo "$machine" >"$root/etc/hostname"
printf '127.0.0.1 localhost %s\n' "$machine" >"$root/etc/hosts"
cp "$deb" "$root/var/tmp/tarvell.deb"  # the container has a /tmp of its own

systemd-nspawn --quiet -D "$root" -M "$machine" --private-network "${nspawn_registration[@]}" --console=read-only -b \
  >"$work/boot.log" 2>&1 &
nspawn=$!
for _ in $(seq 1 60); do
  leader=$(pgrep -P "$nspawn" | head -n 1 || true)
  [ -n "$leader" ] && break
  kill -0 "$nspawn" 2>/dev/null || break
  sleep 0.5
done
if [ -z "$leader" ]; then
  tail -n 5 "$work/boot.log"
  skip "systemd-nspawn could not start a container here"
fi
in_container() { nsenter -t "$leader" -a -- env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin TERM=xterm "$@"; }
# Until its manager answers, systemctl says "offline".
deadline=$((SECONDS + 180))
state=
until [ "$state" = running ] || [ "$state" = degraded ]; do
  if [ "$SECONDS" -ge "$deadline" ]; then
    tail -n 20 "$work/boot.log"
    echo "the container did not boot in 180 s: ${state:-no answer}"
    exit 1
  fi
  sleep 1
  state=$(timeout 60 nsenter -t "$leader" -a -- systemctl is-system-running --wait 2>&1 || true)
done

# The callers reach the container on its loopback, which its systemd brings
# up; a container inside another container may not get to.
lo_flags=$(nsenter -t "$leader" -n -m cat /sys/class/net/lo/flags 2>/dev/null || echo 0)
[ $((lo_flags & 1)) -eq 1 ] || skip "the container's loopback is down (no network administration here?)"

# The package and the guide's set-up (docs/systemd.md).
in_container dpkg -i /var/tmp/tarvell.deb >"$work/dpkg.log" 2>&1 || { cat "$work/dpkg.log"; exit 1; }
in_container sh -ec 'mkdir -p /etc/tarvell
  cp /usr/share/doc/tarvell/examples/systemd/* /etc/tarvell/
  systemctl enable --now tarvell.socket'
in_container systemctl is-active --quiet tarvell.socket || fail "tarvell.socket is not listening"

TARVELL_SERVICE_LEADER=$leader TARVELL_SERVICE_ROOT=$root timeout 600 "$calls" || failed=1

owner=$(in_container stat -c %U /var/lib/tarvell/tarvell.dat 2>&1 || true)
[ "$owner" = tarvell ] || fail "the list belongs to $owner, not the service's user"
journal=$(in_container journalctl -u 'tarvell@*' --no-pager -o cat 2>&1 || true)
for node in 1 2; do
  grep -Eq "node $node( pid [0-9]+)?: call start: Guest Caller" <<<"$journal" || fail "the journal lacks node $node's call"
done
[ "$(grep -c ': call end: the caller quit' <<<"$journal")" -ge 2 ] || fail "the journal lacks the two calls' ends"
if [ "$failed" -ne 0 ]; then
  echo "the service's journal:"
  echo "$journal"
  exit 1
fi
exposure=$(in_container systemd-analyze security --no-pager tarvell@1.service 2>&1 | tail -n 1)
echo "service: $exposure"
echo "service: two telnet callers at once on systemd $(in_container systemctl --version | sed -n '1s/[^0-9]*\([0-9]*\).*/\1/p'), watched as tarvell"
