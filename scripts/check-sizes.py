#!/usr/bin/env python3
"""Holds the size of every C++ function and file against the project's limits.

A function may have at most FUNCTION_LIMIT lines (from the first line of its
signature to its closing brace) and a file fewer than FILE_LIMIT lines; in
tests/ only the files are held. What is
over a limit today is named in scripts/size-allowlist.txt; that list may only
shrink: an entry that is no longer over its limit must be removed, and nothing
new may be over one.

Usage: check-sizes.py [--root DIR] [--list] [--over N]
  --list     prints every function and file over the limits (to fill the list)
  --over N   with --list: functions over N lines instead of FUNCTION_LIMIT
"""
import argparse
import os
import re
import sys

FUNCTION_LIMIT = 120
FILE_LIMIT = 1000
SUFFIXES = (".h", ".hpp", ".cpp", ".cc")
CHECKED_TOP = ("app", "common", "platform", "framework", "formats", "sql", "spreadsheet", "tasks",
               "tests", "fuzz", "bench")
# Test bodies and their case tables are read one case at a time: only their files are held.
FILES_ONLY_TOP = ("tests",)
ALLOWLIST = "scripts/size-allowlist.txt"

IDENT_END = re.compile(r"[A-Za-z0-9_>\]]\s*$")
TYPE_HEAD = re.compile(r"^\s*(template\s*<.*>\s*)?(typedef\s+)?(class|struct|union|enum)\b")
NAMESPACE_HEAD = re.compile(r"^\s*(inline\s+)?namespace\b|^\s*extern\s+\"C\"")
QUALIFIERS = re.compile(r"(\s*(const|override|final|noexcept(\s*\([^()]*\))?|volatile|mutable|&&|&|"
                        r"->\s*[\w:<>,\s*&]+))*\s*$")
CTOR_INIT = re.compile(r"\)\s*(noexcept\s*)?:(?!:)")
CONTROL = re.compile(r"^\s*(if|for|while|switch|catch|do|else|return)\b")
NAME = re.compile(r"([~\w:<>]+(?:operator\s*\S+?)?)\s*\($")


def strip_code(text):
    """The text with comments, string and character literals and preprocessor
    lines blanked out (newlines kept, so line numbers stay)."""
    out = []
    i, n = 0, len(text)
    at_line_start = True
    while i < n:
        c = text[i]
        if at_line_start and c == "#":
            # A preprocessor line, with its continuations.
            while i < n and text[i] != "\n":
                if text[i] == "\\" and i + 1 < n and text[i + 1] == "\n":
                    out.append("\n")
                    i += 2
                    continue
                i += 1
            continue
        if c == "\n":
            out.append(c)
            at_line_start = True
            i += 1
            continue
        if c in " \t":
            out.append(c)
            i += 1
            continue
        at_line_start = False
        if text.startswith("//", i):
            while i < n and text[i] != "\n":
                i += 1
            continue
        if text.startswith("/*", i):
            end = text.find("*/", i + 2)
            end = n if end < 0 else end + 2
            out.append("".join(ch if ch == "\n" else " " for ch in text[i:end]))
            i = end
            continue
        raw = re.match(r'(?:u8|u|U|L)?R"([^()\\ ]{0,16})\(', text[i:i + 24])
        if raw and (i == 0 or not (text[i - 1].isalnum() or text[i - 1] == "_")):
            close = ")" + raw.group(1) + '"'
            end = text.find(close, i + raw.end())
            end = n if end < 0 else end + len(close)
            out.append('""' + "".join("\n" for ch in text[i:end] if ch == "\n"))
            i = end
            continue
        if c in "\"'":
            if c == "'" and is_digit_separator(text, i):
                out.append(" ")  # 1'000
                i += 1
                continue
            j = i + 1
            while j < n and text[j] != c and text[j] != "\n":
                j += 2 if text[j] == "\\" else 1
            out.append(c + c)
            i = j + 1
            continue
        out.append(c)
        i += 1
    return "".join(out)


def is_digit_separator(text, i):
    """Whether the quote at i separates the digits of a number (0x1'000)."""
    j = i
    while j > 0 and (text[j - 1] in "0123456789abcdefABCDEFxX'"):
        j -= 1
    return j < i and text[j].isdigit() and (j == 0 or not (text[j - 1].isalnum() or text[j - 1] == "_"))


