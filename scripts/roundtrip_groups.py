"""The round trip's groups beyond tables: documents, RDF graphs, SQL modes in real
engines, folders and downloads.

Each group draws its input from the seed with the generator of roundtrip.py,
writes it with a program people use (ElementTree, json, rdflib, csv), converts
it through a session file and reads the result back with another program.
A group's check answers None when the run kept the rule, else the finding:
every value of the source reaches the destination once (or its record stands
in the bad-row file with the log naming a column, or the run fails saying
why), and no record is invented.
"""
import collections, csv, datetime, io, json, os, random, re, shutil, socket, sqlite3, subprocess
import xml.etree.ElementTree as ET

import rdflib

import roundtrip as rt
import roundtrip_downloads as downloads

# ---------------------------------------------------------------- generator: documents
DOC_NAMES = ["id", "name", "Name", "price", "link", "comment", "lines", "line", "a", "b", "note", "tag", "x"]
DOC_TEXTS = ["alpha", "Beta", "007", "9.99", "1e3", "-0", "EUR", "\u00fcber", "\u4e2d\u6587", "a,b", 'say "hi"',
             "l1\nl2", "http://e.org/a1", "null", "TRUE", "x y", "<b>&amp;</b>", "0.10"]


def doc_text(rng):
    return rng.choice(DOC_TEXTS) + ("" if rng.random() < 0.6 else str(rng.randrange(1000)))


def draw_item(rng, depth, lead):
    """One part of a record: (kind, name, payload)."""
    name = rng.choice(DOC_NAMES)
    k = rng.random()
    if depth > 1 and k < 0.15:
        return ("nested", name, [draw_item(rng, depth - 1, False) for _ in range(rng.randrange(1, 3))])
    if k < 0.3:
        return ("repeat", name, [doc_text(rng) for _ in range(rng.randrange(2, 4))])
    if k < 0.42:
        return ("attrchild", name, (doc_text(rng), {rng.choice(["href", "currency", "id"]): doc_text(rng)}))
    if k < 0.5:
        return ("mixed", name, (doc_text(rng), doc_text(rng), doc_text(rng)))
    if k < 0.55 and not lead:
        return ("empty", name, None)
    return ("value", name, doc_text(rng))


def draw_doc(seed, kind):
    """A document: records of drawn parts, where later records may bring names the first ones lack."""
    rng = random.Random(seed)
    nrec = rng.choice([0, 1, 2, 3, 12, 60, 130])  # past the 50 records a JSON stream's sample holds
    depth = rng.choice([1, 2, 3])
    shape = [draw_item(rng, depth, i == 0) for i in range(rng.randrange(1, 5))]
    records = []
    for i in range(nrec):
        parts = [(k, n, p if rng.random() < 0.5 else redraw(rng, k, p)) for k, n, p in shape if rng.random() < 0.9]
        if i > 10 and rng.random() < 0.2:
            parts.append(("value", "late_%d" % rng.randrange(3), doc_text(rng)))  # met after any sample
        attrs = {rng.choice(["id", "code", "Code"]): doc_text(rng)} if rng.random() < 0.4 else {}
        own = doc_text(rng) if kind == "xml" and attrs and rng.random() < 0.3 else None
        items = None
        if rng.random() < 0.3:  # a group to repeat the record for
            groups = rng.choice([1, 1, 2])
            items = [[[("value", "sku", doc_text(rng)), ("value", "qty", str(rng.randrange(9)))]
                      for _ in range(rng.randrange(1, 4))] for _ in range(groups)]
            if kind == "json" and rng.random() < 0.4:
                items = [[doc_text(rng) for _ in range(rng.randrange(1, 4))]]  # an array of values
        records.append({"attrs": attrs, "own": own, "parts": parts, "items": items})
    recon = any(r["items"] for r in records) and rng.random() < 0.8
    return {"kind": kind, "records": records, "depth": depth, "recordon": recon,
            "sublevel": rng.choice([depth + 1, depth + 1, 1]), "missing": nrec > 0 and rng.random() < 0.05,
            "flat": rng.random() < 0.5}


def redraw(rng, kind, payload):
    if kind == "value":
        return doc_text(rng)
    if kind == "repeat":
        return [doc_text(rng) for _ in payload]
    return payload


