#!/usr/bin/env python3
"""The icon font tool: holes come out as holes whatever their drawing direction, the output repeats byte for
byte, and bad outline folders or a stale font fail with a message."""

import pathlib
import subprocess
import sys
import tempfile

from fontTools.ttLib import TTFont

TOOL = sys.argv[1]
SQUARE_WITH_HOLE = """<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 1000 1000">
  <path d="M100 100 L900 100 L900 900 L100 900 Z"/>
  <path d="M300 300 L700 300 L700 700 L300 700 Z"/>
</svg>
"""
TWO_BARS = """<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 1000 1000">
  <rect x="100" y="400" width="800" height="200"/>
  <rect x="400" y="100" width="200" height="800"/>
</svg>
"""
failures = []


def run(*args):
    return subprocess.run([sys.executable, TOOL, *args], capture_output=True, text=True)


def check(condition, text):
    if not condition:
        failures.append(text)


def signed_areas(font, name):
    glyph = font["glyf"][name]
    coords, ends, _ = glyph.getCoordinates(font["glyf"])
    areas, start = [], 0
    for end in ends:
        points = list(coords[start:end + 1])
        areas.append(sum(x0 * y1 - x1 * y0 for (x0, y0), (x1, y1) in zip(points, points[1:] + points[:1])) / 2)
        start = end + 1
    return areas


with tempfile.TemporaryDirectory() as tmp:
    root = pathlib.Path(tmp)
    glyphs = root / "glyphs"
    glyphs.mkdir()
    (glyphs / "E001_frame.svg").write_text(SQUARE_WITH_HOLE)
    (glyphs / "E002_plus.svg").write_text(TWO_BARS)

    first, second = root / "a.ttf", root / "b.ttf"
    check(run("--glyphs", str(glyphs), "--output", str(first)).returncode == 0, "first build fails")
    check(run("--glyphs", str(glyphs), "--output", str(second)).returncode == 0, "second build fails")
    check(first.read_bytes() == second.read_bytes(), "two builds differ")

    font = TTFont(str(first))
    cmap = font.getBestCmap()
    check(cmap.get(0xE001) == "uniE001" and cmap.get(0xE002) == "uniE002", f"code points missing: {cmap}")
    frame = signed_areas(font, "uniE001")
    check(len(frame) == 2 and frame[0] < 0 < frame[1], f"the hole is not reversed: {frame}")
    plus = signed_areas(font, "uniE002")
    check(len(plus) == 2 and plus[0] < 0 and plus[1] < 0, f"overlapping bars must both be filled: {plus}")

    ok = run("--glyphs", str(glyphs), "--check", str(first))
    check(ok.returncode == 0, "an up-to-date font is reported stale")
    (glyphs / "E003_more.svg").write_text(TWO_BARS)
    stale = run("--glyphs", str(glyphs), "--check", str(first), "--regenerate", "ninja iconfont_regenerate")
    check(stale.returncode == 1 and "ninja iconfont_regenerate" in stale.stderr, f"stale font: {stale.stderr}")

    for bad_name, content, message in [("close.svg", TWO_BARS, "hexadecimal code point"),
                                       ("e003_again.svg", TWO_BARS, "is also drawn by"),
                                       ("E004_empty.svg", '<svg xmlns="http://www.w3.org/2000/svg"/>', "no outline")]:
        bad = root / ("bad-" + bad_name)
        bad.mkdir()
        (bad / "E003_more.svg").write_text(TWO_BARS)
        (bad / bad_name).write_text(content)
        result = run("--glyphs", str(bad), "--output", str(root / "bad.ttf"))
        check(result.returncode == 1 and message in result.stderr, f"{bad_name}: {result.returncode} {result.stderr}")

for failure in failures:
    print("FAIL:", failure)
sys.exit(1 if failures else 0)
