#!/usr/bin/env bash
# include-what-you-use over keyhole's own sources (scripts/own-sources.py), in parallel over
# the compile database of a configure-only build folder. Fails when a source, or the header
# that goes with it, includes a header of the project that it does not use (IWYU's "should
# remove" for a quoted include), unless scripts/iwyu-known-unused.txt lists it.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
dir="${TIDY_BUILD_DIR:-build-tidy}"
jobs="${JOBS:-$(nproc 2>/dev/null || echo 2)}"
if ! command -v iwyu_tool >/dev/null 2>&1; then
    echo "check-includes: include-what-you-use is not installed (scripts/setup.sh installs iwyu)" >&2
    exit 1
fi
if [ ! -f "$dir/compile_commands.json" ]; then
    cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_EXPORT_COMPILE_COMMANDS=ON >/dev/null
fi
mapfile -t files < <(python3 scripts/own-sources.py "$dir/compile_commands.json")
start=$SECONDS
# IWYU exits non-zero whenever it suggests anything; what counts is read from its report.
# --no_fwd_decls: an include that a forward declaration could replace is not called unused.
iwyu_tool -p "$dir" -j "$jobs" "${files[@]}" -- -Wno-unknown-warning-option -Xiwyu --no_fwd_decls \
    >"$dir/iwyu.txt" 2>&1 || true
python3 scripts/iwyu-unused.py "$dir/iwyu.txt" "$PWD" scripts/iwyu-known-unused.txt
echo "check-includes: ${#files[@]} files include no unused project header beyond the known list ($((SECONDS - start)) s, $jobs jobs)"
