"""The round trip's xml-shapes group: XML records as people's files hold them, each value checked in the column of
its own element.

A document is drawn: records with attributes under a root (itself with attributes or not), directly, through a
wrapper, or in several containers the path names; child elements repeated with attributes on some occurrences only,
one level of child elements below some; an internal subset with default attributes, attributes of another type than
CDATA and entities; lone CRs, tabs and line ends in texts and attribute values. The file is written as text (the
subset and the raw line ends are beyond ElementTree's writer) and read back by ElementTree, which expands, defaults
and normalises as XML says. A session without DataItem is drawn where the file offers one choice of records.

The compare pairs every value with its element: the k-th element of a path in a record stands in the k-th column of
the path ("c", "c_2", ...), each of its attributes beside it ("c_2/lang"), every record one row, no value elsewhere.
"""
import csv, os, random, re, shutil
import xml.etree.ElementTree as ET

import roundtrip as rt

ELEMENTS = ["c", "note", "price", "tag", "link"]
ATTRIBUTES = ["lang", "cur", "href", "kind"]
RECORD_ATTRIBUTES = ["id", "code", "status"]
TEXTS = ["alpha", "Beta", "007", "9.99", "\u00fcber", "\u4e2d", "a,b", 'say "hi"', "x y", "0.10", "l1\rl2",
         "l1\r\nl2", "l1\nl2", "a\tb", "&e1;", "pre &e2; post", "&#9;tab", "&amp;&lt;", "&#13;cr"]
ENTITIES = {"e1": "one&#9;two", "e2": "line\nnext"}


def draw_value(rng):
    return rng.choice(TEXTS) + ("" if rng.random() < 0.6 else str(rng.randrange(100)))


def draw_element(rng, name, nested):
    """One child of a record: its attributes, its text or its own children (one level)."""
    attrs = {a: draw_value(rng) for a in rng.sample(ATTRIBUTES, rng.randrange(0, 3))} if rng.random() < 0.5 else {}
    if nested and rng.random() < 0.5:
        kids = [draw_element(rng, "v", False) for _ in range(rng.randrange(1, 3))]
        return {"name": name, "attrs": attrs, "text": None, "kids": kids}
    return {"name": name, "attrs": attrs, "text": draw_value(rng), "kids": []}


def draw(seed):
    rng = random.Random(seed)
    layout = rng.choice(["direct", "wrapper", "containers"])
    sublevel = rng.choice([1, 1, 2])
    nrec = rng.choice([2, 3, 12, 40])
    names = rng.sample(ELEMENTS, rng.randrange(1, 4))
    records = []
    for i in range(nrec):
        kids = []
        for name in names:
            for _ in range(rng.choice([0, 1, 1, 2, 3])):
                kids.append(draw_element(rng, name, sublevel > 1))
        rng.shuffle(kids)
        attrs = {a: draw_value(rng) for a in rng.sample(RECORD_ATTRIBUTES, rng.randrange(0, 3))}
        records.append({"attrs": attrs, "kids": kids or [draw_element(rng, names[0], False)],
                        "container": rng.randrange(3) if layout == "containers" else 0})
    dtd = rng.random() < 0.5
    defaults = {}
    if dtd:
        defaults = {("order", "status"): " open\tnow ", (names[0], "lang"): "xx"}
    return {"layout": layout, "sublevel": sublevel, "records": records, "dtd": dtd, "defaults": defaults,
            "tokens": dtd and rng.random() < 0.5, "root_attrs": rng.random() < 0.5,
            "no_item": layout != "containers" and rng.random() < 0.5}


# ---------------------------------------------------------------- the file, as text
def text_of(v):
    """A drawn value as element text: markup escaped, references and raw line ends kept."""
    return re.sub(r"&(?!(e1|e2|amp|lt|#9|#13);)", "&amp;", v).replace("<", "&lt;")


def attr_of(v):
    return text_of(v).replace('"', "&quot;")


def element(e):
    attrs = "".join(' %s="%s"' % (k, attr_of(v)) for k, v in e["attrs"].items())
    inner = text_of(e["text"]) if e["text"] is not None else "".join(element(k) for k in e["kids"])
    return "<%s%s>%s</%s>" % (e["name"], attrs, inner, e["name"])


