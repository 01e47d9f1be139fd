#!/usr/bin/env python3
"""Rewrites GUI description files from the units of one reference resolution to those of another.

The builder scales a GUI by the current resolution's percentage divided by the last resolution's, so every length
of a description is in the units of its last resolution. Adding a larger last resolution means multiplying each of
those lengths by the same factor: the component geometry, the drawables' text boxes and metrics, font sizes and the
widget lengths that the widgets multiply by the scale factor. Everything else (colours, counts, parameter values,
the resolution entries' pixel sizes, the look and feel's unscaled metrics) is left as it is.

The file's text is kept byte for byte apart from the rewritten attribute values: comments, layout and attribute
order stay. A plain number is multiplied ("14" -> "28"); an expression is wrapped ("97+(i-1)*63" ->
"2*(97+(i-1)*63)"), and the layout variables it reads (which already hold lengths in the new units) are divided
back ("FILL-10" -> "2*((FILL/2)-10)").

    gui_units.py --factor 2 FILE...    rewrites the files in place, naming each one it changed and each element
                                      that takes a length from a default (it stays the same number, so a smaller
                                      length)
"""
import argparse
import re
import sys

# Lengths in description units, by attribute name, in components, shared components, styles, templates and actions.
SCALED_ATTRIBUTES = frozenset(
    [
        # Component geometry (a component reads them as arithmetic expressions).
        "x", "y", "w", "h", "center-x", "center-y", "offset-x", "offset-y",
        # The component drawable's text box, relative to the component's size.
        "text-x", "text-y", "text-w", "text-h",
        # Font sizes: drawables, lists and the tutorials' text styles multiply them by the scale factor.
        "text-fontsize", "fontsize", "fontsize-title",
        # Drawable metrics kept divided by the scale factor.
        "rounded-corners-size", "border-offset", "border-thickness", "border-dash-length",
        # Widget lengths multiplied by the scale factor (or relative to the declared size).
        "row-height", "scrollbar-width", "item-h", "item-height", "item-spacing", "item-rounded-corners-size",
        "item-text-x-pos", "tag-icon-x", "padding", "knob-size", "sidechain-knob-size", "space-between-knobs",
        "margin", "bg-margin", "featured-icon-middle-offset-x",
    ]
)
# Comma lists of lengths ("c" centres a region and stays).
SCALED_LISTS = frozenset(["excluded-region", "extend-painting-bounds-by"])
# The look and feel's constants that it multiplies by the scale factor: the default font's height.
SCALED_LOOK_CONSTANTS = frozenset(["popupmenu-item-height"])
# Sections whose lengths are not in description units: the resolution entries' pixel sizes, and constants, which
# are scaled where they are used.
UNTOUCHED_SECTIONS = frozenset(["resolutions", "constants"])
# Values the builder reads as words, not lengths.
KEYWORDS = frozenset(["scale", "c"])
# Lengths that widgets take from a default when the attribute is absent: the default stays the same number, so
# in the new units it is a smaller length. Such elements are named, to be given the attribute in the old units
# before the conversion.
DEFAULTED_LENGTHS = {
    "label": "text-fontsize", "button": "text-fontsize", "ibutton": "text-fontsize",
    "buttoncontrolled": "text-fontsize", "textbox": "text-fontsize", "autoscroll-label": "text-fontsize",
    "combobox": "text-fontsize", "browsercombobox": "text-fontsize", "paramtext": "text-fontsize",
    "zoomablecomponent": "scrollbar-width", "presetbrowserresultlist": "featured-icon-middle-offset-x",
    "presetbrowserresultlistheader": "featured-icon-middle-offset-x",
}
# The layout variables of a component's expressions, set from components already laid out.
LAYOUT_VARIABLES = ("THIS_W", "THIS_H", "FILL", "PXB", "PXE", "PXC", "PYB", "PYE", "PYC", "PW", "PH")

_NUMBER = re.compile(r"^\s*([+-]?(?:\d+\.?\d*|\.\d+))\s*$")
_VARIABLE = re.compile(r"\b(" + "|".join(LAYOUT_VARIABLES) + r")\b")
# Comments, CDATA, declarations, end tags (group 1) and start tags (name, attributes, "/" of an empty element).
_TOKEN = re.compile(r"<!--.*?-->|<!\[CDATA\[.*?\]\]>|<\?.*?\?>|<!.*?>|</\s*([^\s>]+)\s*>"
                    r"|<([^\s/>!?]+)((?:[^>\"']|\"[^\"]*\"|'[^']*')*?)(/?)>", re.S)
