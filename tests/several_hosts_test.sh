#!/usr/bin/env bash
# Nodes on two hosts share one list over GlusterFS: a replica 2 volume on
# this machine, two FUSE client mounts standing for two hosts, nodes 1, 3, 5,
# 7 on one and 2, 4, 6, 8 on the other, adding, changing and deleting at
# random (60 s unless LOAD_SECONDS says otherwise), then racing for the same
# entries. The list is compared with the nodes' logs: nothing lost, doubled
# or corrupt, every refused change a true one, each race saved once and
# refused on both hosts, both mounts and both bricks holding the same list.
# The share check passes on mounts with docs/several-hosts.md's settings and
# fails on a volume and mount left at the defaults.
#
#   several_hosts_test.sh BUILD_DIR     (exit 77: skipped, with the reason)
set -uo pipefail
build=$1
seconds=${LOAD_SECONDS:-60}
here=$(cd "$(dirname "$0")" && pwd)

skip() {
  echo "SKIPPED: $*"
  exit 77
}
[ "$(id -u)" -eq 0 ] || skip "glusterd and FUSE mounts need root"
[ -c /dev/fuse ] || skip "there is no /dev/fuse"
command -v glusterd >/dev/null && command -v mount.glusterfs >/dev/null ||
  skip "GlusterFS is not installed (scripts/install-deps.sh installs glusterfs-server)"

. "$here/gluster_volume.sh"
trap gluster_cleanup EXIT
trap 'exit 1' INT TERM
gluster_start || skip "glusterd cannot run here: $(tail -3 "$gluster_dir/log/glusterd.log" 2>/dev/null)"

failed=0
fail() {
  echo "FAILED: $*"
  failed=1
}

# The guide's settings, on the volume and on each client.
gluster_volume strict performance.write-behind off performance.stat-prefetch off performance.quick-read off \
  performance.open-behind off cluster.eager-lock off || fail "the strict volume cannot be made"
gluster_volume plain || fail "the plain volume cannot be made"
strict_options=attribute-timeout=0,entry-timeout=0,negative-timeout=0,direct-io-mode=enable
host1=$gluster_dir/host1 host2=$gluster_dir/host2 plain=$gluster_dir/plain
if [ $failed -eq 0 ]; then
  gluster_mount strict "$host1" "$strict_options" && gluster_mount strict "$host2" "$strict_options" ||
    skip "a GlusterFS FUSE mount does not work here: $(tail -3 "$gluster_dir"/log/mount-*.log 2>/dev/null)"
  gluster_mount plain "$plain" || fail "the plain volume cannot be mounted"
fi
[ $failed -eq 0 ] || { cat "$gluster_dir/log/cli.out"; exit 1; }

for dir in "$host1" "$host2"; do
  report=$("$build/door/tarvell" --check-share "$dir") || fail "the share check refuses the guide's settings: $report"
done
report=$("$build/door/tarvell" --check-share "$plain") && fail "the share check passes the defaults"
for needed in attribute-timeout=0 entry-timeout=0 negative-timeout=0 direct-io-mode=enable \
  "performance.write-behind off" "performance.stat-prefetch off" "performance.quick-read off" \
  "performance.open-behind off"; do
  grep -qF -- "$needed" <<<"$report" || fail "the share check of the defaults does not ask for $needed: $report"
done
ls -A "$host1" "$plain" | grep -q tarvell-check && fail "the share check left its test file behind"

for race in 1 2 3 4 5; do
  printf '%-25s%-12s%-4s%-5s%-28s%-30s' "Race-$race" v0 "" "" "" setup
done >"$host1/tarvell.dat"
race_at=$(($(date +%s) + seconds + 15))
pids=()
for node in 1 2 3 4 5 6 7 8; do
  dir=$host1
  [ $((node % 2)) -eq 0 ] && dir=$host2
  timeout $((seconds + 120)) "$build/tests/share_load" node "$dir/tarvell.dat" "$node" "$seconds" "$race_at" \
    "$gluster_dir/node$node.log" &
  pids+=($!)
done
for node in 1 2 3 4 5 6 7 8; do
  wait "${pids[$((node - 1))]}" || fail "node $node: $(grep failed "$gluster_dir/node$node.log" | head -3)"
done

"$build/tests/share_load" check "$host1/tarvell.dat" "$gluster_dir"/node{1..8}.log -- "$host2/tarvell.dat" \
  "$gluster_dir/bricks/strict-1/tarvell.dat" "$gluster_dir/bricks/strict-2/tarvell.dat" ||
  fail "the list does not hold what the nodes did"
gluster_cleanup
exit $failed
