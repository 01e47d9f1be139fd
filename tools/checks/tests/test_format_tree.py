#!/usr/bin/env python3
"""format-tree.sh on a small git tree in a temporary folder: --check names each tracked file that differs from
.clang-format and fails, leaves untracked files alone, and passes once the script has formatted the tree."""
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
SCRIPT = os.path.join(HERE, "..", "format-tree.sh")
STYLE = os.path.join(HERE, "..", "..", "..", ".clang-format")

FORMATTED = "namespace demo\n{\nint Twice(int x)\n{\n    return 2 * x;\n}\n} // namespace demo\n"
UNFORMATTED = "namespace demo {\nint Half(int x) { return x/2; }\n}\n"


def run(*args, cwd=None):
    return subprocess.run(["sh", SCRIPT, *args], cwd=cwd, capture_output=True, text=True)


@unittest.skipUnless(shutil.which(os.environ.get("CLANG_FORMAT", "clang-format-14")), "no clang-format")
class FormatTree(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        self.root = self.folder.name
        shutil.copy(STYLE, os.path.join(self.root, ".clang-format"))
        self.write("lib/Good.cpp", FORMATTED)
        self.write("lib/Bad.h", UNFORMATTED)
        self.write("build/Generated.cpp", UNFORMATTED)
        subprocess.run(["git", "init", "-q", self.root], check=True)
        subprocess.run(["git", "-C", self.root, "add", ".clang-format", "lib"], check=True)

    def tearDown(self):
        self.folder.cleanup()

    def write(self, path, text):
        full = os.path.join(self.root, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "w", encoding="utf-8") as out:
            out.write(text)

    def test_check_names_the_differing_file_and_formatting_mends_it(self):
        checked = run("--check", "--root", self.root)
        self.assertEqual(checked.returncode, 1, checked.stdout + checked.stderr)
        self.assertEqual(checked.stdout.splitlines(), ["lib/Bad.h: differs from .clang-format"])

        self.assertEqual(run("--root", self.root).returncode, 0)
        checked = run("--check", "--root", self.root)
        self.assertEqual(checked.returncode, 0, checked.stdout + checked.stderr)
        with open(os.path.join(self.root, "lib/Good.cpp"), encoding="utf-8") as text:
            self.assertEqual(text.read(), FORMATTED)
        with open(os.path.join(self.root, "build/Generated.cpp"), encoding="utf-8") as text:
            self.assertEqual(text.read(), UNFORMATTED)


if __name__ == "__main__":
    unittest.main()
