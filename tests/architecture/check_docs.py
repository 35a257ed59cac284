#!/usr/bin/env python3
"""docs/architecture.md names every source file of src/ and tools/, so that a newcomer
finds any file's place, and the place of any rule, from that one page.

A file counts as named when its folder and stem are written with a source suffix
("engine/evaluator.cpp" names evaluator.cpp and evaluator.h)."""

import pathlib
import re
import sys


def main(root):
    root = pathlib.Path(root)
    page = (root / "docs" / "architecture.md").read_text(encoding="utf-8")
    named = set(re.findall(r"([a-z_]+/[a-z0-9_]+)\.(?:h|cpp)\b", page))
    missing = []
    for folder in [root / "tools", *sorted((root / "src").iterdir())]:
        for path in sorted(folder.glob("*")):
            if path.suffix in (".h", ".cpp"):
                stem = f"{path.parent.name}/{path.stem}"
                if stem not in named:
                    missing.append(str(path.relative_to(root)))
    for path in missing:
        print(f"docs/architecture.md does not name {path}")
    return 1 if missing else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1] if len(sys.argv) > 1 else "."))
