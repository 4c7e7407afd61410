"""The round trip's window group: one session, one run, on every road.

Each input is a session file drawn with the generator of roundtrip.py: every
source and destination type the tool draws, the SQL modes (a missing and an
unknown one too), relative paths taken from the session's folder while the
programs run in another, legacy keys in place of the current ones (alone, or
beside a current key at its default), a session without Fields, and sources
downloaded from a local server into a SourceFile that is missing or stale.

The session is run three times: by the command line; in the window (offscreen,
through tests/roundtrip/window_replay.cpp: File > Open Session, Next to Convert,
Save Session under its own name); and by the command line again from the file
the window saved. The three outputs (the destination and the bad-row files)
must be byte-identical, and both command-line runs must end alike.
"""
import os, random, shutil, subprocess

import roundtrip as rt
import roundtrip_groups as rg

SQL_MODES = ["Insert", "Update", "Upsert", "Replace", None, "Merge"]  # None: no DestMode; "Merge": any other text
# A current key, the older key that a session may hold in its place (read when
# the current one is missing, empty or at its default), and that default.
LEGACY = [("SourceHeader", "Header", "0"), ("SourceDelimiter", "Delimiter", ""), ("SourceQuotedBy", "QuotedBy", ""),
          ("SourceEncodingName", "EncodingName", "Auto Detect"), ("SourceMultiLine", "MultiLine", "0"),
          ("DestDelimiter", "Delimiter", ""), ("DestQuotedBy", "QuotedBy", ""), ("DestHeader", "Header", "0"),
          ("DestQuotedNumber", "QuotedNumber", "-1"), ("DestReplaceCRLF", "ReplaceCRLF", "-1"),
          ("DestFile", "DataFile", "")]


def replay_program(exe):
    return os.environ.get("QUORLANE_WINDOW_REPLAY") or os.path.join(
        os.path.dirname(os.path.dirname(exe)), "tests", "roundtrip", "quorlane_window_replay")


def draw_window(seed):
    rng = random.Random(seed)
    src = rng.choice(sorted(rt.SOURCES))
    dst = rng.choice(sorted(rt.DESTS))
    t = rt.draw_table(seed, src)
    if len(t["rows"]) > 12:
        t["rows"] = t["rows"][:12]
        t["late"] = None
    d = {"src": src, "dst": dst, "table": t, "rows": t["rows"], "relative": rng.random() < 0.6,
         "mode": rng.choice(SQL_MODES), "fields": rng.choice([None, "same", "renamed", "nullif"]),
         "legacy": [(cur, old, rng.random() < 0.5) for cur, old, _ in LEGACY if rng.random() < 0.3],
         "quoted_number": rng.choice(["-1", "0", None]), "url": None}
    if src in ("csv8", "json", "xml", "jsonl") and rng.random() < 0.3:
        d["url"] = rng.choice(["missing", "stale", "same"])
    return d


def session_keys(d, work):
    """The session's keys (paths as it holds them), the session file and the folder the programs run in."""
    proj, elsewhere = os.path.join(work, "proj"), os.path.join(work, "elsewhere")
    for folder in (proj, os.path.join(proj, "data"), os.path.join(proj, "out"), elsewhere):
        os.makedirs(folder, exist_ok=True)
    S, (dext, _, dkeys) = rt.SOURCES[d["src"]], rt.DESTS[d["dst"]]
    source_rel, dest_rel = os.path.join("data", "in." + S.ext), os.path.join("out", "out." + dext)
    keys = {"ConvertType": "FileToFile", "Encoding": "UTF-8", "LoadRowsType": "All", "ErrorsToAllow": "0"}
    keys.update(S.session)
    keys.update(dkeys)
    keys["SourceFile"] = source_rel if d["relative"] else os.path.join(proj, source_rel)
    keys["DestFile"] = dest_rel if d["relative"] else os.path.join(proj, dest_rel)
    if d["dst"] == "sql":
        names = field_names(d)
        keys.pop("DestMode")
        if d["mode"] is not None:
            keys["DestMode"] = d["mode"]
        keys["DestUpdateKey"] = names[0] if d["mode"] in ("Update", "Upsert") and names else ""
    if d["dst"] == "csv" and d["quoted_number"] is not None:
        keys["DestQuotedNumber"] = d["quoted_number"]
    elif d["dst"] == "csv":
        keys.pop("DestQuotedNumber")
    if d["fields"] and field_names(d) and d["table"]["late"] is None:
        names = field_names(d)
        null = "NULL" if d["fields"] == "nullif" else ""
        keys["Fields"] = "|".join("%s**%s*%s" % (n, "", null) for n in names)
    for cur, old, beside in d["legacy"]:
        if cur not in keys or old in keys:
            continue
        default = next(dv for c, o, dv in LEGACY if c == cur)
        value = keys.pop(cur)
        keys[old] = value
        if beside and value != default and cur != "DestFile":
            keys[cur] = default  # the current key at its default: the older one decides
    return keys, os.path.join(proj, "s.qlx"), proj, elsewhere


