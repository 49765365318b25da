#!/usr/bin/env python3
"""Prints why each test that CTest skipped did not run.

CTest's summary lists skipped tests without their reasons; GoogleTest writes the message a
test gave GTEST_SKIP into the test's output, which CTest keeps in Testing/Temporary/LastTest.log
(LastTest.log.tmp until the run ends).
CTest runs this after the tests (CTEST_CUSTOM_POST_TEST, written by tests/CMakeLists.txt):

    skip-reasons.py BUILD/Testing/Temporary

and it prints, after CTest's own list,

    Why the skipped tests did not run:
    	1107 - SimView.AScreenshotIsWrittenAsAPng: no display (run under xvfb-run)

It prints nothing when no test was skipped, and never fails the run.
"""
import glob
import os
import re
import sys

TEST = re.compile(r"^(\d+)/\d+ Test: (.+)$")
SKIPPED_AT = re.compile(r"^.+:\d+: Skipped$")
SKIP_END = re.compile(r"^\[  SKIPPED \] ")
SKIP_REASON = "Skip regular expression found in output"
MAX_REASON = 200


def plain(text):
    """The text with control characters written as escapes, cut to a readable length."""
    out = "".join(c if c.isprintable() else "\\x%02x" % ord(c) for c in text)
    return out if len(out) <= MAX_REASON else out[: MAX_REASON - 3] + "..."


def reasons(lines):
    """(number, name, reason) of every test the log marks skipped, in the log's order."""
    found = []
    number = name = None
    message = []
    collecting = False
    for line in lines:
        line = line.rstrip("\n")
        m = TEST.match(line)
        if m:
            number, name, message, collecting = m.group(1), m.group(2), [], False
            continue
        if name is None:
            continue
        if SKIPPED_AT.match(line) and not message:
            collecting = True
        elif collecting and SKIP_END.match(line):
            collecting = False
        elif collecting:
            message.append(line.strip())
        elif line.startswith(SKIP_REASON):
            reason = " ".join(part for part in message if part) or "no reason given"
            found.append((number, name, plain(reason)))
            name = None
    return found


def newest_log(folder):
    # LastTest.log, or LastTest_<stamp>.log for a dashboard run (not LastTestsFailed.log);
    # while CTest runs (and so when it runs this) the log is still LastTest.log.tmp.
    logs = []
    for pattern in ("LastTest.log", "LastTest_*.log"):
        logs += glob.glob(os.path.join(folder, pattern)) + glob.glob(os.path.join(folder, pattern + ".tmp"))
    return max(logs, key=os.path.getmtime) if logs else None


def main(argv):
    if len(argv) != 2:
        print("usage: skip-reasons.py TESTING_TEMPORARY_FOLDER", file=sys.stderr)
        return 0
    log = newest_log(argv[1])
    if not log:
        return 0
    try:
        with open(log, encoding="utf-8", errors="replace") as f:
            found = reasons(f)
    except OSError:
        return 0
    if found:
        print("Why the skipped tests did not run:")
        for number, name, reason in found:
            print("\t%4s - %s: %s" % (number, plain(name), reason))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