# ---------------------------------------------------------------- writers: documents
def xml_parts(el, parts):
    for kind, name, p in parts:
        if kind == "value":
            ET.SubElement(el, name).text = p
        elif kind == "repeat":
            for v in p:
                ET.SubElement(el, name).text = v
        elif kind == "attrchild":
            ET.SubElement(el, name, p[1]).text = p[0]
        elif kind == "mixed":
            c = ET.SubElement(el, name)
            c.text = p[0] + " "
            b = ET.SubElement(c, "b")
            b.text, b.tail = p[1], " " + p[2]
        elif kind == "empty":
            ET.SubElement(el, name)
        else:
            xml_parts(ET.SubElement(el, name), p)


def write_xml_doc(d, path):
    root = ET.Element("shop")
    orders = ET.SubElement(root, "orders")
    for r in d["records"]:
        rec = ET.SubElement(orders, "order", r["attrs"])
        rec.text = r["own"]
        xml_parts(rec, r["parts"])
        for group in r["items"] or []:
            g = ET.SubElement(rec, "lines")
            for item in group:
                xml_parts(ET.SubElement(g, "line"), item)
    ET.ElementTree(root).write(path, encoding="utf-8", xml_declaration=True)


def json_parts(parts, flat):
    obj = []
    for kind, name, p in parts:
        if kind == "value":
            obj.append((name, p))
        elif kind == "repeat":
            obj.append((name, p))
        elif kind == "attrchild":
            obj.append((name, dict([("text", p[0])] + list(p[1].items()))))
        elif kind == "mixed":
            obj.append((name, list(p)))
        elif kind == "empty":
            obj.append((name, {} if flat else []))
        else:
            obj.append((name, json_parts(p, flat)))
    return Members(obj)


class Members(list):
    """An object's members in order, names possibly repeated (as a file may hold them)."""


def json_text(v):
    if isinstance(v, Members):
        return "{" + ",".join(json.dumps(n) + ":" + json_text(x) for n, x in v) + "}"
    if isinstance(v, list):
        return "[" + ",".join(json_text(x) for x in v) + "]"
    if isinstance(v, dict):
        return json_text(Members(v.items()))
    return json.dumps(v, ensure_ascii=False)


def write_json_doc(d, path):
    recs = []
    for r in d["records"]:
        m = Members(list(r["attrs"].items()))
        m += json_parts(r["parts"], d["flat"])
        for group in r["items"] or []:
            m.append(("lines", [json_parts(i, d["flat"]) if isinstance(i, list) else i for i in group]))
        recs.append(m)
    with open(path, "w", encoding="utf-8") as f:
        f.write('{"shop":{"orders":' + json_text(recs) + "}}")


def doc_session(d, src):
    missing = d["missing"]
    if d["kind"] == "xml":
        keys = {"SourceType": "Xml", "DataItem": "<shop>|<orders>|<%s>" % ("sale" if missing else "order")}
    else:
        keys = {"SourceType": "Json", "DataItem": "{}|shop|%s" % ("sales" if missing else "orders"),
                "ArrayDataMode": "Flat Array Items" if d["flat"] else "Use First Item"}
    keys.update({"SourceFile": src, "Sublevel": str(d["sublevel"]), "RecordOn": "lines/line" if d["recordon"]
                 and d["kind"] == "xml" else "lines" if d["recordon"] else ""})
    return keys


# ---------------------------------------------------------------- peers read the document back
def xml_leaves(el, depth, out, skip=()):
    """The leaf values under el as ElementTree reads them: (text, depth, kind); an element's own text (its text and
    the tails of its children) is one value. The elements in skip (the RecordOn items) are left out."""
    for v in el.attrib.values():
        out.append((v, depth, "attr"))
    own = (el.text or "") + "".join(c.tail or "" for c in el)
    if own.strip():
        out.append((own, depth, "mixed" if len(el) else "text"))
    for c in el:
        if not any(c is x for x in skip):
            xml_leaves(c, depth + 1, out, skip)
    return out


def json_leaves(v, depth, out, first_only):
    """The scalar values under v as Python's json reads them: (text, depth, kind); an array's items stand at the
    array's depth, and only its first under "Use First Item"."""
    if isinstance(v, list):
        for x in v[:1] if first_only else v:
            n = len(out)
            json_leaves(x, depth, out, first_only)
            out[n:] = [(t, d, "item" if k == "json" else k) for t, d, k in out[n:]]
    elif isinstance(v, dict):
        for x in v.values():
            json_leaves(x, depth + 1, out, first_only)
    elif v is not None:
        out.append(("true" if v is True else "false" if v is False else str(v), depth, "json"))
    return out


