#!/usr/bin/env bash
# clang-tidy with the checks of .clang-tidy (bug-prone and performance) over keyhole's own
# sources (scripts/own-sources.py: not the tests, benchmarks or fuzz targets), in parallel over
# the compile database of a configure-only build folder. Fails on any finding.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
dir="${TIDY_BUILD_DIR:-build-tidy}"
jobs="${JOBS:-$(nproc 2>/dev/null || echo 2)}"
tidy="$(command -v clang-tidy-14 || command -v clang-tidy || true)"
if [ -z "$tidy" ]; then
    echo "check-tidy: clang-tidy is not installed (scripts/setup.sh installs it)" >&2
    exit 1
fi
if [ ! -f "$dir/compile_commands.json" ]; then
    cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_EXPORT_COMPILE_COMMANDS=ON >/dev/null
fi
mapfile -t files < <(python3 scripts/own-sources.py "$dir/compile_commands.json")
start=$SECONDS
# -Wno-error: the compiler's own warnings are the build's business (gcc), not this check's.
status=0
printf '%s\n' "${files[@]}" | xargs -P "$jobs" -n 4 "$tidy" -p "$dir" --quiet \
    --extra-arg=-Wno-unknown-warning-option --extra-arg=-Wno-error >"$dir/tidy.txt" 2>"$dir/tidy.err" || status=$?
findings="$(grep -c ': error: ' "$dir/tidy.txt" || true)"
if [ "$status" -ne 0 ] || [ "$findings" -ne 0 ]; then
    cat "$dir/tidy.txt"
    grep -v "warnings generated\|errors generated\|Suppressed\|Use -header-filter\|treated as errors" "$dir/tidy.err" >&2 || true
    echo "check-tidy: $findings findings in ${#files[@]} files ($((SECONDS - start)) s)" >&2
    exit 1
fi
echo "check-tidy: ${#files[@]} files pass .clang-tidy ($((SECONDS - start)) s, $jobs jobs)"
