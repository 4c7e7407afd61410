"""The round trip's downloads group: a server on 127.0.0.1 that the tool starts
answers tables as CSV, JSON and XML (gzip, redirects), and delimited text
under declared character sets: with and without byte-order marks, bytes that
fit their label and bytes that do not, every set the README names, and data
labelled text/html. A table converts as its source reads it; a body under a
declared set converts exactly as Python's strict decoder reads the same bytes
(a byte-order mark deciding over the label), or the run fails (exit 1) naming
the set.
"""
import csv, gzip, http.server, io, os, random, re, shutil, threading

import roundtrip as rt


class Served(http.server.BaseHTTPRequestHandler):
    files = {}

    def log_message(self, *args):
        pass

    def do_GET(self):
        path, _, query = self.path.partition("?")
        if path.startswith("/hop/"):
            self.send_response(302)
            self.send_header("Location", path[4:])
            self.send_header("Content-Length", "0")
            self.end_headers()
            return
        body, ctype = self.files.get(path, (None, None))
        if body is None:
            self.send_error(404)
            return
        zipped = "gzip" in query
        data = gzip.compress(body) if zipped else body
        self.send_response(200)
        self.send_header("Content-Type", ctype)
        if zipped:
            self.send_header("Content-Encoding", "gzip")
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        self.wfile.write(data)


def server():
    s = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Served)
    threading.Thread(target=s.serve_forever, daemon=True).start()
    return s


def serve(ctx, body, ctype, ext, hop=False, zipped=False):
    """The address of the body on the group's server (started once)."""
    srv = ctx.get("server") or ctx.setdefault("server", server())
    name = "/d%d.%s" % (random.randrange(10**9), ext)
    Served.files[name] = (body, ctype)
    return name, "http://127.0.0.1:%d%s%s%s" % (srv.server_address[1], "/hop" if hop else "", name,
                                                "?gzip" if zipped else "")


# ---------------------------------------------------------------- tables as CSV, JSON and XML
CHARSETS = ["utf-8", "shift_jis", "koi8-r", "windows-1252"]


def charset_text(rng, charset):
    pool = {"shift_jis": "\u65e5\u672c\u8a9e", "koi8-r": "\u043f\u0440\u0438\u0432\u0435\u0442",
            "windows-1252": "\u00e9t\u00e9\u20ac", "utf-8": "\u00fcber\u4e2d"}[charset]
    return "".join(rng.choice(pool + "ab ") for _ in range(rng.randrange(1, 8)))


def draw_table(seed, rng):
    src = ["csv8", "json", "xml", "jsonl"][seed % 4]
    t = rt.draw_table(seed, src)
    charset = rng.choice(CHARSETS) if src == "csv8" else None
    if charset:  # text the declared character set holds
        t = {"names": ["c%d" % i for i in range(len(t["names"]))], "late": None,
             "rows": [[charset_text(rng, charset) for _ in r] for r in t["rows"]]}
    return {"kind": "table", "src": src, "table": t, "charset": charset, "hop": rng.random() < 0.3,
            "gzip": rng.random() < 0.4, "dst": rng.choice(["csv", "json", "xml"]), "rows": t["rows"]}


def check_table(exe, d, work, ctx):
    S, t, charset = rt.SOURCES[d["src"]], dict(d["table"], rows=d["rows"]), d["charset"]
    local = os.path.join(work, "served." + S.ext)
    S.write(t, local)
    body = open(local, "rb").read()
    ctype = "application/octet-stream"
    if charset:
        body = body.decode("utf-8").encode(charset)
        ctype = "text/csv; charset=%s" % charset
    name, url = serve(ctx, body, ctype, S.ext, d["hop"], d["gzip"])
    keys = dict(S.session)
    if charset:
        keys["SourceEncodingName"] = "Auto Detect"
    keys.update({"SourceUrl": url, "SourceFile": os.path.join(work, "in." + S.ext)})
    keys.update(rt.DESTS[d["dst"]][2])
    run = rt.run_session(exe, keys, work, rt.DESTS[d["dst"]][0])
    del Served.files[name]
    if run["rc"] == 0:
        try:
            run["names"], run["rows"] = rt.DESTS[d["dst"]][1](keys["DestFile"])
        except Exception as e:  # a destination the independent reader refuses
            run["read_error"] = "%s: %s" % (type(e).__name__, str(e)[:300])
    msg = rt.compare(d["src"], d["dst"], t, run, {})
    return None if msg is None else "%s%s%s, charset %s -> %s: %s" % (
        d["src"], " redirected" if d["hop"] else "", " gzip" if d["gzip"] else "", charset, d["dst"], msg)


# ---------------------------------------------------------------- text under a declared character set
# The sets the README names, as a server labels them, with Python's codec of each.
LABELS = dict(
    [("utf-8", "utf-8"), ("utf-16", "utf-16"), ("utf-16le", "utf-16-le"), ("utf-16be", "utf-16-be"),
     ("us-ascii", "ascii"), ("iso-8859-1", "latin_1")] +
    [("iso-8859-%d" % n, "iso8859_%d" % n) for n in [*range(2, 12), *range(13, 17)]] +
    [("windows-%d" % n, "cp%d" % n) for n in range(1250, 1259)] +
    [("koi8-r", "koi8_r"), ("koi8-u", "koi8_u"), ("ibm866", "cp866"), ("shift_jis", "shift_jis"),
     ("euc-jp", "euc_jp"), ("iso-2022-jp", "iso2022_jp"), ("gb2312", "gb2312"), ("gbk", "gbk"), ("euc-kr", "euc_kr")])
