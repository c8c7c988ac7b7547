#!/usr/bin/env bash
# Times tarvdump exporting a list of 500 entries in each format (the dialing
# directory aside: the list has no addresses), next to cat copying a file of
# the same size, both measured here in the same run.
# Usage: scripts/bench-export.sh [runs per figure, default 200]
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-200}
cmake -S . -B build >/dev/null
cmake --build build -j 4 --target tarvdump >/dev/null
tarvdump=$(pwd)/build/export/tarvdump
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

for i in $(seq 1 500); do
  printf '%-25.25s%-12.12s%-4.4s%-5.5s%-28.28s%-30.30s' \
    "Benchmark Board $i" "555-$((1000 + i))" 9600 PCBRD "Files, doors and echomail $i" "Bench Sysop"
done >tarvell.dat

# Milliseconds per run of a function, over $runs runs.
per_run() {
  local start end
  start=$(date +%s%N)
  for _ in $(seq 1 "$runs"); do "$1"; done
  end=$(date +%s%N)
  awk -v ns=$((end - start)) -v n="$runs" 'BEGIN { printf "%.3f", ns / 1e6 / n }'
}
run_tarvdump() { "$tarvdump" "$type" >/dev/null; }
run_cat() { cat same-size.in >same-size.out; }

printf '%-6s %10s %12s %12s %7s\n' type bytes tarvdump_ms cat_ms ratio
for type in ascii ansi max html json; do
  "$tarvdump" "$type" >/dev/null
  case $type in
    ascii) out=tarvell.asc ;; ansi) out=tarvell.ans ;; max) out=tarvell.bbs ;;
    html) out=tarvell.html ;; json) out=tarvell.json ;;
  esac
  cp "$out" same-size.in
  t=$(per_run run_tarvdump)
  c=$(per_run run_cat)
  printf '%-6s %10d %12s %12s %7s\n' "$type" "$(stat -c %s "$out")" "$t" "$c" \
    "$(awk -v t="$t" -v c="$c" 'BEGIN { printf "%.2f", t / c }')"
done
