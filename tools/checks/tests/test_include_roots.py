#!/usr/bin/env python3
"""The include roots of the build: in every layer, a source compiled with its target's real flags (from the
build's compile_commands.json) finds the headers of a library below it and does not find a header of a layer
above it.

    test_include_roots.py <compile_commands.json>
"""
import json
import os
import re
import subprocess
import sys
import tempfile
import unittest

COMMANDS = sys.argv[1] if len(sys.argv) > 1 else os.path.join("build", "compile_commands.json")
REPOSITORY = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", ".."))

# (a source of the layer, whose compile command is used; a header below it; a header it must not see)
LAYERS = [
    ("platform/Clock.cpp", "platform/SharedLibrary.h", "basictools/CLog.h"),
    ("platform/runloop/HostRunLoop.cpp", "platform/runloop/EmbedPlatformType.h",
     "wrapperlib/src/Common/PresetManagerLink.h"),
    ("platform/aax/AaxAssert.cpp", "platform/aax/AaxAssert.h", "fennick/src/IFakeHost.h"),
    ("basictools/ArithmeticExpression.cpp", "platform/Clock.h", "processorsdk/ProcessorTypes.h"),
    ("ipc/src/IPCClient.cpp", "basictools/CLog.h", "wrapperlib/src/Remote/IConsoleHost.h"),
    ("processorsdk/tests/ReleaseBacklogTests.cpp", "processorsdk/IProcessor.h", "engine/core/Module.h"),
    ("engine/core/ArpSeqStepOrder.cpp", "processorsdk/tools/OutputPacketManager.h", "engine/voice/Osc303.h"),
    ("engine/voice/Osc303.cpp", "engine/core/XorShiftRandom.h", "engine/synth/Zorvek3.h"),
    ("engine/fx/AllpassDelay.cpp", "engine/core/Module.h", "engine/distortion/BitCrusher.h"),
    ("engine/distortion/BitCrusher.cpp", "engine/fx/AllpassDelay.h", "engine/synth/Zorvek3.h"),
    ("engine/synth/Zorvek3.cpp", "engine/voice/Osc303.h", "wrapperlib/src/Params/IParamManager.h"),
    ("ziptool/src/CheckedUnzip.cpp", "basictools/CLog.h", "jucevelmoralib/src/Utils/BasicShared.h"),
    ("jucevelmoralib/src/Utils/BasicShared.cpp", "ziptool/src/CheckedUnzip.h", "kxcommon/src/KxCommon.h"),
    ("kxcommon/src/KxCommon.cpp", "jucevelmoralib/src/Utils/BasicShared.h", "wrapperlib/src/Params/IParamManager.h"),
    ("wrapperlib/src/Midi/ControllerDescriptionFile.cpp", "ipc/src/IMessageClient.h", "kxcommon/src/KxCommon.h"),
    ("zorvek3/src/controller/widgets/RevertibleMiniPresetManager.cpp", "jucevelmoralib/src/Utils/BasicShared.h",
     "wrapperlib/src/Params/IParamManager.h"),
    ("zorvek3/src/controller/Zorvek3Controller.cpp", "kxcommon/src/KxCommon.h", "tools/describe/DescriptionWriter.h"),
    ("fennick/src/CWrapperGUI.cpp", "platform/aax/AaxAssert.h", "fennick/src/vst3/CFakeHostVST3.h"),
    ("fennick/src/vst2/CFakeHostVST2.cpp", "fennick/src/IFakeHost.h", "fennick/src/vst3/CFakeHostVST3.h"),
    ("fennick/src/vst3/CFakeHostVST3.cpp", "fennick/src/IFakeHost.h", "fennick/src/vst2/CFakeHostVST2.h"),
    ("testkit/CountingAllocator.cpp", "processorsdk/IProcessor.h", "tools/render/Renderer.h"),
    ("testkit/gui/FocusWindow.cpp", "jucevelmoralib/src/Utils/BasicShared.h", "zorvek3/src/controller/Zorvek3Controller.h"),
    ("testkit/rt/RealtimeTripwire.cpp", "testkit/rt/RealtimeTripwire.h", "testkit/TempDir.h"),
    ("tools/render/Renderer.cpp", "testkit/EnginePlayer.h", "tools/vst3host/HeadlessHost.h"),
    ("tools/vst3host/HeadlessHost.cpp", "tools/render/MidiFile.h", "tools/describe/DescriptionWriter.h"),
    ("tools/describe/DescriptionWriter.cpp", "wrapperlib/src/Params/IParamManager.h",
     "zorvek3/src/controller/Zorvek3Controller.h"),
    ("tools/presets/FactoryBank.cpp", "wrapperlib/src/Params/IParamManager.h", "tools/render/Renderer.h"),
    ("tools/assets/PanelImages.cpp", "jucevelmoralib/src/Utils/BasicShared.h", "wrapperlib/src/Params/IParamManager.h"),
    ("tools/parse_tuto/ParseTuto.cpp", "basictools/CLog.h", "wrapperlib/src/Params/IParamManager.h"),
    ("tools/vst3-editor-check/main.cpp", "tools/vst3-editor-check/HostKit.h", "tools/vst3host/HeadlessHost.h"),
    ("tools/live-check/main.cpp", "tools/vst3-editor-check/HostKit.h", "tools/vst3host/HeadlessHost.h"),
]