def functions(path):
    """Yields (name, first line, last line) of each function defined in the file."""
    with open(path, encoding="utf-8", errors="replace") as f:
        code = strip_code(f.read())
    stack = []  # kinds of the open braces: "scope", "init", "body", "other"
    statement = []  # text since the last ; { } at a scope level
    start_line = None
    line = 1
    body_depth = None
    body = None
    for c in code:
        if c == "\n":
            line += 1
        if body_depth is not None:
            if c == "{":
                stack.append("body")
            elif c == "}":
                stack.pop()
                if len(stack) == body_depth:
                    yield body[0], body[1], line
                    body_depth = None
                    statement, start_line = [], None
            continue
        if c == "{":
            text = "".join(statement)
            kind = classify(text)
            if kind == "init":
                statement.append("{")
                stack.append("init")
                continue
            if kind == "body":
                body = (function_name(text), start_line or line)
                body_depth = len(stack)
                stack.append("body")
                continue
            stack.append(kind)
            statement, start_line = [], None
        elif c == "}":
            kind = stack.pop() if stack else "scope"
            if kind == "init":
                statement.append("}")
            else:
                statement, start_line = [], None
        elif c == ";":
            statement, start_line = [], None
        else:
            if start_line is None and not c.isspace():
                start_line = line
            statement.append(c)


def classify(text):
    flat = " ".join(text.split())
    if NAMESPACE_HEAD.match(flat):
        return "scope"
    if TYPE_HEAD.match(flat) and "(" not in flat.split("{")[0]:
        return "scope"
    if "(" in flat and not CONTROL.match(flat):
        if CTOR_INIT.search(flat) and (flat.endswith(")") or flat.endswith("}")):
            return "body"
        head = QUALIFIERS.sub("", flat)
        if head.endswith(")") and "=" not in flat.split("(")[0]:
            return "body"
    if IDENT_END.search(flat) or flat.endswith("=") or flat.endswith(","):
        return "init"
    return "other"


def function_name(text):
    flat = " ".join(text.split())
    depth = 0
    # The name stands before the parenthesis that opens the parameter list: the
    # first one at depth 0 (a constructor's initialisers come later).
    for i, ch in enumerate(flat):
        if ch == "(" and depth == 0:
            m = NAME.search(flat[: i + 1])
            if m:
                return m.group(1)
            break
        if ch == "<":
            depth += 1
        elif ch == ">":
            depth = max(0, depth - 1)
    return flat[:60]


def source_files(root):
    for top in CHECKED_TOP:
        for dirpath, dirnames, filenames in os.walk(os.path.join(root, top)):
            dirnames.sort()
            for name in sorted(filenames):
                if name.endswith(SUFFIXES):
                    yield os.path.relpath(os.path.join(dirpath, name), root).replace(os.sep, "/")


def measure(root, function_limit):
    """Entries over the limits: "function <file> <name> <lines>" and "file <file> <lines>"."""
    found = []
    for rel in source_files(root):
        path = os.path.join(root, rel)
        with open(path, encoding="utf-8", errors="replace") as f:
            count = sum(1 for _ in f)
        if count >= FILE_LIMIT:
            found.append(("file", rel, "-", count))
        if rel.split("/")[0] in FILES_ONLY_TOP:
            continue
        for name, first, last in functions(path):
            length = last - first + 1
            if length > function_limit:
                found.append(("function", rel, name, length))
    return found


def read_allowlist(root):
    allowed = {}
    path = os.path.join(root, ALLOWLIST)
    if not os.path.exists(path):
        return allowed
    with open(path, encoding="utf-8") as f:
        for raw in f:
            entry = raw.split("#", 1)[0].split()
            if len(entry) == 4:
                allowed[(entry[0], entry[1], entry[2])] = int(entry[3])
    return allowed


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--root", default=os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    parser.add_argument("--list", action="store_true")
    parser.add_argument("--over", type=int, default=FUNCTION_LIMIT)
    args = parser.parse_args()
    root = os.path.abspath(args.root)
    found = measure(root, args.over if args.list else FUNCTION_LIMIT)
    if args.list:
        for kind, rel, name, count in sorted(found, key=lambda e: -e[3]):
            print("%s %s %s %d" % (kind, rel, name, count))
        return 0
    allowed = read_allowlist(root)
    problems = []
    seen = set()
    for kind, rel, name, count in found:
        key = (kind, rel, name)
        seen.add(key)
        if key not in allowed:
            what = "function %s" % name if kind == "function" else "the file"
            limit = FUNCTION_LIMIT if kind == "function" else FILE_LIMIT - 1
            problems.append("%s: %s has %d lines (at most %d)" % (rel, what, count, limit))
        elif count > allowed[key]:
            problems.append("%s: %s grew from %d to %d lines; it is on the list to shrink, not to grow"
                            % (rel, name if kind == "function" else "the file", allowed[key], count))
    for key, count in allowed.items():
        if key not in seen:
            problems.append("%s: %s %s is within the limit now: remove it from %s"
                            % (key[1], key[0], key[2], ALLOWLIST))
    for p in problems:
        print(p, file=sys.stderr)
    if problems:
        print("size check: %d problem(s)" % len(problems), file=sys.stderr)
        return 1
    print("size check: no function over %d lines, no file of %d lines or more beyond %d listed"
          % (FUNCTION_LIMIT, FILE_LIMIT, len(allowed)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
