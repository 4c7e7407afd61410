#!/usr/bin/env python3
"""Lists the class names and the operations that given documents write in
backticks and that the program does not declare, or declares and never calls.

    scripts/class-name-audit.py [--build DIR] [--root DIR] [--classes-only]
                                [--no-callers] DOCUMENT...
    scripts/class-name-audit.py --why NAME

The program is the C++ of its folders (not tests, fuzz or bench) and the
sources generated under the build folder (default build/test, its folder
`generated`); a name only a test declares or calls is missing.

Classes. A class name is a backticked word of the form T + capital letter or
digit (TConvertItem, TOPC_Part, T1To1Wizard; the XML and JSON libraries'
TxdAttribute, TqlJSONValue); a name with a dot (TApp.Instance) counts as its
class. It is declared when the program holds `class|struct|union|enum [class]
NAME`, `using NAME =` or `typedef ... NAME;` (a page form registered in the
form-class table under a name is not enough). The window library's own
classes and components (EXCEPTED), which the program replaces with Qt's, are
not looked for, unless a document defines a class of that name (`TName`
(base ...), `TName` (unit ...), `TName`, base ..., `TName` derives ...); the
classes in CLASS_STAND_INS are accepted stand-ins, each with its reason.

Operations. A name with a dot is an operation (or field) of its class:
TApp.Instance is found when the body of class TApp, or of a class it derives
from, declares Instance (a function, a field, a constant), or when
TApp::Instance is defined or named anywhere. A class named by an alias
(`using TWizardDlg = TWizardFrame;`) is looked up under the class it names.
Create and Destroy are the constructor and the destructor: they need only the
class. A document also names operations without their class, in each of its
sections (a heading "# ..." starts one): a backticked word followed by "(";
a word in parentheses after the words of its step ("... (`Name`)"); a word
that does something ("`Name` frees ...", "through `Name`"); and, outside the
sections that describe no steps (purpose, data model, state, failures, edge
cases, ...), the heads of list items, table cells under a column of
operations or handlers, and emphasised lines ("- `Name` (...)", "| `Name` |",
"*`Name` (...).*", "Name (`Name`):"), and the words after "operations ...:"
and the heads of the list that follows. Units, constants, controls
(Label1) and event properties (OnChange) are left out. Such a name is looked
up in the classes the section names (with their bases, and the classes
derived from those it defines), then in the classes of the sections the line
refers to or the section builds on, then among the program's free functions
and variables; a field may carry the program's F prefix (FName).

Callers. Every operation found must be used by the program outside its own
declaration and definition: a call, a pointer to it or a read of its value in
a function body, an initializer or an argument (a field that is only set
does not count). When other, unrelated classes declare an operation of the
same name, only a use in a member of the class's family (the class, the
classes derived from it, and its bases that declare the operation), or
through an object in a file that names one of them (itself or in the headers
it includes, two levels down), counts. The function that uses it must itself
be able to run: a constructor, a hook of Qt or of the language (a lower-case
name), a function the program calls, followed two calls back, or one that
needs no caller (NO_CALLER_NEEDED below). An operation that the document
says nothing calls (a hook, an event that is not
assigned, "nothing in this system calls it") needs no caller. --why NAME
prints the uses the program makes of a name.

Operations of a class that is itself missing or excepted are not looked for;
the operations in OPERATION_STAND_INS and FREE_STAND_INS are accepted
stand-ins, each with its reason; those in NO_CALLER_NEEDED ("Class.Name" or
"Name") need no caller, each with the document's reason. OPERATION_OWN_NAMES
maps a name that a summary of another subsystem paraphrases to the name its
own section gives, and OPERATION_HOMES names the class in which another
class's operations live. The tables stand in scripts/audit-stand-ins/, one
file per area of the program.

What a name does is not checked: an operation that does another thing than
its name says, or is called on another road than the document's, needs a
reader.

Prints one line per missing name (its kind, the name, the first document and
line that uses it), then the counts; exits with 1 when any name is missing.
Meant to be run by hand, on a build folder that holds the generated sources:
it reads the whole program in well under a minute.
"""
import argparse
import os
import re
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
PROGRAM_DIRS = ["app", "common", "formats", "framework", "platform", "spreadsheet", "sql", "tasks"]
SUFFIXES = (".h", ".hpp", ".cpp", ".cc", ".inc")

