#!/usr/bin/env python3
"""The CI run's disk step (.ci/disk.sh) on a pretend disk: df and du report a disk of a given size that holds the
build trees in a temporary folder, each tree as large as its ".size" file says. A stage with room starts and
removes nothing; a stage without room removes the other trees in the order given until it has room, naming
each; without room even then the run stops before the stage, saying so, and keeps the stage's own tree. Every tree at
once fits when the free space and the trees already there hold them all."""
import os
import subprocess
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
DISK_SH = os.path.join(HERE, "..", "..", "..", ".ci", "disk.sh")
GIB = 1024 * 1024

# Sizes in KiB: du -sk DIR reads DIR/.size; df's free space is the disk's size less every tree's.
FAKE_DU = """#!/usr/bin/env bash
dir="${@: -1}"
kib=$(cat "$dir/.size")
if [[ "$1" == -sh ]]; then echo "$((kib / 1048576))G	$dir"; else echo "$kib	$dir"; fi
"""
FAKE_DF = """#!/usr/bin/env bash
used=0
for size in */.size; do [[ -f "$size" ]] && used=$((used + $(cat "$size"))); done
echo Avail
echo $((DISK_KIB - used))
"""


class CiDisk(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        self.root = self.folder.name
        self.bin = os.path.join(self.root, "bin")
        os.mkdir(self.bin)
        for name, text in (("du", FAKE_DU), ("df", FAKE_DF)):
            path = os.path.join(self.bin, name)
            with open(path, "w") as out:
                out.write(text)
            os.chmod(path, 0o755)
        self.work = os.path.join(self.root, "work")
        os.mkdir(self.work)

    def tearDown(self):
        self.folder.cleanup()

    def tree(self, name, gib):
        os.makedirs(os.path.join(self.work, name))
        with open(os.path.join(self.work, name, ".size"), "w") as out:
            out.write(str(gib * GIB))

    def ensure(self, disk_gib, *args):
        env = dict(os.environ, PATH=self.bin + os.pathsep + os.environ["PATH"], DISK_KIB=str(disk_gib * GIB))
        env.pop("ZORVEK_CI_DISK_SLACK", None)
        script = 'source "$1"; shift; ensure_disk "$@"; echo started'
        return subprocess.run(["bash", "-c", script, "_", DISK_SH, *args], cwd=self.work, env=env,
                              capture_output=True, text=True)

    def trees(self):
        return sorted(name for name in os.listdir(self.work))

    def test_a_stage_with_room_removes_nothing(self):
        self.tree("build", 4)
        # 10 GiB free and its own tree of 1 GiB: 11 of the 6 + 1 it needs with the slack.
        self.tree("build-asan", 1)
        done = self.ensure(16, "ASan", "build-asan", "6", "build")
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertTrue(done.stdout.endswith("started\n"), done.stdout)
        self.assertNotIn("removing", done.stdout)
        self.assertEqual(self.trees(), ["build", "build-asan"])

    def test_a_stage_short_of_room_removes_other_trees_in_order_until_it_fits(self):
        for name, gib in (("build", 4), ("build-asan", 7), ("build-fuzz", 3)):
            self.tree(name, gib)
        # 2 GiB free; 4 GiB needed: removing build-asan is enough, build stays.
        done = self.ensure(16, "TSan", "build-tsan", "3", "build-asan", "build", "build-fuzz")
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertIn("=== TSan needs 4 GiB for build-tsan, 2 GiB free: removing build-asan (7G)", done.stdout)
        self.assertTrue(done.stdout.endswith("started\n"), done.stdout)
        self.assertEqual(self.trees(), ["build", "build-fuzz"])

    def test_without_room_even_then_the_run_stops_before_the_stage(self):
        self.tree("build", 4)
        self.tree("build-asan", 1)
        done = self.ensure(6, "ASan", "build-asan", "6", "build")
        self.assertNotEqual(done.returncode, 0)
        self.assertNotIn("started", done.stdout)
        self.assertIn("removing build", done.stdout)
        self.assertIn("=== CI run stopped before ASan: it needs 7 GiB for build-asan, 6 GiB free", done.stderr)
        self.assertEqual(self.trees(), ["build-asan"])

    def fits(self, disk_gib, *args):
        env = dict(os.environ, PATH=self.bin + os.pathsep + os.environ["PATH"], DISK_KIB=str(disk_gib * GIB))
        env.pop("ZORVEK_CI_DISK_SLACK", None)
        script = 'source "$1"; shift; disk_fits "$@"'
        return subprocess.run(["bash", "-c", script, "_", DISK_SH, *args], cwd=self.work, env=env,
                              capture_output=True, text=True).returncode == 0

    def test_every_tree_at_once_fits_only_with_the_trees_already_there_counted(self):
        self.tree("build", 4)
        self.tree("build-asan", 5)
        trees = ("build", "build-asan", "build-tsan")
        # 10 GiB free and 9 GiB of the trees themselves: 19 of the 18 + 1 needed.
        self.assertTrue(self.fits(19, "18", *trees))
        self.assertFalse(self.fits(18, "18", *trees))
        # A tree not named is not room to build on.
        self.assertFalse(self.fits(19, "18", "build", "build-tsan"))
        self.assertEqual(self.trees(), ["build", "build-asan"])


if __name__ == "__main__":
    unittest.main()