_ATTRIBUTE = re.compile(r"(\s+)([^\s=/>]+)(\s*=\s*)(\"([^\"]*)\"|'([^']*)')")


def format_number(value):
    if value == int(value):
        return str(int(value))
    return repr(value)


def scale_value(text, factor):
    """One length: a number multiplied, a keyword kept, an expression wrapped."""
    if text.strip() == "" or text.strip() in KEYWORDS:
        return text
    number = _NUMBER.match(text)
    if number:
        return format_number(float(number.group(1)) * factor)
    inner = _VARIABLE.sub(lambda m: "(" + m.group(1) + "/" + format_number(factor) + ")", text.strip())
    return format_number(factor) + "*(" + inner + ")"


def scale_list(text, factor):
    return ",".join(scale_value(part, factor) for part in text.split(","))


class Converter:
    def __init__(self, factor):
        self.factor = factor
        # Elements that take a defaulted length: (line, what).
        self.notes = []

    def convert_text(self, source):
        self.notes = []
        out = []
        stack = []
        position = 0
        for token in _TOKEN.finditer(source):
            out.append(source[position:token.start()])
            position = token.end()
            closing, name, attributes, empty = token.group(1), token.group(2), token.group(3), token.group(4)
            if closing is not None:
                if stack and stack[-1] == closing:
                    stack.pop()
                out.append(token.group(0))
                continue
            if name is None:
                out.append(token.group(0))
                continue
            path = stack + [name]
            section = path[1] if len(path) >= 2 else None
            self.note_defaults(source, token.start(), section, name, attributes)
            attributes = self.convert_attributes(section, attributes)
            out.append("<" + name + attributes + empty + ">")
            if not empty:
                stack.append(name)
        out.append(source[position:])
        return "".join(out)

    def convert_attributes(self, section, attributes):
        if section is None or section in UNTOUCHED_SECTIONS:
            return attributes
        if section == "lookandfeel":
            names = dict((m.group(2), m.group(5) if m.group(5) is not None else m.group(6))
                         for m in _ATTRIBUTE.finditer(attributes))
            if names.get("name") not in SCALED_LOOK_CONSTANTS:
                return attributes
            return self.rewrite(attributes, lambda attribute: attribute == "value")
        return self.rewrite(attributes, lambda attribute: attribute in SCALED_ATTRIBUTES or attribute in SCALED_LISTS)

    def note_defaults(self, source, start, section, name, attributes):
        wanted = DEFAULTED_LENGTHS.get(name)
        if wanted is None or section is None or section in UNTOUCHED_SECTIONS or section == "lookandfeel":
            return
        names = dict((m.group(2), m.group(5) if m.group(5) is not None else m.group(6))
                     for m in _ATTRIBUTE.finditer(attributes))
        # A style may give it; a text widget may have its size as "fontsize".
        if wanted in names or "predefined-style" in names or (wanted == "text-fontsize" and "fontsize" in names):
            return
        line = source.count("\n", 0, start) + 1
        self.notes.append((line, '<%s title="%s"> has no %s' % (name, names.get("title", ""), wanted)))

    def rewrite(self, attributes, chosen):
        def replace(match):
            attribute = match.group(2)
            if not chosen(attribute):
                return match.group(0)
            quote = match.group(4)[0]
            value = match.group(5) if match.group(5) is not None else match.group(6)
            if attribute in SCALED_LISTS:
                new = scale_list(value, self.factor)
            else:
                new = scale_value(value, self.factor)
            return match.group(1) + attribute + match.group(3) + quote + new + quote

        return _ATTRIBUTE.sub(replace, attributes)


def main(argv):
    parser = argparse.ArgumentParser(description="Rewrites GUI description files into the units of a larger "
                                                 "reference resolution.")
    parser.add_argument("--factor", type=float, required=True,
                        help="the new reference resolution's percentage divided by the old one's (2 for 100%% to "
                             "200%%)")
    parser.add_argument("files", nargs="+")
    options = parser.parse_args(argv)
    if not options.factor > 0:
        print("gui_units.py: the factor must be above 0", file=sys.stderr)
        return 2
    converter = Converter(options.factor)
    for name in options.files:
        try:
            with open(name, encoding="utf-8", newline="") as f:
                source = f.read()
        except OSError as error:
            print("gui_units.py: cannot read " + name + ": " + str(error), file=sys.stderr)
            return 2
        result = converter.convert_text(source)
        for line, what in converter.notes:
            print("%s:%d: %s: its default is now a smaller length (give it in the old units first)"
                  % (name, line, what), file=sys.stderr)
        if result == source:
            continue
        with open(name, "w", encoding="utf-8", newline="") as f:
            f.write(result)
        print("converted " + name)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
