#!/usr/bin/env bash
# Renders the bundled room's wiring graph into docs/room-graph.svg (needs Graphviz's `dot`,
# installed by scripts/setup.sh). Run from the repository after building: KEYHOLE=path/to/keyhole.
set -euo pipefail
cd "$(dirname "$0")/.."
keyhole="${KEYHOLE:-build/app/keyhole}"
"$keyhole" graph escape_room --scenes scenes | dot -Tsvg -o docs/room-graph.svg
echo "wrote docs/room-graph.svg"