def field_names(d):
    """Destination names, one for each source column, or none where the source's columns are not its table's
    (a graph adds its subject, names differing in case only share a column) or a name cannot stand in Fields."""
    names = list(d["table"]["names"])
    if d["src"] in ("nt", "ttl") or len({n.lower() for n in names}) != len(names) or any(
            not n or "|" in n or "*" in n for n in names):
        return []
    return ["f%d" % i for i in range(len(names))] if d["fields"] == "renamed" else names


def write_session(keys, path):
    with open(path, "w", encoding="utf-8", newline="\r\n") as f:
        f.write("[Convert]\n" + "".join("%s=%s\n" % kv for kv in keys.items()))


def outputs(proj, keys, d):
    """The destination's bytes and the bad-row files' bytes, then removed, so the next run starts alike."""
    dest = keys.get("DestFile") or keys.get("DataFile")
    dest = dest if os.path.isabs(dest) else os.path.join(proj, dest)
    got = {}
    for folder, _, files in os.walk(proj):
        for n in sorted(files):
            p = os.path.join(folder, n)
            if p == dest or n.endswith("_bad.csv") or n.endswith("_bad.txt"):
                got[os.path.relpath(p, proj)] = normalized(p, d["dst"]) if p == dest else open(p, "rb").read()
            if p == dest or p == dest + ".bak" or n.endswith("_bad.csv") or n.endswith("_bad.txt"):
                os.remove(p)
    return got


def normalized(path, dst):
    """A workbook as its values (it holds the moment it was written); any other file as its bytes."""
    if dst in rt.WORKBOOKS:
        try:
            return repr(rt.DESTS[dst][1](path)).encode()
        except Exception as e:  # noqa: BLE001 - a workbook the reader refuses is compared as such
            return ("unreadable: %s" % e).encode()
    return open(path, "rb").read()


def serve(d, ctx, source_path, S):
    """Serves the source file and points the session at it; the local file then missing or stale."""
    srv = ctx.get("server") or ctx.setdefault("server", rg.server())
    name = "/w%d.%s" % (random.randrange(10**9), S.ext)
    rg.Served.files[name] = (open(source_path, "rb").read(), "application/octet-stream")
    return "http://127.0.0.1:%d%s" % (srv.server_address[1], name), name


def reset_source(d, source_path, S, stale):
    if d["url"] == "missing" and os.path.exists(source_path):
        os.remove(source_path)
    elif d["url"] == "stale":
        with open(source_path, "wb") as f:
            f.write(stale)


def environment(home):
    """A home of the run's own: its settings, recent session and logs stay apart from the others'."""
    env = {k: v for k, v in os.environ.items() if not k.startswith("XDG_")}
    env.update(QT_QPA_PLATFORM="offscreen", HOME=home)
    return env


def run_cli(exe, session, cwd, home):
    p = subprocess.run([exe, "session=" + session], capture_output=True, timeout=120, cwd=cwd,
                       env=environment(home))
    return p.returncode, p.stderr.decode(errors="replace")


def run_window(exe, session, cwd, home):
    p = subprocess.run([replay_program(exe), session], capture_output=True, timeout=180, cwd=cwd,
                       env=environment(home))
    return p.returncode, p.stderr.decode(errors="replace")


