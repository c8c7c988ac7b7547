#!/usr/bin/env bash
# Nodes on two hosts sharing one list over GlusterFS (the settings of
# docs/several-hosts.md), beside the same nodes on one local directory, in
# the same run: operations per second of eight nodes adding, changing and
# deleting for the given seconds, and the median time a lock takes to pass
# from one mount to the other (from one process to another on the local
# directory). Needs root, /dev/fuse and glusterfs-server.
#
#   scripts/bench-share.sh [seconds]     (default 20)
set -uo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-20}
cmake -S . -B build >/dev/null && cmake --build build -j 4 --target share_load >/dev/null || exit 1
load=build/tests/share_load
if [ "$(id -u)" -ne 0 ] || [ ! -c /dev/fuse ] || ! command -v glusterd >/dev/null; then
  echo "skipped: needs root, /dev/fuse and glusterd (scripts/install-deps.sh installs glusterfs-server)"
  exit 0
fi
. tests/gluster_volume.sh
local_dir=$(mktemp -d /tmp/tarvell-bench-XXXXXX)
trap 'gluster_cleanup; rm -rf "$local_dir"' EXIT
trap 'exit 1' INT TERM
gluster_start || { echo "skipped: glusterd cannot run here"; exit 0; }
gluster_volume bbs performance.write-behind off performance.stat-prefetch off performance.quick-read off \
  performance.open-behind off cluster.eager-lock off || exit 1
options=attribute-timeout=0,entry-timeout=0,negative-timeout=0,direct-io-mode=enable
gluster_mount bbs "$gluster_dir/host1" "$options" && gluster_mount bbs "$gluster_dir/host2" "$options" || exit 1

# Eight nodes, odd ones in the first directory, even ones in the second; operations per second.
run_nodes() {
  local first=$1 second=$2 logs=$3 race_at node dir pids=()
  mkdir -p "$logs"
  for node in 1 2 3 4 5; do printf '%-25s%-12s%-4s%-5s%-28s%-30s' "Race-$node" v0 "" "" "" setup; done >"$first/tarvell.dat"
  race_at=$(($(date +%s) + seconds + 15))
  for node in 1 2 3 4 5 6 7 8; do
    dir=$first
    [ $((node % 2)) -eq 0 ] && dir=$second
    "$load" node "$dir/tarvell.dat" "$node" "$seconds" "$race_at" "$logs/node$node.log" &
    pids+=($!)
  done
  wait "${pids[@]}"
  local operations
  operations=$(cat "$logs"/node*.log | grep -vc '^race ')
  "$load" check "$first/tarvell.dat" "$logs"/node*.log | tail -1 >&2
  echo $((operations / seconds))
}

echo "== eight nodes for $seconds s (operations per second)"
local_rate=$(run_nodes "$local_dir" "$local_dir" "$local_dir/logs")
shared_rate=$(run_nodes "$gluster_dir/host1" "$gluster_dir/host2" "$gluster_dir/logs")
echo "local directory:            $local_rate ops/s"
echo "two GlusterFS mounts:       $shared_rate ops/s ($(awk "BEGIN { printf \"%.1f\", $local_rate / ($shared_rate ? $shared_rate : 1) }")x fewer)"
echo "== lock hand-off (median)"
"$load" handoff "$local_dir/lock" "$local_dir/lock" 400
"$load" handoff "$gluster_dir/host1/lock" "$gluster_dir/host2/lock" 400
