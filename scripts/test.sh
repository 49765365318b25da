#!/usr/bin/env bash
# Sets everything up, builds keyhole and its tests from scratch, and runs the whole suite
# through CTest: by default the Debug build (in build-test; benchmarks left out, they are
# measured in Release). With --sanitize the build is made by clang with AddressSanitizer and
# UndefinedBehaviorSanitizer (in build-asan, benchmarks left out), so that one build checks
# both clang's diagnostics and the sanitizers; with --release it is the optimised build users
# and the benchmarks use (GCC, benchmarks built, in build-release); with --clang it is a plain
# clang build (benchmarks left out, in build-clang). Each configuration has a folder of its
# own, which this script empties first.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$here"
bash scripts/setup.sh

sanitize=OFF
dir=build-test
bench=OFF
type=Debug
compilers=()
case "${1:-}" in
    --sanitize)
        sanitize=ON
        dir=build-asan
        bench=OFF
        compilers=(-DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++)
        ;;
    --release)
        dir=build-release
        type=Release
        bench=ON
        ;;
    --clang)
        dir=build-clang
        bench=OFF
        compilers=(-DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++)
        ;;
    "") ;;
    *)
        echo "usage: scripts/test.sh [--sanitize | --release | --clang]" >&2
        exit 2
        ;;
esac
jobs="$(nproc 2>/dev/null || echo 2)"
rm -rf "$dir"
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE="$type" -DKEYHOLE_SANITIZE="$sanitize" \
    -DKEYHOLE_BUILD_BENCH="$bench" "${compilers[@]}"
cmake --build "$dir" -j "$jobs"
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
# The OpenXR loader keeps some of its allocations until exit (tests/support/openxr_runtime).
export LSAN_OPTIONS="suppressions=$here/tests/support/openxr_runtime/loader.lsan.supp"
ctest --test-dir "$dir" --output-on-failure -j "$jobs"
