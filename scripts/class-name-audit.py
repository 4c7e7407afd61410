#!/usr/bin/env python3
"""Lists the class names and the class operations that given documents write in
backticks and that the sources do not declare.

    scripts/class-name-audit.py [--build DIR] [--root DIR] [--classes-only] DOCUMENT...

A name counts as declared when a source file (C++ under the repository,
generated sources under the build folder, default build/test) holds
`class|struct|union|enum [class] NAME`, `using NAME =` or `typedef ... NAME;`
(a page form registered in the form-class table under a name is not enough:
the name must be declared too). Class names are the
backticked words of the form T + capital letter (TConvertItem, TOPC_Part);
a name with a dot (TApp.Instance) counts as its class. Names in the
exception list below stand for the window library's own classes and
components, which the program replaces with Qt's; they are not looked for.

A name with a dot is also an operation (or field) of its class: TApp.Instance
is found when the body of class TApp, or of a class it derives from, declares
Instance (a function, a field, a constant), or when TApp::Instance is defined
or named anywhere. A class named by an alias (`using TWizardDlg =
TWizardFrame;`) is looked up under the class it names. Create and Destroy are
the constructor and the destructor: they need only the class. Operations of a
class that is itself missing or excepted are not looked for; the operations in
OPERATION_STAND_INS are accepted stand-ins, each with its reason. A name that a
neighbour's summary paraphrases is looked for under the name of the class's
own Part (OPERATION_OWN_NAMES), and a class whose operations live in another
class is looked up in both (OPERATION_HOMES).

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

# Classes that the program replaces by its own means, with the reason.
CLASS_STAND_INS = {
    "TMD5": "MD5 digests of the workbook encryption come from the system crypto library (TXLSCrypt::MD5)",
    "TIdleTime": "the Task Scheduler's idle-wait record; a systemd user timer has no idle condition, and the "
                 "Settings tab shows the idle settings disabled with that reason",
}

# Operations that the program replaces by its own means, by class, with the reason.
OPERATION_STAND_INS = {
    "TDBConvertObjectFactory": {
        "SetConnection": "no database connection exists here (no database driver); the parsers need none",
    },
    "TXLSStream": {
        "BeginContinueRead": "records are read whole by their own lengths; CONTINUE records are joined by the readers "
                             "that need them (shared strings, long texts, names) or kept as records to write back, "
                             "instead of a read by count that takes every record to be 8224 bytes long",
        "EndContinueRead": "the same: no read by count runs across records",
        "ResetRecordPos": "the same: no read by count runs across records",
        "ReadHeaderContinued": "the same: no read by count runs across records",
        "ReadFlaggedStr": "strings are decoded from the bodies read whole (FlaggedToStr and its kin), never read "
                          "from the stream on their own",
        "PeekRecordLength": "no reader needs a record's length before its header, which ReadHeader gives with the id",
        "WriteWideStr": "the UTF-16 texts the writer always writes wide (NAME, STRING) go into bodies built first, "
                        "which the CONTINUE split and the block writer need whole",
        "WriteEscherHeader": "the writer makes no drawing records: those read are written back as they were read",
    },
    "TXc12DataSST": {
        "EscapeText": "texts are kept as the source holds them; the package's XML writer, a layer below the model, "
                      "escapes a text that looks like an _xHHHH_ escape when it writes it",
    },
}

# Operations that a document names otherwise than the Part of the class's own
# subsystem: the neighbours' summaries (the Parts 0.x) paraphrase some names.
# The name of the class's own Part is looked for instead.
OPERATION_OWN_NAMES = {
    ("TBlockTextReader", "LinesRead"): "LineNumber",
    ("TDataReader", "IsEndOfData"): "IsTotalEstimated",
    ("TDataWriter", "BeginRecord"): "BeginRow",
    ("TFileExportOptions", "GetDefaultExtension"): "GetDefaultExt",
    ("TFileExportOptions", "SetSourceName"): "SetItemName",
    ("TFileExportOptions", "WantsRefreshAfterNTo1First"): "NeedRefreshAfterNTo1First",
    ("TFileWriter", "SetDestOptions"): "SetDestTableStruct",
    ("TFlatFileWriter", "CloseFile"): "AfterWork",
    ("TSourceOptions", "HasHeader"): "UseColumnNames",
    ("TSourceOptions", "IndexOfSourceColumn"): "IndexOfColumn",
    ("TTableStruct", "Columns"): "ColumnNames",
    ("TTableStruct", "Mode"): "LoadMode",
    ("TTableStruct", "NullIfTexts"): "NullIfs",
    ("TTableStruct", "NumericColumns"): "NumberColumns",
    # the property that the overview's road of the destination writes: its setter
    ("TXLSWorksheet", "AsString"): "SetAsString",
}

# Classes whose operations live, wholly or in part, in another class, with the reason.
OPERATION_HOMES = {
    "TNotifyUpdateDlg": ("TUpdateCheck", "the check runs in a worker thread, without a window"),
}

# Comments, string and character literals, which may hold "class TName" as text.
NOT_CODE = re.compile(r'//[^\n]*|/\*.*?\*/|"(?:\\.|[^"\\\n])*"|\'(?:\\.|[^\'\\\n])*\'', re.S)

NAME_IN_TICKS = re.compile(r"`(T[A-Z][A-Za-z0-9_]*)(?:\.([A-Za-z_][A-Za-z0-9_]*)[A-Za-z0-9_.]*)?`")

DECLARATION = re.compile(
    r"\b(?:class|struct|union|enum(?:\s+class)?)\s+(?:\[\[[^\]]*\]\]\s*)?(T[A-Z]\w*)\b"
    r"|\busing\s+(T[A-Z]\w*)\s*="
    r"|\btypedef\b[^;]*?\b(T[A-Z]\w*)\s*;")
# The head of a class body: the name, then its bases up to the opening brace.
CLASS_HEAD = re.compile(r"\b(?:class|struct)\s+(?:\[\[[^\]]*\]\]\s*)?(T[A-Z]\w*)\b(?:\s+final)?\s*(:[^;{()]*)?\{")
# An alias of a class or of a class template's instance (`using TCT_ColsXpgList = TXPGSmlList<TCT_Cols>;`).
ALIAS = re.compile(r"\busing\s+(T[A-Z]\w*)\s*=\s*(?:\w+::)*(T[A-Z]\w*)\s*(?:<[^;]*>)?\s*;")
QUALIFIED = re.compile(r"\b(T[A-Z]\w*)::~?(\w+)")
# A name declared in a class body: a function (name and an opening
# parenthesis) or a field, constant or enumerator (name and = ; { [ or ,).
MEMBER = re.compile(r"~?\b([A-Za-z_]\w*)\s*(?:\(|=(?!=)|;|\{|\[|,)")
CONSTRUCTION = {"Create", "Destroy"}


def code_texts(paths):
    for path in paths:
        try:
            with open(path, encoding="utf-8", errors="replace") as f:
                yield NOT_CODE.sub(" ", f.read())
        except OSError:
            continue


def body_end(text, start):
    """The index just past the brace that closes the one opening at start - 1."""
    depth = 1
    i = start
    while i < len(text) and depth:
        c = text[i]
        if c == "{":
            depth += 1
        elif c == "}":
            depth -= 1
        i += 1
    return i


class Sources:
    def __init__(self, paths):
        self.declared = set()
        self.members = {}  # class -> names declared in its bodies or named as Class::name
        self.bases = {}  # class -> base class names
        self.aliases = {}
        for text in code_texts(paths):
            for m in DECLARATION.finditer(text):
                self.declared.add(next(g for g in m.groups() if g))
            for m in ALIAS.finditer(text):
                self.aliases[m.group(1)] = m.group(2)
            for m in QUALIFIED.finditer(text):
                self.members.setdefault(m.group(1), set()).add(m.group(2))
            for m in CLASS_HEAD.finditer(text):
                name = m.group(1)
                body = text[m.end():body_end(text, m.end())]
                self.members.setdefault(name, set()).update(n.group(1) for n in MEMBER.finditer(body))
                if m.group(2):
                    self.bases.setdefault(name, set()).update(re.findall(r"\b(T[A-Z]\w*)\b", m.group(2)))

    def resolve(self, name):
        seen = set()
        while name in self.aliases and name not in seen:
            seen.add(name)
            name = self.aliases[name]
        return name

    def has_operation(self, cls, operation):
        if operation in CONSTRUCTION:
            return True
        operation = OPERATION_OWN_NAMES.get((cls, operation), operation)
        todo, seen = [self.resolve(cls)], set()
        if cls in OPERATION_HOMES:
            todo.append(OPERATION_HOMES[cls][0])
        while todo:
            c = todo.pop()
            if c in seen:
                continue
            seen.add(c)
            if operation in self.members.get(c, ()):
                return True
            todo.extend(self.resolve(b) for b in self.bases.get(c, ()))
        return False


def source_files(root, build):
    for top in SOURCE_DIRS + ([build] if build else []):
        base = top if os.path.isabs(top) else os.path.join(root, top)
        for folder, dirs, files in os.walk(base):
            dirs[:] = [d for d in dirs if not d.startswith(".")]
            for name in files:
                if name.endswith(SUFFIXES):
                    yield os.path.join(folder, name)


def wanted_names(documents):
    """The first use of each class name, and of each Class.Operation."""
    classes, operations = {}, {}
    for doc in documents:
        with open(doc, encoding="utf-8") as f:
            for number, line in enumerate(f, 1):
                for m in NAME_IN_TICKS.finditer(line):
                    classes.setdefault(m.group(1), (doc, number))
                    if m.group(2):
                        operations.setdefault((m.group(1), m.group(2)), (doc, number))
    return classes, operations


def excepted(name):
    return name in EXCEPTED or name in CLASS_STAND_INS or name.startswith(EXCEPTED_PREFIXES)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default=os.path.join(ROOT, "build", "test"),
                        help="build folder with generated sources ('' for none)")
    parser.add_argument("--root", default=ROOT, help="the source tree (default: this repository)")
    parser.add_argument("--classes-only", action="store_true", help="look for the class names only")
    parser.add_argument("documents", nargs="+")
    args = parser.parse_args()
    sources = Sources(source_files(args.root, args.build))
    classes, operations = wanted_names(args.documents)
    missing = []
    for name, (doc, line) in sorted(classes.items()):
        if name in sources.declared or excepted(name):
            continue
        missing.append(name)
        print(f"{name}\t{os.path.basename(doc)}:{line}")
    if not args.classes_only:
        for (cls, operation), (doc, line) in sorted(operations.items()):
            if cls not in sources.declared or excepted(cls) or operation in OPERATION_STAND_INS.get(cls, {}):
                continue
            if sources.has_operation(cls, operation):
                continue
            missing.append(f"{cls}.{operation}")
            print(f"{cls}.{operation}\t{os.path.basename(doc)}:{line}")
    print(f"{len(missing)} names not declared")
    return 1 if missing else 0


if __name__ == "__main__":
    sys.exit(main())
