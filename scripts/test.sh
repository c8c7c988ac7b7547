#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: once as a normal
# build and once under AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
jobs=$(nproc)
for variant in build build-sanitize; do
  sanitize=OFF
  [ "$variant" = build-sanitize ] && sanitize=ON
  cmake -S . -B "$variant" -DPALVANE_SANITIZE=$sanitize >/dev/null
  cmake --build "$variant" -j "$jobs"
  (cd "$variant" && ctest --output-on-failure -j "$jobs" </dev/null)
done