# The window library's own classes and components that Qt replaces:
# containers, streams, base classes, forms, controls, database, virtual-table
# and SSH components. A class that a document defines is looked for all the
# same.
EXCEPTED = {
    "TObject", "TObjectList", "TComponent", "TPersistent", "TCollection", "TCollectionItem", "TList", "TStringList",
    "TStrings", "TStream", "TMemoryStream", "TFileStream", "TStringStream", "TForm", "TFrame", "TCustomLabel",
    "TInterfacedObject", "TThread",
    "TXc12", "TCT_",  # prefixes of the workbook model's and element classes' names, not classes
}
EXCEPTED_PREFIXES = ("TJv", "TSyn", "TUni", "TVirtualQuery", "TVirtualTable", "TSc", "TVirtualStringTree", "TCustom",
                     "TTnt", "TRz", "TAdv")

# The accepted stand-ins and the other tables, one file per area of the
# program under scripts/audit-stand-ins/, each defining any of:
#   CLASS_STAND_INS      classes the program replaces by its own means: reason
#   OPERATION_STAND_INS  class -> {operation: reason}
#   FREE_STAND_INS       operations named without their class: reason
#   OPERATION_OWN_NAMES  (class, name a summary of another subsystem gives) ->
#                        the name the class's own section gives
#   OPERATION_HOMES      class -> (class its operations live in, reason)
#   NO_CALLER_NEEDED     operations ("Class.Name" or "Name") that no program
#                        path has to reach: reason; what they call counts as
#                        reached
CLASS_STAND_INS, OPERATION_STAND_INS, FREE_STAND_INS = {}, {}, {}
OPERATION_OWN_NAMES, OPERATION_HOMES, NO_CALLER_NEEDED = {}, {}, {}


def load_stand_ins(folder=os.path.join(os.path.dirname(os.path.abspath(__file__)), "audit-stand-ins")):
    for name in sorted(os.listdir(folder)) if os.path.isdir(folder) else ():
        if not name.endswith(".py"):
            continue
        table = {}
        with open(os.path.join(folder, name), encoding="utf-8") as f:
            exec(compile(f.read(), name, "exec"), table)
        for key, target in (("CLASS_STAND_INS", CLASS_STAND_INS), ("FREE_STAND_INS", FREE_STAND_INS),
                            ("OPERATION_OWN_NAMES", OPERATION_OWN_NAMES), ("OPERATION_HOMES", OPERATION_HOMES),
                            ("NO_CALLER_NEEDED", NO_CALLER_NEEDED)):
            target.update(table.get(key, {}))
        for cls, operations in table.get("OPERATION_STAND_INS", {}).items():
            OPERATION_STAND_INS.setdefault(cls, {}).update(operations)


load_stand_ins()

# Comments, string and character literals, which may hold "class TName" as text.
NOT_CODE = re.compile(r'//[^\n]*|/\*.*?\*/|"(?:\\.|[^"\\\n])*"|\'(?:\\.|[^\'\\\n])*\'', re.S)

# A class name: T and a capital letter or digit (TConvertItem, T1To1Wizard), or
# the XML and JSON libraries' own prefixes (TxdAttribute, TqlJSONValue).
CLASS = r"T(?:[A-Z0-9]|xd[A-Z]|ql[A-Z])\w*"
NAME_IN_TICKS = re.compile(r"`(" + CLASS + r")(?:\.([A-Za-z_][A-Za-z0-9_]*)[A-Za-z0-9_.]*)?`")
CLASS_NAME = re.compile(CLASS + r"$")

DECLARATION = re.compile(
    r"\b(?:class|struct|union|enum(?:\s+class)?)\s+(?:\[\[[^\]]*\]\]\s*)?(" + CLASS + r")\b"
    r"|\busing\s+(" + CLASS + r")\s*="
    r"|\btypedef\b[^;]*?\b(" + CLASS + r")\s*;")
