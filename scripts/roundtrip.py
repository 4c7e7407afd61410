#!/usr/bin/python3
"""Round trip through quorlane, looking for values changed without a word.

A seeded generator draws a table; an independent writer writes it as the
source; quorlane converts it through a session file; an independent reader
reads the destination back. Every row must read back as written, or stand in
the bad-row file with the log naming a column, or the run must fail (exit 1)
saying why. Anything else is a finding: its seed and the smallest table that
shows it are printed and kept under build/roundtrip/findings/.

Usage: roundtrip.py EXE SECONDS PAIR-FILTER [SOURCE]   (ROUNDTRIP_SEED=n: that seed only)
       roundtrip.py EXE SECONDS --group GROUP     (documents, graphs, SQL modes, folders, downloads:
                                                   roundtrip_groups.py)
       roundtrip.py --sources PAIR-FILTER   (the sources that have a pair the filter selects)
       roundtrip.py --groups                (the names of the groups)
"""
import csv, datetime as dt, decimal, html.parser, io, json, math, os, random, re, shutil, sqlite3, subprocess, sys, time
import xml.etree.ElementTree as ET

import openpyxl, xlrd, xlwt, rdflib

HERE = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
OUT = os.path.join(HERE, "build", "roundtrip")
SHRINK_SECONDS = 60

# ---------------------------------------------------------------- generator
PLANES = "A\u00e9\u4e2d\ufffd\U0001F600\U00010400\U00020000\U00030000\U000E0041\U000F0000\U0010FFFD"
CONTROLS = "\x01\x08\t\x0b\x0c\x1b\x7f\x85\u2028\ufeff\ufffe"
INTS = [0, -1, 7, 2**31 - 1, 2**53, 2**53 + 1, 2**63 - 1, -2**63, 2**64, 123456789012345678]
FLOATS = [0.1, -0.0, 1.5, 1 / 3, 123456.789, 1e15, 1e16, 1e21, 1e308, 1.7976931348623157e308, 5e-324,
          2.2250738585072014e-308, -2.5e-10]
DATES = [dt.datetime(1900, 1, 1), dt.datetime(1900, 2, 28), dt.datetime(1900, 3, 1), dt.datetime(1904, 1, 1),
         dt.datetime(1970, 1, 1), dt.datetime(2024, 2, 29, 23, 59, 59), dt.datetime(9999, 12, 31, 23, 59, 59),
         dt.datetime(2024, 1, 2, 10, 30, 0, 500000)]
DATE_TEXTS = ["0001-01-01", "1899-12-30", "1900-02-29", "9999-12-31 23:59:59", "2024-01-02T10:30:00+05:00",
              "2024-01-02T10:30:00-08:00", "1970-01-01T00:00:00Z", "2024-06-30 23:59:59.999999", "10:30:00",
              "2024-06-30 23:59:60"]
LIMITS = [255, 256, 32767, 32768, 65536, 70000]
NAMES = ["id", "name", "v", "V", "Name", "a b", "1st", "x-y", "\u00e9t\u00e9", "\U0001F600", "xml", "", "v"]


def draw_text(rng, src):
    k = rng.randrange(9)
    if k == 0:
        return ""
    if k == 1:
        return "".join(rng.choice(PLANES) for _ in range(rng.randrange(1, 6)))
    if k == 2:
        return "a" + "".join(rng.choice(CONTROLS) for _ in range(rng.randrange(1, 3))) + "b"
    if k == 3:
        return rng.choice(["a,b", 'say "hi"', "l1\nl2", "l1\r\nl2", "l1\rl2", " pad ", "a;b|c\tx", "<b>&amp;</b>",
                           "'q'", "=1+1", "null", "-", "TRUE", "\\u0041"])
    if k == 4 and rng.random() < 0.3:
        return rng.choice("xyz\u00e9\U0001F600") * rng.choice(LIMITS)
    if k == 5:
        return "a" + chr(rng.choice([0xD83D, 0xDE00])) + "b"  # a lone surrogate
    if k == 6:
        return rng.choice(DATE_TEXTS)
    if k == 7:
        return rng.choice(["007", "1.50", "1e5", "+1", "1,000", "0x10", "-0", "NaN", "Infinity", "9223372036854775808"])
    return rng.choice(["alpha", "Beta", "gamma delta", "\u00fcber", "\u0645\u0631\u062d\u0628\u0627"])


def draw_value(rng, src):
    k = rng.random()
    if k < 0.15:
        return rng.choice(INTS)
    if k < 0.3:
        return rng.choice(FLOATS)
    if k < 0.4:
        return rng.choice(DATES)
    return draw_text(rng, src)


def draw_table(seed, src):
    """A table (names, rows) of values the source format can hold."""
    rng = random.Random(seed)
    ncols = rng.randrange(1, 6)
    names = [rng.choice(NAMES) if rng.random() < 0.4 else "c%d" % i for i in range(ncols)]
    nrows = rng.choice([1, 2, 3, 5, 12, 60])
    rows = [[SOURCES[src].fit(draw_value(rng, src)) for _ in names] for _ in range(nrows)]
    names = SOURCES[src].fit_names([SOURCES[src].fit_name(n, i) for i, n in enumerate(names)])
    late = None
    if nrows > 50 and SOURCES[src].late_names and rng.random() < 0.5:
        late = nrows - 1  # a name first seen in the last record
    return {"names": names, "rows": rows, "late": late}


def text_of(v):
    """A value as a text source holds it."""
    if v is None:
        return ""
    if isinstance(v, dt.datetime):
        return v.isoformat(sep=" ")
    if isinstance(v, float):
        return repr(v)
    return str(v)


