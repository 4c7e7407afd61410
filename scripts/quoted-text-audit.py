#!/usr/bin/env python3
"""Lists the texts that given documents write in double quotes and that the
program's sources do not hold as written.

    scripts/quoted-text-audit.py [--all] [--min-length N] DOCUMENT...

A quoted text is the text between a pair of straight double quotes on one
line of a document ("1 rows can not convert.", "Col: "). A text is held when
the program writes it whole and at the start of its line:

- The string literals of the C++ sources are read with their escapes, and
  adjacent literals joined as the compiler joins them. A literal that follows
  "+", "+=" or "%" continues the text of the literal before it (the
  value between them stands in for a placeholder); any other literal starts
  a text of its own.
- The text must start a text of the sources (or a line within it), and its
  pieces must follow there in order. A text with "...", "\u2026", a
  placeholder such as "<file>" or a format item such as "%s" or "%5:d" in it
  stands for its pieces; in the sources a format item ("%1", "%d") or a value
  joined in may stand for the placeholder.
- A text that follows another quoted text on the same line of a document
  (a message that the document builds from several quoted pieces) is held
  when it follows that text in the same source text.
- A text that starts with a placeholder, a blank or a punctuation mark that
  goes on a sentence (",", ")"), and the text of the program's data files
  (help pages, the tables that code is generated from), need not start a
  text.

Only the program's own folders are read: not the tests, fuzz targets,
benchmarks, build files (CMakeLists.txt, build scripts) or include paths. A
text only a test holds is not held by the program.

Texts below --min-length characters after trimming (default 2), and texts
that are single words of letters only unless --all is given (type names,
keys and captions, which the class and key checks cover), are not looked for.

Texts that stay different on purpose are listed in ACCEPTED below, each with
its reason; they are counted but not listed as missing.

Prints one line per missing text: the document and line of its first use,
the heading it stands under, and the text; then a count. Exits with 1 when
any text is missing. Meant to be run by hand when texts change.
"""
import argparse
import os
import re
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SOURCE_DIRS = ["app", "common", "formats", "framework", "platform", "spreadsheet", "sql", "tasks"]
CPP_SUFFIXES = (".h", ".hpp", ".cpp", ".cc", ".inc")
DATA_SUFFIXES = (".txt", ".json", ".xml", ".ini", ".csv", ".html")
BUILD_FILES = ("CMakeLists.txt",)

HEADING = re.compile(r"^#+\s+(.*)")
# Placeholders: an ellipsis, a name in angle brackets, a format item ("%s",
# "%5:s", "%.2d", "%d").
PLACEHOLDER = re.compile(r"\.\.\.|\u2026|<[a-z][a-z ]*>|%(?:\d+:)?[-.\d]*[sdfuxXgp]")
ESCAPE = re.compile(r"\\(x[0-9A-Fa-f]+|u[0-9A-Fa-f]{4}|U[0-9A-Fa-f]{8}|[0-7]{1,3}|.)", re.S)
SIMPLE_ESCAPES = {"n": "\n", "r": "\r", "t": "\t", "0": "\0", "\\": "\\", '"': '"', "'": "'", "a": "\a",
                  "b": "\b", "f": "\f", "v": "\v", "?": "?"}
# In the joined sources: a value between two literals of one text, and the
# start of a text.
GAP = "\x01"
START = "\x02"

# Reasons shared by several texts below.
EXAMPLE = "an example value of the documents, not a text the program writes"
NAME_PART = "a file name, suffix or path joined to a name the program makes; it starts no line"
REFERENCE = "names a step or message the documents give whole elsewhere, where it is checked"
COMPOSED = ("built from the names the messages of one class share (class, operation, page kind); the whole "
            "text is checked by the tests")
WINDOWS = "Windows only: the program runs on Linux and has no such system call, file or key"
ADO = "Windows only: the ADO workbook access (OLE DB provider) does not exist on Linux"
SHELL_ERROR = "Windows only: a ShellExecute error text; the program opens links through the desktop"
PARSER_PIECE = "a piece the parser compares byte by byte, not a text it writes"
SQL_PIECE = ("a piece of SQL over the loaded statements; the program builds the same statements with "
             "bound values, so names and values with quotes stay intact")