def expected_records(d, path):
    """Per destination record, the leaf values it must hold, read from the file by Python's own readers."""
    recs = []
    if d["kind"] == "xml":
        root = ET.parse(path).getroot()
        found = [] if d["missing"] else root.findall("orders/order")
        for r in found:
            items = r.findall("lines/line") if d["recordon"] else []
            base = xml_leaves(r, 0, [], items)
            recs += [base + xml_leaves(i, 0, []) for i in items] or [base]
    else:
        with open(path, encoding="utf-8") as f:
            # As Python's json reads it. Two groups are written as "lines" twice (XML repeats the element); of a
            # member named twice in one object the last is the member, for JSON's readers (Python, JavaScript,
            # jq) and for the JSON source alike.
            doc = json.load(f)
        found = [] if d["missing"] else doc["shop"]["orders"]
        for r in found:
            lines = r.get("lines") if d["recordon"] and isinstance(r, dict) else None
            rest = {n: v for n, v in r.items() if not (d["recordon"] and n == "lines")}
            base = json_leaves(rest, -1, [], not d["flat"])
            items = [json_leaves(i, -1, [], not d["flat"]) for i in lines] if isinstance(lines, list) else []
            recs += [base + i for i in items] or [base]
    return recs


def doc_forms(v, kind, leaf):
    """The texts a leaf may reach a text destination as."""
    out = [v]
    if kind == "xml":  # xml-source: the XML source trims a value (but under xml:space="preserve")
        out += [v.strip(" \t\n"), v.strip(" \t\n").replace("\n", "\r\n")]
    if leaf == "mixed":  # xml-mixed: an element's text around its children, joined with single blanks
        out.append(" ".join(v.split()))
    return out


def deep_forms(v, kind, leaf):
    """A value below Sublevel stands inside its ancestor's value, as JSON or XML text."""
    as_json = [json.dumps(v)[1:-1], json.dumps(v, ensure_ascii=False)[1:-1]]
    # a \u escape in either case of its hex digits is the same JSON text
    as_json.append(re.sub(r"\\u[0-9a-f]{4}", lambda m: "\\u" + m.group(0)[2:].upper(), as_json[0]))
    text = v.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;")
    attribute = text.replace('"', "&quot;").replace("\n", "&#10;").replace("\r", "&#13;").replace("\t", "&#9;")
    return doc_forms(v, kind, leaf) + as_json + [j.replace("/", "\\/") for j in as_json] + [text, attribute]


def check_doc(exe, d, work, ctx):
    kind = d["kind"]
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    src = os.path.join(work, "in." + kind)
    (write_xml_doc if kind == "xml" else write_json_doc)(d, src)
    keys = doc_session(d, src)
    keys.update(rt.DESTS["csv"][2])
    run = rt.run_session(exe, keys, work, "csv")
    if run["rc"] == 1:
        return None if run["why"] else "exit 1 without a message"
    if run["rc"] != 0:
        return "exit status %s: %s" % (run["rc"], run["why"][:300])
    names, rows = rt.read_csv(keys["DestFile"]) if os.path.exists(keys["DestFile"]) else ([], [])
    want = expected_records(d, src)
    bad = run["bad"]
    if bad and not run["log_names_column"]:
        return "%d bad rows, but the log names no column" % len(bad)
    at, nbad = 0, 0
    for i, leaves in enumerate(want):
        row = rows[at] if at < len(rows) else None
        diff = "missing" if row is None else record_diff(leaves, row, d, kind)
        if diff is None:
            at += 1
        elif nbad < len(bad):
            nbad += 1
        else:
            return "record %d: %s" % (i + 1, diff)
    if at != len(rows):
        return "%d records invented (%d expected)" % (len(rows) - at, len(want))
    if kind == "json":
        return check_json_streamed(exe, keys, run, work)
    return None


