#!/usr/bin/env python3
"""Lists the class names that given documents write in backticks and that the
sources do not declare.

    scripts/class-name-audit.py [--build DIR] DOCUMENT...

A name counts as declared when a source file (C++ under the repository,
generated sources under the build folder, default build/test) holds
`class|struct|union|enum [class] NAME`, `using NAME =` or `typedef ... NAME;`
(a page form registered in the form-class table under a name is not enough:
the name must be declared too). Class names are the
backticked words of the form T + capital letter (TConvertItem, TOPC_Part);
a name with a dot (TApp.Instance) counts as its class. Names in the
exception list below stand for the window library's own classes and
components, which the program replaces with Qt's; they are not looked for.

Prints one line per missing name with the first document and line that
uses it, then a count; exits with 1 when any name is missing.
"""
import argparse
import os
import re
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SOURCE_DIRS = ["app", "common", "formats", "framework", "platform", "spreadsheet", "sql", "tasks", "tests", "fuzz",
               "bench"]
SUFFIXES = (".h", ".hpp", ".cpp", ".cc", ".inc")

# The window library's own classes and components: containers, streams, base
# classes, forms, controls, database, virtual-table and SSH components.
EXCEPTED = {
    "TObject", "TObjectList", "TComponent", "TPersistent", "TPointerMemoryStream", "TRefCountedObject",
    "TCollection", "TCollectionItem", "TList", "TStringList", "TStrings", "TStream", "TMemoryStream",
    "TFileStream", "TStringStream", "TForm", "TFrame", "TCustomLabel", "TInterfacedObject", "TThread",
    "TXc12", "TCT_",  # prefixes of the workbook model's and element classes' names, not classes
}
EXCEPTED_PREFIXES = ("TJv", "TSyn", "TUni", "TVirtualQuery", "TVirtualTable", "TSc", "TVirtualStringTree", "TCustom",
                     "TTnt", "TRz", "TAdv")

# Comments, string and character literals, which may hold "class TName" as text.
NOT_CODE = re.compile(r'//[^\n]*|/\*.*?\*/|"(?:\\.|[^"\\\n])*"|\'(?:\\.|[^\'\\\n])*\'', re.S)

NAME_IN_TICKS = re.compile(r"`(T[A-Z][A-Za-z0-9_]*)(?:\.[A-Za-z0-9_.]*)?`")


def declared_names(paths):
    pattern = re.compile(
        r"\b(?:class|struct|union|enum(?:\s+class)?)\s+(?:\[\[[^\]]*\]\]\s*)?(T[A-Z]\w*)\b"
        r"|\busing\s+(T[A-Z]\w*)\s*="
        r"|\btypedef\b[^;]*?\b(T[A-Z]\w*)\s*;")
    names = set()
    for path in paths:
        try:
            with open(path, encoding="utf-8", errors="replace") as f:
                text = f.read()
        except OSError:
            continue
        for m in pattern.finditer(NOT_CODE.sub(" ", text)):
            names.add(next(g for g in m.groups() if g))
    return names


def source_files(build):
    for top in SOURCE_DIRS + ([build] if build else []):
        base = top if os.path.isabs(top) else os.path.join(ROOT, top)
        for folder, dirs, files in os.walk(base):
            dirs[:] = [d for d in dirs if not d.startswith(".")]
            for name in files:
                if name.endswith(SUFFIXES):
                    yield os.path.join(folder, name)


def wanted_names(documents):
    first_use = {}
    for doc in documents:
        with open(doc, encoding="utf-8") as f:
            for number, line in enumerate(f, 1):
                for m in NAME_IN_TICKS.finditer(line):
                    first_use.setdefault(m.group(1), (doc, number))
    return first_use


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default=os.path.join(ROOT, "build", "test"),
                        help="build folder with generated sources ('' for none)")
    parser.add_argument("documents", nargs="+")
    args = parser.parse_args()
    declared = declared_names(source_files(args.build))
    missing = []
    for name, (doc, line) in sorted(wanted_names(args.documents).items()):
        if name in declared or name in EXCEPTED or name.startswith(EXCEPTED_PREFIXES):
            continue
        missing.append(name)
        print(f"{name}\t{os.path.basename(doc)}:{line}")
    print(f"{len(missing)} names not declared")
    return 1 if missing else 0


if __name__ == "__main__":
    sys.exit(main())
