#!/usr/bin/env bash
# Builds the scene file fuzzer with clang (libFuzzer, ASan, UBSan) in its own folder,
# replays every saved crash input in fuzz/crashes/ as a regression, then fuzzes from the
# seed corpus in fuzz/corpus/ for a bounded time. New crash inputs land in fuzz/crashes/.
#
#   bash fuzz/run.sh [SECONDS]     (default: $FUZZ_SECONDS, else 60)
#   FUZZ_BUILD_DIR=...             build folder (default: build-fuzz)
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/.." && pwd)"
seconds="${1:-${FUZZ_SECONDS:-60}}"
build="${FUZZ_BUILD_DIR:-$root/build-fuzz}"
jobs="$(nproc 2>/dev/null || echo 2)"

# Every object file carries coverage; the sanitizers come from KEYHOLE_SANITIZE.
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link" \
    -DKEYHOLE_SANITIZE=ON -DKEYHOLE_BUILD_FUZZ=ON -DKEYHOLE_BUILD_TESTS=OFF -DKEYHOLE_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" --target keyhole_scene_fuzz -j "$jobs"
fuzzer="$build/fuzz/keyhole_scene_fuzz"

export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"

crashes=()
for f in "$here"/crashes/*; do
    [ -f "$f" ] && crashes+=("$f")
done
if [ ${#crashes[@]} -gt 0 ]; then
    echo "fuzz: replaying ${#crashes[@]} saved crash input(s)"
    "$fuzzer" -runs=1 "${crashes[@]}"
fi

work="$build/corpus"
mkdir -p "$work"
echo "fuzz: fuzzing for ${seconds} s"
"$fuzzer" "$work" "$here/corpus" -max_total_time="$seconds" -max_len=16384 -timeout=10 \
    -rss_limit_mb=2048 -artifact_prefix="$here/crashes/" -print_final_stats=1
echo "fuzz: no crash in ${seconds} s"
