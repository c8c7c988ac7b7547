#!/usr/bin/env bash
# Installs what building needs (Debian packages, as scripts/test.sh does),
# builds the programs into ./build and starts the door in local mode on the
# bundled demo setup. The demo files are copied into ./demo-run first, so the
# bundled ones stay clean; each run starts from them afresh.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ ! -t 0 ] || [ ! -t 1 ]; then
  echo "demo.sh: the door needs a terminal (run it in one, not through a pipe)" >&2
  exit 1
fi
bash scripts/install-deps.sh build
cmake -S . -B build >/dev/null
cmake --build build -j 4 --target tarvell tarvdump
rm -rf demo-run
mkdir demo-run
cp demo/door.cfg demo/tarvell.dat demo-run/
cd demo-run
echo "Log in as Ada Quill to be the sysop (who may also delete entries), or as anyone else."
echo "Choice 5 at the menu quits. The list you changed stays in $(pwd)/tarvell.dat."
exec ../build/door/tarvell door.cfg LOCAL
