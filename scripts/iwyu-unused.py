#!/usr/bin/env python3
"""Reads an include-what-you-use report and fails (exit 1) on every include of a project
header (a quoted include) that IWYU says a file should remove, unless the known list names
it ("file | #include \"header\"" per line, # comments). Known entries that IWYU no longer
reports are named, so that the list only shrinks. A source IWYU could not compile fails too."""
import re
import sys

report, root, known_file = sys.argv[1], sys.argv[2].rstrip("/") + "/", sys.argv[3]
text = open(report).read()

# Warnings that the build's -Werror promotes are the compiler's business; IWYU reads such a
# source whole all the same.
errors = sorted(set(l for l in text.splitlines()
                    if (": error: " in l or ": fatal error: " in l) and "[-Werror," not in l))
found = set()
for m in re.finditer(r"^(\S+) should remove these lines:\n((?:- .*\n)*)", text, re.M):
    path = m.group(1)
    path = path[len(root):] if path.startswith(root) else path
    for include in re.findall(r'^- (#include "[^"]+")', m.group(2), re.M):
        found.add(f"{path} | {include}")

known = set()
for line in open(known_file):
    line = line.strip()
    if line and not line.startswith("#"):
        known.add(line)

new = sorted(found - known)
for line in errors:
    print(f"check-includes: IWYU could not read a source: {line}", file=sys.stderr)
for entry in new:
    file, include = entry.split(" | ")
    print(f"{file}: unused include: {include}", file=sys.stderr)
for entry in sorted(known - found):
    print(f"check-includes: no longer reported, remove from the known list: {entry}")
if new or errors:
    print(f"check-includes: {len(new)} unused project includes", file=sys.stderr)
    sys.exit(1)