def no_surrogate(s):
    return not any(0xD800 <= ord(c) <= 0xDFFF for c in s)


def xml_char_ok(c):
    o = ord(c)
    return o in (9, 10, 13) or 0x20 <= o <= 0xD7FF or 0xE000 <= o <= 0xFFFD or o >= 0x10000


# ---------------------------------------------------------------- sources
class Source:
    late_names = False
    text_only = True
    max_len = 10**6

    def __init__(self, key, ext, session):
        self.key, self.ext, self.session = key, ext, session

    def holds(self, s):
        return no_surrogate(s) and len(s) <= self.max_len

    def fit(self, v):
        if self.text_only:
            v = text_of(v)
        if isinstance(v, str) and not self.holds(v):
            return "".join(c for c in v if self.holds(c))[: self.max_len]
        return v

    def fit_name(self, n, i):
        return n if self.holds(n) else "c%d" % i

    def fit_names(self, names):
        return names


class Csv(Source):
    def __init__(self, key, enc, enc_name):
        super().__init__(key, "csv", {"SourceType": "Csv", "SourceEncodingName": enc_name, "TxtStartRow": "1",
                                      "SourceDelimiter": ",", "SourceQuotedBy": '"', "SourceHeader": "-1",
                                      "SourceMultiLine": "-1"})
        self.enc = enc

    def holds(self, s):
        return (self.enc == "utf-16" or no_surrogate(s)) and "\x00" not in s

    def write(self, t, path):
        buf = io.StringIO()
        w = csv.writer(buf, lineterminator="\r\n")
        w.writerow(t["names"])
        w.writerows(t["rows"])
        with open(path, "wb") as f:
            f.write(buf.getvalue().encode(self.enc, "surrogatepass"))


class Json(Source):
    late_names = True
    text_only = False

    def __init__(self, key, lines):
        super().__init__(key, "jsonl" if lines else "json",
                         {"SourceType": "Json", "DataItem": "" if lines else "{}|rows", "Sublevel": "1",
                          "RecordOn": "", "ArrayDataMode": "Use First Item"})
        self.lines = lines

    def holds(self, s):
        return True

    def fit(self, v):
        return text_of(v) if isinstance(v, dt.datetime) else v

    def fit_names(self, names):
        return [n if n not in names[:i] else "%s%d" % (n, i) for i, n in enumerate(names)]  # members are unique

    def records(self, t):
        recs = [dict(zip(t["names"], r)) for r in t["rows"]]
        if t["late"] is not None:
            recs[t["late"]]["late_member"] = "late"
        return recs

    def write(self, t, path):
        enc = lambda o: json.dumps(o, ensure_ascii=True)  # \ud83d escapes hold lone surrogates
        # json.dumps of a dict keeps one of two equal names: write members by hand
        def obj(r):
            names = t["names"] + (["late_member"] if len(r) > len(t["names"]) else [])
            return "{" + ",".join(enc(n) + ":" + enc(v) for n, v in zip(names, r)) + "}"
        rows = [list(r) + (["late"] if i == t["late"] else []) for i, r in enumerate(t["rows"])]
        text = "\n".join(obj(r) for r in rows) if self.lines else '{"rows":[' + ",\n".join(obj(r) for r in rows) + "]}"
        with open(path, "w", encoding="utf-8") as f:
            f.write(text)


class Xml(Source):
    late_names = True

    def __init__(self):
        super().__init__("xml", "xml", {"SourceType": "Xml", "DataItem": "<root>|<r>", "Sublevel": "1"})

    def holds(self, s):
        return all(xml_char_ok(c) for c in s) and "\r" not in s

    def fit_name(self, n, i):
        return n if re.fullmatch(r"[A-Za-z_][\w.-]*", n) and not n.lower().startswith("xml") else "c%d" % i

    def write(self, t, path):
        root = ET.Element("root")
        for i, row in enumerate(t["rows"]):
            r = ET.SubElement(root, "r")
            for n, v in zip(t["names"], row):
                ET.SubElement(r, n).text = v
            if i == t["late"]:
                ET.SubElement(r, "late_member").text = "late"
        ET.ElementTree(root).write(path, encoding="utf-8", xml_declaration=True)


class Ini(Source):
    def __init__(self):
        super().__init__("ini", "ini", {"SourceType": "Ini", "DataSection": "data"})

    def holds(self, s):
        return no_surrogate(s) and not re.search(r"[\r\n\x00\x0b\x0c\x1c-\x1f\x85\u2028\u2029]", s)

    def fit(self, v):
        v = super().fit(v).strip(" \t\"'")  # the reader trims a value and takes off its quotes
        return v

    def fit_name(self, n, i):
        return n if re.fullmatch(r"[A-Za-z_][\w.-]*", n) else "c%d" % i

    def write(self, t, path):
        t["rows"] = t["rows"][:1]  # a section is one record
        with open(path, "w", encoding="utf-8", newline="\r\n") as f:
            f.write("[data]\n" + "".join("%s=%s\n" % (n, v) for n, v in zip(t["names"], t["rows"][0])))