# The head of a class body: the name, then its bases up to the opening brace.
CLASS_HEAD = re.compile(r"\b(?:class|struct)\s+(?:\[\[[^\]]*\]\]\s*)?(" + CLASS + r")\b(?:\s+final)?\s*(:[^;{()]*)?\{")
# An alias of a class or of a class template's instance (`using TCT_ColsXpgList = TXPGSmlList<TCT_Cols>;`).
ALIAS = re.compile(r"\busing\s+(" + CLASS + r")\s*=\s*(?:\w+::)*(" + CLASS + r")\s*(?:<[^;]*>)?\s*;")
QUALIFIED = re.compile(r"\b(" + CLASS + r")::~?(\w+)")
# A name declared in a class body: a function (name and an opening
# parenthesis) or a field, constant or enumerator (name and = ; { [ or ,).
MEMBER = re.compile(r"~?\b([A-Za-z_]\w*)\s*(?:\(|=(?!=)|;|\{|\[|,)")
CONSTRUCTION = {"Create", "Destroy"}

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.M)
TOKEN = re.compile(r"[A-Za-z_]\w*|::|->|[{}();=&.,<>:\[\]]")
TEMPLATE_HEAD = re.compile(r"\btemplate\s*<[^{;]*?>\s*")
KEYWORDS = {"if", "else", "for", "while", "do", "switch", "case", "return", "const", "auto", "void", "int", "bool",
            "static", "this", "new", "delete", "true", "false", "nullptr", "template", "typename", "using",
            "namespace", "public", "private", "protected", "virtual", "override", "std", "char", "double", "qint64",
            "break", "continue", "default", "sizeof", "inline", "constexpr", "operator", "try", "catch", "throw"}
BODY_KEYWORDS = {"class", "struct", "union", "enum"}
NOT_NAMES = {"final", "override", "public", "private", "protected", "virtual", "alignas"}

UNITS = set()  # the source files the documents name
# Documents: headings, sections, and the ways an operation is named.
HEADING = re.compile(r"^#\s+(.*\S)")
SECTION = re.compile(r"^\*\*([A-Za-z ,-]+)\*\*\s*$")
# Sections that describe other things than steps; every other section (the
# interfaces, the algorithms, the services a summary lists) names steps.
OTHER_SECTIONS = {"Purpose and setting", "Data model", "State and lifecycle", "Failure handling",
                  "Edge cases worth testing", "Left to the implementer", "Concurrency", "Performance constraints"}
BARE_IN_TICKS = re.compile(r"`([A-Za-z_][A-Za-z0-9_]*)`")
# The head of a list item, a table row, an emphasised line, or "Name (`Name`)".
# (several names: "- `LowerCaseAscii`, `IncrementPosition`: ...").
LINE_HEAD = re.compile(r"^\s*(?:[-*+]\s+|\d+\.\s+|\|\s*|\*)?(?:(?:Then|Finally|First|Next|Call|Run)\s+)?"
                       r"(?:[A-Za-z][\w ]*\s+\()?`([A-Za-z_]\w*)`(?:(?:,\s*|\s+and\s+|\s+or\s+)`[A-Za-z_]\w*`)*")
# A table column of operations, by its title.
OPERATION_TITLE = re.compile(r"operation|handler|event|routine|function|step|method", re.I)
# A word before a name that makes it a step: "through `Name`", "then `Name`".
# A name that does something: "`EvictOldest` frees ...".
ACTION = re.compile(r"\s+(?:removes|frees|returns|gives|converts|reads|writes|creates|makes|runs|calls|parses|builds|"
                    r"fills|adds|clears|opens|closes|moves|copies|loads|saves|decodes|encodes|splits|joins|walks|"
                    r"counts|finds|raises|stores|releases|appends|inserts|deletes|skips|replaces|escapes|quotes|"
                    r"computes|sorts|expands|emits|logs|reports|registers|frees|restarts|refreshes|rebuilds)\b")
STEP_VERB = re.compile(r"\b(?:through|calls?|runs?|via|then|invokes?)\s+$", re.I)
# References to other sections, and what makes a line define a class.
REFERENCE = re.compile(r"\bParts?\s+\d+\.\d+(?:(?:,\s*|\s+and\s+)\d+\.\d+)*")
SECTION_NUMBER = re.compile(r"\d+\.\d+")
DEFINITION = re.compile(r"\s*(?:\((?:base|unit|source file)\b|,\s*base\b|\s+derives\b"
                        r"|:\s+(?:an? |the )?(?:base )?class\b)")
OPERATION_LIST = re.compile(r"\boperations\b[^:.;]{0,80}:(?!=)", re.I)
# What a document says of an operation that nothing calls.
NOT_CALLED = re.compile(
    r"nothing(?: in this system| else)? (?:calls|uses|reads|assigns|sets) (?:it|them)\b|never called|not called"
    r"|\bhook\b|unassigned|not assigned|never used|not used by the system|no caller", re.I)
