#!/usr/bin/env python3
"""The one-home check of the product version on small trees in a temporary folder."""
import contextlib
import io
import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
import shared_facts  # noqa: E402


def write(root, path, text):
    full = os.path.join(root, path)
    os.makedirs(os.path.dirname(full), exist_ok=True)
    with open(full, "w", encoding="utf-8") as out:
        out.write(text)


class SharedFactsCheck(unittest.TestCase):
    def run_check(self, planted):
        with tempfile.TemporaryDirectory() as root:
            write(root, "CMakeLists.txt", "set(ZORVEK_VERSION 7.6.5.4321)\nproject(x VERSION ${ZORVEK_VERSION})\n")
            write(root, "resources/zorvek3_vst3.xml", '<rootnode instrument_version_generated="7.6.5.4321"/>')
            write(root, "resources/presets/Zorvek/Factory/Init", "10 7.6.5.4321 0")
            write(root, "build/include/generated/ProductInfo.h", 'kVersion = "7.6.5.4321";')
            write(root, "engine/core/Factory.h", 'kVersion = ProductInfo::kVersion; // not "7.6.5.432"')
            for path, text in planted.items():
                write(root, path, text)
            output = io.StringIO()
            with contextlib.redirect_stdout(output):
                code = shared_facts.main(["--root", root])
            return code, output.getvalue()

    def test_the_variable_and_the_generated_resources_may_name_it(self):
        code, output = self.run_check({})
        self.assertEqual(code, 0, output)

    def test_any_other_file_naming_it_fails(self):
        for path in ["wrapperlib/src/VST3/PluginClasses.h", "zorvek3/tests/PluginHostingTests.cpp",
                     "resources/describe/overlay.xml", "docs/README.md"]:
            with self.subTest(path=path):
                code, output = self.run_check({path: 'x = "7.6.5.4321";\n'})
                self.assertEqual(code, 1, output)
                self.assertEqual(output.splitlines(), [f"{path}: names the product version 7.6.5.4321; "
                                                       "take it from generated/ProductInfo.h"])


if __name__ == "__main__":
    unittest.main()
