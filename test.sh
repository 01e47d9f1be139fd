#!/usr/bin/env bash
# Installs the dependencies, builds everything and runs every test through ctest.
set -euo pipefail
cd "$(dirname "$0")"
./tools/install-deps.sh
./tools/build.sh build
# The CI run starts building its next trees once this one is built (.ci/run).
if [ -n "${ZORVEK_BUILT_MARK:-}" ]; then
  touch "$ZORVEK_BUILT_MARK"
fi
cd build
ctest --output-on-failure -j "$(nproc)" --timeout 600
