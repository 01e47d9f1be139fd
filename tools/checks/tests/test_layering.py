#!/usr/bin/env python3
"""The layering check on small trees in a temporary folder: a clean tree passes, and each forbidden kind of
include planted into it fails, naming its rule."""
import contextlib
import io
import os
import re
import shutil
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
import layering  # noqa: E402

# Includes every layer may make.
ALLOWED = {
    "engine/core/Module.h": ["processorsdk/IProcessor.h", "basictools/CLog.h", "engine/core/ModuleParameter.h"],
    "engine/core/tests/ModuleTests.cpp": ["engine/core/Module.h", "testkit/TempDir.h", "ModuleRig.h"],
    "engine/core/tests/ModuleRig.h": ["engine/core/Module.h"],
    "engine/voice/Voice.cpp": ["engine/core/Module.h", "processorsdk/tools/OutputPacketManager.h"],
    "engine/synth/Synth.cpp": ["engine/voice/Voice.h", "engine/fx/Reverb.h"],
    "jucevelmoralib/src/widgets/sliders/Knob.cpp": ["jucevelmoralib/src/DeclarativeUI/IViewControlled.h",
                                                    "basictools/CLog.h", "juce_gui_basics/juce_gui_basics.h"],
    "jucevelmoralib/src/Builder/UIBuilderFactory.cpp": ["jucevelmoralib/src/widgets/sliders/Knob.h",
                                                        "jucevelmoralib/src/BaseLookAndFeel.h"],
    "jucevelmoralib/src/BaseLookAndFeel.cpp": ["jucevelmoralib/src/graphics/AFont.h"],
    "wrapperlib/src/GUI/GuiParamController.cpp": ["wrapperlib/src/VST3/IControllerGui.h",
                                                  "jucevelmoralib/src/widgets/sliders/Knob.h"],
    "wrapperlib/src/Preset/PresetManager.cpp": ["wrapperlib/src/VST3/IPresetHost.h"],
    "wrapperlib/src/VST3/BaseController.cpp": ["wrapperlib/src/VST3/BaseController.h",
                                               "wrapperlib/src/VST3/IPresetHost.h"],
    "wrapperlib/src/VST3/BaseControllerUndo.cpp": ["wrapperlib/src/VST3/BaseController.h",
                                                   "wrapperlib/src/VST3/ControllerUndoPresets.h"],
    "wrapperlib/src/VST3/ControllerUndoPresets.cpp": ["wrapperlib/src/VST3/ControllerUndoPresets.h",
                                                      "wrapperlib/src/VST3/UndoableChange.h"],
    "wrapperlib/src/VST3/BaseControllerMidi.cpp": ["wrapperlib/src/VST3/BaseController.h"],
    "wrapperlib/tests/PresetTests.cpp": ["wrapperlib/src/Preset/PresetManager.h",
                                         "wrapperlib/src/VST3/BaseController.h", "basictools/tests/LogCapture.h"],
    "zorvek3/src/controller/Builder.cpp": ["wrapperlib/src/VST3/BaseController.h",
                                           "jucevelmoralib/src/widgets/sliders/Knob.h"],
    "tools/describe/main.cpp": ["wrapperlib/src/Params/ContentLoader.h", "engine/core/Module.h"],
}

