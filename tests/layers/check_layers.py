#!/usr/bin/env python3
"""Checks that every #include "folder/..." in the sources follows the layers.

Usage: check_layers.py [ROOT]   (default: the repository this file is in)

Each folder is a layer; a file may include its own folder and the folders
its layer builds on, as the table below says. Test code (files in a
`testing` folder, `*_test.cpp`, fuzz targets and benchmarks) may also include
the `testing` folders of those layers. Code that ships never includes a
`testing` folder. Prints each edge that is not allowed, as FILE:LINE, and
exits with 1 when there is one.
"""

import os
import re
import sys

# The architecture: layer -> the layers it builds on.
BUILDS_ON = {
    "safefile": [],              # whole-or-nothing file writes, bounded reads; needs nothing
    "tv": [],                    # the framework: views, drawing into a cell buffer
    "tv/platform": ["tv"],       # the terminal driver under the framework
    "dos": ["safefile"],         # the platform stand-in: drives, C library, system
    "steps": ["tv"],             # the table of the install sequence's steps
    "pages": ["tv", "dos", "steps"],  # Welcome, the path pages, Choose Directory
    "run": ["tv", "dos", "safefile"],  # external programs under the Please Wait window
    "sysconf": ["tv", "dos", "run", "safefile", "steps"],  # numeric tails and the startup-file dialog
    "app": ["tv", "tv/platform", "dos", "steps", "pages", "run", "sysconf", "safefile"],  # main, the glue
    "regedit": ["safefile"],     # the registry editor program, on its own but for safefile
    "tests": ["tv", "tv/platform", "dos", "steps", "pages", "run", "sysconf", "app", "regedit",
              "safefile"],
}

SOURCE = re.compile(r"\.(h|hpp|cpp|cc)$")
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')
SKIP = {".git", "build", ".demo", "demo"}


def unit_of(path):
    """The layer a path belongs to, and whether it is in a testing folder."""
    parts = path.split("/")
    if len(parts) > 2 and parts[1] == "platform":
        layer = parts[0] + "/platform"
        rest = parts[2:]
    else:
        layer = parts[0]
        rest = parts[1:]
    return layer, len(rest) > 1 and rest[0] == "testing"


def is_test_code(path):
    name = os.path.basename(path)
    return (unit_of(path)[1] or name.endswith("_test.cpp") or name.startswith("bench_")
            or name.endswith("_fuzz.cpp") or path.startswith("tests/"))


def allowed(path):
    layer, _ = unit_of(path)
    layers = [layer] + BUILDS_ON.get(layer, [])
    edges = {(l, False) for l in layers}
    if is_test_code(path):
        edges |= {(l, True) for l in layers}
        # tv/platform's tests use the framework's testing folder.
        edges |= {(l.split("/")[0], True) for l in layers}
    return edges


def check(root):
    problems = []
    for folder, dirs, files in os.walk(root):
        dirs[:] = sorted(d for d in dirs if d not in SKIP and not d.startswith("build"))
        for name in sorted(files):
            if not SOURCE.search(name):
                continue
            full = os.path.join(folder, name)
            rel = os.path.relpath(full, root).replace(os.sep, "/")
            if "/" not in rel:
                continue
            layer, _ = unit_of(rel)
            if layer not in BUILDS_ON:
                problems.append(f"{rel}: the folder {layer}/ is not in the layer table")
                continue
            ok = allowed(rel)
            with open(full, encoding="utf-8", errors="replace") as f:
                for number, line in enumerate(f, 1):
                    m = INCLUDE.match(line)
                    if not m:
                        continue
                    target = m.group(1)
                    if "/" not in target:
                        problems.append(f"{rel}:{number}: include \"{target}\" without its folder")
                        continue
                    edge = unit_of(target)
                    if edge not in ok:
                        what = edge[0] + ("/testing" if edge[1] else "")
                        may = sorted({l for l, _ in ok})
                        problems.append(f"{rel}:{number}: includes {target}: {layer}/ may include "
                                        f"only {', '.join(may)}" +
                                        ("" if is_test_code(rel) else " (and no testing folder)")
                                        + f", not {what}/")
    return problems


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(
        os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    problems = check(root)
    for p in problems:
        print(p)
    if problems:
        print(f"{len(problems)} include(s) against the layers")
        return 1
    print("layers: every include follows the table")
    return 0


if __name__ == "__main__":
    sys.exit(main())