def write(d, path):
    out = ['<?xml version="1.0" encoding="UTF-8"?>\n']
    if d["dtd"]:
        subset = "".join('<!ENTITY %s "%s">' % kv for kv in ENTITIES.items())
        for (el, a), v in d["defaults"].items():
            subset += '<!ATTLIST %s %s CDATA "%s">' % (el, a, v)
        if d["tokens"]:
            subset += "<!ATTLIST order code NMTOKENS #IMPLIED>"
        out.append("<!DOCTYPE export [%s]>\n" % subset)
    else:  # the entities the texts use
        out.append("<!DOCTYPE export [%s]>\n" % "".join('<!ENTITY %s "%s">' % kv for kv in ENTITIES.items()))
    root_attrs = ' version="2" by="gen\ttool"' if d["root_attrs"] and not (d["no_item"] and d["layout"] == "wrapper") \
        else ""
    out.append("<export%s>" % root_attrs)
    if d["layout"] == "wrapper":
        out.append("<orders>")
    groups = sorted({r["container"] for r in d["records"]})
    for g in range(max(groups) + 1):
        if d["layout"] == "containers":
            out.append('<group n="%d"><meta>m%d</meta>' % (g, g))
        for r in d["records"]:
            if r["container"] != g:
                continue
            attrs = "".join(' %s="%s"' % (k, attr_of(v)) for k, v in r["attrs"].items())
            out.append("<order%s>%s</order>\n" % (attrs, "".join(element(k) for k in r["kids"])))
        if d["layout"] == "containers":
            out.append("</group><other>o</other>")
    if d["layout"] == "wrapper":
        out.append("</orders>")
    elif not d["no_item"]:
        out.append("<meta>single</meta>")
    out.append("</export>\n")
    with open(path, "w", encoding="utf-8", newline="") as f:
        f.write("".join(out))


def data_item(d):
    return {"direct": "<export>|<order>", "wrapper": "<export>|<orders>|<order>",
            "containers": "<export>|<group>|<order>"}[d["layout"]]


# ---------------------------------------------------------------- ElementTree reads the records back
def numbered(base, k):
    return base if k == 0 else "%s_%d" % (base, k + 1)


def expected(d, path):
    """Per record, its values by column name, as ElementTree reads the file."""
    root = ET.parse(path).getroot()
    records = root.findall({"direct": "order", "wrapper": "orders/order", "containers": "group/order"}[d["layout"]])
    out = []
    for r in records:
        cells, counts = dict(r.attrib), {}

        def enter(el, prefix):
            p = prefix + "/" + el.tag if prefix else el.tag
            k = counts.get(p, 0)
            counts[p] = k + 1
            own = numbered(p, k)
            for a, v in el.attrib.items():
                cells[own + "/" + a] = v
            if len(el) == 0:
                text = (el.text or "").strip(" \t\r\n")
                if text or not el.attrib:
                    cells[own] = text
            for c in el:  # drawn only where Sublevel takes them
                enter(c, p)
        for el in r:
            enter(el, "")
        out.append(cells)
    return out


def check(exe, d, work, ctx):
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    src = os.path.join(work, "in.xml")
    write(d, src)
    keys = {"SourceType": "Xml", "SourceFile": src, "DataItem": "" if d["no_item"] else data_item(d),
            "Sublevel": str(d["sublevel"]), "RecordOn": ""}
    keys.update(rt.DESTS["csv"][2])
    run = rt.run_session(exe, keys, work, "csv")
    if run["rc"] != 0:
        return "exit status %s: %s" % (run["rc"], run["why"][:300])
    if run["bad"]:
        return "%d bad rows: %s" % (len(run["bad"]), rt.short(run["bad"][0], 200))
    if d["no_item"] and "are %s, as the source page proposes" % data_item(d) not in run["log"]:
        return "no DataItem: the records proposed are not %s" % data_item(d)
    with open(keys["DestFile"], newline="", encoding="utf-8-sig") as f:
        rows = list(csv.reader(f))
    head, rows = (rows[0], rows[1:]) if rows else ([], [])
    want = expected(d, src)
    if len(rows) != len(want):
        return "%d records converted, %d in the file" % (len(rows), len(want))
    for i, (row, cells) in enumerate(zip(rows, want)):
        got = {n: v for n, v in zip(head, row) if v != ""}
        for name, value in cells.items():
            if value != "" and got.get(name) != value:
                return "record %d: column %s holds %s, ElementTree %s" % (i + 1, rt.short(name), rt.short(
                    got.get(name)), rt.short(value))
        extra = {n: v for n, v in got.items() if cells.get(n, "") != v}
        if extra:
            return "record %d: values %s stand in no place of their own" % (i + 1, rt.short(extra, 200))
    return None


GROUP = (draw, check, ["records"])