# (file, include, the rule's name): one of each forbidden kind.
PLANTED = [
    ("engine/fx/Reverb.cpp", "wrapperlib/src/VST3/BaseController.h", "the engine reaches no plug-in"),
    ("engine/voice/Voice.h", "jucevelmoralib/src/Preset/PresetData.h", "the engine reaches no plug-in"),
    ("engine/core/Module.cpp", "tools/describe/EngineParameters.h", "the engine reaches no plug-in"),
    ("engine/core/Module.cpp", "engine/synth/Zorvek3.h", "engine/core reaches no other engine folder"),
    ("engine/core/tests/ModuleTests.cpp", "engine/voice/Voice.h", "engine/core reaches no other engine folder"),
    ("jucevelmoralib/src/widgets/sliders/Knob.cpp", "wrapperlib/src/Params/VstParam.h",
     "the UI library reaches neither"),
    ("jucevelmoralib/src/Preset/PresetData.cpp", "zorvek3/src/controller/Zorvek3Controller.h",
     "the UI library reaches neither"),
    ("jucevelmoralib/src/widgets/sliders/Knob.cpp", "jucevelmoralib/src/Builder/UIBuilder.h",
     "a folder of the UI library includes only"),
    ("jucevelmoralib/src/graphics/Fill.cpp", "jucevelmoralib/src/DeclarativeUI/SmartComponent.h",
     "a folder of the UI library includes only"),
    ("jucevelmoralib/src/Attributes/AColour.cpp", "jucevelmoralib/src/BaseLookAndFeel.h",
     "a folder of the UI library includes only"),
    ("jucevelmoralib/src/DeclarativeUI/Signals.cpp", "jucevelmoralib/src/NewFolder/Thing.h",
     "a folder of the UI library includes only"),
    ("jucevelmoralib/src/widgets/sliders/Knob.cpp", "jucevelmoralib/src/widgets/buttons/Button.h",
     "a folder of widgets/ includes only"),
    ("jucevelmoralib/src/widgets/buttons/Button.cpp", "jucevelmoralib/src/widgets/Slider.h",
     "a folder of widgets/ includes only"),
    ("jucevelmoralib/src/widgets/Slider.cpp", "jucevelmoralib/src/widgets/lists/List.h",
     "a folder of widgets/ includes only"),
    ("wrapperlib/src/Preset/PresetManager.cpp", "wrapperlib/src/VST3/BaseController.h",
     "presets see the controller"),
    ("wrapperlib/src/Preset/PresetManager.cpp", "../VST3/BaseController.h", "presets see the controller"),
    ("wrapperlib/src/GUI/GuiParamController.cpp", "wrapperlib/src/VST3/BaseController.h",
     "view code sees the controller"),
    ("wrapperlib/src/VST3/BaseController.cpp", "wrapperlib/src/Preset/PresetManager.h",
     "the VST3 layer installs presets"),
    ("wrapperlib/src/VST3/ControllerUndoPresets.cpp", "wrapperlib/src/VST3/BaseController.h",
     "a part of the controller sees it through its host face"),
    ("wrapperlib/src/VST3/ControllerOutputMidi.h", "BaseController.h",
     "a part of the controller sees it through its host face"),
    ("wrapperlib/src/VST3/ControllerHardwareOutput.cpp", "wrapperlib/src/VST3/BaseController.h",
     "a part of the controller sees it through its host face"),
    ("wrapperlib/src/VST3/ControllerNks.cpp", "wrapperlib/src/VST3/BaseController.h",
     "a part of the controller sees it through its host face"),
    ("wrapperlib/src/VST3/ControllerEngineSlots.cpp", "wrapperlib/src/VST3/BaseController.h",
     "a part of the controller sees it through its host face"),
    ("tools/vst3host/bench/HostedBench.cpp", "engine/synth/tests/EngineTestSupport.h",
     "only tests reach a tests/ folder"),
    ("wrapperlib/src/Params/VstParam.cpp", "basictools/tests/LogCapture.h", "only tests reach a tests/ folder"),
]


