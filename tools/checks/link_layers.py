#!/usr/bin/env python3
"""Checks the built layer libraries at link level: no library needs a symbol that only a library above it, or
beside it, defines. The layers are those of the include rule (layering.py): the folders of wrapperlib/src by
wrapperlib/layers.txt, the layers of jucevelmoralib by jucevelmoralib/layers.txt, and wrapperlib on top of the
whole UI library.

    link_layers.py [--root DIR] [--nm NM] LIBRARY...

Each LIBRARY is a built static library of a layer, lib<target>.a (wrapperlib_<Folder>, jucevelmoralib_<layer>).
Prints one line per symbol a library needs and finds only out of its reach ("library: needs symbol, defined
only in library...") and exits 1 when there is one, or when a library is missing or of no known layer.
"""
import argparse
import os
import re
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import layering  # noqa: E402

LIBRARY_NAME = re.compile(r"^lib(.+)\.a$")
# nm's symbol kinds that define a symbol (global, weak or unique); "U" is a symbol needed from elsewhere.
DEFINING = set("ABCDGRSTVWiu")


def layer_reach(root):
    """Each layer library's target name with the set of layer targets it builds on (itself left out)."""
    reach = {}
    ui_targets = [f"jucevelmoralib_{layer}" for layer in read_ui_layer_names(root)]
    for index, target in enumerate(ui_targets):
        reach[target] = set(ui_targets[:index])
    for folder, sees in layering.read_wrapperlib_layers(root).items():
        reach[f"wrapperlib_{folder}"] = {f"wrapperlib_{lower}" for lower in sees} | set(ui_targets)
    return reach


def read_ui_layer_names(root):
    """The layer names of jucevelmoralib/layers.txt, lowest first (the "layer: folders" lines)."""
    path = os.path.join(root, layering.UI_LAYERS)
    names = []
    if not os.path.isfile(path):
        return names
    with open(path, encoding="utf-8") as text:
        for line in text:
            line = line.split("#", 1)[0].strip()
            name, colon, _ = line.partition(":")
            name = name.strip()
            if colon and name and not name.endswith("/") and name not in names:
                names.append(name)
    return names


def symbols(nm, library):
    """The symbols the library defines and those it needs from outside itself (mangled names)."""
    listing = subprocess.run([nm, "-g", "-P", "--no-demangle", library], check=True, capture_output=True,
                             text=True).stdout
    defined, needed = set(), set()
    for line in listing.splitlines():
        fields = line.split()
        # Member headers ("lib.a[member.o]:") and blank lines carry no symbol.
        if len(fields) < 2 or fields[0].endswith(":"):
            continue
        name, kind = fields[0], fields[1]
        if kind == "U":
            needed.add(name)
        elif kind in DEFINING:
            defined.add(name)
    return defined, needed - defined


def demangled(names):
    if not names:
        return {}
    try:
        out = subprocess.run(["c++filt"], input="\n".join(names), check=True, capture_output=True,
                             text=True).stdout.splitlines()
    except (OSError, subprocess.CalledProcessError):
        return {name: name for name in names}
    return dict(zip(names, out)) if len(out) == len(names) else {name: name for name in names}


def violations(root, libraries, nm="nm"):
    """(library, symbol, libraries that define it) for every symbol a library needs that only libraries out of
    its reach define; raises ValueError for a missing library or one of no known layer."""
    reach = layer_reach(root)
    by_target = {}
    for path in libraries:
        match = LIBRARY_NAME.match(os.path.basename(path))
        if not match or match.group(1) not in reach:
            raise ValueError(f"link_layers.py: {path} is no layer library of wrapperlib/layers.txt or "
                             f"{layering.UI_LAYERS}")
        if not os.path.isfile(path):
            raise ValueError(f"link_layers.py: {path} is not built")
        by_target[match.group(1)] = symbols(nm, path)
    definers = {}
    for target, (defined, _) in by_target.items():
        for name in defined:
            definers.setdefault(name, set()).add(target)
    found = []
    for target, (_, needed) in sorted(by_target.items()):
        for name in sorted(needed):
            owners = definers.get(name)
            if owners and not owners & reach[target]:
                found.append((target, name, sorted(owners)))
    return found


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--root", default=os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
    parser.add_argument("--nm", default="nm")
    parser.add_argument("libraries", nargs="+")
    args = parser.parse_args(argv)
    try:
        found = violations(os.path.abspath(args.root), args.libraries, args.nm)
    except (ValueError, subprocess.CalledProcessError) as error:
        print(error)
        return 1
    names = demangled(sorted({name for _, name, _ in found}))
    for target, name, owners in found:
        print(f"{target}: needs {names.get(name, name)}, defined only in {', '.join(owners)}")
    if found:
        return 1
    print(f"link layers: {len(args.libraries)} libraries, none needs a symbol defined only above it")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
