#!/usr/bin/env python3
"""The source globs of cmake/ZorvekHelpers.cmake on a small project in a temporary folder: sources in nested
folders are compiled, those of tests/, bench/ and fixtures/ are left to their own targets, and a .cpp added
to a new nested folder is compiled by the next build without touching a CMake file.

    test_source_globs.py <cmake> <generator> [make program]
"""
import os
import subprocess
import sys
import tempfile
import unittest

REPOSITORY = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", ".."))
CMAKE = sys.argv[1] if len(sys.argv) > 1 else "cmake"
GENERATOR = sys.argv[2] if len(sys.argv) > 2 else "Ninja"
MAKE_PROGRAM = sys.argv[3] if len(sys.argv) > 3 else ""

PROJECT = f"""cmake_minimum_required(VERSION 3.22)
project(globs CXX)
include({REPOSITORY}/cmake/ZorvekHelpers.cmake)
zorvek_glob_sources(DEMO_SOURCES ${{CMAKE_CURRENT_SOURCE_DIR}}/lib/src)
add_library(demo STATIC ${{DEMO_SOURCES}})
zorvek_glob_tests(DEMO_TESTS ${{CMAKE_CURRENT_SOURCE_DIR}}/lib/tests)
add_library(demo_tests STATIC ${{DEMO_TESTS}})
"""


def write(root, path, text):
    full = os.path.join(root, path)
    os.makedirs(os.path.dirname(full), exist_ok=True)
    with open(full, "w", encoding="utf-8") as out:
        out.write(text)


def run(*command):
    return subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)


class SourceGlobs(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        self.source = os.path.join(self.folder.name, "source")
        self.build = os.path.join(self.folder.name, "build")
        write(self.source, "CMakeLists.txt", PROJECT)
        write(self.source, "lib/src/Top.cpp", "int Top() { return 1; }\n")
        write(self.source, "lib/src/widgets/Base.cpp", "int Base() { return 2; }\n")
        # Built by targets of their own, never by the library's globs.
        write(self.source, "lib/src/tests/Stray.cpp", "#error a test source in the library\n")
        write(self.source, "lib/src/bench/Stray.cpp", "#error a benchmark source in the library\n")
        write(self.source, "lib/tests/KnobTests.cpp", "int KnobTests() { return 3; }\n")
        write(self.source, "lib/tests/widgets/SliderTests.cpp", "int SliderTests() { return 4; }\n")
        write(self.source, "lib/tests/fixtures/Fixture.cpp", "#error a fixture in the test executable\n")

    def tearDown(self):
        self.folder.cleanup()

    def configure(self):
        command = [CMAKE, "-S", self.source, "-B", self.build, "-G", GENERATOR]
        if MAKE_PROGRAM:
            command.append(f"-DCMAKE_MAKE_PROGRAM={MAKE_PROGRAM}")
        return run(*command)

    def compiled(self, target, relative):
        objects = os.path.join(self.build, "CMakeFiles", f"{target}.dir")
        found = []
        for folder, _, names in os.walk(objects):
            found += [os.path.relpath(os.path.join(folder, n), objects) for n in names if n.endswith(".o")]
        return any(path.endswith(relative + ".o") for path in found)

    def test_nested_sources_are_compiled_and_a_new_one_needs_no_cmake_change(self):
        configured = self.configure()
        self.assertEqual(configured.returncode, 0, configured.stdout)
        built = run(CMAKE, "--build", self.build)
        self.assertEqual(built.returncode, 0, built.stdout)
        self.assertTrue(self.compiled("demo", "widgets/Base.cpp"))
        self.assertTrue(self.compiled("demo_tests", "widgets/SliderTests.cpp"))

        write(self.source, "lib/src/widgets/sliders/Knob.cpp", "int Knob() { return 5; }\n")
        rebuilt = run(CMAKE, "--build", self.build)
        self.assertEqual(rebuilt.returncode, 0, rebuilt.stdout)
        self.assertTrue(self.compiled("demo", "widgets/sliders/Knob.cpp"), rebuilt.stdout)

    def test_a_folder_without_sources_fails_the_configuration(self):
        for path in ["lib/src/Top.cpp", "lib/src/widgets/Base.cpp"]:
            os.remove(os.path.join(self.source, path))
        configured = self.configure()
        self.assertNotEqual(configured.returncode, 0, configured.stdout)
        self.assertIn("no sources under", configured.stdout)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])