NO_CONDITION = "the program has no such condition: its buffers and caches grow as needed"
REFUSES_READABLE = ("raising here would refuse workbooks that can be read and written back whole; the program "
                    "reads the content instead")
DATE_FORMAT_OF_LOCALE = "a format of the C locale's settings, which the program takes from QLocale::c()"
LOCAL_NAME = "found by its local name whatever prefix the file binds, so a part with other prefixes is read"
OTHER_CHANGE = "changed with another item of the same issue"

# Texts of the documents that the program writes otherwise on purpose, with
# the reason.
ACCEPTED = {
    "screenshot.jpg": NAME_PART,
    "export_tables": NAME_PART,
    "_Origin": NAME_PART,
    "_1": NAME_PART,
    ".bat": NAME_PART,
    ".xlm": "the BIFF path is taken by the file's content, which an .xlm name does not change",
    "%s/_rels/%s.rels": NAME_PART,
    "Pict%d_%d.emf": NAME_PART,
    "Pict%d_%d.wmf": NAME_PART,
    "Pict%d_%d.jpg": NAME_PART,
    "Pict%d_%d.png": NAME_PART,
    "Pict%d_%d.bmp": NAME_PART,
    "Help.chm": "the help is HTML pages beside the program, opened by the desktop (no HTML Help on Linux)",
    "Help.chm::/logon/": "the help is HTML pages beside the program, opened by the desktop (no HTML Help on Linux)",
    "select count(1) from [": ADO,
    "select top 1 * from [": ADO,
    "select * from [": ADO,
    "Microsoft.ACE.OLEDB.12.0": ADO,
    "Excel 12.0 Xml;HDR=NO;IMEX=1": ADO,
    "Excel 12.0;HDR=NO;IMEX=1": ADO,
    "Excel 12.0 Macro;HDR=NO;IMEX=1": ADO,
    "Excel 8.0;HDR=NO;IMEX=1": ADO,
    "HDR=NO": ADO,
    "TABLE_TYPE": ADO,
    "Data$": ADO,
    "I/O error 32": "the Windows sharing violation; on Linux an open file can be read, so the case never arises",
    "[load]": "section names of old session files, compared case-blind with the section names themselves",
    "[unload]": "section names of old session files, compared case-blind with the section names themselves",
    "[import]": "section names of old session files, compared case-blind with the section names themselves",
    "[export]": "section names of old session files, compared case-blind with the section names themselves",
    "[convert]": "section names of old session files, compared case-blind with the section names themselves",
    "TConvertSessionObjectFactory.GetSourceTypeClass TryGetValue False Error SourceType/ClassType: ": COMPOSED,
    "TConvertSessionObjectFactory.GetSourceTypeClass Result Empty Error SourceType/ClassType: ": COMPOSED,
    "TConvertSessionObjectFactory.NewFieldMapController Error ConvertTypeOptions: ": COMPOSED,
    "NewItemMapOptions Error ConvertTypeOptions:": COMPOSED,
    " TTableStruct.ReadSourceSampleForFieldTypes, FieldName: ": COMPOSED,
    " TTableStruct.ReadSourceSampleForToFile, FieldName: ": COMPOSED,
    "Xml File: ": COMPOSED,
    "Json File: ": COMPOSED,
    'Rdf File: "<file>" not exists.': COMPOSED,
    "set to": "words of the documents' own prose",
    "DataReader.FilteredValue(": REFERENCE,
    "ConvertItem.DoAfterDataReaderOpen": REFERENCE,
    "NewItemMapOptions Error ConvertTypeOptions": REFERENCE,
    "on this page: ": "the end of the notice's line, which the program writes whole",
    "maybe not a valid XML file.": "the end of a message that starts with the file name, as the documents say",
    "00:00:00": EXAMPLE,
    "1.2.3.4": EXAMPLE,
    "a\\b": EXAMPLE,
    "(f*)": EXAMPLE,
    "1,5": EXAMPLE,
    "2,5": EXAMPLE,
    "a<\"b'": EXAMPLE,
    "a&lt;&quot;b&apos;": EXAMPLE,
    "0.1": EXAMPLE,
    "ab c": EXAMPLE,
    "cp:coreProperties/dcterms:created": EXAMPLE,
    "cp:coreProperties/dcterms:modified": EXAMPLE,
    "vt:i4": EXAMPLE,
    "3:5": EXAMPLE,
    "164": EXAMPLE,
    "07": EXAMPLE,
    "Sheet2": EXAMPLE,
    "[n]": EXAMPLE,
    "42": EXAMPLE,
    "12.5": EXAMPLE,
    "B2": EXAMPLE,
    "9.5": EXAMPLE,
    "70000": EXAMPLE,
    "Data_2": EXAMPLE,
    "Data_3": EXAMPLE,
    "12,5": EXAMPLE,
    "(UTC)": EXAMPLE,
    "\\([^\\(]*\\)": "the program finds the pieces of a pattern by walking its brackets, which a piece holding "
                     "an escaped bracket does not mislead",
    "%s Service Pack %4:d (Version %1:d.%2:d, Build %3:d, %5:s)": WINDOWS,
    " (x64)": WINDOWS,
    "netstat -an|grep ": WINDOWS,
    "|grep LISTENING": WINDOWS,
    "C:\\": WINDOWS,
    "cmd.exe /C ": WINDOWS,
    "\\bin\\sqlldr.exe": WINDOWS,
    "SOFTWARE\\ORACLE\\HOME0": WINDOWS,
    "SOFTWARE\\ORACLE": WINDOWS,
    "SOFTWARE\\ORACLE\\": WINDOWS,
    "Failed to get data for '%s'": WINDOWS,
    "Unable to initialize WinInet": WINDOWS,
    "Cannot open URL %s": WINDOWS,
    "about:blank": "the exception report shows its HTML in a text view; there is no web browser control",
    "MsTask.dll": WINDOWS,
    "Batch files (*.bat)|*.bat": "a batch file on Linux is a shell script: the filter names *.sh",
    "Executable Files (*.exe;*.bat)|*.exe;*.bat|Applications (*.exe)|*.exe|Batch Files (*.bat)|*.bat|All Files (*.*)|*.*":
        "Linux programs have no .exe or .bat extension: the filter offers programs and shell scripts",
    "Applications (*.exe)|*.exe|All Files (*.*)|*.*":
        "Linux programs have no .exe extension: the filter offers programs and shell scripts",
    "Enter the name and password of a Windows user.  The task will run as if it was started by that user.":
        "the task runs as a user of this system, not a Windows user",
    "Windows will perform this task:": "the task runs on this system, not Windows",
    "The operating system is out of memory or resources.": SHELL_ERROR,
    "The specified file was not found.": SHELL_ERROR,
    "The specified path was not found.": SHELL_ERROR,
    "The operating system denied access to the specified file.": SHELL_ERROR,
    "There was not enough memory to complete the operation.": SHELL_ERROR,
    "The .EXE file is invalid (non-Win32 .EXE or error in .EXE image": SHELL_ERROR,
    "A sharing violation occurred.": SHELL_ERROR,
    "The filename association is incomplete or invalid.": SHELL_ERROR,
    "The DDE transaction could not be completed because the request timed out.": SHELL_ERROR,
    "The DDE transaction failed.": SHELL_ERROR,
    "The DDE transaction could not be completed because other DDE transactions were being processed.":
        SHELL_ERROR,
    "There is no application associated with the given filename extension.": SHELL_ERROR,
    "The specified dynamic-link library was not found.": SHELL_ERROR,
    "Unknownrror in ShellExecte.": SHELL_ERROR,
    "To Be Created": "compared case-blind, in lower case",
    "Step1": "design-time items of the step list, replaced at run time as the documents say",
    "Step2": "design-time items of the step list, replaced at run time as the documents say",
    "Welcome to wizard!": "design-time items of the step list, replaced at run time as the documents say",
    "Finished.": "design-time items of the step list, replaced at run time as the documents say",
    "[Default]": "the keys of a file without sections are read under the section Default directly",
    "(estimated)": "the progress shows the total followed by \" (estimated) \" and the unit, as one text",
    "!a": PARSER_PIECE,
    "![": PARSER_PIECE,
    "!d": PARSER_PIECE,
    "!e": PARSER_PIECE,
    "!n": PARSER_PIECE,
    "mmmm d, yyyy": DATE_FORMAT_OF_LOCALE,
    "h:mm AMPM": DATE_FORMAT_OF_LOCALE,
    "h:mm:ss AMPM": DATE_FORMAT_OF_LOCALE,
    "XmlReader.FetchColumnNamesOnNode": "debug texts of a counting failure that cannot happen: the program "
                                        "counts a node's attributes and children without raising",
    "XmlReader.FetchDataListOnNode": "debug texts of a counting failure that cannot happen: the program "
                                     "counts a node's attributes and children without raising",
    " Attribute : ": "debug texts of a counting failure that cannot happen: the program counts a node's "
                     "attributes and children without raising",
    " Child : ": "debug texts of a counting failure that cannot happen: the program counts a node's attributes "
                 "and children without raising",
    " ParseString": "a timing line for a debugger, which the program does not write",
    "text/css": "written inside the style element's text, which is one literal",
    "t_spo": SQL_PIECE,
    "name:": "the prefix's own name followed by a colon, made at run time",
    " from t_spo limit ": SQL_PIECE,
    " where object='": SQL_PIECE,
    "select distinct t1.predicate, t1.object_datatype from t_spo t1, t_spo t2 where t1.subject=t2.subject and "
    "t2.object='": SQL_PIECE,
    "select distinct predicate, object_datatype from t_spo": SQL_PIECE,
    "select subject,predicate,group_concat(object),graph_name,object_datatype from t_spo group by subject,"
    "predicate,graph_name,object_datatype": SQL_PIECE,
    "t_group": SQL_PIECE,
    "ts.subject": SQL_PIECE,
    "t_p": SQL_PIECE,
    "t_p1": SQL_PIECE,
    ".object as ": SQL_PIECE,
    " left outer join ": SQL_PIECE,
    "ts.subject=": SQL_PIECE,
    ".subject ": SQL_PIECE,
    ".predicate='": SQL_PIECE,
    ") ts ": SQL_PIECE,
    "select subject,property from t_create_id where create_id='": SQL_PIECE,
    "WHEN NOT MATCHED THEN INSERT (": "the statement goes on after the line break the documents show, in one text",
    "to_char(%s,'%s') %s": "the format goes in as an escaped SQL string literal, so a quote in it cannot end it",
    "ltrim(to_char(%s,'%s')) %s": "the format goes in as an escaped SQL string literal, so a quote in it cannot "
                                  "end it",
    "')) ": "the format goes in as an escaped SQL string literal, so a quote in it cannot end it",
    "(:": "the value's place is a slot of the statement template; the date format goes in as an escaped SQL "
           "string literal",
    "'&": "turning \"'&\" into \"&\" would change the value: it reaches the destination as the source holds it",
    "Not implemented: TryXmlStrToDateTime": "the program reads XML dates; raising would refuse core properties "
                                            "that every workbook holds",
    "Write XML buffer owerflow": NO_CONDITION,
    "RK Cache overflow": NO_CONDITION,
    "Mulblank Cache overflow": NO_CONDITION,
    "CONTINUE read active": NO_CONDITION,
    "XML error: Can not find expected node \"dcterms:modified\"": "an example: the program fills in the name of "
                                                                  "the node it can not find",
    "stabtUi4": "a key of the name table of the documents' own implementation; the program names members directly",
    "vt:storage": "a name in the documents' account of name hashing; the program dispatches on whole names",
    "dcterms:W3CDTF": "written inside the core-properties template, which is one literal",
    "Office Theme": "written inside the theme template, which is one literal",
    "mmmm-yy": "the built-in format table: " + OTHER_CHANGE,
    "h:mm:SS": "the built-in format table: " + OTHER_CHANGE,
    "# #0.0E+0": "the built-in format table: " + OTHER_CHANGE,
    "AM/PM": "found case-blind among the format's tokens (\"am/pm\")",
    "A/P": "the formatter shows A/P as LibreOffice does (a kept departure of the number formatter)",
    "not set": "kept as no member: an attribute of that value is not written",
    "Date cells not supported": REFUSES_READABLE,
    "Unsupported type of formula cell: ": REFUSES_READABLE,
    "Unhandled string type in file": REFUSES_READABLE,
    "Invalid sheet type in file": "macro sheets and modules are kept whole for writing back; refusing them would "
                                  "refuse workbooks with macros",
    "Unxepected SHRFMLA": "a SHRFMLA may stand between a formula and its STRING record, as Excel writes them; "
                          "refusing it would refuse such workbooks",
    "TODO Array consts 97": "a defined name's formula is written back as its tokens, array constants included",
    "STT: Unhandled string type in Write (%.2X) # %d": "the writer makes the flags from the string itself, so no "
                                                      "other flags can occur",
    "Invalid error value in cell %d:%d": "an error the codes do not name is written as #N/A instead of failing "
                                         "the whole write",
    "#???": "no error text is made from a code: a code the table lacks is kept as an unknown cell error",
    "x:ClientData/x:Column": LOCAL_NAME,
    "x:ClientData/x:Row": LOCAL_NAME,
    "x:ClientData/x:Anchor": LOCAL_NAME,
}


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
    """The string literals of a C++ file, adjacent ones joined, each with
    whether it continues the text of the literal before it (it follows "+",
    "+=" or "%"). Include paths are left out."""
    literals = []
    i, n = 0, len(text)
    pending = None  # the literal being joined
    continues = False  # whether the pending literal follows an operator that joins texts
    code = ""  # the code just before the current place
    line_start = True
    while i < n:
        c = text[i]
        if line_start and c == "#" and re.match(r"#\s*(?:include|import|pragma)\b", text[i:i + 16]):
            i = text.find("\n", i)
            i = n if i < 0 else i
            continue
        if c == "\n":
            line_start = True
            i += 1
            continue
        if c.isspace():
            code = (code + c)[-80:]
            i += 1
            continue
        line_start = False
        if text.startswith("//", i):
            i = text.find("\n", i)
            i = n if i < 0 else i
            continue
        if text.startswith("/*", i):
            j = text.find("*/", i + 2)
            i = n if j < 0 else j + 2
            continue
        raw = re.match(r'(?:u8|u|U|L)?R"([^(\s]{0,16})\(', text[i:i + 24])
        if raw and (i == 0 or not (text[i - 1].isalnum() or text[i - 1] == "_")):
            end = ")" + raw.group(1) + '"'
            j = text.find(end, i + raw.end())
            j = n if j < 0 else j
            body = text[i + raw.end():j]
            if pending is None:
                pending, continues = body, joins(code)
            else:
                pending += body
            i = j + len(end)
            continue
        if c == '"':
            j = i + 1
            while j < n and text[j] != '"':
                j += 2 if text[j] == "\\" else 1
            body = unescape(text[i + 1:j])
            if pending is None:
                pending, continues = body, joins(code)
            else:
                pending += body
            i = j + 1
            continue
        # A literal prefix (u, u8, U, L) keeps the literal being joined.
        if pending is not None and re.match(r'(?:u8|u|U|L)"', text[i:i + 3]):
            i += 2 if text.startswith("u8", i) else 1
            continue
        if pending is not None:
            literals.append((pending, continues))
            pending = None
            code = ""
        if c == "'":
            j = i + 1
            while j < n and text[j] != "'":
                j += 2 if text[j] == "\\" else 1
            code = (code + "'")[-80:]
            i = j + 1
            continue
        code = (code + c)[-80:]
        i += 1
    if pending is not None:
        literals.append((pending, continues))
    return literals