UNIT_BEFORE = re.compile(r"(?:\bunits?|\bsource file|\bfile)\s*$")
UNIT_NAME = re.compile(r"U[A-Z][a-z]")
# An event property (OnChange): a field that holds a handler, not an operation.
EVENT_NAME = re.compile(r"On[A-Z]")
UNIT_LIST = re.compile(r"\b(?:units?|source files?)\s+((?:`\w+`(?:,\s*|\s+and\s+|\s+or\s+)?)+)|\(`(U[A-Z]\w*)`\)")
# A control of a form as the window designer names it (Label1, Button2).
CONTROL_NAME = re.compile(r"[A-Z][a-z]+\d+$")
# A list of fields, in whose words a name is no operation.
FIELDS_BEFORE = re.compile(r"\bfields?\b(?!.*\boperations?\b)[^.]*$", re.I)
# A parenthesis after a name that holds no arguments: a reference, a kind, a type.
NOT_ARGUMENTS = re.compile(r"\s*\((?:Parts?\s+[\d., and]+\)|abstract\)|an? `[^`]*`\)|see |splitting|when |from )")
# The head of a list item that sets or describes a value: "`Name` := ...", "`Name`: string".
HEAD_OF_VALUE = re.compile(r"\s*(?::=|\[|(?:info|debug|error|warning|fatal)\b|:\s*(?:an? )?"
                           r"(?:string|text|integer|boolean|flag|list|number|date|\d+-bit|signed|unsigned|pointer|byte|"
                           r"word|array|set of|record)\b)", re.I)


