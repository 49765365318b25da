#!/usr/bin/env bash
# Renders the bundled room's wiring graph into docs/room-graph.svg (needs Graphviz's `dot`,
# installed by scripts/setup.sh). Run from the repository after building: KEYHOLE=path/to/keyhole.
set -euo pipefail
cd "$(dirname "$0")/.."
keyhole="${KEYHOLE:-build/app/keyhole}"
# The puzzle pieces drawn open, so that the chain from the fuses to the door shows; the keys
# and the player rig stay boxes.
"$keyhole" graph escape_room --scenes scenes --open "Fuse Box" --open "Electric Panel" --open Cabinet \
    --open "Drawer Chest" | dot -Tsvg -o docs/room-graph.svg
echo "wrote docs/room-graph.svg"