MARKS = {"utf-8": (b"\xef\xbb\xbf", "utf-8", "utf-8-sig"), "utf-16le": (b"\xff\xfe", "utf-16-le", "utf-16"),
         "utf-16be": (b"\xfe\xff", "utf-16-be", "utf-16")}
LETTERS = ("aZq09\u00e9\u00fc\u00df\u00f8\u00c6\u0153\u20ac\u0160\u2013\u201c\u0105\u0142\u017c\u010d\u0159"
           "\u0151\u00c0\u00c7\u00ff\u03c0\u03c3\u03a9\u0430\u0431\u0436\u044f\u0401\u0454\u0456\u0457\u0491"
           "\u05d0\u05e9\u0627\u0628\u0634\u0e01\u0e02\u65e5\u672c\u8a9e\u6f22\u304b\u306a\u30ab\u30ca"
           "\ud55c\uad6d\uc11c\uc6b8\u4e2d\u6587\u7b80\u9ad4\u3105\uff5e\u00a5\u203e\\~")


def holds(codec, c):
    try:
        c.encode(codec)
        return True
    except UnicodeEncodeError:
        return False


def draw_text(rng, codec):
    pool = [c for c in LETTERS if holds(codec, c)]
    v = "".join(rng.choice(pool + [" "]) for _ in range(rng.randrange(1, 9))).strip()
    return v or rng.choice("ab")


def draw_declared(seed, rng):
    label = rng.choice(sorted(LABELS))
    mark = rng.choice([None] * 6 + sorted(MARKS))
    # The text is written in the set that decides: the mark's, else the label's;
    # now and then in another set, or with stray bytes, that the label does not fit.
    writer = MARKS[mark][1] if mark else LABELS[label]
    other = rng.random() < 0.25 and not mark
    if other:  # an 8-bit set: text in UTF-16 holds NUL bytes, which Python's csv refuses
        writer = LABELS[rng.choice([n for n in sorted(LABELS) if not n.startswith("utf-16")])]
    if label == "utf-16" and not mark and not other:
        writer = "utf-16-le"  # what a label without a mark is read as
    cols = rng.randrange(1, 5)
    rows = [[draw_text(rng, writer) for _ in range(cols)] for _ in range(rng.randrange(1, 12))]
    ctype = rng.choice(["text/csv", "text/csv", "text/plain", "text/html", "application/octet-stream"])
    spelled = rng.choice([label, label.upper(), '"%s"' % label])
    return {"kind": "declared", "label": label, "mark": mark, "writer": writer,
            "stray": rng.random() < 0.15 and not mark and not writer.startswith("utf-16"),
            "ctype": "%s; charset=%s" % (ctype, spelled), "names": ["c%d" % i for i in range(cols)], "rows": rows}


def declared_body(d):
    buf = io.StringIO()
    w = csv.writer(buf, lineterminator="\r\n")
    w.writerow(d["names"])
    w.writerows(d["rows"])
    body = buf.getvalue().encode(d["writer"])
    if d["stray"]:  # a byte above 7F at the start of the first record's first value
        at = body.index(b"\r\n") + 2
        body = body[:at] + bytes([0x80 + len(body) % 0x7F]) + body[at:]
    return (MARKS[d["mark"]][0] if d["mark"] else b"") + body


def python_reading(d, body):
    """Python's strict reading of the bytes as the program must read them: records, or None when refused."""
    codec = MARKS[d["mark"]][2] if d["mark"] else LABELS[d["label"]]
    try:
        text = body.decode(codec)
    except UnicodeDecodeError:
        return None
    return list(csv.reader(io.StringIO(text, newline="")))


def check_declared(exe, d, work, ctx):
    body = declared_body(d)
    name, url = serve(ctx, body, d["ctype"], "csv")
    keys = dict(rt.SOURCES["csv8"].session)
    keys.update({"SourceEncodingName": "Auto Detect", "SourceUrl": url, "SourceFile": os.path.join(work, "in.csv")})
    keys.update(rt.DESTS["csv"][2])
    run = rt.run_session(exe, keys, work, "csv")
    del Served.files[name]
    want = python_reading(d, body)
    what = "%s%s as %r" % (d["writer"], " with a stray byte" if d["stray"] else "", d["ctype"])
    if run["rc"] == 1:
        # A run that fails names the set that it could not read the bytes in.
        if not d["mark"] and d["label"].lower() in run["why"].lower():
            return None
        return "%s: exit 1%s: %s" % (what, " without naming the set" if want is None else ", Python reads the bytes",
                                     rt.short(run["why"], 300))
    if run["rc"] != 0:
        return "%s: exit status %s: %s" % (what, run["rc"], run["why"][:300])
    if want is None:
        return "%s: Python refuses the bytes, the run exits 0" % what
    got = [[]]
    try:
        names, rows = rt.read_csv(run["dest"])
        got = [names] + rows
    except Exception as e:
        return "%s: the destination does not read back: %s" % (what, e)
    if got != want:
        diff = next((i for i, (g, w) in enumerate(zip(got, want)) if g != w), min(len(got), len(want)))
        return "%s: record %d: expected %s, got %s" % (what, diff, rt.short(want[diff:diff + 1], 120),
                                                       rt.short(got[diff:diff + 1], 120))
    return None


# ---------------------------------------------------------------- the group
def draw_download(seed):
    rng = random.Random(seed)
    return draw_declared(seed, rng) if rng.random() < 0.5 else draw_table(seed, rng)


def check_download(exe, d, work, ctx):
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    return (check_declared if d["kind"] == "declared" else check_table)(exe, d, work, ctx)