def read_source(path):
    try:
        with open(path, encoding="utf-8", errors="replace") as f:
            return path, f.read()
    except OSError:
        return path, ""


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
    """The classes, their members and bases, the free names and the uses of
    the names looked for, in the program's sources."""

    def __init__(self, sources):
        self.declared = set()
        self.members = {}  # class -> names declared in its bodies or named as Class::name
        self.bases = {}  # class -> base class names
        self.aliases = {}
        self.free = set()  # functions and variables declared outside classes
        self.owners = {}  # name -> classes that declare it
        self.uses = {}  # name -> [(file, class of the enclosing function, qualifier, object call, function)]
        self.paths = []
        self.called = {}  # (class, operation, depth) -> whether the program calls it
        self.file_names = []  # per file: the class names it holds
        includes, paths = [], []
        for number, (path, raw) in enumerate(sources):
            paths.append(path)
            self.paths.append(path)
            includes.append(INCLUDE.findall(raw))
            text = NOT_CODE.sub(" ", raw)
            self.file_names.append(set(re.findall(r"\b" + CLASS, text)))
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
                    self.bases.setdefault(name, set()).update(re.findall(r"\b(" + CLASS + r")\b", m.group(2)))
            self.scan(number, text)
        # The class names a file sees: its own, and those of the headers it includes
        # and of the headers these include.
        by_tail = {}
        for number, path in enumerate(paths):
            parts = path.replace(os.sep, "/").split("/")
            for k in range(1, 4):
                by_tail.setdefault("/".join(parts[-k:]), number)
        included = [{by_tail.get(n, by_tail.get(n.split("/")[-1])) for n in names} - {None} for names in includes]
        own = [set(names) for names in self.file_names]
        for number, headers in enumerate(included):
            for header in headers | {h for k in headers for h in included[k]}:
                self.file_names[number] |= own[header]
        self.derived = {}
        for cls, bases in self.bases.items():
            for base in bases:
                self.derived.setdefault(self.resolve(base), set()).add(cls)

    def scan(self, number, text):
        """Sorts each occurrence of a name into a declaration or a use,
        by the brace that holds it: a namespace, a class body or a function."""
        tokens = [m.group(0) for m in TOKEN.finditer(text)]
        stack = [("ns", None, None)]  # (kind, class, function name)
        stmt = []  # tokens since the last ; { or }
        depth = 0  # parentheses in the statement
        for i, tok in enumerate(tokens):
            if tok == "{":
                stack.append(self.opened(stack[-1], stmt))
                stmt, depth = [], 0
                continue
            if tok == "}":
                if len(stack) > 1:
                    stack.pop()
                stmt, depth = [], 0
                continue
            if tok == ";":
                stmt, depth = [], 0
                continue
            if tok == "(":
                depth += 1
            elif tok == ")":
                depth = max(0, depth - 1)
            kind, cls, function = stack[-1]
            nxt = tokens[i + 1] if i + 1 < len(tokens) else ""
            prev = stmt[-1] if stmt else ""
            if kind != "func" and depth == 0 and tok not in BODY_KEYWORDS and nxt in ("(", "=", "[", "{", ";"):
                if kind == "ns" and prev != "::":
                    self.free.add(tok)
                elif kind == "class":
                    self.owners.setdefault(tok, set()).add(cls)
                elif kind == "ns" and len(stmt) > 1 and nxt == "(":
                    self.owners.setdefault(tok, set()).add(stmt[-2])
            stmt.append(tok)
            if kind != "func" and depth == 0 and "=" not in stmt[:-1]:
                continue  # a declaration or a definition
            if tok in KEYWORDS or (nxt == "=" and prev in (".", "->")):
                continue  # a word of the language, or a field set and not read
            qualifier = stmt[-3] if prev == "::" and len(stmt) > 2 else None
            if function == tok and prev not in (".", "->") and (qualifier is None or qualifier == cls):
                continue  # a call of itself inside its own definition
            self.uses.setdefault(tok, []).append((number, cls, qualifier, prev in (".", "->"), function))

    def live(self, function, cls, depth):
        """Whether a function can run: it is no function (an initializer), a
        constructor, a hook of Qt or of the language (lower-case names), or
        the program calls it from elsewhere (followed two calls back), or it
        needs no caller (NO_CALLER_NEEDED): what it calls is on its road."""
        if function is None or function == cls or not function[0].isupper():
            return True
        if function in NO_CALLER_NEEDED or any(f"{c}.{function}" in NO_CALLER_NEEDED for c in self.ancestry(cls or "")):
            return True
        if depth >= 2:
            return any(u[4] != function for u in self.uses.get(function, ()))
        return self.has_caller(cls if cls and CLASS_NAME.match(cls) else None, function, depth + 1)

    @staticmethod
    def opened(outer, stmt):
        kind, cls, function = outer
        if kind == "func":
            return outer
        head = TEMPLATE_HEAD.sub(" ", " ".join(stmt))
        words = head.split()
        if "namespace" in words or (words and words[0] == "extern"):
            return ("ns", None, None)
        if "(" not in words or (BODY_KEYWORDS & set(words[:words.index("(")])):
            keyword = next((k for k, w in enumerate(words) if w in BODY_KEYWORDS), None)
            if keyword is not None and "=" not in words:
                names = [w for w in words[keyword + 1:] if w != ":" and re.match(r"\w+$", w)]
                names = [w for w in names[:next((k for k, w in enumerate(names) if w in NOT_NAMES), len(names))]]
                end = words.index(":") if ":" in words else len(words)
                names = [w for w in words[keyword + 1:end] if re.match(r"\w+$", w) and w not in NOT_NAMES
                         and w not in BODY_KEYWORDS] or names
                return ("class", names[-1] if names else None, None)
        # A function body: its class is the qualifier of its name, or the class around it.
        name, owner = None, cls
        if "(" in stmt:
            at = stmt.index("(")
            name = stmt[at - 1] if at else None
            if at > 2 and stmt[at - 2] == "::":
                owner = stmt[at - 3]
        return ("func", owner, name)

    def resolve(self, name):
        seen = set()
        while name in self.aliases and name not in seen:
            seen.add(name)
            name = self.aliases[name]
        return name

    def ancestry(self, cls):
        todo, seen = [self.resolve(cls)], []
        while todo:
            c = todo.pop()
            if c in seen:
                continue
            seen.append(c)
            todo.extend(self.resolve(b) for b in self.bases.get(c, ()))
        return seen

    def family(self, cls, operation=None):
        """The class, its bases (those that declare operation, when given) and
        the classes derived from it."""
        found = {c for c in self.ancestry(cls) if operation is None or c == self.resolve(cls)
                 or operation in self.members.get(c, ())}
        todo = [self.resolve(cls)]
        while todo:
            c = todo.pop()
            for d in self.derived.get(c, ()):
                if d not in found:
                    found.add(d)
                    todo.append(d)
        for alias, target in self.aliases.items():
            if target in found:
                found.add(alias)
        return found

    def holder(self, cls, operation):
        """The class of cls's ancestry (or home) that declares operation, or None."""
        todo = self.ancestry(cls)
        if cls in OPERATION_HOMES:
            todo += self.ancestry(OPERATION_HOMES[cls][0])
        for c in todo:
            if operation in self.members.get(c, ()):
                return c
        return None

    def has_caller(self, cls, operation, depth=0):
        """Whether the program uses the operation of cls (None: a free function)
        in a function that itself can run."""
        key = (cls, operation, depth)
        if key in self.called:
            return self.called[key]
        self.called[key] = False  # a function that only calls itself back
        self.called[key] = found = self.find_caller(cls, operation, depth)
        return found

    def callers_of(self, cls, operation):
        """The uses that has_caller found, for --why."""
        return [u for u in self.uses.get(operation, ()) if self.live(u[4], u[1], 0)]

    def find_caller(self, cls, operation, depth):
        uses = [u for u in self.uses.get(operation, ()) if self.live(u[4], u[1], depth)]
        if cls is None:
            return any(q is None or not CLASS_NAME.match(q) for _, _, q, _, _ in uses)
        family = self.family(cls, operation)
        if cls in OPERATION_HOMES:
            family |= self.family(OPERATION_HOMES[cls][0], operation)
        others = {o for o in self.owners.get(operation, ()) if o and self.resolve(o) not in family}
        for number, owner, qualifier, on_object, _ in uses:
            if qualifier is not None and CLASS_NAME.match(qualifier):
                if qualifier in family:
                    return True
                continue
            if not others and operation not in self.free:
                return True
            if on_object and family & self.file_names[number]:
                return True
            if not on_object and owner in family:
                return True
        return False


