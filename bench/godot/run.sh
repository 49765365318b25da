#!/usr/bin/env bash
# Runs the GDScript version of the quiet power-puzzle chains (chains.gd) in Godot 3's headless
# server for 100 and 1,000 chains, the logic alone and the whole chain scene (with its static
# bodies, at the engine's frame and physics rates), and prints the median frame and
# chain-processing times, to set beside BM_QuietChains and BM_ChainTicks of
# keyhole_chain_bench. Needs the Debian package
# godot3-server (apt-get install godot3-server); not part of the test suite.
#
#   bash bench/godot/run.sh [frames] [cpu]     (defaults: 3000 frames, cpu 3)
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
frames="${1:-3000}"
cpu="${2:-3}"
command -v godot3-server > /dev/null || {
    echo "run.sh: godot3-server not found (apt-get install godot3-server)" >&2
    exit 1
}
project="$(mktemp -d)"
trap 'rm -rf "$project"' EXIT
cp "$here/chains.gd" "$project/"
# No log files in the project folder.
printf '[logging]\nfile_logging/enable_file_logging=false\n[physics]\ncommon/physics_fps=50\n' > "$project/project.godot"
for mode in logic scene; do
    for chains in 100 1000; do
        (cd "$project" && LANG=C.UTF-8 taskset -c "$cpu" godot3-server --no-window --fixed-fps 90 -s chains.gd -- \
            "$chains" "$frames" "$mode" 2>&1) | grep '^chains'
    done
done