class Xlsx(Source):
    text_only = False
    max_len = 32767

    def __init__(self):
        super().__init__("xlsx", "xlsx", {"SourceType": "Excel", "Sheet": "Data", "Header": "-1"})

    def holds(self, s):
        return all(xml_char_ok(c) for c in s) and len(s) <= self.max_len

    def fit(self, v):
        if isinstance(v, float) and (abs(v) > 9.99e307 or 0 < abs(v) < 2.3e-308):
            return 1.0  # Excel's own limits
        if is_number(v) and abs(v) >= 2**53 or isinstance(v, float):
            return self.double(v)  # a workbook holds doubles
        return super().fit(v)

    @staticmethod
    def double(v):
        return float("%.16g" % v)  # the number as openpyxl writes it

    def write(self, t, path):
        wb = openpyxl.Workbook()
        ws = wb.active
        ws.title = "Data"
        ws.append(t["names"])
        for row in t["rows"]:
            ws.append(row)
            for c in ws[ws.max_row]:
                if isinstance(c.value, dt.datetime):
                    c.number_format = "yyyy-mm-dd hh:mm:ss"
                elif isinstance(c.value, str) and c.value.startswith("="):
                    c.data_type = "s"  # a text, not a formula
        wb.save(path)


class Xls(Xlsx):
    double = float  # xlwt writes the double itself

    def __init__(self):
        Source.__init__(self, "xls", "xls", {"SourceType": "Excel", "Sheet": "Data", "Header": "-1"})

    def holds(self, s):
        return no_surrogate(s) and len(s) <= self.max_len

    def write(self, t, path):
        wb = xlwt.Workbook(encoding="utf-8")
        ws = wb.add_sheet("Data")
        dstyle = xlwt.easyxf(num_format_str="yyyy-mm-dd hh:mm:ss")
        for c, n in enumerate(t["names"]):
            ws.write(0, c, n)
        for r, row in enumerate(t["rows"], 1):
            for c, v in enumerate(row):
                ws.write(r, c, v, dstyle) if isinstance(v, dt.datetime) else ws.write(r, c, v)
        wb.save(path)


class Rdf(Source):
    fit_names = Json.fit_names
    def __init__(self, key, ext):
        super().__init__(key, ext, {"SourceType": "Rdf", "RdfDataMode": "Relational", "RdfClassType": ""})

    def fit_name(self, n, i):
        return n if re.fullmatch(r"[A-Za-z_]\w*", n) else "c%d" % i

    def holds(self, s):
        return no_surrogate(s)

    def triples(self, t):
        for i, row in enumerate(t["rows"]):
            for n, v in zip(t["names"], row):
                if v != "":
                    yield "http://example.org/r/%05d" % (i + 1), "http://example.org/p/" + n, v

    def write(self, t, path):
        if self.ext == "nt":
            lit = lambda v: json.dumps(v, ensure_ascii=False).replace("\u2028", "\\u2028").replace("\u2029", "\\u2029")
            with open(path, "w", encoding="utf-8") as f:
                f.writelines("<%s> <%s> %s .\n" % (s, p, lit(o)) for s, p, o in self.triples(t))
            return
        g = rdflib.Graph()
        for s, p, o in self.triples(t):
            g.add((rdflib.URIRef(s), rdflib.URIRef(p), rdflib.Literal(o)))
        g.serialize(path, format="turtle", encoding="utf-8")


SOURCES = {s.key: s for s in [Csv("csv8", "utf-8", "UTF-8"), Csv("csv16", "utf-16", "Unicode"), Json("json", False),
                              Json("jsonl", True), Xml(), Ini(), Xlsx(), Xls(), Rdf("nt", "nt"), Rdf("ttl", "ttl")]}


# ---------------------------------------------------------------- destinations
class Html(html.parser.HTMLParser):
    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.rows, self.cell = [], None

    def handle_starttag(self, tag, attrs):
        if tag == "tr":
            self.rows.append([])
        elif tag in ("td", "th"):
            self.cell = ""

    def handle_endtag(self, tag):
        if tag in ("td", "th") and self.cell is not None:
            self.rows[-1].append(self.cell)
            self.cell = None

    def handle_data(self, data):
        if self.cell is not None:
            self.cell += data


def read_csv(path):
    with open(path, newline="", encoding="utf-8-sig") as f:
        rows = list(csv.reader(f))
    return rows[0] if rows else [], rows[1:]


def read_json(path):
    with open(path, encoding="utf-8-sig") as f:
        pairs = json.load(f, object_pairs_hook=lambda p: p, parse_float=JsonNumber, parse_int=JsonNumber)
    names = [n for n, _ in pairs[0]] if pairs else []
    return names, [[v for _, v in rec] for rec in pairs]


class JsonNumber(str):
    """A bare JSON number, kept as its text."""


def read_xml(path):
    with open(path, "rb") as f:
        data = f.read()
    try:
        back = lambda t: t
        root = ET.fromstring(data)
    except ET.ParseError:
        # expat takes no name character beyond the BMP, which XML 1.0 (fifth edition) and xmllint allow
        if subprocess.run(["xmllint", "--noout", path], capture_output=True).returncode:
            raise
        back = lambda t: re.sub("_Q([0-9A-F]+)Q_", lambda m: chr(int(m.group(1), 16)), t)
        root = ET.fromstring(re.sub("[\U00010000-\U0010FFFF]", lambda m: "_Q%XQ_" % ord(m.group()),
                                    data.decode("utf-8")))
    recs = list(root)
    names = [back(c.tag) for c in recs[0]] if recs else []
    return names, [[back(c.text or "") for c in r] for r in recs]


def read_html(path):
    p = Html()
    with open(path, encoding="utf-8-sig", newline="") as f:
        p.feed(f.read().replace("\r\n", "\n").replace("\r", "\n"))  # HTML's input stream
    return (p.rows[0], p.rows[1:]) if p.rows else ([], [])


