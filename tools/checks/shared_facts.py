#!/usr/bin/env python3
"""Checks that the product version is written in one place: the ZORVEK_VERSION variable of the top-level
CMakeLists.txt. Code takes it from the generated ProductInfo.h; only the resources the tools generate from it
carry it as data.

    shared_facts.py [--root DIR]

Prints each other file that names the version and exits 1 when there is one.
"""
import argparse
import os
import re
import sys

# The resources written by tools/describe and tools/presets (checked against the tools by their own tests).
GENERATED = ("resources/zorvek3_vst3.xml", "resources/presets/")
# Files an earlier build wrote, kept to show that the present one reads them: they carry that build's version.
RECORDED = ("zorvek3/tests/fixtures/", "tools/presets/tests/fixtures/")
SKIPPED_FOLDERS = {".git"}
VERSION = re.compile(r"^\s*set\(ZORVEK_VERSION\s+([0-9.]+)\s*\)", re.MULTILINE)


def product_version(root):
    with open(os.path.join(root, "CMakeLists.txt"), encoding="utf-8") as text:
        match = VERSION.search(text.read())
    if not match:
        raise SystemExit("shared_facts: no set(ZORVEK_VERSION ...) in the top-level CMakeLists.txt")
    return match.group(1)


def files(root):
    for folder, subfolders, names in os.walk(root):
        subfolders[:] = sorted(
            d for d in subfolders
            if d not in SKIPPED_FOLDERS and not d.startswith("build")
            and not os.path.exists(os.path.join(folder, d, "CMakeCache.txt")))
        for name in sorted(names):
            yield os.path.relpath(os.path.join(folder, name), root).replace(os.sep, "/")


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--root", default=os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
    root = os.path.abspath(parser.parse_args(argv).root)
    version = product_version(root).encode()

    others = []
    for path in files(root):
        if path == "CMakeLists.txt" or path.startswith(GENERATED + RECORDED):
            continue
        with open(os.path.join(root, path), "rb") as data:
            if version in data.read():
                others.append(path)
    for path in others:
        print(f"{path}: names the product version {version.decode()}; take it from generated/ProductInfo.h")
    if not others:
        print(f"shared_facts: the version {version.decode()} is named only by the top-level CMakeLists.txt")
    return 1 if others else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