def program_files(root, build):
    tops = [os.path.join(root, d) for d in PROGRAM_DIRS]
    if build:
        tops.append(os.path.join(build if os.path.isabs(build) else os.path.join(root, build), "generated"))
    for base in tops:
        for folder, dirs, files in os.walk(base):
            dirs[:] = sorted(d for d in dirs if not d.startswith("."))
            for name in sorted(files):
                if name.endswith(SUFFIXES):
                    yield os.path.join(folder, name)


class Documents:
    """The names the documents write in backticks, by the section they stand in."""

    def __init__(self, paths):
        for path in paths:
            with open(path, encoding="utf-8") as f:
                for m in UNIT_LIST.finditer(f.read()):
                    UNITS.update(re.findall(r"`(\w+)`", m.group(1) or "") + [m.group(2) or ""])
        self.classes = {}  # class -> (document, line) of its first use
        self.operations = {}  # (class, operation) -> (document, line)
        self.bare = {}  # (section, operation) -> (document, line)
        self.section_classes = {}  # section -> class names it writes
        self.section_ids = {}  # number of a section ("1.115") -> its heading
        self.builds_on = {}  # section -> numbers of the sections it builds on
        self.line_refs = {}  # (document, line) -> numbers of the sections it refers to
        self.defined = set()  # classes a document defines
        self.section_defined = {}  # section -> classes it defines
        self.not_called = set()  # names that a document says nothing calls
        for path in paths:
            self.read(path)

    def read(self, path):
        heading, section, list_intro, header = os.path.basename(path), "", "", None
        with open(path, encoding="utf-8") as f:
            for number, line in enumerate(f, 1):
                where = (path, number)
                m = HEADING.match(line)
                if m:
                    heading, section, list_intro = m.group(1), "", ""
                    n = re.match(r"\S+\s+(\d+\.\d+)", heading)
                    if n:
                        self.section_ids[n.group(1)] = heading
                    continue
                m = SECTION.match(line)
                if m:
                    section, list_intro = m.group(1).strip(), ""
                    continue
                refs = SECTION_NUMBER.findall(" ".join(REFERENCE.findall(line)))
                if re.match(r"\s*\S+[^.]*\.\s+Builds on:", line):
                    self.builds_on[heading] = refs
                if refs:
                    self.line_refs[where] = refs
                if not line.startswith("|"):
                    header = None
                elif header is None:
                    header = [c.strip().lower() for c in line.strip().strip("|").split("|")]
                if line.strip() and not re.match(r"\s*(?:[-*+]|\d+\.)\s", line) and not line.startswith("|"):
                    list_intro = line
                classes = self.section_classes.setdefault(heading, set())
                for m in NAME_IN_TICKS.finditer(line):
                    self.classes.setdefault(m.group(1), where)
                    classes.add(m.group(1))
                    if m.group(2):
                        self.operations.setdefault((m.group(1), m.group(2)), where)
                    elif DEFINITION.match(line, m.end()):
                        self.defined.add(m.group(1))
                        self.section_defined.setdefault(heading, set()).add(m.group(1))
                for name in self.bare_operations(line, section, list_intro, header):
                    self.bare.setdefault((heading, name), where)
                for m in re.finditer(r"`(?:" + CLASS + r"\.)?([A-Za-z_]\w*)`", line):
                    if NOT_CALLED.search(self.sentence(line, m.start())):
                        self.not_called.add(m.group(1))

    def neighbours(self, section, doc_line):
        """The sections that a line refers to, then those its section builds on."""
        refs = self.line_refs.get(doc_line, []) + self.builds_on.get(section, [])
        return [self.section_ids[r] for r in refs if r in self.section_ids]

    @staticmethod
    def sentence(line, at):
        start = max(line.rfind(". ", 0, at), line.rfind("; ", 0, at))
        end = [e for e in (line.find(". ", at), line.find("; ", at)) if e >= 0]
        return line[start + 1:min(end) if end else len(line)]

    @staticmethod
    def bare_operations(line, section, list_intro, header):
        names = []
        steps = section not in OTHER_SECTIONS or OPERATION_LIST.search(list_intro)
        for m in BARE_IN_TICKS.finditer(line):
            name, before, after = m.group(1), line[:m.start()], line[m.end():]
            if not operation_like(name) or UNIT_BEFORE.search(before) or FIELDS_BEFORE.search(before):
                continue
            if re.match(r"\s*\(", after) and not NOT_ARGUMENTS.match(after):
                names.append(name)  # `Name` (arguments)
            elif before.endswith("(") and re.match(r"[),:]", after):
                names.append(name)  # a step named after its words: "... (`Name`)"
            elif ACTION.match(after) or steps and STEP_VERB.search(before) and not re.match(r"\s+(?:is|are)\b", after):
                names.append(name)  # "through `Name`", "then `Name`", "`Name` frees ..."
            elif re.match(r"\s*(?:[-*+]\s+)?$", before) and re.match(r"\s+is an?\b", after):
                names.append(name)  # "`Name` is a record ...": a program-wide value
        if steps:
            m = LINE_HEAD.match(line)
            if m:
                heads = BARE_IN_TICKS.findall(line, m.start(1) - 1, m.end())
                if not NOT_ARGUMENTS.match(line, m.end()) and not HEAD_OF_VALUE.match(line, m.end()):
                    names += [n for n in heads if operation_like(n)]
        if header is not None and line.startswith("|"):
            cells = line.strip().strip("|").split("|")
            for title, cell in zip(header, cells):
                m = re.fullmatch(r"\s*`([A-Za-z_]\w*)`(?:\s*\([^)]*\))?\s*", cell)
                if m and OPERATION_TITLE.search(title) and operation_like(m.group(1)):
                    names.append(m.group(1))
        m = OPERATION_LIST.search(line)
        if m:
            for n in BARE_IN_TICKS.finditer(line, m.end()):
                if operation_like(n.group(1)):
                    names.append(n.group(1))
        return names


