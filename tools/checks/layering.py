#!/usr/bin/env python3
"""Checks that every #include of the tree follows the layers: each library reaches only the ones below it.
It also stops a call of dlopen or dlsym outside platform/.

    layering.py [--root DIR] [--exceptions FILE]

Prints one line per forbidden include ("file:line: rule: include") and exits 1 when there is one. An
exceptions file lists known violations, one "file: include" (or "file: dlsym") a line ("#" starts a comment); a listed
violation is not reported, and a listed one that no longer occurs is an error, so the list only shrinks.
"""
import argparse
import os
import re
import sys

SOURCE_SUFFIXES = (".h", ".hpp", ".hh", ".inl", ".ipp", ".c", ".cc", ".cpp", ".cxx", ".mm")
SKIPPED_FOLDERS = {".git", ".ci", "resources"}
INCLUDE = re.compile(r'^\s*#\s*include\s*[<"]([^>"]+)[>"]')
# A call of the dynamic loader; only platform/ makes one (platform::SharedLibrary for everything else).
LOADER_CALL = re.compile(r'\b(dlopen|dlsym)\s*\(')
LOADER_RULE = "only platform/ calls the dynamic loader"


def has_component(path, name):
    return name in path.split("/")[:-1]


def under(path, *prefixes):
    return any(path == p or path.startswith(p + "/") for p in prefixes)


UI_SOURCE = "jucevelmoralib/src"
UI_LAYERS = "jucevelmoralib/layers.txt"


def read_ui_layers(root):
    """The order of the folders of jucevelmoralib/src, lowest first ("." for the files directly in src/), and of
    the subfolders of those that name theirs, from jucevelmoralib/layers.txt: "layer: folders" lines in layer
    order, and "folder/: subfolders" lines, which continue each other. Empty for a tree without the table."""
    path = os.path.join(root, UI_LAYERS)
    if not os.path.isfile(path):
        return [], {}
    folders, subfolders = [], {}
    with open(path, encoding="utf-8") as text:
        for number, line in enumerate(text, 1):
            line = line.split("#", 1)[0].strip()
            if not line:
                continue
            name, colon, names = line.partition(":")
            name = name.strip()
            if not colon or not name:
                raise ValueError(f"{UI_LAYERS}:{number}: not a \"layer: folders\" line")
            order = subfolders.setdefault(name[:-1], []) if name.endswith("/") else folders
            for each in names.split():
                if each in order:
                    raise ValueError(f"{UI_LAYERS}:{number}: {each} is placed twice")
                order.append(each)
    return folders, subfolders


def place_in(path, folder):
    """The folder of a path directly under folder ("." for a file directly in it), or None outside it."""
    if not under(path, folder):
        return None
    parts = path[len(folder) + 1:].split("/")
    return parts[0] if len(parts) > 1 else "."


def order_rule(name, folder, order):
    """The rule that a file directly in one of the folders of order, or below it, includes only its own folder
    and the folders before it; a folder missing from order stands above all of them. Applies to nothing
    without an order."""
    def rank(place):
        return order.index(place) if place in order else len(order)

    def forbidden(src, dst):
        other = place_in(dst, folder)
        return other is not None and other != place_in(src, folder) and rank(other) > rank(place_in(src, folder))

    return (name, lambda src: bool(order) and place_in(src, folder) is not None, forbidden)


def ui_rules(root):
    """The UI library's layers: its folders in their order, and each folder with a subfolder order."""
    folders, subfolders = read_ui_layers(root)
    rules = [order_rule("a folder of the UI library includes only the folders below it", UI_SOURCE, folders)]
    for folder, order in sorted(subfolders.items()):
        rules.append(order_rule(f"a folder of {folder}/ includes only the folders below it in {UI_LAYERS}",
                                f"{UI_SOURCE}/{folder}", order))
    return rules


def is_base_controller(target):
    return target.split("/")[-1] == "BaseController.h"


