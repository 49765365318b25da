#!/usr/bin/env python3
"""Prints the sources of a compile database that are keyhole's own code: the files under the
source tree, without the tests, benchmarks and fuzz targets (and without the Dear ImGui
backends, which live outside the tree)."""
import json
import os
import sys

LEFT_OUT = ("tests", "bench", "fuzz")

database, root = sys.argv[1], os.path.realpath(sys.argv[2] if len(sys.argv) > 2 else ".")
seen = set()
for entry in json.load(open(database)):
    path = os.path.realpath(os.path.join(entry["directory"], entry["file"]))
    rel = os.path.relpath(path, root)
    if rel.startswith("..") or rel.split(os.sep)[0] in LEFT_OUT or rel in seen:
        continue
    seen.add(rel)
    print(rel)