def sql_columns(script):
    name = r'"(?:[^"]|"")*"|\[[^\]]*\]|`[^`]*`|[^\s(),]+'
    m = re.search(r"(?i)insert\s+into\s+(%s)\s*\(((?:%s|[\s,])*)\)" % (name, name), script)
    if not m:
        return None, []
    unquote = lambda n: n[1:-1].replace('""', '"') if n[0] in '"[`' else n
    return m.group(1), [unquote(n) for n in re.findall(name, m.group(2))]


def read_sql(path):
    with open(path, encoding="utf-8-sig") as f:
        script = f.read()
    table, names = sql_columns(script)
    if table is None:
        return [], []
    folded = [n.lower() for n in names]
    twice = [n for i, n in enumerate(names) if n.lower() in folded[:i]]
    if twice:  # SQLite, whose names ignore case, would keep the first value; other engines refuse the statement
        raise ReadError("the INSERT names the column %r twice" % twice[0])
    db = path + ".db"
    con = sqlite3.connect(db)
    con.execute("CREATE TABLE %s (%s)" % (table, ",".join('"%s"' % n.replace('"', '""') for n in names)))
    con.commit()
    con.close()
    p = subprocess.run(["sqlite3", "-bail", db], input=(".read '%s'\n" % path).encode(), capture_output=True)
    if p.returncode:
        raise ReadError("sqlite3: " + p.stderr.decode(errors="replace")[:300])
    con = sqlite3.connect(db)
    rows = [list(r) for r in con.execute("SELECT * FROM %s ORDER BY rowid" % table)]
    con.close()
    return names, rows


def read_xlsx(path):
    ws = openpyxl.load_workbook(path, read_only=True).worksheets[0]
    rows = [list(r) for r in ws.iter_rows(values_only=True)]
    return ([("" if n is None else n) for n in rows[0]], rows[1:]) if rows else ([], [])


def read_xls(path):
    book = xlrd.open_workbook(path)
    sh = book.sheet_by_index(0)

    def val(c):
        if c.ctype == xlrd.XL_CELL_DATE:
            return xlrd.xldate.xldate_as_datetime(c.value, book.datemode)
        if c.ctype == xlrd.XL_CELL_BOOLEAN:
            return bool(c.value)
        return c.value

    rows = [[val(c) for c in sh.row(r)] for r in range(sh.nrows)]
    return (rows[0], rows[1:]) if rows else ([], [])


class ReadError(Exception):
    pass


EXCEL = {"DestType": "Excel", "SheetName": "Data", "SaveType": "Replace", "RecordLimit": "0",
         "ReplaceExistFile": "-1"}
DESTS = {
    "csv": ("csv", read_csv, {"DestType": "Csv", "DestDelimiter": ",", "DestQuotedBy": '"', "DestQuotedNumber": "-1",
                              "DestHeader": "-1", "DestTrailing": "0", "DestReplaceCRLF": "0"}),
    "json": ("json", read_json, {"DestType": "Json", "JsonFormat": "Array Without Name", "ArrayName": "rows"}),
    "xml": ("xml", read_xml, {"DestType": "Xml", "RootName": "rows", "RecordName": "row",
                              "FieldNodeType": "Child Element"}),
    "html": ("html", read_html, {"DestType": "Html"}),
    "sql": ("sql", read_sql, {"DestType": "Sql", "DestDBType": "SQLite", "DestSchema": "", "DestTable": "t",
                              "DestMode": "Insert", "DestUpdateKey": ""}),
    "xlsx": ("xlsx", read_xlsx, EXCEL),
    "xls": ("xls", read_xls, EXCEL),
}


# ---------------------------------------------------------------- compare
def is_number(v):
    return isinstance(v, (int, float)) and not isinstance(v, bool)


def as_float(v):
    try:
        return float(v)
    except (TypeError, ValueError, OverflowError):
        return None


def shown(v, src):
    """The text of a source value as the source shows it."""
    if isinstance(v, dt.datetime) and src in ("xlsx", "xls"):
        return v.strftime("%Y-%m-%d %H:%M:%S")
    return text_of(v)


def got_text(v):
    if v is None:
        return ""
    if isinstance(v, bool):
        return "TRUE" if v else "FALSE"
    return text_of(v)


WORKBOOKS = ("xlsx", "xls")


def number(v):
    try:
        return decimal.Decimal(got_text(v).strip())
    except (decimal.InvalidOperation, ValueError):
        return None


def exactly(v):
    """The exact value of a double, or of a number's text; None for anything else."""
    if isinstance(v, float) and math.isfinite(v):
        return decimal.Decimal(v)
    return number(v) if isinstance(v, str) else None