# The controller's parts that reach it only through the faces of the peers they are given at construction
# (files of wrapperlib/src/VST3, by name without suffix).
FACED_PARTS = {
    "ControllerAccessibility", "ControllerActionPresets", "ControllerAudioPath", "ControllerEditor", "ControllerEngineHosting",
    "ControllerEngineSlots", "ControllerFaces", "ControllerHardwareDuties", "ControllerHardwareOutput",
    "ControllerManagers", "ControllerMidiLearn",
    "ControllerMidiMapping", "ControllerMidiMappingFace", "ControllerNks", "ControllerOutputMidi",
    "ControllerParamManager", "ControllerParamRegistry",
    "ControllerPeripherals", "ControllerParts", "ControllerPrograms", "ControllerSlotLifecycle",
    "ControllerStandaloneLink", "StandaloneLinkFaces", "ControllerState", "ControllerUndoPresets",
    "DefaultPresets", "HostBlockSlice", "HostEditQueue", "UndoRecorder",
}


def is_faced_part(path):
    folder, _, name = path.rpartition("/")
    return folder == "wrapperlib/src/VST3" and os.path.splitext(name)[0] in FACED_PARTS


# (name, does the rule apply to this source file, is this include target forbidden for it)
RULES = [
    ("the engine reaches no plug-in, UI or tool code",
     lambda src: under(src, "engine"),
     lambda dst: under(dst, "wrapperlib", "jucevelmoralib", "tools")),
    ("engine/core reaches no other engine folder",
     lambda src: under(src, "engine/core"),
     lambda dst: under(dst, "engine") and not under(dst, "engine/core")),
    ("the UI library reaches neither the plug-in library nor the product",
     lambda src: under(src, "jucevelmoralib"),
     lambda dst: under(dst, "wrapperlib", "zorvek3")),
    ("presets see the controller through its preset face, not BaseController.h",
     lambda src: under(src, "wrapperlib/src/Preset"),
     is_base_controller),
    ("view code sees the controller through its GUI faces, not BaseController.h",
     lambda src: under(src, "wrapperlib/src/GUI"),
     is_base_controller),
    ("a part of the controller sees it through its host face, not BaseController.h",
     is_faced_part,
     is_base_controller),
    ("the VST3 layer installs presets through a factory and includes nothing of Preset/",
     lambda src: under(src, "wrapperlib/src/VST3"),
     lambda dst: under(dst, "wrapperlib/src/Preset")),
    ("only tests reach a tests/ folder",
     lambda src: not has_component(src, "tests"),
     lambda dst: has_component(dst, "tests")),
]