def joins(code):
    """Whether code ending so joins the literal that follows to the text
    before: an operator, also before the call that wraps the literal
    (QStringLiteral(, tr()."""
    code = code.rstrip()
    for _ in range(2):
        wrapped = re.search(r"[A-Za-z_][\w:]*\s*(?:<[\w:]*>)?\s*\($", code)
        if not wrapped:
            break
        code = code[:wrapped.start()].rstrip()
    return code.endswith(("+", "+=")) or (code.endswith("%") and not code.endswith("%="))


def source_texts():
    """The texts of the C++ sources, each after START, joined: a literal with
    the literals that continue it, each after GAP. Then
    the data files, each after START, joined; and the set of the whole
    literals."""
    texts = []
    data = []
    literals = set()
    for top in SOURCE_DIRS:
        for folder, dirs, files in os.walk(os.path.join(ROOT, top)):
            dirs[:] = [d for d in dirs if not d.startswith(".")]
            for name in sorted(files):
                path = os.path.join(folder, name)
                if name in BUILD_FILES:
                    continue
                if name.endswith(CPP_SUFFIXES):
                    with open(path, encoding="utf-8", errors="replace") as f:
                        for literal, continues in cpp_literals(f.read()):
                            literals.add(literal)
                            if continues and texts:
                                texts[-1] += GAP + literal
                            else:
                                texts.append(literal)
                elif name.endswith(DATA_SUFFIXES):
                    with open(path, encoding="utf-8", errors="replace") as f:
                        data.append(f.read())
    return START + START.join(texts), START + START.join(data), literals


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
        # A quote between single quotes ('"') is the character itself.
        if 0 < start < n - 1 and line[start - 1] == "'" and line[start + 1] == "'":
            i = start + 2
            continue
        j, text = start + 1, []
        # A lone backslash in quotes ("\" and, "\".) is a path's separator.
        if line.startswith('\\"', j) and (j + 2 >= n or not (line[j + 2].isalnum() or line[j + 2] in "<%")):
            texts.append("\\")
            i = j + 2
            continue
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
    """The texts looked for: the first use of each, and the texts that come
    before it on a line of a document where it is not the first."""
    first_use = {}
    after = {}
    for doc in documents:
        heading = ""
        with open(doc, encoding="utf-8") as f:
            for number, line in enumerate(f, 1):
                m = HEADING.match(line)
                if m:
                    heading = m.group(1).strip()
                    continue
                previous = None
                for text in quoted_texts(line):
                    if len(text.strip()) >= min_length and (every or not re.fullmatch(r"[A-Za-z]+", text)):
                        first_use.setdefault(text, (doc, number, heading))
                        if previous is not None:
                            after.setdefault(text, set()).add(previous)
                    previous = text
    return first_use, after