def check_json_streamed(exe, keys, whole, work):
    """The document read a piece at a time, its records past the sample kept by the pass that names the columns,
    converts to the same bytes and bad rows as the document parsed whole."""
    def content(path):
        if not os.path.exists(path):
            return None
        with open(path, "rb") as f:
            return f.read()

    want = content(keys["DestFile"])
    keys = dict(keys, DestFile=os.path.join(work, "streamed.csv"))
    for n in os.listdir(work):  # the bad-row file stands beside the source: this run's only
        if re.search(r"_bad\.(txt|csv)", n):
            os.remove(os.path.join(work, n))
    run = rt.run_session(exe, keys, work, "csv", dest=keys["DestFile"], keep=True,
                         env={"QUORLANE_JSON_STREAM": "0:4096"})
    if run["rc"] != whole["rc"]:
        return "read a piece at a time: exit status %s (%s)" % (run["rc"], run["why"][:300])
    got = content(keys["DestFile"])
    if got != want:
        a, b = (want or b"").splitlines(), (got or b"").splitlines()
        i = next((n for n in range(min(len(a), len(b))) if a[n] != b[n]), min(len(a), len(b)))
        return "read a piece at a time: line %d differs: %r, parsed whole %r" % (
            i + 1, b[i] if i < len(b) else None, a[i] if i < len(a) else None)
    if run["bad"] != whole["bad"]:
        return "read a piece at a time: bad rows %r, parsed whole %r" % (run["bad"][:3], whole["bad"][:3])
    return None