# One upward include in each layer of the library table (file, include): each fails the library rule.
LIBRARY_RULE = "a library includes only itself and the libraries it builds on"
LIBRARY_PLANTED = [
    ("platform/Clock.cpp", "basictools/CLog.h"),
    ("platform/runloop/HostRunLoop.cpp", "wrapperlib/src/Common/PresetManagerLink.h"),
    ("platform/aax/AaxAssert.cpp", "fennick/src/IFakeHost.h"),
    ("basictools/CLog.cpp", "processorsdk/ProcessorTypes.h"),
    ("ipc/src/IPCClient.cpp", "wrapperlib/src/Remote/IConsoleHost.h"),
    ("processorsdk/IProcessor.h", "engine/core/Module.h"),
    ("engine/voice/Osc303.cpp", "engine/synth/Zorvek3.h"),
    ("engine/fx/AllpassDelay.cpp", "engine/distortion/BitCrusher.h"),
    ("engine/distortion/BitCrusher.cpp", "engine/voice/Osc303.h"),
    ("engine/synth/Zorvek3.cpp", "ziptool/src/CheckedUnzip.h"),
    ("ziptool/src/CheckedUnzip.cpp", "ipc/src/IMessageClient.h"),
    ("jucevelmoralib/src/Utils/BasicShared.cpp", "kxcommon/src/KxCommon.h"),
    ("kxcommon/src/KxCommon.cpp", "wrapperlib/src/Params/IParamManager.h"),
    ("wrapperlib/src/Midi/ControllerDescriptionFile.cpp", "kxcommon/src/KxCommon.h"),
    ("zorvek3/src/controller/Zorvek3Controller.cpp", "tools/describe/DescriptionWriter.h"),
    ("fennick/src/Fennick_Parameters.cpp", "fennick/src/vst3/CFakeHostVST3.h"),
    ("fennick/src/vst2/CFakeHostVST2.cpp", "fennick/src/vst3/CFakeHostVST3.h"),
    ("fennick/src/vst3/CFakeHostVST3.cpp", "fennick/src/backends/Factory.h"),
    ("fennick/entry/ModuleUnload.cpp", "wrapperlib/src/Params/IParamManager.h"),
    ("testkit/EnginePlayer.cpp", "tools/render/Renderer.h"),
    ("testkit/gui/FocusWindow.cpp", "zorvek3/src/controller/Zorvek3Controller.h"),
    ("testkit/rt/RealtimeTripwire.cpp", "testkit/TempDir.h"),
    ("tools/render/Renderer.cpp", "tools/vst3host/HeadlessHost.h"),
    ("tools/vst3host/HeadlessHost.cpp", "tools/describe/DescriptionWriter.h"),
    ("tools/presets/FactoryBank.cpp", "tools/render/Renderer.h"),
    ("tools/live-check/main.cpp", "tools/vst3host/HeadlessHost.h"),
    ("tools/vst3-editor-check/main.cpp", "tools/fuzz/FuzzScratch.h"),
    ("bench/engine/fx/ReverbBench.cpp", "tools/fuzz/FuzzScratch.h"),
    ("engine/fx/Reverb.cpp", "bench/engine/fx/ReverbRig.h"),
]


# The UI library's table of layers, as the tree has it.
UI_LAYERS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "jucevelmoralib", "layers.txt")


def write_tree(root, sources):
    """The sources with their includes, beside the UI library's table of layers."""
    os.makedirs(os.path.join(root, "jucevelmoralib"), exist_ok=True)
    shutil.copyfile(UI_LAYERS, os.path.join(root, "jucevelmoralib", "layers.txt"))
    for path, includes in sources.items():
        full = os.path.join(root, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "a", encoding="utf-8") as out:
            out.writelines(f'#include "{included}"\n' for included in includes)


def run(root, *args):
    output = io.StringIO()
    with contextlib.redirect_stdout(output):
        code = layering.main(["--root", root, *args])
    return code, output.getvalue()


