# What the tests that make a minimal Debian root and run containers in it
# share; sourced by them. Exit status 77 tells ctest that a test was skipped.

skip() {
  echo "skipped: $*"
  exit 77
}

# Skips the test unless it runs as root; fails it where a tool named is missing.
need_root_and_tools() {
  [ "$(id -u)" -eq 0 ] || skip "making a Debian root and running containers in it needs root"
  local tool
  for tool in "$@"; do
    command -v "$tool" >/dev/null || { echo "$tool is missing: scripts/install-deps.sh installs it"; exit 1; }
  done
}

# A minimal Debian 12 root in the directory given, with the packages of the
# comma-separated list (which may be empty); the test is skipped where
# mmdebstrap cannot make one.
make_debian_root() {
  local root=$1 include=$2 log=$1.mmdebstrap.log
  if ! timeout 600 mmdebstrap --variant=apt ${include:+--include="$include"} bookworm "$root" >"$log" 2>&1; then
    tail -n 5 "$log"
    skip "mmdebstrap could not make a Debian root"
  fi
}

# Without systemd on this machine there is no scope to make nor machine to register.
nspawn_registration=()
[ -d /run/systemd/system ] || nspawn_registration=(--register=no --keep-unit)