CSV_SKIP = "".join(map(chr, [*range(1, 9), *range(10, 33)]))
# The documented forms, each with its reason: a value that differs from the
# source's only so is no finding. A source form gives the text the source
# reader documents, a destination form the text the writer meant, a value form
# says when two values are the same.
SOURCE_FORMS = [
    ("csv-lead", "the delimited-text reader drops blanks and control characters (but tab) before an unquoted value",
     lambda e, s: e.lstrip(CSV_SKIP) if s.startswith("csv") and isinstance(e, str) and not re.search('[,"\r\n]', e)
     else None),
    ("xml-source", "the XML source trims a value's blanks and gives its line breaks as CR LF",
     lambda e, s: e.strip(" \t\n").replace("\n", "\r\n") if s == "xml" else None),
]
DEST_FORMS = [
    ("xml-cdata", "the XML writer puts a memo column's value in a CDATA section on lines of its own",
     lambda g, d: g[2:-6] if d == "xml" and isinstance(g, str) and g.startswith("\n\n") and g.endswith("\n\n    ")
     else None),
    ("ooxml-escape", "a character XML cannot hold is written as its _xHHHH_ escape, which openpyxl leaves as it is",
     lambda g, d: re.sub("_x([0-9A-F]{4})_", lambda m: chr(int(m.group(1), 16)), g)
     if d == "xlsx" and isinstance(g, str) else None),
]
VALUE_FORMS = [
    ("number", "a number is compared by value: destinations write its text in their own form (1.5 for 1.50, "
               "1E+20), workbooks and SQLite hold it as a number (the Excel writer types numeric columns)",
     lambda e, g, s, d: number(shown(e, s)) is not None and number(shown(e, s)).is_finite()
     and (number(shown(e, s)) == number(g) or exactly(e) == exactly(g) is not None)),
    ("general-number", "a workbook number reaches a text destination in the General format's 15 significant "
                       "digits, as the spreadsheets show it",
     lambda e, g, s, d: is_number(e) and s in WORKBOOKS and d in ("csv", "json", "xml", "html") and isinstance(g, str)
     and number(g) == decimal.Decimal(format(float(e), ".15g"))),
    ("date", "a workbook date reaches text as its number format shows it, and a workbook as a date",
     lambda e, g, s, d: isinstance(e, dt.datetime) and isinstance(g, dt.datetime)
     and abs((g - e).total_seconds()) < 0.001),
    ("empty", "an empty value is an empty cell, a null in SQL",
     lambda e, g, s, d: g is None and shown(e, s) == ""),
    ("sql-grouped", "the SQL destination reads a numeric column's digit groups by the number format it detects "
                    "for the column (1,000 is 1000)",
     lambda e, g, s, d: d == "sql" and isinstance(e, str) and re.fullmatch(r"-?[0-9]{1,3}(,[0-9]{3})+(\.[0-9]+)?", e)
     is not None and number(e.replace(",", "")) == number(g)),
    ("sql-null", "the SQL destination writes null, n/a, na, - and -- as null (README, SQL destinations)",
     lambda e, g, s, d: d == "sql" and g is None and shown(e, s).lower() in ("null", "n/a", "na", "-", "--")),
]
WORKBOOKS_BLANK = ("workbook-blank", "a sheet holds no cell for an empty value: rows of empty values at its end "
                                     "and a last column without a name or values may not be there to read",
                   lambda s, d: s in WORKBOOKS or d in WORKBOOKS)


CSV_TRAILING = ("csv-trailing", "the delimited-text reader takes a last column with neither a name nor a value "
                                "for a trailing delimiter, no column")


def workbook_blanks(names, rows, got_names, got_rows, seen, src, dst):
    """The expected table without the blank rows and columns at its end that the destination lacks."""
    empty = lambda v: shown(v, "csv") == ""
    n = len(rows)
    while WORKBOOKS_BLANK[2](src, dst) and n > len(got_rows) and all(empty(v) for v in rows[n - 1]):
        n -= 1
    c = len(names)
    while c > len(got_names) and names[c - 1] == "" and all(empty(r[c - 1]) for r in rows):
        c -= 1
    if (n, c) != (len(rows), len(names)):
        form = WORKBOOKS_BLANK[0] if WORKBOOKS_BLANK[2](src, dst) else CSV_TRAILING[0]
        seen[form] = seen.get(form, 0) + 1
    return names[:c], [r[:c] for r in rows[:n]]


NAME_START = ("A-Z_a-z\xc0-\xd6\xd8-\xf6\xf8-\u02ff\u0370-\u037d\u037f-\u1fff\u200c\u200d\u2070-\u218f"
              "\u2c00-\u2fef\u3001-\ud7ff\uf900-\ufdcf\ufdf0-\ufffd\U00010000-\U000EFFFF")
NAME_CHAR = NAME_START + "\\-.0-9\xb7\u0300-\u036f\u203f-\u2040"


def xml_names(names):
    out = []
    for n in names:
        t = re.sub("[^%s]" % NAME_CHAR, "_", n) or "_"
        t = t if re.match("[%s]" % NAME_START, t) else "_" + t
        t = "_xmlns" if t == "xmlns" else t
        base, k = t, 2
        while t in out:
            t, k = "%s_%d" % (base, k), k + 1
        out.append(t)
    return out


def unique_names(names, fold):
    """The names as the JSON and SQL destinations make them unique."""
    out, taken = [], set()
    for base in names:
        n, k = base, 2
        while (n.casefold() if fold else n) in taken:
            n, k = "%s_%d" % (base, k), k + 1
        taken.add(n.casefold() if fold else n)
        out.append(n)
    return out


def xml_source_names(names):
    """The names as the XML source gives them: element names without regard to letter case, a name met again
    numbered after the first as written, at the first "_<n>" free."""
    first, counts, out = {}, {}, []
    taken = {n.lower() for n in names}
    for n in names:
        k = n.lower()
        base = first.setdefault(k, n)
        occ = counts[k] = counts.get(k, -1) + 1
        name, i = base, occ + 1
        while occ and (name == base or name.lower() in taken):
            name, i = "%s_%d" % (base, i), i + 1
        if occ:
            taken.add(name.lower())
        out.append(name)
    return out


def rdf_named(a, b):
    """Whether the column b is the predicate a: its local name after a prefix, maybe numbered."""
    return b == a or b.endswith("_" + a) or re.fullmatch(".*_%s_[0-9]+" % re.escape(a), b) is not None