# The libraries and what each builds on, lowest first, as their CMake targets link them: a library's code includes
# only its own folder and those of the libraries below it (the compile enforces the same through each target's
# include root). A path belongs to the longest folder of the table it lies in; "generated" is the build's
# generated headers (the product facts).
LIBRARY_LAYERS = {
    "generated": [],
    "platform": [],
    "platform/glprobe": [],
    "platform/runloop": ["platform", "platform/glprobe"],
    "platform/aax": [],
    "platform/sqliteshim": [],
    "basictools": ["platform"],
    "ipc": ["basictools"],
    "processorsdk": ["basictools"],
    "engine/core": ["processorsdk"],
    "engine/voice": ["engine/core"],
    "engine/fx": ["engine/core"],
    "engine/distortion": ["engine/fx"],
    "engine/synth": ["engine/voice", "engine/distortion", "generated"],
    "ziptool": ["basictools"],
    "jucevelmoralib": ["ziptool", "generated"],
    "kxcommon": ["jucevelmoralib"],
    "wrapperlib": ["jucevelmoralib", "ipc", "processorsdk", "platform/runloop", "platform/aax"],
    "zorvek3": ["wrapperlib", "kxcommon"],
    "fennick/src": ["platform/aax", "basictools"],
    "fennick/src/vst2": ["fennick/src"],
    "fennick/src/vst3": ["fennick/src"],
    "fennick/src/backends": ["fennick/src/vst2", "fennick/src/vst3"],
    "fennick": ["fennick/src/backends"],
    # The test kit's headers-only rigs drive the libraries they are rigs of; its compiled sources link only
    # platform and the processor interface, which their compile holds them to.
    "testkit": ["wrapperlib", "fennick/src", "engine/core", "platform/aax"],
    "testkit/rt": [],
    "testkit/gui": ["testkit"],
    "tools/ardour-check": ["testkit"],
    "tools/assets": ["jucevelmoralib"],
    "tools/describe": ["wrapperlib", "testkit"],
    "tools/fuzz": ["wrapperlib", "tools/render", "zorvek3", "testkit/gui"],
    "tools/parse_tuto": ["jucevelmoralib"],
    "tools/presets": ["wrapperlib"],
    "tools/render": ["testkit"],
    "tools/vst3-editor-check": ["testkit"],
    "tools/vst3host": ["platform", "tools/render", "tools/vst3-editor-check"],
    "tools/live-check": ["tools/vst3-editor-check"],
    # The libraries' benchmarks, above all they measure and the test kit they measure with.
    "bench": ["testkit/gui", "testkit/rt", "tools/vst3host", "engine/synth", "kxcommon", "fennick/src"],
}
# What the tests of every library, and the headless host's benchmarks, may reach besides their own folder: the
# test kit, the headless host and the engine it hosts.
TEST_LAYERS = ["testkit/gui", "testkit/rt", "tools/vst3host", "engine/synth"]


def layer_sees(table):
    """Each layer with every layer below it (itself included); an unknown or circular entry is an error."""
    sees = {}

    def close(layer, path):
        if layer in path:
            raise ValueError(f"layering.py: the layers {' -> '.join(path + [layer])} form a cycle")
        if layer not in table:
            raise ValueError(f"layering.py: {path[-1]} builds on {layer}, which has no entry")
        if layer not in sees:
            seen = {layer}
            for lower in table[layer]:
                seen |= close(lower, path + [layer])
            sees[layer] = seen
        return sees[layer]

    for layer in table:
        close(layer, [])
    return sees


def layer_of(path, table):
    """The longest folder of the table that holds path, or None."""
    best = None
    for layer in table:
        if under(path, layer) and (best is None or len(layer) > len(best)):
            best = layer
    return best


def is_test_code(path):
    return any(part in ("tests", "bench") for part in path.split("/")[:-1])


def library_rule(table=LIBRARY_LAYERS, test_layers=TEST_LAYERS):
    """The rule of the libraries' layers: a file of a library includes only the libraries below it; its tests
    and benchmarks also reach the test kit and what that builds on."""
    sees = layer_sees(table)
    for_tests = set().union(*(sees[layer] for layer in test_layers))

    def forbidden(src, dst):
        own, other = layer_of(src, table), layer_of(dst, table)
        if own is None or other is None:
            return False
        allowed = sees[own] | for_tests if is_test_code(src) else sees[own]
        return other not in allowed

    return ("a library includes only itself and the libraries it builds on",
            lambda src: layer_of(src, table) is not None, forbidden)


WRAPPERLIB_SRC = "wrapperlib/src"
WRAPPERLIB_LAYERS = "wrapperlib/layers.txt"


def read_wrapperlib_layers(root):
    """What each folder of wrapperlib/src sees, from wrapperlib/layers.txt ("Folder: folders below it", lowest
    first): the folders it names and what they see. Empty for a tree without the table."""
    path = os.path.join(root, WRAPPERLIB_LAYERS)
    if not os.path.isfile(path):
        return {}
    sees = {}
    with open(path, encoding="utf-8") as text:
        for number, line in enumerate(text, 1):
            line = line.split("#", 1)[0].strip()
            if not line:
                continue
            folder, _, below = line.partition(":")
            folder = folder.strip()
            seen = set()
            for lower in below.split():
                if lower not in sees:
                    raise ValueError(f"{WRAPPERLIB_LAYERS}:{number}: {folder} sits on {lower}, which has no line before it")
                seen |= {lower} | sees[lower]
            sees[folder] = seen
    return sees


