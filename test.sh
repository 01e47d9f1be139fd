#!/usr/bin/env bash
# Installs the dependencies, builds everything and runs every test through ctest. Each step prints its time.
set -euo pipefail
cd "$(dirname "$0")"
start=$SECONDS
./tools/install-deps.sh
echo "=== dependencies ready in $((SECONDS - start)) s"
start=$SECONDS
./tools/build.sh build
echo "=== build built in $((SECONDS - start)) s"
# The CI run starts building its next trees once this one is built (.ci/run).
if [ -n "${ZORVEK_BUILT_MARK:-}" ]; then
  touch "$ZORVEK_BUILT_MARK"
fi
cd build
start=$SECONDS
ctest --output-on-failure -j "$(nproc)" --timeout 600
echo "=== tests of build done in $((SECONDS - start)) s"