def stale_bytes(d, S, work):
    """The source file as an older download left it: other columns, another row."""
    t = {"names": ["old%d" % i for i in range(len(d["table"]["names"]) + 1)], "rows": [["x"] * (len(d["table"]["names"]) + 1)],
         "late": None}
    path = os.path.join(work, "stale." + S.ext)
    S.write(t, path)
    return open(path, "rb").read()


def check_window(exe, d, work, ctx):
    exe = os.path.abspath(exe)
    if not d["rows"]:
        return None  # a source without records has no columns to map: the window's pages ask for some
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    S = rt.SOURCES[d["src"]]
    t = {"names": list(d["table"]["names"]), "rows": [list(r) for r in d["rows"]], "late": d["table"]["late"]}
    keys, session, proj, elsewhere = session_keys(d, work)
    source_path = os.path.join(proj, "data", "in." + S.ext)
    S.write(t, source_path)
    served, stale = None, None
    if d["url"]:
        keys["SourceUrl"], served = serve(d, ctx, source_path, S)
        stale = stale_bytes(d, S, work)
    write_session(keys, session)
    shutil.copy(session, session + ".orig")
    homes = [os.path.join(work, h) for h in ("home-cli", "home-window", "home-saved")]
    try:
        if d["url"]:
            reset_source(d, source_path, S, stale)
        rc_a, err_a = run_cli(exe, session, elsewhere, homes[0])
        a = outputs(proj, keys, d)
        if d["url"]:
            reset_source(d, source_path, S, stale)
        rc_b, err_b = run_window(exe, session, elsewhere, homes[1])
        b = outputs(proj, keys, d)
        if d["url"]:
            reset_source(d, source_path, S, stale)
        saved = rg_keys(session)
        rc_c, err_c = run_cli(exe, session, elsewhere, homes[2])
        c = outputs(proj, saved, d)
    finally:
        if served:
            rg.Served.files.pop(served, None)
    what = "%s->%s%s%s%s%s" % (d["src"], d["dst"], " relative" if d["relative"] else "",
                               " mode %s" % d["mode"] if d["dst"] == "sql" else "",
                               " legacy %s" % [o for _, o, _ in d["legacy"]] if d["legacy"] else "",
                               " url %s" % d["url"] if d["url"] else "")
    if rc_b == 1 and "please select table fields" in err_b and rc_a == 1:
        return None  # a source without columns: the window asks for some, the command line refuses every record
    if rc_b not in (0, 1):
        return "%s: the window's replay ended with status %s: %s" % (what, rc_b, err_b[-400:])
    if rc_b == 1 and "FAILED" in err_b and rc_a == 0:
        return "%s: the window did not run what the command line ran: %s" % (what, last_failure(err_b))
    if a != b:
        return "%s: the window wrote otherwise than the command line: %s" % (what, difference(a, b))
    if rc_b == 1:
        return None  # the window could not save what it could not run: nothing more to compare
    if rc_a != rc_c:
        return "%s: the saved session ends with status %d, the original with %d: %s" % (what, rc_c, rc_a, err_c[-300:])
    if a != c:
        return "%s: the saved session writes otherwise than the original: %s" % (what, difference(a, c))
    return None


def rg_keys(session):
    keys = {}
    with open(session, encoding="utf-8-sig", errors="replace") as f:
        for line in f:
            if "=" in line and not line.startswith("["):
                k, _, v = line.rstrip("\r\n").partition("=")
                keys.setdefault(k.strip(), v.strip())
    return keys


def last_failure(err):
    lines = [l for l in err.splitlines() if "FAILED" in l or "message" in l]
    return rt.short(" | ".join(lines[-3:]), 300)


def difference(x, y):
    if set(x) != set(y):
        return "files %s against %s" % (sorted(x), sorted(y))
    for name in sorted(x):
        if x[name] != y[name]:
            return "%s: %s against %s" % (name, rt.short(x[name][:400], 200), rt.short(y[name][:400], 200))
    return "?"


GROUP = (draw_window, check_window, ["rows", "legacy"])
