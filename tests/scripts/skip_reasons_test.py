#!/usr/bin/env python3
"""scripts/skip-reasons.py, which says after a CTest run why the skipped tests did not run."""
import os
import subprocess
import sys
import tempfile
import unittest

SCRIPT = os.path.join(os.path.dirname(__file__), "..", "..", "scripts", "skip-reasons.py")


def section(number, name, output, reason):
    return (
        "----------------------------------------------------------\n"
        f"{number}/9 Testing: {name}\n{number}/9 Test: {name}\n"
        f'Command: "/b/tests/x" "--gtest_filter={name}"\nOutput:\n'
        "----------------------------------------------------------\n"
        f"[ RUN      ] {name}\n{output}<end of output>\nTest time =   0.01 sec\n"
        "----------------------------------------------------------\n"
        f"{reason}\n"
        f'"{name}" end time: Jan 05 05:40 UTC\n'
    )


SKIPPED = "Test Pass Reason:\nSkip regular expression found in output. Regex=[\\[  SKIPPED \\]]"
PASSED = "Test Passed."

LOG = (
    section(3, "SimView.Screenshot",
            "../tests/sim/SimViewTest.cpp:108: Skipped\nno display (run under xvfb-run)\n"
            "[  SKIPPED ] SimView.Screenshot (0 ms)\n[  SKIPPED ] 1 test, listed below:\n", SKIPPED)
    + section(4, "Graph.Dot", "../tests/app/GraphCommandTest.cpp:97: Skipped\n\n[  SKIPPED ] Graph.Dot (0 ms)\n",
              SKIPPED)
    + section(5, "Engine.Passes", "[       OK ] Engine.Passes (0 ms)\n", PASSED)
    + section(6, "Sim.Leaky",
              "../tests/sim/SimViewTest.cpp:98: Skipped\nthe driver said:\n  \x1b[31mno GLX\n"
              "[  SKIPPED ] Sim.Leaky (1 ms)\n", SKIPPED)
)


def run(files):
    """Runs the script on a folder of `files` (name -> text), each a second newer than the one before."""
    with tempfile.TemporaryDirectory() as d:
        for age, (name, text) in enumerate(files.items()):
            path = os.path.join(d, name)
            with open(path, "w") as f:
                f.write(text)
            os.utime(path, (1_000_000 + age, 1_000_000 + age))
        return subprocess.run([sys.executable, SCRIPT, d], capture_output=True, text=True)


class SkipReasonsTest(unittest.TestCase):
    def test_each_skipped_test_is_listed_with_its_message(self):
        r = run({"LastTest.log": LOG})
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(
            r.stdout,
            "Why the skipped tests did not run:\n"
            "\t   3 - SimView.Screenshot: no display (run under xvfb-run)\n"
            "\t   4 - Graph.Dot: no reason given\n"
            "\t   6 - Sim.Leaky: the driver said: \\x1b[31mno GLX\n",
        )

    def test_the_log_of_the_run_going_on_is_read_not_the_last_ones(self):
        r = run({"LastTest.log": LOG, "LastTest.log.tmp": section(
            7, "Graph.Svg", "../tests/app/GraphCommandTest.cpp:97: Skipped\nno dot\n[  SKIPPED ] Graph.Svg\n",
            SKIPPED)})
        self.assertEqual(r.stdout, "Why the skipped tests did not run:\n\t   7 - Graph.Svg: no dot\n")

    def test_nothing_is_printed_when_nothing_was_skipped_or_there_is_no_log(self):
        for files in ({"LastTest.log": section(5, "Engine.Passes", "[       OK ] Engine.Passes\n", PASSED)},
                      {"LastTestsFailed.log": "3:SimView.Screenshot\n"}, {}):
            r = run(files)
            self.assertEqual((r.returncode, r.stdout), (0, ""), files)


if __name__ == "__main__":
    unittest.main()
