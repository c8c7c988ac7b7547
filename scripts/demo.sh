#!/usr/bin/env bash
# Builds the programs into ./build and runs them on the bundled demo setup.
# The demo files are copied into ./demo-run first, so the bundled ones stay clean.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build >/dev/null
cmake --build build -j 4 --target tarvdump
rm -rf demo-run
mkdir demo-run
cp demo/tarvell.dat demo-run/
cd demo-run
for type in ascii ansi max; do
  ../build/export/tarvdump "$type"
done
echo
echo "Written in $(pwd):"
ls -l tarvell.asc tarvell.ans tarvell.bbs
echo
echo "tarvell.ans as a board's caller sees it:"
iconv -f CP437 -t UTF-8 tarvell.ans | tr -d '\r'
