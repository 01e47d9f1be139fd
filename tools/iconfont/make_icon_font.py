#!/usr/bin/env python3
"""Builds the GUI's icon font from one SVG outline per glyph.

Each file of the glyph folder is named after its code point, "E905_close.svg": the hexadecimal code point, an
underscore and a free name. Its viewBox is 0 0 1000 1000, one em, with the baseline at y = 850. Outlines are
<path>, <rect>, <circle>, <ellipse>, <polygon> elements (a "matrix(...)" transform is allowed); a contour lying
inside another is a hole, one inside a hole is filled again, whatever the direction it was drawn in.

  make_icon_font.py --glyphs DIR --output FONT.ttf     writes the font
  make_icon_font.py --glyphs DIR --check FONT.ttf      fails when FONT.ttf differs from what would be written

The output depends only on the SVG files: the timestamps are fixed and the glyphs are ordered by code point.
"""

import argparse
import io
import pathlib
import re
import sys

from fontTools.fontBuilder import FontBuilder
from fontTools.pens.cu2quPen import Cu2QuPen
from fontTools.pens.recordingPen import RecordingPen
from fontTools.pens.reverseContourPen import ReverseContourPen
from fontTools.pens.ttGlyphPen import TTGlyphPen
from fontTools.svgLib.path import SVGPath

FAMILY = "Velmora"
STYLE = "Regular"
UNITS_PER_EM = 1000
ASCENT = 850
DESCENT = 150
ADVANCE = 1000
# 2020-01-01 in seconds since 1904-01-01, the font's fixed creation and modification time.
FIXED_TIME = 3660681600
NAME_PATTERN = re.compile(r"^([0-9A-Fa-f]{4,6})_[A-Za-z0-9-]+\.svg$")


class GlyphError(Exception):
    pass


def read_contours(svg_file):
    """The outline of one SVG as a list of contours (lists of recorded pen operations), in font units."""
    recording = RecordingPen()
    # y grows downwards in SVG and upwards in the font.
    SVGPath(str(svg_file), transform=(1, 0, 0, -1, 0, ASCENT)).draw(recording)
    contours, current = [], []
    for op, args in recording.value:
        current.append((op, args))
        if op in ("closePath", "endPath"):
            contours.append(current)
            current = []
    if current:
        contours.append(current + [("closePath", ())])
    if not contours:
        raise GlyphError(f"{svg_file.name}: no outline")
    return contours


def polygon_of(contour):
    return [pt for _, args in contour for pt in args]


def signed_area(points):
    return sum(x0 * y1 - x1 * y0 for (x0, y0), (x1, y1) in zip(points, points[1:] + points[:1])) / 2.0


def inside(point, polygon):
    x, y = point
    hit = False
    for (x0, y0), (x1, y1) in zip(polygon, polygon[1:] + polygon[:1]):
        if (y0 > y) != (y1 > y) and x < x0 + (y - y0) * (x1 - x0) / (y1 - y0):
            hit = not hit
    return hit


def build_glyph(svg_file):
    """A TrueType glyph whose filled contours run clockwise and whose holes run anticlockwise."""
    contours = read_contours(svg_file)
    polygons = [polygon_of(c) for c in contours]
    pen = TTGlyphPen(None)
    for i, contour in enumerate(contours):
        depth = sum(1 for j, other in enumerate(polygons)
                    if j != i and all(inside(p, other) for p in polygons[i]))
        clockwise = signed_area(polygons[i]) < 0
        wanted_clockwise = depth % 2 == 0
        target = Cu2QuPen(pen, max_err=1.0, reverse_direction=False)
        if clockwise != wanted_clockwise:
            target = ReverseContourPen(target)
        replay = RecordingPen()
        replay.value = contour
        replay.replay(target)
    return pen.glyph()