NAME_FORMS = [
    ("rdf-name", "a predicate's column is named by its local name, after its prefix and '_' (numbered where the "
                 "destination numbers clashing names)",
     lambda e, g, s, d: s in ("nt", "ttl") and all(rdf_named(a, b) for a, b in zip(e, g))),
    ("numbered-name", "the JSON and SQL destinations number a repeated column name (SQL: also one differing only in "
                      "case) '_2', '_3', and log it; the XML source numbers an element repeated in a record so",
     lambda e, g, s, d: (d in ("json", "sql") or s == "xml") and unique_names(e, d == "sql") == g),
    ("xml-case", "the XML source reads element names without regard to letter case, as its paths match them: "
                 "<name> and <Name> are one name met twice, the second numbered '_2' after the first as written",
     lambda e, g, s, d: s == "xml" and xml_source_names(e) == g),
    ("xml-name", "the XML writer gives '_' for each character that cannot stand in an XML name, '_' before a "
                 "name that cannot start one, and '_2', '_3' to a repeated name (README)",
     lambda e, g, s, d: d == "xml" and xml_names(e) == g),
]


def same(e, g, s, d, seen):
    """Whether the destination's value g is the source's value e, directly or in documented forms."""
    es = [(None, e)] + [(n, f(e, s)) for n, _, f in SOURCE_FORMS if f(e, s) is not None]
    gs = [(None, g)] + [(n, f(g, d)) for n, _, f in DEST_FORMS if f(g, d) is not None]
    for en, ev in es:
        for gn, gv in gs:
            vn = None
            if not (ev == gv or shown(ev, s) == got_text(gv)):
                vn = next((n for n, _, f in VALUE_FORMS if f(ev, gv, s, d)), None)
                if vn is None:
                    continue
            for n in (en, gn, vn):
                if n:
                    seen[n] = seen.get(n, 0) + 1
            return True
    return False


def same_names(e, g, s, d, seen):
    if e == g:
        return True
    n = next((n for n, _, f in NAME_FORMS if f(e, g, s, d)), None)
    if n:
        seen[n] = seen.get(n, 0) + 1
    return n is not None


def expected(src, t):
    """The names and rows the destination should hold, and the rows that must be bad."""
    names, rows = list(t["names"]), [list(r) for r in t["rows"]]
    if src in ("nt", "ttl"):
        order = [c for c in range(len(names)) if any(r[c] != "" for r in rows)]
        order.sort(key=lambda c: min(i * 100 + c for i, r in enumerate(rows) if r[c] != ""))
        keep = [i for i, r in enumerate(rows) if any(v != "" for v in r)]
        return (["subject"] + [names[c] for c in order],
                [["http://example.org/r/%05d" % (i + 1)] + [rows[i][c] for c in order] for i in keep], set())
    if t["late"] is not None:  # a name first met late has its column: empty in every other record
        names.append("late_member")
        rows = [r + ["late" if i == t["late"] else ""] for i, r in enumerate(rows)]
    return names, rows, set()


def compare(src, dst, t, run, seen):
    """None when the run kept the rule, else what went wrong."""
    if run["rc"] == 1:
        return None if run["why"] else "exit 1 without a message"
    if run["rc"] != 0:
        return "exit status %s: %s" % (run["rc"], run["why"][:300])
    if run["read_error"]:
        return "the destination does not read back: " + run["read_error"]
    names, rows, must_bad = expected(src, t)
    got_names, got_rows, bad = run["names"], run["rows"], run["bad"]
    if (WORKBOOKS_BLANK[2](src, dst) or src.startswith("csv")) and not must_bad and not bad:
        names, rows = workbook_blanks(names, rows, got_names, got_rows, seen, src, dst)
    if src in ("nt", "ttl") and got_rows:  # a graph is a set: its columns by name, its rows by subject
        at = [next((j for j, g in enumerate(got_names) if rdf_named(n, g)), -1) for n in names]
        if -1 not in at and len(at) == len(got_names):
            got_names = [got_names[j] for j in at]
            got_rows = sorted(([r[j] for j in at] for r in got_rows), key=lambda r: str(r[0]))
    if got_rows and len(got_names) != len(names):
        return "columns: expected %r, got %r" % (names, got_names)
    if got_rows and not same_names(names, got_names, src, dst, seen):
        return "names: expected %r, got %r" % (names, got_names)
    if bad and not run["log_names_column"]:
        return "%d bad rows, but the log names no column" % len(bad)
    at, nbad = 0, 0
    for i, row in enumerate(rows):
        g = got_rows[at] if at < len(got_rows) else None
        diff = None if g is not None else "missing"
        if g is not None:
            if len(g) < len(row):
                diff = "row has %d values, expected %d" % (len(g), len(row))
            for c, e in enumerate(row):
                if diff is None and not same(e, g[c], src, dst, seen):
                    diff = "column %r %s: expected %s, got %s" % (names[c], classes(e), short(shown(e, src)),
                                                                  short(g[c]))
        if diff is None and i not in must_bad:
            at += 1
        elif nbad < len(bad):
            nbad += 1
        else:
            return "row %d: %s" % (i + 1, diff or "should be in the bad-row file")
    if at != len(got_rows) or nbad != len(bad):
        return "%d rows and %d bad rows, expected %d in all" % (len(got_rows), len(bad), len(rows))
    return None