FILTER = re.compile(r"[^|]+\([^|]*\*[^|]*\)\|[^|]+(?:\|[^|]+\|[^|]+)*")
DATE_FORMAT = re.compile(r"[ymdhnsz]+(?:[-:/. ,]+[ymdhnsz]+)*(?: AMPM)?")


def qt_date_formats(text):
    """A date format of the session files' letters ("yyyy-mm-dd hh:nn:ss") in Qt's: "nn"
    and an "m" run after hours or before seconds are minutes ("mm"), other
    "m" runs months ("MM"), "AMPM" is "AP"; hours as "hh" or "HH"."""
    tokens = re.findall(r"[a-zA-Z]+|[^a-zA-Z]+", text)
    letters = [k for k, t in enumerate(tokens) if t[0].isalpha()]
    out = list(tokens)
    for n, k in enumerate(letters):
        t = tokens[k]
        before = tokens[letters[n - 1]] if n > 0 else ""
        after = tokens[letters[n + 1]] if n + 1 < len(letters) else ""
        if t[0] == "n":
            out[k] = "m" * len(t)
        elif t[0] == "m" and not (before[:1] == "h" or after[:1] == "s"):
            out[k] = "M" * len(t)
        elif t == "AMPM":
            out[k] = "AP"
    qt = "".join(out)
    return [qt, re.sub(r"h+", lambda m: "H" * len(m.group(0)), qt)]


