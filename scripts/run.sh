#!/usr/bin/env bash
# Sets everything up, builds keyhole (Release) and plays the bundled escape room headless.
# Extra arguments go to `keyhole play` (for example --trace). The set-up and build output
# goes to build-release.log and is printed only when a step fails.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$here"
log="$here/build-release.log"
: >"$log"
quietly() {
    if ! "$@" >>"$log" 2>&1; then
        cat "$log" >&2
        echo "run.sh: '$*' failed (output above, also in $log)" >&2
        exit 1
    fi
}
quietly bash scripts/setup.sh
jobs="$(nproc 2>/dev/null || echo 2)"
quietly cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release -DKEYHOLE_BUILD_TESTS=OFF -DKEYHOLE_BUILD_BENCH=OFF
quietly cmake --build build-release --target keyhole -j "$jobs"
exec ./build-release/app/keyhole play "$@"
