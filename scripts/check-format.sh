#!/usr/bin/env bash
# Fails when a tracked C++ file does not match .clang-format (clang-format 14, dry run).
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
formatter="$(command -v clang-format-14 || command -v clang-format || true)"
if [ -z "$formatter" ]; then
    echo "check-format: clang-format is not installed (scripts/setup.sh installs it)" >&2
    exit 1
fi
mapfile -t files < <(git ls-files '*.h' '*.hpp' '*.cpp' '*.cc')
if [ ${#files[@]} -eq 0 ]; then
    echo "check-format: no C++ files"
    exit 0
fi
"$formatter" --dry-run -Werror "${files[@]}"
echo "check-format: ${#files[@]} files match .clang-format"
