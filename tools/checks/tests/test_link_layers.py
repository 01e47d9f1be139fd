#!/usr/bin/env python3
"""The link check on small libraries built in a temporary folder: a layer that needs only what it and the
layers below it define passes; one that needs a symbol only a layer above or beside it defines fails, naming
the library, the symbol and where it is defined.

    test_link_layers.py CXX AR NM
"""
import contextlib
import io
import os
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
import link_layers  # noqa: E402

CXX, AR, NM = sys.argv[1:4] if len(sys.argv) >= 4 else ("c++", "ar", "nm")

WRAPPERLIB_LAYERS = "Params:\nCommon: Params\nMidi: Common\nGUI: Common\nVST3: Midi GUI\n"
UI_LAYERS = "midi: Midi\nbase: Utils\nwidgets/: sliders\n"

# Each library's source: what it defines, and what it calls.
CLEAN = {
    "jucevelmoralib_midi": "int MidiValue() { return 1; }\n",
    "jucevelmoralib_base": "int MidiValue();\nint BaseValue() { return MidiValue() + 1; }\n",
    "wrapperlib_Params": "int BaseValue();\nint ParamValue() { return BaseValue(); }\n",
    "wrapperlib_Common": "int ParamValue();\nint CommonValue() { return ParamValue(); }\n",
    "wrapperlib_Midi": "int CommonValue();\nint MidiOut() { return CommonValue(); }\n",
    "wrapperlib_GUI": "int CommonValue();\nint GuiValue() { return CommonValue(); }\n",
    "wrapperlib_VST3": ("struct Face { virtual ~Face(); virtual int Value(); };\n"
                        "Face::~Face() = default;\nint Face::Value() { return 0; }\n"
                        "int MidiOut(); int GuiValue();\nint Run() { return MidiOut() + GuiValue(); }\n"),
}

# (library, its source instead of the clean one, the symbol the check names, where it is defined)
PLANTED = [
    # A face whose defaults (and so its vtable) live in the layer above the layer that derives from it.
    ("wrapperlib_VST3",
     "struct Face { virtual ~Face(); virtual int Value(); };\n"
     "struct Part : Face { int Value() override { return Face::Value() + 1; } };\n"
     "int MidiOut(); int GuiValue();\nint Run() { Part p; return p.Value() + MidiOut() + GuiValue(); }\n",
     "Face::Value()", "wrapperlib_Preset"),
    # A lower layer of the UI library calling into a higher one.
    ("jucevelmoralib_midi", "int BaseValue();\nint MidiValue() { return BaseValue(); }\n",
     "BaseValue()", "jucevelmoralib_base"),
    # A layer calling one beside it.
    ("wrapperlib_GUI", "int MidiOut();\nint GuiValue() { return MidiOut(); }\n", "MidiOut()", "wrapperlib_Midi"),
    # wrapperlib below the UI library does not hold.
    ("jucevelmoralib_base", "int ParamValue();\nint BaseValue() { return ParamValue(); }\n",
     "ParamValue()", "wrapperlib_Params"),
]

PRESET_WITH_FACE = ("struct Face { virtual ~Face(); virtual int Value(); };\n"
                    "Face::~Face() = default;\nint Face::Value() { return 0; }\n"
                    "int Run();\nint Load() { return Run(); }\n")
PRESET_PLAIN = "int Run();\nint Load() { return Run(); }\n"


class LinkLayersTest(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        self.root = self.folder.name
        os.makedirs(os.path.join(self.root, "wrapperlib"))
        os.makedirs(os.path.join(self.root, "jucevelmoralib"))
        with open(os.path.join(self.root, "wrapperlib", "layers.txt"), "w", encoding="utf-8") as f:
            f.write(WRAPPERLIB_LAYERS + "Preset: VST3\n")
        with open(os.path.join(self.root, "jucevelmoralib", "layers.txt"), "w", encoding="utf-8") as f:
            f.write(UI_LAYERS)

    def tearDown(self):
        self.folder.cleanup()

    def build(self, sources):
        libraries = []
        for target, text in sorted(sources.items()):
            source = os.path.join(self.root, target + ".cpp")
            obj = os.path.join(self.root, target + ".o")
            library = os.path.join(self.root, f"lib{target}.a")
            with open(source, "w", encoding="utf-8") as f:
                f.write(text)
            subprocess.run([CXX, "-std=c++20", "-O0", "-c", source, "-o", obj], check=True)
            if os.path.exists(library):
                os.remove(library)
            subprocess.run([AR, "rcs", library, obj], check=True)
            libraries.append(library)
        return libraries

    def run_check(self, libraries):
        out = io.StringIO()
        with contextlib.redirect_stdout(out):
            code = link_layers.main(["--root", self.root, "--nm", NM] + libraries)
        return code, out.getvalue()

    def test_layers_that_need_only_what_is_below_them_pass(self):
        code, out = self.run_check(self.build(dict(CLEAN, wrapperlib_Preset=PRESET_PLAIN)))
        self.assertEqual(code, 0, out)
        self.assertIn("8 libraries", out)

    def test_a_symbol_defined_only_above_or_beside_fails_naming_it(self):
        for target, text, symbol, owner in PLANTED:
            with self.subTest(target=target):
                preset = PRESET_WITH_FACE if owner == "wrapperlib_Preset" else PRESET_PLAIN
                code, out = self.run_check(self.build(dict(CLEAN, wrapperlib_Preset=preset, **{target: text})))
                self.assertEqual(code, 1, out)
                self.assertIn(f"{target}: needs {symbol}, defined only in {owner}", out)

    def test_a_symbol_also_defined_below_passes(self):
        # The same function defined in a layer below and one above: the layer reaches a definition.
        sources = dict(CLEAN, wrapperlib_Preset=PRESET_PLAIN + "int ParamValue() { return 2; }\n")
        sources["wrapperlib_Params"] = "int BaseValue();\nint ParamValue() { return BaseValue(); }\n"
        code, out = self.run_check(self.build(sources))
        self.assertEqual(code, 0, out)

    def test_a_missing_or_unknown_library_fails(self):
        libraries = self.build(dict(CLEAN, wrapperlib_Preset=PRESET_PLAIN))
        code, out = self.run_check(libraries + [os.path.join(self.root, "libwrapperlib_Remote.a")])
        self.assertEqual(code, 1)
        self.assertIn("is no layer library", out)
        os.rename(libraries[0], os.path.join(self.root, "moved.a"))
        code, out = self.run_check(libraries)
        self.assertEqual(code, 1)
        self.assertIn("is not built", out)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])