def glyph_files(folder):
    files = {}
    for path in sorted(folder.iterdir()):
        if path.suffix != ".svg":
            continue
        match = NAME_PATTERN.match(path.name)
        if not match:
            raise GlyphError(f"{path.name}: the name must be a hexadecimal code point, '_' and a name")
        code = int(match.group(1), 16)
        if code in files:
            raise GlyphError(f"{path.name}: U+{code:04X} is also drawn by {files[code].name}")
        files[code] = path
    if not files:
        raise GlyphError(f"{folder}: no glyph outlines")
    return files


def notdef_glyph():
    pen = TTGlyphPen(None)
    for points in (((100, -100), (100, 800), (600, 800), (600, -100)),
                   ((150, -50), (550, -50), (550, 750), (150, 750))):
        pen.moveTo(points[0])
        for p in points[1:]:
            pen.lineTo(p)
        pen.closePath()
    return pen.glyph()


def build_font(folder):
    files = glyph_files(folder)
    order = [".notdef", "space"] + [f"uni{code:04X}" for code in sorted(files)]
    glyphs = {".notdef": notdef_glyph(), "space": TTGlyphPen(None).glyph()}
    for code, path in sorted(files.items()):
        glyphs[f"uni{code:04X}"] = build_glyph(path)
    cmap = {0x20: "space"}
    cmap.update({code: f"uni{code:04X}" for code in files})

    builder = FontBuilder(UNITS_PER_EM, isTTF=True)
    builder.font.recalcTimestamp = False
    builder.setupGlyphOrder(order)
    builder.setupCharacterMap(cmap)
    builder.setupGlyf(glyphs)
    metrics = {}
    for name in order:
        glyph = glyphs[name]
        glyph.recalcBounds(builder.font["glyf"])
        metrics[name] = (ADVANCE if name != ".notdef" else 700, getattr(glyph, "xMin", 0))
    builder.setupHorizontalMetrics(metrics)
    builder.setupHorizontalHeader(ascent=ASCENT, descent=-DESCENT)
    builder.setupNameTable({"familyName": FAMILY, "styleName": STYLE, "uniqueFontIdentifier": f"{FAMILY}-{STYLE}",
                            "fullName": f"{FAMILY} {STYLE}", "psName": f"{FAMILY}-{STYLE}", "version": "Version 1.000"})
    builder.setupOS2(sTypoAscender=ASCENT, sTypoDescender=-DESCENT, sTypoLineGap=0, usWinAscent=ASCENT,
                     usWinDescent=DESCENT, achVendID="VLMR", fsType=0)
    builder.setupPost()
    builder.updateHead(created=FIXED_TIME, modified=FIXED_TIME)
    out = io.BytesIO()
    builder.save(out)
    return out.getvalue(), sorted(files)


def main():
    parser = argparse.ArgumentParser(description="Builds the icon font from SVG outlines.")
    parser.add_argument("--glyphs", required=True, type=pathlib.Path, help="folder of the SVG outlines")
    action = parser.add_mutually_exclusive_group(required=True)
    action.add_argument("--output", type=pathlib.Path, help="the font file to write")
    action.add_argument("--check", type=pathlib.Path, help="the committed font to compare with")
    parser.add_argument("--regenerate", default="", help="the command that rewrites the font, shown on a mismatch")
    options = parser.parse_args()
    try:
        data, codes = build_font(options.glyphs)
    except GlyphError as error:
        print(f"make_icon_font: {error}", file=sys.stderr)
        return 1
    if options.output:
        options.output.parent.mkdir(parents=True, exist_ok=True)
        options.output.write_bytes(data)
        print(f"{options.output}: {len(codes)} glyphs, {len(data)} bytes")
        return 0
    committed = options.check.read_bytes() if options.check.is_file() else b""
    if committed != data:
        hint = f"; run '{options.regenerate}'" if options.regenerate else ""
        print(f"make_icon_font: {options.check} is not what the outlines in {options.glyphs} give{hint}",
              file=sys.stderr)
        return 1
    print(f"{options.check}: up to date ({len(codes)} glyphs)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