COMPILER = re.compile(r"(^|/)(c\+\+|g\+\+|clang\+\+)(-[0-9]+)?$")


UNITY_INCLUDE = re.compile(r'^#include "([^"]+)"$', re.M)


def load_commands(path):
    """Each source's compile entry; a source compiled in a batch (a unity build's generated file, which includes
    its sources) takes the batch's entry, whose flags are its own."""
    with open(path, encoding="utf-8") as text:
        entries = json.load(text)
    commands = {}
    for entry in entries:
        commands[os.path.relpath(entry["file"], REPOSITORY)] = entry
        if "/Unity/unity_" in entry["file"]:
            with open(entry["file"], encoding="utf-8") as batch:
                for source in UNITY_INCLUDE.findall(batch.read()):
                    commands[os.path.relpath(source, REPOSITORY)] = entry
    return commands


def probe_command(entry, probe):
    """The entry's compile of probe instead of its source, checking syntax only, without the launcher and
    the dependency and output files."""
    words = entry["arguments"] if "arguments" in entry else entry["command"].split()
    start = next(i for i, word in enumerate(words) if COMPILER.search(word))
    command, skip = [], False
    for word in words[start:]:
        if skip:
            skip = False
        elif word in ("-o", "-MT", "-MF", "-c"):
            skip = True
        elif word not in ("-MD", "-MMD"):
            command.append(word)
    return command + ["-fsyntax-only", probe]


def compile_probe(entry, includes):
    with tempfile.TemporaryDirectory() as folder:
        probe = os.path.join(folder, "Probe.cpp")
        with open(probe, "w", encoding="utf-8") as out:
            out.writelines(f'#include "{included}"\n' for included in includes)
        result = subprocess.run(probe_command(entry, probe), cwd=entry["directory"], stdout=subprocess.PIPE,
                                stderr=subprocess.STDOUT, text=True)
        return result.returncode, result.stdout


class IncludeRoots(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.commands = load_commands(COMMANDS)

    def test_each_layer_sees_the_layers_below_and_none_above(self):
        for source, below, above in LAYERS:
            with self.subTest(layer=source):
                self.assertTrue(source in self.commands, f"{source} is no longer compiled: pick another")
                entry = self.commands[source]
                code, output = compile_probe(entry, [below])
                self.assertEqual(code, 0, output)
                code, output = compile_probe(entry, [below, above])
                self.assertNotEqual(code, 0, output)
                self.assertIn(f"{above}: No such file or directory", output)
                self.assertEqual(len(re.findall(r"error:", output)), 1, output)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])
