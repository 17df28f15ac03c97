#!/usr/bin/env python3
"""build_host_checker.cmake given a report_check already built
(HOST_REPORT_CHECK, as CI gives every cross tree the default tree's): one
newer than every source is linked in place of a build; one older than a
source, a relative path or a missing file is refused; without it, a link
left by an earlier run is removed before the build, which would otherwise
write through it into the other tree's program.

host_checker_test.py [--list | --case NAME] CMAKE SOURCE_DIR"""
import os
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
import harness  # noqa: E402

LISTING, CHOSEN, PLACES = harness.case_options(sys.argv[1:])
CMAKE, SOURCE = PLACES if len(PLACES) == 2 else ("cmake", "")
SCRIPT = os.path.join(SOURCE, "tests", "report_check", "program", "build_host_checker.cmake")


def run_script(binary_dir, given):
    return subprocess.run([CMAKE, f"-DSOURCE_DIR={SOURCE}", f"-DBINARY_DIR={binary_dir}",
                           f"-DHOST_REPORT_CHECK={given}", "-P", SCRIPT], capture_output=True, text=True,
                          timeout=60)


class Given(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        self.checker = os.path.join(self.folder.name, "shared", "report_check")
        os.makedirs(os.path.dirname(self.checker))
        with open(self.checker, "w") as f:
            f.write("#!/bin/sh\n")
        self.tree = os.path.join(self.folder.name, "tree")

    def tearDown(self):
        self.folder.cleanup()

    def test_newer_than_its_sources_is_linked(self):
        done = run_script(self.tree, self.checker)
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertEqual(os.readlink(os.path.join(self.tree, "report_check")), self.checker)

    def test_refused(self):
        old = os.path.join(self.folder.name, "old")
        os.rename(self.checker, old)
        os.utime(old, (0, 0))
        for given, why in ((old, "is older than"), ("shared/report_check", "an absolute path is needed"),
                           (self.checker, "no such program")):
            with self.subTest(given=given):
                done = run_script(self.tree, given)
                self.assertNotEqual(done.returncode, 0)
                self.assertIn(why, " ".join(done.stderr.split()))
                self.assertFalse(os.path.lexists(os.path.join(self.tree, "report_check")))

    def test_a_link_left_is_removed_before_a_build(self):
        os.makedirs(self.tree)
        os.symlink(self.checker, os.path.join(self.tree, "report_check"))
        # The build itself is not awaited: it starts with the configure step,
        # after the link is gone; a missing compiler setting ends it early.
        subprocess.run([CMAKE, f"-DSOURCE_DIR={os.path.join(self.folder.name, 'no-source')}",
                        f"-DBINARY_DIR={self.tree}", "-P", SCRIPT], capture_output=True, timeout=60)
        self.assertFalse(os.path.lexists(os.path.join(self.tree, "report_check")))
        with open(self.checker) as f:
            self.assertEqual(f.read(), "#!/bin/sh\n")


if __name__ == "__main__":
    if not LISTING and len(PLACES) != 2:
        sys.exit("usage: host_checker_test.py [--list | --case NAME] CMAKE SOURCE_DIR")
    sys.exit(harness.main(harness.unittest_cases(Given), [w for w in sys.argv[1:] if w not in PLACES]))