class LayeringCheck(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        self.root = self.folder.name
        write_tree(self.root, ALLOWED)

    def tearDown(self):
        self.folder.cleanup()

    def test_a_tree_of_allowed_includes_passes(self):
        code, output = run(self.root)
        self.assertEqual(code, 0, output)

    def test_each_forbidden_include_fails_naming_its_rule_and_place(self):
        for source, included, rule in PLANTED:
            with self.subTest(source=source, include=included), tempfile.TemporaryDirectory() as root:
                write_tree(root, ALLOWED)
                write_tree(root, {source: ["basictools/CLog.h", included]})
                code, output = run(root)
                self.assertEqual(code, 1, output)
                lines = output.splitlines()
                self.assertEqual(len(lines), 1, output)
                self.assertTrue(lines[0].startswith(f"{source}:"), output)
                self.assertIn(rule, lines[0])
                self.assertIn(included, lines[0])

    def test_an_upward_include_fails_in_every_layer_and_tests_may_reach_the_test_kit(self):
        allowed = {"engine/voice/Osc303.cpp": ["engine/core/Module.h", "processorsdk/IProcessor.h", "basictools/CLog.h"],
                   "fennick/src/vst3/CFakeHostVST3.cpp": ["fennick/src/IFakeHost.h", "platform/aax/AaxTypes.h"],
                   "fennick/src/backends/Backends.cpp": ["fennick/src/vst3/CFakeHostVST3.h"],
                   "basictools/tests/LogTests.cpp": ["testkit/TempDir.h", "testkit/gui/GuiTestMain.h"],
                   "tools/vst3host/HeadlessHost.cpp": ["tools/render/MidiFile.h", "testkit/EnginePlayer.h"],
                   "bench/engine/fx/ReverbBench.cpp": ["engine/fx/Reverb.h", "testkit/TempDir.h",
                                                       "testkit/gui/GuiTestMain.h"]}
        write_tree(self.root, allowed)
        code, output = run(self.root)
        self.assertEqual(code, 0, output)
        for source, included in LIBRARY_PLANTED + [("basictools/CLog.cpp", "testkit/TempDir.h")]:
            with self.subTest(source=source, include=included), tempfile.TemporaryDirectory() as root:
                write_tree(root, allowed)
                write_tree(root, {source: [included]})
                code, output = run(root)
                self.assertEqual(code, 1, output)
                lines = output.splitlines()
                self.assertEqual(len(lines), 1, output)
                self.assertRegex(lines[0], rf"^{re.escape(source)}:[0-9]+: {LIBRARY_RULE}: #include {re.escape(included)}$")

    def test_a_cycle_or_an_unknown_layer_in_the_library_table_is_an_error(self):
        for table, message in [({"a": ["b"], "b": ["a"]}, "form a cycle"), ({"a": ["c"]}, "a builds on c")]:
            with self.subTest(table=table):
                with self.assertRaises(ValueError) as raised:
                    layering.layer_sees(table)
                self.assertIn(message, str(raised.exception))

    def test_a_loader_call_outside_platform_fails_and_platform_may_call_it(self):
        for name in ("dlopen", "dlsym"):
            with self.subTest(call=name), tempfile.TemporaryDirectory() as root:
                write_tree(root, ALLOWED)
                for path in ("platform/SharedLibrary.cpp", "tools/vst3host/EditorPng.cpp"):
                    os.makedirs(os.path.join(root, os.path.dirname(path)), exist_ok=True)
                    with open(os.path.join(root, path), "a", encoding="utf-8") as out:
                        out.write(f"    void* handle = {name}(path, 0);\n// {name}( in a comment\n")
                code, output = run(root)
                self.assertEqual(code, 1, output)
                self.assertEqual(output.splitlines(),
                                 [f"tools/vst3host/EditorPng.cpp:1: only platform/ calls the dynamic loader: {name}()"])

    def test_build_folders_are_not_read(self):
        write_tree(self.root, {"build/engine/core/Generated.cpp": ["wrapperlib/src/VST3/BaseController.h"],
                               "out/CMakeCache.txt": [], "out/engine/core/Other.cpp": ["tools/x.h"]})
        code, output = run(self.root)
        self.assertEqual(code, 0, output)

    def test_known_exceptions_pass_and_a_stale_one_fails(self):
        write_tree(self.root, {"engine/core/Module.cpp": ["engine/synth/Zorvek3.h"]})
        exceptions = os.path.join(self.root, "exceptions.txt")
        with open(exceptions, "w", encoding="utf-8") as out:
            out.write("# moves with the library entry\nengine/core/Module.cpp: engine/synth/Zorvek3.h\n")
        code, output = run(self.root, "--exceptions", exceptions)
        self.assertEqual(code, 0, output)

        with open(exceptions, "a", encoding="utf-8") as out:
            out.write("engine/fx/Gone.cpp: wrapperlib/src/VST3/BaseController.h\n")
        code, output = run(self.root, "--exceptions", exceptions)
        self.assertEqual(code, 1, output)
        self.assertIn("engine/fx/Gone.cpp: wrapperlib/src/VST3/BaseController.h is listed", output)

    def test_the_ui_order_comes_from_the_table(self):
        # The same includes, downward under one table and upward under another; a folder placed twice is an error.
        sources = {"jucevelmoralib/src/Json/File.cpp": ["jucevelmoralib/src/Undo/Undo.h"],
                   "jucevelmoralib/src/widgets/lists/List.cpp": ["jucevelmoralib/src/widgets/Slider.h"]}
        cases = [("low: Undo\nhigh: Json widgets\nwidgets/: .\nwidgets/: lists\n", 0, None),
                 ("low: Json\nhigh: Undo widgets\nwidgets/: . lists\n", 1, "jucevelmoralib/src/Json/File.cpp:"),
                 ("low: Undo\nhigh: Json widgets\nwidgets/: lists .\n", 1, "jucevelmoralib/src/widgets/lists/"),
                 ("low: Undo Json\nhigh: Json\n", 1, "jucevelmoralib/layers.txt:2: Json is placed twice")]
        for table, code_wanted, first_line in cases:
            with self.subTest(table=table), tempfile.TemporaryDirectory() as root:
                write_tree(root, sources)
                with open(os.path.join(root, "jucevelmoralib", "layers.txt"), "w", encoding="utf-8") as out:
                    out.write(table)
                code, output = run(root)
                self.assertEqual(code, code_wanted, output)
                if first_line:
                    self.assertEqual(len(output.splitlines()), 1, output)
                    self.assertTrue(output.startswith(first_line), output)

    def test_wrapperlib_folders_include_only_the_layers_below_them(self):
        layers = "# lowest first\nParams:\nCommon: Params\nMidi: Common\nGUI: Common\nVST3: Midi GUI\n"
        allowed = {"wrapperlib/src/Midi/Port.cpp": ["wrapperlib/src/Midi/Port.h", "wrapperlib/src/Params/ParamId.h",
                                                    "wrapperlib/src/Common/HostFamily.h", "Port.h"],
                   "wrapperlib/src/VST3/Base.cpp": ["wrapperlib/src/Midi/Port.h", "wrapperlib/src/Params/ParamId.h"]}
        planted = [("wrapperlib/src/Midi/Port.cpp", "wrapperlib/src/VST3/Base.h"),
                   ("wrapperlib/src/Midi/Port.cpp", "wrapperlib/src/GUI/View.h"),
                   ("wrapperlib/src/Params/ParamId.h", "wrapperlib/src/Common/HostFamily.h"),
                   ("wrapperlib/src/Params/ParamId.h", "../Midi/Port.h"),
                   ("wrapperlib/src/Unlisted/Thing.cpp", "wrapperlib/src/Params/ParamId.h")]
        for source, included in [(None, None)] + planted:
            with self.subTest(source=source, include=included), tempfile.TemporaryDirectory() as root:
                write_tree(root, allowed)
                with open(os.path.join(root, "wrapperlib", "layers.txt"), "w", encoding="utf-8") as out:
                    out.write(layers)
                if source is None:
                    code, output = run(root)
                    self.assertEqual(code, 0, output)
                    continue
                write_tree(root, {source: [included]})
                code, output = run(root)
                self.assertEqual(code, 1, output)
                self.assertEqual(len(output.splitlines()), 1, output)
                self.assertTrue(output.startswith(f"{source}:"), output)
                self.assertIn("wrapperlib/layers.txt", output)

    def test_a_wrapperlib_layer_on_an_unlisted_one_is_an_error(self):
        os.makedirs(os.path.join(self.root, "wrapperlib"), exist_ok=True)
        with open(os.path.join(self.root, "wrapperlib", "layers.txt"), "w", encoding="utf-8") as out:
            out.write("Midi: Common\nCommon:\n")
        code, output = run(self.root)
        self.assertEqual(code, 1, output)
        self.assertIn("wrapperlib/layers.txt:1: Midi sits on Common, which has no line before it", output)


if __name__ == "__main__":
    unittest.main()
