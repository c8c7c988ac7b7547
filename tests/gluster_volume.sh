# A GlusterFS server of the caller's own for the several-hosts test and
# benchmark, sourced by both: glusterd on an address of its own in
# 127.0.0.0/8 (port 24007 there; glusterd refuses 127.0.0.1 itself for
# bricks), its state, bricks and mounts under one new temporary directory.
# gluster_cleanup undoes all of it, also after a failure, and is safe to run
# twice.
#
#   gluster_start                  glusterd; 1 when it cannot run here
#   gluster_volume NAME [KEY VALUE]...   a replica 2 volume, started
#   gluster_mount NAME DIR [OPTIONS]     a FUSE client mount of it
#   gluster_cleanup

gluster_dir=""
gluster_address=""

gluster_cli() {
  timeout 60 gluster --mode=script --glusterd-sock="$gluster_dir/run/glusterd.socket" \
    --log-file="$gluster_dir/log/cli.log" "$@" >>"$gluster_dir/log/cli.out" 2>&1
}

gluster_start() {
  gluster_dir=$(mktemp -d /tmp/tarvell-gluster-XXXXXX) || return 1
  mkdir -p "$gluster_dir/state" "$gluster_dir/run" "$gluster_dir/log" || return 1
  local tries
  for tries in 1 2 3 4 5; do
    gluster_address=127.$((RANDOM % 200 + 20)).$((RANDOM % 250 + 1)).$((RANDOM % 250 + 1))
    ss -Htln "src $gluster_address" 2>/dev/null | grep -q . || break
  done
  glusterd -N -l "$gluster_dir/log/glusterd.log" \
    --xlator-option "management.working-directory=$gluster_dir/state" \
    --xlator-option "management.run-directory=$gluster_dir/run" \
    --xlator-option "management.glusterd-sockfile=$gluster_dir/run/glusterd.socket" \
    --xlator-option "management.transport.socket.bind-address=$gluster_address" \
    >"$gluster_dir/log/glusterd.out" 2>&1 &
  echo $! >"$gluster_dir/glusterd.pid"
  local waited
  for waited in $(seq 100); do
    [ -S "$gluster_dir/run/glusterd.socket" ] && gluster_cli volume list && return 0
    kill -0 "$(cat "$gluster_dir/glusterd.pid")" 2>/dev/null || return 1
    sleep 0.2
  done
  return 1
}

gluster_volume() {
  local name=$1
  shift
  mkdir -p "$gluster_dir/bricks/$name-1" "$gluster_dir/bricks/$name-2" || return 1
  gluster_cli volume create "$name" replica 2 "$gluster_address:$gluster_dir/bricks/$name-1" \
    "$gluster_address:$gluster_dir/bricks/$name-2" force || return 1
  while [ $# -ge 2 ]; do
    gluster_cli volume set "$name" "$1" "$2" || return 1
    shift 2
  done
  gluster_cli volume start "$name"
}

gluster_mount() {
  local name=$1 dir=$2 options=${3:+$3,}
  mkdir -p "$dir" || return 1
  echo "$dir" >>"$gluster_dir/mounts"
  timeout 60 mount -t glusterfs -o "${options}log-file=$gluster_dir/log/mount-$(basename "$dir").log" \
    "$gluster_address:/$name" "$dir" || return 1
  local waited
  for waited in $(seq 100); do
    stat -f "$dir" >/dev/null 2>&1 && touch "$dir/.ready" 2>/dev/null && rm -f "$dir/.ready" && return 0
    sleep 0.2
  done
  return 1
}

# The processes of this server: every one was started with a path in its
# own directory on its command line.
gluster_processes() {
  local pid
  for pid in $(pgrep -f -- "$gluster_dir/"); do
    [ "$pid" != $$ ] && [ "$pid" != "$BASHPID" ] && echo "$pid"
  done
}

gluster_cleanup() {
  [ -n "$gluster_dir" ] && [ -d "$gluster_dir" ] || return 0
  local dir pid name
  if [ -f "$gluster_dir/mounts" ]; then
    while read -r dir; do
      mountpoint -q "$dir" && { timeout 30 umount "$dir" || umount -l "$dir"; }
    done <"$gluster_dir/mounts"
  fi
  # Brick processes talk to glusterd over sockets in the system's run
  # directory: their names, before the volume's stop ends them.
  local sockets
  sockets=$(for pid in $(gluster_processes); do
    tr '\0' '\n' <"/proc/$pid/cmdline" 2>/dev/null | grep -A1 -x -- -S | grep -v -x -- -S
  done)
  for name in $(ls "$gluster_dir/state/vols" 2>/dev/null); do
    gluster_cli volume stop "$name" force
  done
  for pid in $(gluster_processes) $(cat "$gluster_dir/glusterd.pid" 2>/dev/null); do
    kill "$pid" 2>/dev/null
  done
  sleep 1
  for pid in $(gluster_processes); do kill -9 "$pid" 2>/dev/null; done
  for dir in $sockets; do
    case $dir in /var/run/gluster/*.socket | /run/gluster/*.socket) rm -f "$dir" ;; esac
  done
  rm -f /var/log/glusterfs/bricks/"$(echo "${gluster_dir#/}" | tr / -)"-*.log
  rm -rf "$gluster_dir"
  gluster_dir=""
}
