#!/usr/bin/env python3
"""Lists the texts that given documents write in double quotes and that the
sources do not hold.

    scripts/quoted-text-audit.py [--all] [--min-length N] DOCUMENT...

A quoted text is the text between a pair of straight double quotes on one
line of a document ("1 rows can not convert.", "Col: "). A text counts as
held when the string literals of the C++ sources hold it: adjacent literals
are joined first (as the compiler joins them), escapes are read, and the
text may lie anywhere inside a literal. A text with "...", "\u2026", a
placeholder such as "<file>" or a format item such as "%s" or "%5:d" in it
stands for its pieces, each of which must be held. Data files of the source
folders (tables, templates, scripts) are searched as plain text. The tests
are not searched: a text only a test holds is not held by the program.

Texts below --min-length characters after trimming (default 2), and texts
that are single words of letters only unless --all is given (type names,
keys and captions, which the class and key checks cover), are not looked for.

Prints one line per missing text: the document and line of its first use,
the heading it stands under, and the text; then a count. Exits with 1 when
any text is missing. Meant to be run by hand when texts change.
"""
import argparse
import os
import re
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SOURCE_DIRS = ["app", "common", "formats", "framework", "platform", "spreadsheet", "sql", "tasks", "fuzz"]
CPP_SUFFIXES = (".h", ".hpp", ".cpp", ".cc", ".inc")
DATA_SUFFIXES = (".txt", ".json", ".xml", ".ini", ".py", ".csv", ".html", ".in")

HEADING = re.compile(r"^#+\s+(.*)")
# Placeholders: an ellipsis, a name in angle brackets, a format item ("%s",
# "%5:s", "%.2d", "%d").
PLACEHOLDER = re.compile(r"\.\.\.|\u2026|<[a-z][a-z ]*>|%(?:\d+:)?[-.\d]*[sdfuxXgp]")
ESCAPE = re.compile(r"\\(x[0-9A-Fa-f]+|u[0-9A-Fa-f]{4}|U[0-9A-Fa-f]{8}|[0-7]{1,3}|.)", re.S)
SIMPLE_ESCAPES = {"n": "\n", "r": "\r", "t": "\t", "0": "\0", "\\": "\\", '"': '"', "'": "'", "a": "\a",
                  "b": "\b", "f": "\f", "v": "\v", "?": "?"}


def unescape(body):
    def one(m):
        e = m.group(1)
        if e in SIMPLE_ESCAPES:
            return SIMPLE_ESCAPES[e]
        if e[0] in "xuU":
            return chr(int(e[1:], 16))
        if e[0].isdigit():
            return chr(int(e, 8))
        return e
    return ESCAPE.sub(one, body)


def cpp_literals(text):
    """The string literals of a C++ file, adjacent ones joined."""
    literals = []
    i, n = 0, len(text)
    pending = None  # the literal being joined
    while i < n:
        c = text[i]
        if text.startswith("//", i):
            i = text.find("\n", i)
            i = n if i < 0 else i
            continue
        if text.startswith("/*", i):
            j = text.find("*/", i + 2)
            i = n if j < 0 else j + 2
            continue
        if c == "'":
            j = i + 1
            while j < n and text[j] != "'":
                j += 2 if text[j] == "\\" else 1
            i = j + 1
            continue
        raw = re.match(r'(?:u8|u|U|L)?R"([^(\s]{0,16})\(', text[i:i + 24])
        if raw and (i == 0 or not (text[i - 1].isalnum() or text[i - 1] == "_")):
            end = ")" + raw.group(1) + '"'
            j = text.find(end, i + raw.end())
            j = n if j < 0 else j
            body = text[i + raw.end():j]
            pending = body if pending is None else pending + body
            i = j + len(end)
            continue
        if c == '"':
            j = i + 1
            while j < n and text[j] != '"':
                j += 2 if text[j] == "\\" else 1
            body = unescape(text[i + 1:j])
            pending = body if pending is None else pending + body
            i = j + 1
            continue
        if c.isspace():
            i += 1
            continue
        # A literal prefix (u, u8, U, L) keeps the literal being joined.
        if pending is not None and re.match(r'(?:u8|u|U|L)"', text[i:i + 3]):
            i += 2 if text.startswith("u8", i) else 1
            continue
        if pending is not None:
            literals.append(pending)
            pending = None
        i += 1
    if pending is not None:
        literals.append(pending)
    return literals


def source_texts():
    """The literals of the sources and the text of their data files."""
    held = []
    for top in SOURCE_DIRS:
        for folder, dirs, files in os.walk(os.path.join(ROOT, top)):
            dirs[:] = [d for d in dirs if not d.startswith(".")]
            for name in files:
                path = os.path.join(folder, name)
                if name.endswith(CPP_SUFFIXES):
                    with open(path, encoding="utf-8", errors="replace") as f:
                        held.extend(cpp_literals(f.read()))
                elif name.endswith(DATA_SUFFIXES):
                    with open(path, encoding="utf-8", errors="replace") as f:
                        held.append(f.read())
    return "\0".join(held)


def quoted_texts(line):
    """The texts between pairs of double quotes on a line. A backslash before a
    quote is a Windows path's own ("\\", the text after the last "\\") when an
    even number of plain quotes follows on the line; else it stands for a
    quote inside the text ("Please enter \\"Save To\\" filename.", "Cannot
    create \\"")."""
    def plain_quotes_after(k):
        return sum(1 for p in range(k, len(line)) if line[p] == '"' and line[p - 1] != "\\")

    texts = []
    i, n = 0, len(line)
    while True:
        start = line.find('"', i)
        if start < 0:
            return texts
        j, text = start + 1, []
        while j < n:
            if line.startswith('\\"', j):
                if plain_quotes_after(j + 2) % 2 == 1:
                    text.append('"')
                    j += 2
                    continue
                text.append("\\")
                j += 1
                break
            if line[j] == '"':
                break
            text.append(line[j])
            j += 1
        if j >= n:
            return texts
        if text:
            texts.append("".join(text))
        i = j + 1


def wanted_texts(documents, min_length, every):
    first_use = {}
    for doc in documents:
        heading = ""
        with open(doc, encoding="utf-8") as f:
            for number, line in enumerate(f, 1):
                m = HEADING.match(line)
                if m:
                    heading = m.group(1).strip()
                    continue
                for text in quoted_texts(line):
                    if len(text.strip()) < min_length:
                        continue
                    if not every and re.fullmatch(r"[A-Za-z]+", text):
                        continue
                    first_use.setdefault(text, (doc, number, heading))
    return first_use


def held(text, haystack):
    pieces = [p for p in PLACEHOLDER.split(text) if p.strip()]
    return all(p in haystack for p in pieces)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--min-length", type=int, default=2)
    parser.add_argument("--all", action="store_true", help="look for single words too")
    parser.add_argument("documents", nargs="+")
    args = parser.parse_args()
    haystack = source_texts()
    missing = 0
    for text, (doc, line, heading) in sorted(wanted_texts(args.documents, args.min_length, args.all).items(),
                                             key=lambda kv: (kv[1][0], kv[1][1])):
        if held(text, haystack):
            continue
        missing += 1
        print(f"{os.path.basename(doc)}:{line}\t{heading}\t\"{text}\"")
    print(f"{missing} quoted texts not held")
    return 1 if missing else 0


if __name__ == "__main__":
    sys.exit(main())
