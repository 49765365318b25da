#!/usr/bin/env bash
# Builds the fuzz targets with clang (libFuzzer, ASan, UBSan) in their own folder, replays
# every saved crash input in fuzz/crashes/ as a regression (a file named "<target>-..." goes
# to that target, others to the scene target), then fuzzes each target from its seed corpus
# for a share of the time. New crash inputs land in fuzz/crashes/ named after their target.
#
#   bash fuzz/run.sh [SECONDS]     total time (default: $FUZZ_SECONDS, else 60)
#   FUZZ_BUILD_DIR=...             build folder (default: build-fuzz)
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/.." && pwd)"
seconds="${1:-${FUZZ_SECONDS:-60}}"
build="${FUZZ_BUILD_DIR:-$root/build-fuzz}"
jobs="$(nproc 2>/dev/null || echo 2)"
jobs=$((jobs > 6 ? 6 : jobs))

# target:corpus folders:max input length
targets=(
    "keyhole_scene_fuzz:corpus:16384"
    "keyhole_check_fuzz:corpus corpus-game:65536"
    "keyhole_playthrough_fuzz:corpus-playthrough:16384"
    "keyhole_run_fuzz:corpus-game corpus:65536"
)
share=$((seconds / ${#targets[@]}))
share=$((share > 0 ? share : 1))

# Every object file carries coverage and the sanitizers. clang 14's function-type check
# cannot compile the game's coroutines ("Cannot represent a difference across sections"), so
# it is left out (after -fsanitize=undefined, hence the flags here, not KEYHOLE_SANITIZE); and
# it takes a routine that starts itself again for infinite recursion.
sanitize="-fsanitize=address,undefined -fno-sanitize=function -fno-omit-frame-pointer -fno-sanitize-recover=undefined"
sanitize="$sanitize -Wno-error=infinite-recursion"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link $sanitize" \
    -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" \
    -DKEYHOLE_SANITIZE=OFF -DKEYHOLE_BUILD_FUZZ=ON -DKEYHOLE_BUILD_TESTS=OFF -DKEYHOLE_BUILD_BENCH=OFF >/dev/null
names=()
for t in "${targets[@]}"; do names+=("${t%%:*}"); done
cmake --build "$build" --target "${names[@]}" -j "$jobs"

export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"

for f in "$here"/crashes/*; do
    [ -f "$f" ] || continue
    name="$(basename "$f")"
    target=keyhole_scene_fuzz
    for t in "${names[@]}"; do
        case "$name" in "$t"-*) target="$t" ;; esac
    done
    echo "fuzz: replaying $name with $target"
    "$build/fuzz/$target" -runs=1 "$f"
done

for t in "${targets[@]}"; do
    IFS=: read -r name corpora length <<<"$t"
    work="$build/corpus/$name"
    mkdir -p "$work"
    seeds=()
    for c in $corpora; do seeds+=("$here/$c"); done
    echo "fuzz: $name for ${share} s"
    "$build/fuzz/$name" "$work" "${seeds[@]}" -max_total_time="$share" -max_len="$length" -timeout=10 \
        -rss_limit_mb=2048 -artifact_prefix="$here/crashes/$name-" -print_final_stats=1 2>&1 | tail -n 12
    [ "${PIPESTATUS[0]}" -eq 0 ] || { echo "fuzz: $name found a crash (see fuzz/crashes/)"; exit 1; }
done
echo "fuzz: no crash in ${seconds} s over ${#targets[@]} targets"