def operation_like(name):
    """A name that may be an operation: not a class, unit, constant or control."""
    return not (name in UNITS or CLASS_NAME.match(name) or EVENT_NAME.match(name) or name.isupper()
                or not name[0].isupper() or UNIT_NAME.match(name)
                or CONTROL_NAME.match(name))


def excepted(name, documents):
    if name in CLASS_STAND_INS:
        return True
    if name in documents.defined:
        return False
    return name in EXCEPTED or name.startswith(EXCEPTED_PREFIXES)


def where(doc_line):
    return f"{os.path.basename(doc_line[0])}:{doc_line[1]}"


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default=os.path.join(ROOT, "build", "test"),
                        help="build folder with generated sources ('' for none)")
    parser.add_argument("--root", default=ROOT, help="the source tree (default: this repository)")
    parser.add_argument("--classes-only", action="store_true", help="look for the class names only")
    parser.add_argument("--no-callers", action="store_true", help="do not look for the callers of the operations")
    parser.add_argument("--why", metavar="NAME", help="print where the program uses NAME, and stop")
    parser.add_argument("documents", nargs="*")
    args = parser.parse_args()
    if args.why:
        sources = Sources(read_source(p) for p in program_files(args.root, args.build))
        for number, owner, qualifier, on_object, function in sources.uses.get(args.why, ()):
            live = "" if sources.live(function, owner, 0) else "  (in a function nothing calls)"
            print(f"{os.path.relpath(sources.paths[number], args.root)}: in {owner or ''}::{function or ''}"
                  f"{' on an object' if on_object else ''}{' as ' + qualifier + '::' if qualifier else ''}{live}")
        return 0
    documents = Documents(args.documents)
    sources = Sources(read_source(p) for p in program_files(args.root, args.build))

    missing, uncalled = [], []
    for name, doc_line in sorted(documents.classes.items()):
        if name in sources.declared or excepted(name, documents):
            continue
        missing.append(name)
        print(f"class not declared\t{name}\t{where(doc_line)}")
    if args.classes_only:
        print(f"{len(missing)} names not declared")
        return 1 if missing else 0

    checked = {}  # (classes that declare it, or () for a free function, operation) -> (document, line)
    for (cls, operation), doc_line in sorted(documents.operations.items()):
        if cls not in sources.declared or excepted(cls, documents) or operation in OPERATION_STAND_INS.get(cls, {}):
            continue
        if operation in CONSTRUCTION:
            continue
        own = OPERATION_OWN_NAMES.get((cls, operation), operation)
        if sources.holder(cls, own) is None:
            missing.append(f"{cls}.{operation}")
            print(f"operation not declared\t{cls}.{operation}\t{where(doc_line)}")
            continue
        checked.setdefault(((cls,), own), doc_line)
    for (section, operation), doc_line in sorted(documents.bare.items(), key=lambda kv: (kv[1], kv[0][1])):
        if operation in FREE_STAND_INS or operation in CONSTRUCTION:
            continue
        classes = [c for c in sorted(documents.section_classes.get(section, ()))
                   if c in sources.declared and not excepted(c, documents)]
        if any(operation in OPERATION_STAND_INS.get(c, {}) for c in classes):
            continue
        holders = {sources.holder(c, operation) for c in classes} - {None}
        if not holders:  # a summary's name of an operation of a base, under its own section's name
            own = {OPERATION_OWN_NAMES[(b, operation)] for c in classes for b in sources.ancestry(c)
                   if (b, operation) in OPERATION_OWN_NAMES}
            holders = {sources.holder(c, o) for c in classes for o in own} - {None} if len(own) == 1 else set()
            operation = own.pop() if holders else operation
        if not holders:  # a class derived from one the section defines
            own = [c for c in classes if c in documents.section_defined.get(section, ())]
            holders = {d for c in own for d in sources.family(c) if operation in sources.members.get(d, ())}
        # an operation of a class of a section it refers to or builds on; in a
        # section that defines no class (plain routines) a free function first
        plain = not documents.section_defined.get(section) and operation in sources.free
        if not holders and not plain:
            near = [c for n in documents.neighbours(section, doc_line) for c in documents.section_classes.get(n, ())]
            holders = {sources.holder(c, operation) for c in near if c in sources.declared} - {None}
        if not holders:  # a field, under the program's F prefix
            fields = {sources.holder(c, "F" + operation) for c in classes} - {None}
            if fields:
                checked.setdefault((tuple(sorted(fields)), "F" + operation), doc_line)
                continue
        if holders:
            checked.setdefault((tuple(sorted(holders)), operation), doc_line)
        elif operation in sources.free:
            checked.setdefault(((), operation), doc_line)
        else:
            missing.append(operation)
            print(f"operation not declared\t{operation}\t{where(doc_line)}\t{section}")

    if not args.no_callers:
        reported = set()
        for (classes, operation), doc_line in sorted(checked.items(), key=lambda kv: (kv[1], str(kv[0]))):
            if operation in documents.not_called:
                continue
            if any(sources.has_caller(c, operation) for c in classes or (None,)):
                continue
            name = f"{classes[0]}.{operation}" if len(classes) == 1 else operation
            if name in NO_CALLER_NEEDED or operation in NO_CALLER_NEEDED:
                continue
            if name in reported:
                continue
            reported.add(name)
            uncalled.append(name)
            print(f"operation not called by the program\t{name}\t{where(doc_line)}")
    print(f"{len(missing)} names not declared, {len(uncalled)} operations not called by the program")
    return 1 if missing or uncalled else 0


if __name__ == "__main__":
    sys.exit(main())
