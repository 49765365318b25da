#!/usr/bin/env bash
# Installs keyhole into a temporary prefix, then builds and runs tests/consumer against the
# installed package (find_package(keyhole)) and runs the installed keyhole command.
# KEYHOLE_JOBS sets the build's parallel jobs (default: the number of cores).
# KEYHOLE_INSTALL_FROM=DIR installs from an existing Release build folder (CI passes the one
# scripts/test.sh --release made) instead of configuring and building one of its own.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$here"
jobs="${KEYHOLE_JOBS:-$(nproc 2>/dev/null || echo 2)}"
build="${KEYHOLE_INSTALL_FROM:-$here/build-install}"
prefix="$(mktemp -d "${TMPDIR:-/tmp}/keyhole-prefix.XXXXXX")"
consumer="$(mktemp -d "${TMPDIR:-/tmp}/keyhole-consumer.XXXXXX")"
log="$here/build-install.log"
trap 'rm -rf "$prefix" "$consumer"' EXIT

step() {
    # Output goes to the log; it is shown only when the step fails.
    if ! "$@" >>"$log" 2>&1; then
        echo "check-install: failed: $*" >&2
        cat "$log" >&2
        exit 1
    fi
}

: >"$log"
if [ -n "${KEYHOLE_INSTALL_FROM:-}" ]; then
    if ! grep -q '^CMAKE_BUILD_TYPE:STRING=Release$' "$build/CMakeCache.txt" 2>/dev/null; then
        echo "check-install: $build is not a configured Release build folder" >&2
        exit 1
    fi
    step cmake --build "$build" -j "$jobs"
else
    step cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKEYHOLE_BUILD_TESTS=OFF -DKEYHOLE_BUILD_BENCH=OFF
    step cmake --build "$build" -j "$jobs"
fi
step cmake --install "$build" --prefix "$prefix"
for f in bin/keyhole include/keyhole/engine/Engine.h include/keyhole/playthrough/Runner.h \
         lib/cmake/keyhole/keyholeConfig.cmake lib/cmake/keyhole/keyholeTargets.cmake; do
    if [ ! -e "$prefix/$f" ]; then
        echo "check-install: $f was not installed" >&2
        exit 1
    fi
done
step "$prefix/bin/keyhole" --version
# With the simulator built, keyhole hands its window commands to keyhole-window beside it.
if [ -e "$build/app/keyhole-window" ]; then
    if [ ! -e "$prefix/bin/keyhole-window" ]; then
        echo "check-install: bin/keyhole-window was not installed" >&2
        exit 1
    fi
    step "$prefix/bin/keyhole" sim --help
fi
step cmake -S tests/consumer -B "$consumer" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_PREFIX_PATH="$prefix"
step cmake --build "$consumer" -j "$jobs"
"$consumer/consumer"
echo "check-install: ok (installed into a temporary prefix, consumer built with find_package(keyhole))"
