#!/usr/bin/env bash
# Installs the dependencies, builds everything in Release and runs the main job.
set -euo pipefail
cd "$(dirname "$0")"
./tools/install-deps.sh
./tools/build.sh build
echo "Build complete: $(pwd)/build"
