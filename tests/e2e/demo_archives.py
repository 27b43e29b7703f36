#!/usr/bin/env python3
"""Zips each folder of the demo's packages (demo/packages/NAME) into NAME.zip
in every folder given, as the demo machine's drive A: holds them.

Usage: demo_archives.py PACKAGES TARGET...
"""
import os
import sys
import zipfile


def make(packages, target):
    for name in sorted(os.listdir(packages)):
        base = os.path.join(packages, name)
        with zipfile.ZipFile(os.path.join(target, name + ".zip"), "w") as z:
            for folder, _, files in sorted(os.walk(base)):
                for f in sorted(files):
                    path = os.path.join(folder, f)
                    z.write(path, os.path.relpath(path, base))


if __name__ == "__main__":
    for target in sys.argv[2:]:
        make(sys.argv[1], target)
