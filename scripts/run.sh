#!/usr/bin/env bash
# Sets everything up, builds keyhole (Release) and plays the bundled escape room headless.
# Extra arguments go to `keyhole play` (for example --trace).
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$here"
bash scripts/setup.sh
jobs="$(nproc 2>/dev/null || echo 2)"
cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release -DKEYHOLE_BUILD_TESTS=OFF -DKEYHOLE_BUILD_BENCH=OFF >/dev/null
cmake --build build-release --target keyhole -j "$jobs"
exec ./build-release/app/keyhole play "$@"