def wrapperlib_rule(sees):
    """The rule of the wrapperlib layers: a file of a folder of wrapperlib/src includes only its own folder and
    the folders that folder sees. A folder without a line sees no other folder; without the table the rule
    applies to nothing."""
    def folder_of(path):
        if not under(path, WRAPPERLIB_SRC):
            return None
        parts = path[len(WRAPPERLIB_SRC) + 1:].split("/")
        return parts[0] if len(parts) > 1 else None

    def forbidden(src, dst):
        own, other = folder_of(src), folder_of(dst)
        return own is not None and other is not None and other != own and other not in sees.get(own, set())

    return ("a wrapperlib folder includes only the folders below it in wrapperlib/layers.txt",
            lambda src: bool(sees) and folder_of(src) is not None, forbidden)


def source_files(root):
    for folder, subfolders, files in os.walk(root):
        rel_folder = os.path.relpath(folder, root).replace(os.sep, "/")
        subfolders[:] = sorted(
            d for d in subfolders
            if d not in SKIPPED_FOLDERS and not d.startswith("build")
            and not os.path.exists(os.path.join(folder, d, "CMakeCache.txt")))
        for name in sorted(files):
            if name.endswith(SOURCE_SUFFIXES):
                yield name if rel_folder == "." else rel_folder + "/" + name


def resolve(root, source, included):
    """The include as a path from the root: beside the including file when it is written relative to it or
    found there, else as written."""
    beside = os.path.normpath(os.path.join(os.path.dirname(source), included)).replace(os.sep, "/")
    if included.startswith(("./", "../")) or os.path.isfile(os.path.join(root, beside)):
        return beside
    return os.path.normpath(included).replace(os.sep, "/")


def violations(root):
    found = []
    rules = [(name, applies, lambda src, dst, forbidden=forbidden: forbidden(dst)) for name, applies, forbidden in RULES]
    # The layers: what a source may see depends on its own folder.
    rules.extend(ui_rules(root))
    rules.append(wrapperlib_rule(read_wrapperlib_layers(root)))
    rules.append(library_rule())
    for source in source_files(root):
        with open(os.path.join(root, source), encoding="utf-8", errors="replace") as text:
            for number, line in enumerate(text, 1):
                call = LOADER_CALL.search(line)
                if call and not under(source, "platform") and not line.lstrip().startswith("//"):
                    found.append((source, number, LOADER_RULE, call.group(1)))
                match = INCLUDE.match(line)
                if not match:
                    continue
                target = resolve(root, source, match.group(1))
                # The first rule an include breaks names it; the library rule covers what the others don't.
                for name, applies, forbidden in rules:
                    if applies(source) and forbidden(source, target):
                        found.append((source, number, name, match.group(1)))
                        break
    return found


def read_exceptions(path):
    known = set()
    with open(path, encoding="utf-8") as text:
        for line in text:
            line = line.split("#", 1)[0].strip()
            if line:
                source, _, included = line.partition(":")
                known.add((source.strip(), included.strip()))
    return known


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--root", default=os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
    parser.add_argument("--exceptions")
    args = parser.parse_args(argv)
    root = os.path.abspath(args.root)

    known = read_exceptions(args.exceptions) if args.exceptions else set()
    try:
        found = violations(root)
    except ValueError as error:
        print(error)
        return 1
    failed = False
    for source, number, name, included in found:
        if (source, included) not in known:
            shown = f"{included}()" if name == LOADER_RULE else f"#include {included}"
            print(f"{source}:{number}: {name}: {shown}")
            failed = True
    for source, included in sorted(known - {(s, i) for s, _, _, i in found}):
        print(f"{args.exceptions}: {source}: {included} is listed as a known exception but no longer occurs")
        failed = True
    if not failed:
        print(f"layering: {len(found)} known exceptions, no other forbidden include")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