def classes(v):
    """What kind of value it is, for telling findings apart."""
    if not isinstance(v, str):
        return "[%s]" % type(v).__name__
    tags = [name for name, pat in [("surrogate", "[\ud800-\udfff]"), ("control", "[\x00-\x08\x0b\x0c\x0e-\x1f\x7f-\x9f]"),
                                   ("noncharacter", "[\ufffe\uffff]"), ("astral", "[\U00010000-\U0010FFFF]"),
                                   ("line-break", "[\r\n\u2028]"), ("edge-blank", "^\\s|\\s$"), ("number", "^[-+]?[0-9.]+([eE][-+]?[0-9]+)?$"),
                                   ("date", "^\\d{4}-\\d\\d|^\\d\\d:")] if re.search(pat, v)]
    return "[%s]" % " ".join(tags + (["long"] if len(v) > 255 else []) or ["text"])


def short(v, n=60):
    r = repr(v)
    return r if len(r) <= n else r[:n] + "...(%d)" % len(str(v))


# ---------------------------------------------------------------- running
def run_session(exe, keys, work, dext, dest=None, keep=False, env=None):
    """Runs quorlane on a session of these keys in work (its destination work/out.<dext> unless named), the way a
    user's script would (env: more variables); the exit status, the log, the bad-row files and what the log names."""
    if not keep:
        os.makedirs(work, exist_ok=True)
    full = {"ConvertType": "FileToFile", "DestFile": dest or os.path.join(work, "out." + dext), "Encoding": "UTF-8",
            "LoadRowsType": "All", "ErrorsToAllow": "0"}
    full.update(keys)
    keys.update(full)
    session = os.path.join(work, "s.qlx")
    with open(session, "w", encoding="utf-8", newline="\r\n") as f:
        f.write("[Convert]\n" + "".join("%s=%s\n" % kv for kv in full.items()))
    log = os.path.join(work, "run.log")
    if os.path.exists(log):
        os.remove(log)
    p = subprocess.run([exe, "session=" + session, "logfile=" + log], capture_output=True, timeout=120,
                       env=dict(os.environ, QT_QPA_PLATFORM="offscreen", HOME=work, **(env or {})))
    log_text = open(log, encoding="utf-8", errors="replace").read() if os.path.exists(log) else ""
    bads = []
    for folder, _, files in os.walk(work):
        for n in sorted(files):
            if re.search(r"_bad\.(txt|csv)$", n):
                with open(os.path.join(folder, n), newline="", encoding="utf-8-sig", errors="replace") as f:
                    bads.append(list(csv.reader(f)))
    return {"rc": p.returncode, "why": (p.stderr.decode(errors="replace") + log_text).strip() if p.returncode else "",
            "names": [], "rows": [], "bad": [r for b in bads for r in b], "bads": bads, "read_error": None,
            "log": log_text, "dest": full["DestFile"],
            "log_names_column": bool(re.search(r"(?i)column|member|field", log_text))}


def convert(exe, src, dst, t, work):
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    S, (dext, reader, dkeys) = SOURCES[src], DESTS[dst]
    t = {"names": list(t["names"]), "rows": [list(r) for r in t["rows"]], "late": t["late"]}
    source = os.path.join(work, "in." + S.ext)
    S.write(t, source)
    keys = {"SourceFile": source}
    keys.update(S.session)
    keys.update(dkeys)
    run = run_session(exe, keys, work, dext)
    run["table"] = t
    if run["rc"] == 0:
        try:
            run["names"], run["rows"] = reader(keys["DestFile"])
        except Exception as e:  # a destination the independent reader refuses
            run["read_error"] = "%s: %s" % (type(e).__name__, str(e)[:300])
    return run


def kind(msg):
    m = re.search(r"^row \d+: column .* (\[[^\]]*\]): expected", msg)
    return "value " + m.group(1) if m else re.sub(r"^row \d+: |: expected .*|\d+", "", msg)


def check(exe, src, dst, t, work):
    seen = {}
    try:
        run = convert(exe, src, dst, t, work)
    except subprocess.TimeoutExpired:
        return "no end within 120 s", seen
    return compare(src, dst, run["table"], run, seen), seen


