#!/usr/bin/env bash
# Both programs carry the C++ runtime in themselves, so that a board may copy
# either alone: at every build type the only shared library they need is the
# C library (libc.so.6 and its loader). A rounding the compiler leaves to the
# maths library at one optimisation level, for instance, would add libm there.
set -euo pipefail
source=$1 build=$2 compiler=$3 current_type=$4
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

failed=0
check() {  # build type, program
  local needed other
  needed=$(readelf -d "$2" | sed -n 's/.*(NEEDED).*\[\(.*\)\]$/\1/p')
  other=$(grep -v -x -e 'libc\.so\.6' -e 'ld-linux[-a-z0-9_.]*\.so\.[0-9]' <<<"$needed" || true)
  if [ -n "$other" ]; then
    echo "$1: $(basename "$2") needs $(tr '\n' ' ' <<<"$other")"
    failed=1
  fi
}

for type in Debug Release RelWithDebInfo MinSizeRel; do
  dir=$build
  if [ "$type" != "$current_type" ]; then
    dir=$work/$type
    if ! { cmake -S "$source" -B "$dir" -DCMAKE_BUILD_TYPE="$type" -DCMAKE_CXX_COMPILER="$compiler" \
             -DPALVANE_TESTS=OFF -DPALVANE_BENCH=OFF &&
           cmake --build "$dir" -j 2 --target tarvell tarvdump; } >"$dir.log" 2>&1; then
      cat "$dir.log"
      exit 1
    fi
  fi
  check "$type" "$dir/door/tarvell"
  check "$type" "$dir/export/tarvdump"
done
exit $failed
