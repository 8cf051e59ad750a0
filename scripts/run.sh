#!/usr/bin/env bash
# Installs what is missing, builds and runs the game's main job.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
bash scripts/install-deps.sh
cmake --preset dev
cmake --build --preset dev --target pellowick-headless
./build/dev/apps/pellowick-headless "$@"