def shrink(exe, src, dst, t, msg, work):
    """The smallest table still showing the finding: fewer rows, then columns, then shorter values."""
    k, deadline = kind(msg), time.time() + SHRINK_SECONDS

    def still(c):
        if time.time() > deadline:
            return False
        m, _ = check(exe, src, dst, c, work)
        return m is not None and kind(m) == k

    def without_rows(i, n):
        late = t["late"]
        if late is not None and late >= i:
            late = None if late < i + n else late - n
        return {"names": t["names"], "rows": t["rows"][:i] + t["rows"][i + n:], "late": late}

    n = len(t["rows"]) // 2
    while n >= 1:  # chunks of rows, halving
        i = len(t["rows"]) - n
        while i >= 0:
            if len(t["rows"]) > n and still(without_rows(i, n)):
                t = without_rows(i, n)
            i -= n
        n //= 2
    for c in reversed(range(len(t["names"]))):
        cand = {"names": t["names"][:c] + t["names"][c + 1:], "rows": [r[:c] + r[c + 1:] for r in t["rows"]],
                "late": t["late"]}
        if len(t["names"]) > 1 and still(cand):
            t = cand
    for r in range(len(t["rows"])):
        for c in range(len(t["names"])):
            while isinstance(t["rows"][r][c], str) and len(t["rows"][r][c]) > 1:
                v = t["rows"][r][c]
                cand = {"names": t["names"], "rows": [list(x) for x in t["rows"]], "late": t["late"]}
                cand["rows"][r][c] = v[: len(v) // 2] if len(v) > 8 else v[1:]
                if not still(cand):
                    break
                t = cand
    return t


def dump(t):
    enc = lambda v: {"datetime": v.isoformat()} if isinstance(v, dt.datetime) else v
    return json.dumps({"names": t["names"], "rows": [[enc(v) for v in r] for r in t["rows"]], "late": t["late"]},
                      ensure_ascii=True)


def keep_finding(exe, src, dst, seed, t, msg, work):
    small = shrink(exe, src, dst, t, msg, work)
    m, _ = check(exe, src, dst, small, work)
    folder = os.path.join(OUT, "findings", "%s-%s-%d" % (src, dst, seed))
    shutil.rmtree(folder, ignore_errors=True)
    shutil.copytree(work, folder)
    with open(os.path.join(folder, "finding.txt"), "w", encoding="utf-8") as f:
        f.write("pair %s-%s seed %d\n%s\nsmallest table:\n%s\n" % (src, dst, seed, m or msg, dump(small)))
    print("FINDING %s-%s seed %d: %s\n  smallest table: %s\n  kept in %s" %
          (src, dst, seed, m or msg, dump(small), folder), flush=True)


def group_kind(msg):
    return re.sub(r"\d+|'[^']*'|\"[^\"]*\"|: .*", "", msg)[:80]


def shrink_input(check, lists, x, msg, work, ctx):
    """The input with as few items of its lists as still show the finding."""
    k, deadline = group_kind(msg), time.time() + SHRINK_SECONDS
    for key in lists:
        i = len(x[key]) - 1
        while i >= 0 and time.time() < deadline:
            cand = dict(x)
            cand[key] = x[key][:i] + x[key][i + 1:]
            m = check(cand, work, ctx)
            if m is not None and group_kind(m) == k:
                x = cand
            i -= 1
    return x


def run_group(exe, seconds, name):
    import roundtrip_groups as groups
    draw, check, lists = groups.GROUPS[name]
    run = lambda x, work, ctx: check(exe, x, work, ctx)
    work = os.path.join(OUT, "work", name)
    fixed = os.environ.get("ROUNDTRIP_SEED")
    seed = int(fixed) if fixed else random.SystemRandom().randrange(10**9)
    start, inputs, findings, known, ctx = time.time(), 0, 0, set(), {}
    while time.time() - start < seconds or inputs == 0:
        x = draw(seed)
        try:
            msg = run(x, work, ctx)
        except subprocess.TimeoutExpired:
            msg = "no end within 120 s"
        if msg and group_kind(msg) not in known:
            known.add(group_kind(msg))
            findings += 1
            small = shrink_input(run, lists, x, msg, work, ctx)
            m = run(small, work, ctx) or msg
            folder = os.path.join(OUT, "findings", "%s-%d" % (name, seed))
            shutil.rmtree(folder, ignore_errors=True)
            shutil.copytree(work, folder)
            with open(os.path.join(folder, "finding.txt"), "w", encoding="utf-8") as f:
                f.write("group %s seed %d\n%s\nsmallest input:\n%r\n" % (name, seed, m, small))
            print("FINDING %s seed %d: %s\n  smallest input: %s\n  kept in %s" % (name, seed, m, short(small, 400),
                                                                                folder), flush=True)
        inputs += 1
        if fixed:
            break
        seed += 1
    took = time.time() - start
    print("roundtrip %s: %d inputs in %.0f s (%.1f per second), %d findings" % (name, inputs, took, inputs / took,
                                                                               findings))
    sys.exit(1 if findings else 0)


def main():
    sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
    if sys.argv[1] == "--groups":
        import roundtrip_groups as groups
        print(" ".join(groups.GROUPS))
        return
    if len(sys.argv) > 4 and sys.argv[3] == "--group":
        run_group(sys.argv[1], float(sys.argv[2]), sys.argv[4])
        return
    if sys.argv[1] == "--sources":
        print(" ".join(sorted({s for s in SOURCES for d in DESTS if sys.argv[2] in "%s-%s" % (s, d)})))
        return
    exe, seconds, want = sys.argv[1], float(sys.argv[2]), sys.argv[3]
    only = sys.argv[4] if len(sys.argv) > 4 else None
    pairs = [(s, d) for s in SOURCES for d in DESTS if want in "%s-%s" % (s, d) and only in (None, s)]
    if not pairs:
        sys.exit("roundtrip: no pair matches '%s'; pairs are %s" % (want, " ".join(
            "%s-%s" % (s, d) for s in SOURCES for d in DESTS)))
    work = os.path.join(OUT, "work", "%s-%s" % (only or "all", want or "all"))
    fixed = os.environ.get("ROUNDTRIP_SEED")
    seed = int(fixed) if fixed else random.SystemRandom().randrange(10**9)
    start, inputs, findings, seen, known = time.time(), 0, 0, {}, set()
    while time.time() - start < seconds or inputs < len(pairs):
        src, dst = pairs[inputs % len(pairs)]
        t = draw_table(seed, src)
        msg, forms = check(exe, src, dst, t, work)
        for f, n in forms.items():
            seen[f] = seen.get(f, 0) + n
        if msg and (src, dst, kind(msg)) not in known:
            known.add((src, dst, kind(msg)))
            findings += 1
            keep_finding(exe, src, dst, seed, t, msg, work)
        inputs += 1
        if fixed and inputs >= len(pairs):
            break
        seed += 1
    took = time.time() - start
    print("roundtrip %s: %d inputs in %.0f s (%.1f per second), %d findings; accepted forms met: %s" %
          (" ".join("%s-%s" % p for p in pairs), inputs, took, inputs / took, findings,
           ", ".join("%s %d" % kv for kv in sorted(seen.items())) or "none"))
    sys.exit(1 if findings else 0)


if __name__ == "__main__":
    main()