def xml_words(v):
    """The words of a text as XML markup writes them."""
    return [w.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;") for w in v.split()]


def holds_no_leaf(text):
    """Whether text is the JSON text of an array or object that holds no value."""
    try:
        v = json.loads(text)
    except ValueError:
        return False
    return isinstance(v, (list, dict)) and not json_leaves(v, 0, [], False)


def record_diff(leaves, row, d, kind):
    """None when every leaf stands once in the row's cells (one deeper than Sublevel: inside one)."""
    cells = collections.Counter(c for c in row if c != "")
    joined = "\x00".join(row)
    deep = []
    # an array's items last: one that may stand inside the array's JSON text leaves a cell of the same text to the
    # leaf that has no other place
    for v, depth, leaf in sorted(leaves, key=lambda x: x[2] == "item"):
        if v.strip() == "":
            continue
        if depth > d["sublevel"] - (0 if kind == "xml" else 1):
            deep += [f for f in deep_forms(v, kind, leaf) if f]
            if not any(f in joined for f in deep_forms(v, kind, leaf) if f) and not (
                    kind == "xml" and leaf == "mixed" and all(w in joined for w in xml_words(v))):
                return "value %s (below Sublevel) in no column of %s" % (rt.short(v), rt.short(row, 200))
            continue
        hit = next((f for f in doc_forms(v, kind, leaf) if cells[f] > 0), None)
        if hit is None and kind == "xml" and leaf == "mixed" and depth == d["sublevel"]:
            # xml-last-level: at the last level an element with child elements gives its content as XML, its own
            # text standing around its children's markup
            words = xml_words(v)
            if all(w in joined for w in words):
                deep += words
                continue
        if hit is None and leaf == "item":  # json-array: an array of values may stand whole, as JSON text
            deep += [f for f in deep_forms(v, kind, leaf) if f]
            if any(f in joined for f in deep_forms(v, kind, leaf) if f):
                continue
        if hit is None:
            return "value %s in no column of %s" % (rt.short(v), rt.short(row, 200))
        cells[hit] -= 1
    # an array or object without a value in it (`[]`, `{"a":[]}`) may stand as its JSON text; xml-last-level:
    # markup of elements without text (<lines/>) holds no value
    extra = [c for c, n in cells.items() if n > 0 and not holds_no_leaf(c) and not any(f in c for f in deep)
             and not (kind == "xml" and re.sub("<[^>]*>", "", c).strip() == "")]
    return "values %s stand in no place of the record" % rt.short(extra) if extra else None


# ---------------------------------------------------------------- RDF: one graph, five syntaxes
EX = "http://example.org/"
RDF_SYNTAXES = [("xml", "rdf"), ("turtle", "ttl"), ("nt", "nt"), ("nquads", "nq"), ("json-ld", "jsonld")]


def draw_graph(seed):
    rng = random.Random(seed)
    triples = []
    for s in range(rng.randrange(1, 5)):
        subj = rdflib.URIRef(EX + "s%d" % s)
        triples.append((subj, rdflib.RDF.type, rdflib.URIRef(EX + rng.choice(["Person", "Book"]))))
        for _ in range(rng.randrange(1, 6)):
            p = rdflib.URIRef(EX + rng.choice(["name", "label", "knows", "price"]))
            k = rng.random()
            if k < 0.3:
                o = rdflib.Literal(doc_text(rng), lang=rng.choice(["en", "fr"]))
            elif k < 0.5:
                o = rdflib.URIRef(EX + "s%d" % rng.randrange(5))
            else:
                o = rdflib.Literal(rng.choice(["Bob", "Smith, Robert", "9.99", "x y", "\u00e9t\u00e9"]))
            triples.append((subj, p, o))
    return {"triples": triples}


def rdf_predicate(p):
    """A predicate as every syntax names it (rdf-name): its local name, without the prefix Turtle writes ('ex_name'),
    without the language Turtle and N-Triples add ('label_en'), Turtle's 'a' as rdf:type."""
    name = re.split("[#/]", p)[-1]
    name = "type" if name == "a" else name[3:] if name.startswith("ex_") else name
    return re.sub("_(en|fr)$", "", name)


def rdf_rows(rows, mode):
    """S-P-O rows as (subject, predicate, object), the N-Quads graph apart; Relational rows as the subject and its
    values, whose columns each syntax orders in its own way, as are the values a cell joins with ',' (in the order
    the file states them): a cell by the pieces between its commas, in any order."""
    if mode == "S-P-O":
        return sorted((r[0], rdf_predicate(r[1]), r[2]) for r in rows if len(r) > 2)
    return sorted((r[0],) + tuple(sorted(tuple(sorted(c.split(","))) for c in r[1:] if c != "")) for r in rows if r)


def check_rdf(exe, t, work, ctx):
    g = rdflib.Graph()
    g.bind("ex", EX)
    for tr in t["triples"]:
        g.add(tr)
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    results = {}
    for fmt, ext in RDF_SYNTAXES:
        path = os.path.join(work, "in." + ext)
        if fmt == "nquads":
            ds = rdflib.Dataset()
            ds.graph(rdflib.URIRef(EX + "g")).__iadd__(g)
            ds.serialize(path, format="nquads", encoding="utf-8")
        else:
            g.serialize(path, format=fmt, encoding="utf-8")
        for mode in ("S-P-O", "Relational"):
            keys = {"SourceType": "Rdf", "SourceFile": path, "RdfDataMode": mode, "RdfClassType": ""}
            keys.update(rt.DESTS["csv"][2])
            run = rt.run_session(exe, keys, os.path.join(work, ext + mode), "csv")
            if run["rc"] != 0:
                return "%s %s: exit %s: %s" % (ext, mode, run["rc"], run["why"][:200])
            names, rows = rt.read_csv(keys["DestFile"])
            results[(ext, mode)] = rdf_rows(rows, mode)
            if mode == "S-P-O":
                want = sorted((str(s), str(o)) for s, _, o in g)
                got = sorted((r[0], r[2]) for r in results[(ext, mode)])
                if got != want:
                    return "%s S-P-O: subjects and objects %s, rdflib %s" % (ext, rt.short(got, 200),
                                                                             rt.short(want, 200))
    for mode in ("S-P-O", "Relational"):
        first = results[("ttl", mode)]
        for _, ext in RDF_SYNTAXES:
            if results[(ext, mode)] != first:
                return "%s gives other %s rows than Turtle: %s / %s" % (ext, mode, rt.short(results[(ext, mode)], 200),
                                                                       rt.short(first, 200))
    return None


# ---------------------------------------------------------------- SQL modes in real engines
SQL_KEYS = ["007", "7", "02134", "", "null", "N/A", "-", "k1", "K1", "1.0", "10"]
SQL_MODES = ["Insert", "Update", "Upsert", "Replace"]


def draw_sql(seed):
    rng = random.Random(seed)
    unique, mode = rng.random() < 0.5, rng.choice(SQL_MODES)
    keys = lambda n: [rng.choice(SQL_KEYS) for _ in range(n)]
    existing = keys(rng.randrange(0, 5))
    if unique:
        existing = list(dict.fromkeys(existing))
    new = keys(rng.randrange(1, 6))
    if unique and mode in ("Insert", "Replace"):  # what a unique key refuses is the data's fault, not the script's
        new = [k for k in dict.fromkeys(new) if mode == "Replace" or k not in existing] or ["k9"]
    return {"existing": [(k, doc_text(rng)) for k in existing], "rows": [(k, doc_text(rng)) for k in new],
            "mode": mode, "unique": unique, "keyname": rng.choice(["k", "K"])}


NULLS = ("", "null", "n/a", "na", "-", "--")


def sql_expected(t, words_are_null):
    """The table after the script, and the source rows that must go to the bad-row file. A key "null" is null in
    every column; the other null words (and an empty value) are null in a numeric key column and texts in a text
    one (as the README says), so words_are_null gives the one or the other."""
    table = [[k, v, "keep me"] for k, v in t["existing"]]
    bad = set()
    keyed = t["mode"] in ("Update", "Upsert")
    for i, (k, v) in enumerate(t["rows"]):
        if keyed and (k.lower() == "null" or (words_are_null and k.lower() in NULLS)):
            bad.add(i)
            continue
        if t["mode"] == "Insert" or t["mode"] == "Replace":
            table.append([k, v, None])
            continue
        hits = [r for r in table if r[0] == k]
        for r in hits:
            r[1] = v
        if not hits and t["mode"] == "Upsert":
            table.append([k, v, None])
    if t["mode"] == "Replace":
        table = [r for r in table if r[2] is None]
    return sorted(table, key=repr), bad


def same_value(w, g):
    """Equal; or a value without a leading zero standing as the same number in other digits (sql-number: the SQL
    destination writes a numeric column's values as numbers, and a text column keeps the engine's form); or a
    null-like value as null (sql-null, as the README says)."""
    num = lambda v: rt.number(v) if v is not None and not re.match(r"-?0[0-9]", v) else None
    return w == g or (num(w) is not None and num(w) == num(g)) or (g is None and w.lower() in NULLS)


def same_table(got, want):
    if len(got) != len(want):
        return False
    rest = list(got)
    for w in want:
        hit = next((g for g in rest if all(same_value(a, b) for a, b in zip(w, g))), None)
        if hit is None:
            return False
        rest.remove(hit)
    return True


class Engine:
    def __init__(self, name, env):
        self.name, self.env = name, env

    def load(self, t, script, work):
        """The table's rows after the script, as the engine's client reads them; or an error text."""
        raise NotImplementedError


class Sqlite(Engine):
    def load(self, t, script, work):
        db = os.path.join(work, "t.db")
        if os.path.exists(db):
            os.remove(db)
        con = sqlite3.connect(db)
        con.execute('CREATE TABLE t ("k" text%s, "v" text, "keep" text DEFAULT NULL)' %
                    (" UNIQUE" if t["unique"] else ""))
        con.executemany("INSERT INTO t VALUES (?, ?, 'keep me')", t["existing"])
        con.commit()
        con.close()
        p = subprocess.run(["sqlite3", "-bail", db], input=(".read '%s'\n" % script).encode(), capture_output=True)
        if p.returncode:
            return "sqlite3: " + p.stderr.decode(errors="replace")[:300]
        con = sqlite3.connect(db)
        rows = [[None if c is None else str(c) for c in r] for r in con.execute('SELECT "k","v","keep" FROM t')]
        con.close()
        return rows


class Postgres(Engine):
    def psql(self, db, sql=None, file=None):
        env = dict(os.environ, PGHOST="127.0.0.1", PGPORT=self.env["QUORLANE_TEST_PG_PORT"], PGUSER="postgres",
                   PGCLIENTENCODING="UTF8", PGTZ="UTC")
        args = ["psql", "-X", "-q", "-At", "-v", "ON_ERROR_STOP=1", "-d", db]
        args += ["-f", file] if file else ["-c", sql]
        return subprocess.run(args, capture_output=True, env=env)

    def load(self, t, script, work):
        self.psql("postgres", "DROP DATABASE IF EXISTS rt")
        self.psql("postgres", "CREATE DATABASE rt")
        self.psql("rt", 'CREATE TABLE t ("k" text%s, "v" text, "keep" text)' % (" UNIQUE" if t["unique"] else ""))
        for k, v in t["existing"]:
            self.psql("rt", "INSERT INTO t VALUES (%s, %s, 'keep me')" % (pg_lit(k), pg_lit(v)))
        p = self.psql("rt", file=script)
        if p.returncode:
            return "psql: " + p.stderr.decode(errors="replace")[:300]
        p = self.psql("rt", "SELECT json_agg(json_build_array(k, v, keep)) FROM t")
        return json.loads(p.stdout.decode().strip() or "null") or []  # an empty table: json_agg is null


def pg_lit(s):
    return "'" + s.replace("'", "''") + "'"


class Mariadb(Engine):
    def my(self, db, sql):
        # -r: the client writes values as they are (batch mode alone escapes a backslash as two)
        args = ["mariadb", "--no-defaults", "-h", "127.0.0.1", "-P", self.env["QUORLANE_TEST_MARIADB_PORT"], "-u",
                "root", "--default-character-set=utf8mb4", "-N", "-B", "-r"] + ([db] if db else [])
        return subprocess.run(args, input=sql, capture_output=True)

    def load(self, t, script, work):
        self.my("", b"DROP DATABASE IF EXISTS rt; CREATE DATABASE rt CHARACTER SET utf8mb4 COLLATE utf8mb4_bin;")
        self.my("rt", ("CREATE TABLE t (`k` varchar(100)%s, `v` text, `keep` text);" %
                       (" UNIQUE" if t["unique"] else "")).encode())
        for k, v in t["existing"]:
            self.my("rt", ("INSERT INTO t VALUES (%s, %s, 'keep me');" % (my_lit(k), my_lit(v))).encode())
        with open(script, "rb") as f:
            p = self.my("rt", f.read())
        if p.returncode:
            return "mariadb: " + p.stderr.decode(errors="replace")[:300]
        p = self.my("rt", b"SELECT JSON_ARRAYAGG(JSON_ARRAY(k, v, keep)) FROM t;")
        out = p.stdout.decode().strip()
        return json.loads(out) if out and out != "NULL" else []


def my_lit(s):
    return "'" + s.replace("\\", "\\\\").replace("'", "''") + "'"


def engines():
    """SQLite always; PostgreSQL and MariaDB when scripts/start-test-databases.sh has started them."""
    out = [("SQLite", Sqlite("sqlite", os.environ))]
    if os.environ.get("QUORLANE_TEST_PG_PORT"):
        out.append(("PostgreSQL", Postgres("pg", os.environ)))
    if os.environ.get("QUORLANE_TEST_MARIADB_PORT"):
        out.append(("MySQL", Mariadb("mariadb", os.environ)))
    return out


def check_sql(exe, t, work, ctx):
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    src = os.path.join(work, "in.csv")
    with open(src, "w", encoding="utf-8", newline="") as f:
        w = csv.writer(f, lineterminator="\r\n")
        w.writerow(["k", "v"])
        w.writerows(t["rows"])
    for dialect, engine in engines():
        keys = {"SourceFile": src, "DestDBType": dialect, "DestSchema": "", "DestTable": "t",
                "DestMode": t["mode"], "DestUpdateKey": t["keyname"] if t["mode"] in ("Update", "Upsert") else ""}
        keys.update(rt.SOURCES["csv8"].session)
        keys.update({k: v for k, v in rt.DESTS["sql"][2].items() if k not in keys})
        run = rt.run_session(exe, keys, os.path.join(work, dialect), "sql")
        if run["rc"] == 1:
            if not run["why"]:
                return "%s: exit 1 without a message" % dialect
            continue
        if run["rc"] != 0:
            return "%s: exit %s: %s" % (dialect, run["rc"], run["why"][:200])
        forms = [sql_expected(t, False), sql_expected(t, True)]
        matching = [want for want, must_bad in forms if len(run["bad"]) == len(must_bad)]
        if not matching:
            return "%s %s: %d bad rows, expected %s (null-like keys)" % (
                dialect, t["mode"], len(run["bad"]), " or ".join(str(len(b)) for _, b in forms))
        want = matching[-1]
        got = engine.load(t, keys["DestFile"], work)
        if isinstance(got, str):
            return "%s %s: the script does not load: %s" % (dialect, t["mode"], got)
        got = sorted(([None if c is None else str(c) for c in r] for r in got), key=repr)
        if not same_table(got, want):
            return "%s %s key %s%s: table %s, expected %s" % (dialect, t["mode"], t["keyname"],
                                                            " unique" if t["unique"] else "", rt.short(got, 300),
                                                            rt.short(want, 300))
    return None


# ---------------------------------------------------------------- folders
def draw_folder(seed):
    rng = random.Random(seed)
    base = ["id", "name", "qty"]
    files = []
    for i in range(rng.randrange(1, 4)):
        cols = list(base)
        k = rng.random()
        if i and k < 0.25:
            cols.append("extra")
        elif i and k < 0.4:
            cols.pop()
        elif i and k < 0.6:
            rng.shuffle(cols)
        elif i and k < 0.75:
            cols = [c.capitalize() if c == "name" else c for c in cols]
        rows = [[("%s%d_%d" % (c, i, r)) for c in cols] for r in range(rng.randrange(0, 4))]
        files.append(("f%d.csv" % i, cols, rows))
    return {"files": files, "map": rng.random() < 0.5, "set": rng.random() < 0.5,
            "dest": rng.choice(["out/all.csv", "in/all_#yyyy#.csv", "in/all.csv", "all_#yyyy#.csv"])}


def check_folder(exe, t, work, ctx):
    shutil.rmtree(work, ignore_errors=True)
    src = os.path.join(work, "in")
    os.makedirs(src)
    os.makedirs(os.path.join(work, "out"))
    for name, cols, rows in t["files"]:
        with open(os.path.join(src, name), "w", encoding="utf-8", newline="") as f:
            csv.writer(f, lineterminator="\r\n").writerows([cols] + rows)
    keys = {"SourceType": "CsvSet", "DataFolder": src, "Filter": "*.csv", "Recursive": "0", "MapColumns":
            "1" if t["map"] else "0", "SourceEncodingName": "UTF-8", "SourceDelimiter": ",", "SourceQuotedBy": '"',
            "SourceHeader": "-1"}
    keys.update(rt.DESTS["csv"][2])
    if t["set"]:
        keys.update({"DestType": "CsvSet", "DestFolder": os.path.join(work, "out")})
    want = collections.Counter(tuple(sorted(r)) for _, _, rows in t["files"] for r in rows)
    for attempt in (1, 2):
        run = rt.run_session(exe, keys, work, "csv", dest=os.path.join(work, t["dest"]), keep=True)
        if run["rc"] not in (0, 1):
            return "run %d: exit %s" % (attempt, run["rc"])
        if run["rc"] == 1 and not run["why"]:
            return "run %d: exit 1 without a message" % attempt
        got = collections.Counter()
        dest = run["dest"].replace("#yyyy#", str(datetime.date.today().year))  # the macro as the run expands it
        outs = [os.path.join(work, "out", n) for n, _, _ in t["files"]] if t["set"] else [dest]
        for out in outs:
            if os.path.exists(out):
                names, rows = rt.read_csv(out)
                got.update(tuple(sorted(v for v in r if v != "")) for r in rows)
                for r in rows if t["map"] else []:  # a value names its column: none under another's name
                    wrong = [(n, v) for n, v in zip(names, r) if v and re.sub(r"\d.*", "", v).lower() != n.lower()]
                    if wrong:
                        return "run %d (%s): values under another column's name: %s" % (attempt, t["dest"],
                                                                                       rt.short(wrong, 200))
        bad = sum(len(b) for b in run["bads"])
        invented = got - want
        if invented:
            return "run %d (%s, map %s): records no source holds: %s" % (attempt, t["dest"], t["map"],
                                                                        rt.short(list(invented), 200))
        lost = sum((want - got).values())
        if run["rc"] == 0 and lost > bad:
            return "run %d (%s, map %s): %d records lost, exit 0" % (attempt, t["dest"], t["map"], lost - bad)
    return None


# ---------------------------------------------------------------- the groups
# name: (draw an input from a seed, check it, the lists of the input that shrinking may cut)
GROUPS = {
    "docs-xml": (lambda seed: draw_doc(seed, "xml"), check_doc, ["records"]),
    "docs-json": (lambda seed: draw_doc(seed, "json"), check_doc, ["records"]),
    "rdf": (draw_graph, check_rdf, ["triples"]),
    "sql-modes": (draw_sql, check_sql, ["rows", "existing"]),
    "folders": (draw_folder, check_folder, ["files"]),
    **__import__("roundtrip_ini").GROUPS,
    "window": __import__("roundtrip_window").GROUP,
    "downloads": (downloads.draw_download, downloads.check_download, ["rows"]),
    "xml-shapes": __import__("roundtrip_xmlshapes").GROUP,
}
