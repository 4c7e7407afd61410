#!/usr/bin/env python3
"""Holds every source file's #include "..." against the layer table.

Each folder is a layer (one static library) and may include only the layers its
row names. A file that includes a forbidden folder is reported with its path,
line and the folder it may not use; the exit status is then 1. Source files in
a folder that the table does not place are reported too, so every new folder
gets its row here.

Usage: check-includes.py [--root DIR]   (default: the repository of this script)
"""
import argparse
import os
import re
import sys

SOURCE_SUFFIXES = (".h", ".hpp", ".cpp", ".cc", ".c")
# Folders whose files are not part of a layer: tests and tools may use anything.
UNCHECKED_TOP = {"tests", "bench", "fuzz", "scripts", "samples", "build", "cmake", "docs", ".git", ".ci"}
LAYERED_TOP = {"common", "platform", "framework", "spreadsheet", "formats", "sql", "tasks", "app"}

BASE = "common/src/base"
PLATFORM = "platform"
STANDALONE = ["common/src/xml", "common/src/json"]
SPREADSHEET = ["spreadsheet/package", "spreadsheet/model", "spreadsheet/sml"]
# The workbook layer: one library a folder, each using what its CMake target
# links (directly or through a public link of a library it links).
WORKBOOK = {
    "spreadsheet/xls": [BASE, PLATFORM, "spreadsheet/package", "spreadsheet/model"],
    "spreadsheet/xlsx": [BASE, "spreadsheet/package", "spreadsheet/model", "spreadsheet/sml"],
    "spreadsheet/xlsb": [BASE, "spreadsheet/package", "spreadsheet/model"],
    "spreadsheet/excel": [BASE, PLATFORM, "spreadsheet/package", "spreadsheet/model", "spreadsheet/sml",
                          "spreadsheet/xls", "spreadsheet/xlsx"],
}
FRAMEWORK = ["framework/core", "framework/dates", "framework/engine", "framework/model"]


def layer_of(path):
    """The layer of a repository-relative path, or None when no row places it."""
    parts = path.split("/")
    top = parts[0]
    if len(parts) < 2:
        return None
    if top == "common":
        if len(parts) >= 4 and parts[1] == "src" and parts[2] in ("base", "xml", "json"):
            return "common/src/" + parts[2]
        return None
    if top == "platform":
        return PLATFORM
    if top == "framework":
        if len(parts) >= 3 and parts[1] in ("core", "dates", "engine", "model", "app", "ui"):
            return "framework/" + parts[1]
        return None
    if top == "spreadsheet":
        layer = "spreadsheet/" + parts[1]
        if len(parts) >= 3 and (layer in SPREADSHEET or layer in WORKBOOK):
            return layer
        return None
    if top == "formats":
        if len(parts) >= 4 and parts[2] == "ui":
            return "formats/%s/ui" % parts[1]
        if len(parts) >= 3:
            return "formats/" + parts[1]
        return None
    if top in ("sql", "tasks"):
        if len(parts) >= 3 and parts[1] == "ui":
            return top + "/ui"
        return top
    if top == "app":
        return "app"
    return None


def is_ui(layer):
    return layer == "ui" or layer.endswith("/ui")


def is_headless(layer):
    return not is_ui(layer) and layer != "app"


def may_use(layer, target):
    """Whether files of `layer` may include files of `target`."""
    if layer == target:
        return True
    if layer == "app":
        return True
    if layer == BASE:
        return False
    if layer == PLATFORM:
        return target == BASE
    if layer in STANDALONE:
        return target in (BASE, PLATFORM)
    if layer in SPREADSHEET:
        below = SPREADSHEET[: SPREADSHEET.index(layer)]
        return target in [BASE, PLATFORM] + below
    if layer in WORKBOOK:
        return target in WORKBOOK[layer]
    if layer in FRAMEWORK:
        below = FRAMEWORK[: FRAMEWORK.index(layer)]
        return target in [BASE, PLATFORM] + below
    if layer == "tasks":
        return target in (BASE, PLATFORM, "framework/core")
    if layer == "sql" or (layer.startswith("formats/") and not is_ui(layer)):
        # The framework below the application layer and the stand-alone libraries.
        return target in [BASE, PLATFORM] + FRAMEWORK + STANDALONE + SPREADSHEET + list(WORKBOOK)
    if layer == "framework/app":
        # Formats, databases and tasks come only through what app/ registers.
        return target in [BASE, PLATFORM] + FRAMEWORK
    if is_ui(layer):
        if is_headless(target) or target == "framework/ui":
            return True
        # The window creates the format pages by name; it shows the task pages.
        return layer == "framework/ui" and target == "tasks/ui"
    return False


INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')


def source_files(root):
    for dirpath, dirnames, filenames in os.walk(root):
        rel_dir = os.path.relpath(dirpath, root).replace(os.sep, "/")
        if rel_dir == ".":
            dirnames[:] = sorted(d for d in dirnames if d in LAYERED_TOP)
            continue
        dirnames.sort()
        for name in sorted(filenames):
            if name.endswith(SOURCE_SUFFIXES):
                yield rel_dir + "/" + name


def resolve(root, rel_file, included):
    """The repository-relative path an include names, or None when it is not ours
    (a generated header, a system header written with quotes)."""
    here = os.path.dirname(rel_file)
    beside = os.path.normpath(os.path.join(here, included)).replace(os.sep, "/")
    if os.path.exists(os.path.join(root, beside)):
        return beside
    first = included.split("/")[0]
    if first in LAYERED_TOP or first in UNCHECKED_TOP:
        return os.path.normpath(included).replace(os.sep, "/")
    return None


def check(root):
    problems = []
    for rel in source_files(root):
        layer = layer_of(rel)
        if layer is None:
            problems.append("%s: folder %s is not in the layer table" % (rel, os.path.dirname(rel)))
            continue
        with open(os.path.join(root, rel), encoding="utf-8", errors="replace") as f:
            for number, line in enumerate(f, 1):
                m = INCLUDE.match(line)
                if not m:
                    continue
                target_path = resolve(root, rel, m.group(1))
                if target_path is None:
                    continue
                target = layer_of(target_path)
                folder = os.path.dirname(target_path)
                if target is None:
                    problems.append('%s:%d: includes "%s": folder %s is no layer that %s may use'
                                    % (rel, number, m.group(1), folder, layer))
                elif not may_use(layer, target):
                    problems.append('%s:%d: includes "%s": %s may not use folder %s'
                                    % (rel, number, m.group(1), layer, folder))
    return problems


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--root", default=os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    args = parser.parse_args()
    problems = check(os.path.abspath(args.root))
    for p in problems:
        print(p, file=sys.stderr)
    if problems:
        print("include check: %d forbidden include(s); see the layer table in scripts/check-includes.py"
              % len(problems), file=sys.stderr)
        return 1
    print("include check: every include keeps to its layer")
    return 0


if __name__ == "__main__":
    sys.exit(main())