def pieces_of(text):
    """The pieces of a text between its placeholders (blank ones left out),
    and whether the text need not start a text of the sources."""
    parts = [p.replace("%%", "%") for p in PLACEHOLDER.split(text)]
    return [p for p in parts if p.strip()], not parts[0].strip() or text[0] in CONTINUING


# A text that starts so goes on a text begun before it (" KB", ", Real type: ").
CONTINUING = " \t,.;:)]}|"


def pattern_of(text):
    pieces, _ = pieces_of(text)
    return "[^\x02]*?".join(re.escape(p) for p in pieces)


class Sources:
    def __init__(self):
        self.code, self.data, self.literals = source_texts()
        self.cache = {}

    def search(self, regex, haystack):
        key = (regex, haystack is self.code)
        if key not in self.cache:
            self.cache[key] = re.search(regex, haystack) is not None
        return self.cache[key]

    def first(self, text):
        """Whether the sources hold the text whole, at the start of a text of
        theirs or of a line in it (anywhere when it starts with a
        placeholder), or anywhere in a data file."""
        pieces, loose = pieces_of(text)
        if not pieces:
            return True
        if not all(p in self.code or p in self.data for p in pieces):
            return False
        body = pattern_of(text)
        if self.search(body, self.data):
            return True
        return self.search(body if loose else "(?:(?<=\x02)|(?<=\n))" + body, self.code)

    def following(self, text, previous):
        """Whether the text follows the previous one in one text of the sources."""
        if not pieces_of(text)[0] or not pieces_of(previous)[0]:
            return False
        return self.search(pattern_of(previous) + "[^\x02]*?" + pattern_of(text), self.code)

    def anywhere(self, text):
        pieces, _ = pieces_of(text)
        return self.search(pattern_of(text), self.code) if pieces else True


