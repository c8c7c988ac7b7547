#!/usr/bin/env bash
# Builds the programs and runs every benchmark; each prints its figures next
# to a baseline measured in the same run. The machine should be otherwise idle.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build >/dev/null
cmake --build build -j 4 >/dev/null
echo "== export (tarvdump against cat)"
bash scripts/bench-export.sh
echo "== console (text through the local screen into a pseudo-terminal)"
build/bench/console_bench
echo "== listing rows (10,000 coloured rows, then the processor used at a prompt)"
build/bench/listing_rows_bench 30
echo "== pause (processor used by a pause, with and without a key typed)"
build/bench/pause_bench
echo "== caller's line, pty and loopback TCP (search result, page pauses and echo against cat, start-up, peak memory)"
build/bench/serial_line_bench build/door/tarvell
echo "== nodes (processes adding, changing and deleting on one list; changes refused, the list at the end)"
build/bench/node_mix_bench 10 8
echo "== several hosts (nodes on two GlusterFS mounts against a local directory; lock hand-off)"
bash scripts/bench-share.sh 20
echo "== watching a node (a door without a terminal, watched through its socket; against cat)"
build/bench/watch_bench build/door/tarvell
