#!/usr/bin/env python3
"""Each layer includes only itself and the layers below it; only the window includes Qt.

Reads every source file under src/ and tools/, finds the layer of each header it includes
by the folder that holds the header, and reports every include that runs the wrong way."""

import pathlib
import re
import sys

# What each layer may include besides itself.
ALLOWED = {
    "base": set(),
    "platform": {"base"},
    "engine": {"base"},
    "presentation": {"engine", "base"},
    "definitions": {"engine", "platform", "base"},
    "saved": {"engine", "platform", "base"},
    "session": {"definitions", "presentation", "saved", "engine", "platform", "base"},
    # The window sees the session's plain data and nothing of the number model below it.
    "window": {"session", "base"},
    "tools": {"session", "definitions", "engine", "platform", "base"},
}
QT_LAYERS = {"window"}
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]', re.MULTILINE)


def main(root):
    root = pathlib.Path(root)
    layer_of_file = {}
    sources = []
    for layer in ALLOWED:
        folder = root / ("tools" if layer == "tools" else f"src/{layer}")
        for path in sorted(folder.glob("*")):
            if path.suffix in (".h", ".cpp"):
                layer_of_file[path.name] = layer
                sources.append((layer, path))
    faults = []
    for layer, path in sources:
        for kind, name in INCLUDE.findall(path.read_text(encoding="utf-8")):
            closing = ">" if kind == "<" else '"'
            where = f"{path.relative_to(root)}: #include {kind}{name}{closing}"
            if kind == "<" and re.match(r"Q[A-Za-z]", name) and layer not in QT_LAYERS:
                faults.append(f"{where}: Qt outside the window")
            if kind == "<" and name.startswith("gmp") and layer == "window":
                faults.append(f"{where}: GMP in a Qt file")
            if kind != '"':
                continue
            target = layer_of_file.get(pathlib.Path(name).name)
            if target is None or target == layer:
                continue
            if target not in ALLOWED[layer]:
                faults.append(f"{where}: {layer} may not include {target}")
    for fault in faults:
        print(fault)
    print(f"{len(sources)} files read, {len(faults)} includes against the layers")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1] if len(sys.argv) > 1 else pathlib.Path(__file__).parents[2]))
