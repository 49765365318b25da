#!/usr/bin/env python3
"""scripts/iwyu-unused.py, the verdict of scripts/check-includes.sh, on small IWYU reports."""
import os
import subprocess
import sys
import tempfile
import unittest

SCRIPT = os.path.join(os.path.dirname(__file__), "..", "..", "scripts", "iwyu-unused.py")
ROOT = "/src/keyhole"

REPORT = """/src/keyhole/game/A.h should add these lines:

/src/keyhole/game/A.h should remove these lines:
- #include "engine/Random.h"  // lines 4-4
- #include <vector>  // lines 2-2

The full include-list for /src/keyhole/game/A.h:
---
"""


def run(report, known):
    with tempfile.TemporaryDirectory() as d:
        with open(os.path.join(d, "report.txt"), "w") as f:
            f.write(report)
        with open(os.path.join(d, "known.txt"), "w") as f:
            f.write(known)
        return subprocess.run([sys.executable, SCRIPT, os.path.join(d, "report.txt"), ROOT,
                               os.path.join(d, "known.txt")], capture_output=True, text=True)


class IwyuUnusedTest(unittest.TestCase):
    def test_a_new_unused_project_include_fails_and_is_named(self):
        r = run(REPORT, "# none\n")
        self.assertEqual(r.returncode, 1)
        self.assertIn('game/A.h: unused include: #include "engine/Random.h"', r.stderr)
        self.assertNotIn("<vector>", r.stderr)  # only the project's own headers count

    def test_a_listed_one_passes(self):
        r = run(REPORT, 'game/A.h | #include "engine/Random.h"\n')
        self.assertEqual(r.returncode, 0, r.stderr)

    def test_a_listed_one_no_longer_reported_is_named(self):
        r = run(REPORT, 'game/A.h | #include "engine/Random.h"\ngame/B.h | #include "engine/Log.h"\n')
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertIn('no longer reported, remove from the known list: game/B.h | #include "engine/Log.h"', r.stdout)

    def test_a_source_that_does_not_compile_fails(self):
        r = run("/src/keyhole/game/A.cpp:3:10: fatal error: 'x.h' file not found\n", "")
        self.assertEqual(r.returncode, 1)
        self.assertIn("could not read a source", r.stderr)

    def test_a_warning_the_build_makes_an_error_does_not(self):
        r = run("/src/keyhole/game/A.cpp:26:44: error: all paths call itself [-Werror,-Winfinite-recursion]\n", "")
        self.assertEqual(r.returncode, 0, r.stderr)


if __name__ == "__main__":
    unittest.main()