def joined(text, literals):
    """Whether the text is two whole literals joined, as a helper that puts a
    fixed prefix before its argument makes it ("application/vnd." + "theme+xml")."""
    return any(text[:k] in literals and text[k:] in literals for k in range(3, len(text) - 2))


def held(text, previous, sources):
    """Whether the sources hold the text: as written, or in the form the
    code's libraries take for the same thing (a file-dialog filter pair by pair
    with Qt's "*" for "*.*"; a date format in Qt's letters)."""
    if sources.first(text) or any(sources.following(text, p) for p in previous):
        return True
    # A document writes a line break or tab of the text as its escape ("\\r").
    if re.search(r"\\[rnt]", text) and held(unescape(text), (), sources):
        return True
    if joined(text, sources.literals):
        return True
    if FILTER.fullmatch(text):
        parts = text.split("|")
        pairs = ["|".join(parts[k:k + 2]) for k in range(0, len(parts), 2)]
        return all(sources.anywhere(p) or sources.anywhere(p.replace("*.*", "*")) for p in pairs)
    if DATE_FORMAT.fullmatch(text):
        return any(f in sources.code for f in qt_date_formats(text))
    return False


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--min-length", type=int, default=2)
    parser.add_argument("--all", action="store_true", help="look for single words too")
    parser.add_argument("documents", nargs="+")
    args = parser.parse_args()
    sources = Sources()
    missing = accepted = 0
    first_use, after = wanted_texts(args.documents, args.min_length, args.all)
    for text, (doc, line, heading) in sorted(first_use.items(), key=lambda kv: (kv[1][0], kv[1][1])):
        if held(text, after.get(text, ()), sources):
            continue
        if text in ACCEPTED:
            accepted += 1
            continue
        missing += 1
        print(f"{os.path.basename(doc)}:{line}\t{heading}\t\"{text}\"")
    print(f"{missing} quoted texts not held ({accepted} accepted as they differ)")
    return 1 if missing else 0


if __name__ == "__main__":
    sys.exit(main())
