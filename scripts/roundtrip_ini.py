"""The round trip's group of INI files of every kind: plain INI files, systemd
units, git config files, desktop entries and properties files, each drawn with
the lines where the kinds part ways (values ending in backslashes, indented
lines, comments inside continued lines, escapes, headers followed by text,
keys and sections named twice), converted through a session file, and
compared key by key with the program that reads the kind: configparser (and
Windows' dequoting), git config, systemd-analyze verify, GLib's key file
reader (python3-gi) and java.util.Properties.

A file the kind's program refuses must have a line named in the run's log.
"""
import json, os, random, re, shutil, subprocess

import roundtrip as rt

KINDS = ["plain", "systemd", "git", "desktop", "properties"]
HERE = os.path.dirname(os.path.abspath(__file__))
PROPERTIES_JAVA = os.path.join(os.path.dirname(HERE), "tests", "formats", "ini", "PropertiesRead.java")


def pick(rng, *pools):
    return rng.choice(rng.choice(pools))


# ---------------------------------------------------------------- generator
PLAIN_NAMES = ["setup.ini", "php.ini", "my.cnf", "app.cfg", "driver.inf", "x.conf", "settings"]
PLAIN_SECTIONS = ["Settings", "User", "Window", "mysqld", "s p", "\u00e9t\u00e9"]
PLAIN_KEYS = ["InstallDir", "Lang", "name", "Name", "drivers\\x64\\foo.sys", "\\\\server\\share", "a b", "k"]
PLAIN_VALUES = ["C:\\Program Files\\Demo\\", "D:\\", "de", "x ; y", "#1", "\"q\"", "'it''s'", "\"a\" b", "a\\\\",
                "\\", "1:2=3", "", "\u00fcber", "tab\there", "[x]", "\u00a0nbsp\u00a0", "a\\\\\\"]


def draw_plain(rng):
    lines = []
    for _ in range(rng.randrange(1, 4)):
        header = "[%s]" % rng.choice(PLAIN_SECTIONS)
        lines.append(rng.choice(["", "", " "]) + header + rng.choice(["", "", " ; c", " // size", "\t# c", "x", " ]"]))
        for _ in range(rng.randrange(0, 5)):
            k = rng.random()
            if k < 0.1:
                lines.append(rng.choice([";c", "# c", "  ; c", ""]))
            elif k < 0.2 and lines:
                lines.append(rng.choice(["  ", "\t"]) + pick(rng, PLAIN_VALUES))  # continues the value above
            else:
                lines.append(pick(rng, PLAIN_KEYS) + rng.choice(["=", " = ", ":", " : "]) + pick(rng, PLAIN_VALUES))
    return lines


SYSTEMD_KEYS = ["Foo", "Bar", "Baz Qux", "Zed2", "Url: x"]
SYSTEMD_VALUES = ["/usr/bin/rsync -a\\", "--delete", "a \\", "b\\\\", "\"q r\" ; c # d", "  padded  ", "\u00fcber",
                  "x=y", "'1'", "", "c\\\\\\", "tab\t\\"]


def draw_systemd(rng):
    lines = []
    for _ in range(rng.randrange(1, 4)):
        lines.append(rng.choice(["[Unit]", "[Unit]", "[Install]", "  [Unit]  ", "[Install]\\"]))
        for _ in range(rng.randrange(0, 6)):
            k = rng.random()
            if k < 0.15:
                lines.append(rng.choice(["# c", "; c", "  # c", "", "  --x", "noequals", "=x"]))
            elif k < 0.5 and lines[-1] == "[Unit]" or k < 0.3:
                lines.append("ConditionPathExists=x" + pick(rng, SYSTEMD_VALUES))
            else:
                lines.append(rng.choice(["", "  ", "\t"]) + rng.choice(SYSTEMD_KEYS) + rng.choice(["=", " = "]) +
                             pick(rng, SYSTEMD_VALUES))
    return lines


GIT_SECTIONS = ["[core]", "[Core]", "[alias]", "[remote \"Or ig\"]", "[remote \"or ig\"]", "[a.B]",
                "[branch \"x\\\"y\"]", "[s] ; c", "[x \"a\\\\b\"] k = 1", "  [core]\t", "[a][b]"]
GIT_KEYS = ["name", "Name", "sshCommand", "st", "a-b", "k2"]
GIT_VALUES = ["Anna", "ssh -i \\\"C:\\\\keys\\\\id_rsa\\\"", "\"a;b # c\"", "status # short", "x;y", "a\\tb\\nc\\bd",
              "  a  b\t\tc  ", "\"  padded \"", "one \\", "\"in \\", "", "\u00fcber", "\"\"", "a\"b c\"d", "x\\\\"]


def draw_git(rng):
    lines = []
    for _ in range(rng.randrange(1, 4)):
        lines.append(rng.choice(GIT_SECTIONS))
        for _ in range(rng.randrange(0, 5)):
            k = rng.random()
            if k < 0.1:
                lines.append(rng.choice(["# c", "; c", "", "  --graph", "[t]"]))
            elif k < 0.13:
                lines.append(rng.choice(["\tk = x\\q", "\t1k = 2", "\tkey ; c", "\tk = \"open"]))  # git refuses
            elif k < 0.2:
                lines.append("\t" + rng.choice(GIT_KEYS))  # no value
            else:
                lines.append(rng.choice(["", "\t", "  "]) + rng.choice(GIT_KEYS) + rng.choice([" = ", "=", "\t=\t"]) +
                             pick(rng, GIT_VALUES))
    return lines


DESKTOP_GROUPS = ["[Desktop Entry]", "[A]", "[a]", "[Desktop Action new]", "[A]  ", "  [A]"]
DESKTOP_KEYS = ["Name", "Name[de]", "Exec", "Comment", "Icon", "Name[sr@latin]", "Name[de_DE.UTF-8@euro]", "X Y"]
DESKTOP_VALUES = ["a\\sb\\tc\\nd\\re\\\\f", "  lead and trail  ", "foo \\", "v\\q", "\\;x", "\"q\"", "x # y",
                  "Utility;", "", "\u00fcber", "\\sx\\s", "a=b", "\\\\\\\\"]


def draw_desktop(rng):
    lines = []
    for _ in range(rng.randrange(1, 4)):
        lines.append(rng.choice(DESKTOP_GROUPS))
        for _ in range(rng.randrange(0, 5)):
            k = rng.random()
            if k < 0.1:
                lines.append(rng.choice(["# c", ";c=1", "", "  "]))
            elif k < 0.13:
                lines.append(rng.choice(["  --bar", "=x", "[A] x", "Na[me]x=1"]))  # GLib refuses
            else:
                lines.append(rng.choice(["", "", "  "]) + rng.choice(DESKTOP_KEYS) + rng.choice(["=", " = "]) +
                             pick(rng, DESKTOP_VALUES))
    return lines


PROPERTIES_KEYS = ["a", "key\\ with\\ blanks", "a\\=b", "name\\u00e9", "[section]", "url"]
PROPERTIES_VALUES = ["x", "C:\\\\temp\\\\new", "a,\\", "Gr\\u00fc\\u00dfe", "  b", "trail  ", "\\q", "", "#1"]


def draw_properties(rng):
    lines = []
    for _ in range(rng.randrange(1, 8)):
        k = rng.random()
        if k < 0.1:
            lines.append(rng.choice(["# c", "! c", "", "   # c"]))
        else:
            lines.append(rng.choice(["", "  "]) + rng.choice(PROPERTIES_KEYS) + rng.choice(["=", " = ", ":", " "]) +
                         rng.choice(PROPERTIES_VALUES))
    return lines


DRAW = {"plain": draw_plain, "systemd": draw_systemd, "git": draw_git, "desktop": draw_desktop,
        "properties": draw_properties}


def draw_ini(seed):
    rng = random.Random(seed)
    kind = KINDS[seed % len(KINDS)]
    lines = DRAW[kind](rng)
    return {"kind": kind, "lines": lines, "pick": rng.randrange(1000),
            "file": {"plain": rng.choice(PLAIN_NAMES), "systemd": "t.target",
                     "git": rng.choice([".gitconfig", "r/.git/config", "m/.gitmodules"]),
                     "desktop": rng.choice(["a.desktop", "b.directory"]), "properties": "p.properties"}[kind],
            "crlf": rng.random() < 0.2}


# ---------------------------------------------------------------- the kinds' own readers
def dequoted(v, q):
    if len(v) < 2 or v[0] != q:
        return v
    out, i = "", 1
    while i < len(v):
        if v[i] == q:
            if i + 1 < len(v) and v[i + 1] == q:
                out, i = out + q, i + 2
                continue
            return out if i == len(v) - 1 else v
        out, i = out + v[i], i + 1
    return v


def last_values(pairs):
    """Each distinct key once, in the order first met, with its last value."""
    out = {}
    for k, v in pairs:
        out[k] = v
    return list(out.items())


class NoReading(Exception):
    """The kind's program fails on the file itself (a fault of its own), so it gives nothing to compare with."""


def read_plain(path):
    import configparser
    parser = configparser.RawConfigParser(strict=False, allow_no_value=True, interpolation=None)
    parser.optionxform = str
    text = open(path, encoding="utf-8").read()
    try:
        try:
            parser.read_string(text)
        except configparser.MissingSectionHeaderError:
            parser.read_string("[\x00before]\n" + text)
    except configparser.Error as e:
        return None, str(e).splitlines()[0]
    except AttributeError as e:
        # configparser's own fault: an indented line below a key without value.
        raise NoReading(str(e)) from e
    sections = {}
    for name, entries in parser._sections.items():
        if name != "\x00before":  # lines before the first section belong to none (Windows' rule)
            sections[name.strip()] = last_values(
                [(k, dequoted(dequoted((v or "").lstrip("\n"), '"'), "'")) for k, v in entries.items()])
    return sections, None


def read_git(path):
    p = subprocess.run(["git", "config", "-f", path, "--list", "-z"], capture_output=True, timeout=60)
    if p.returncode:
        return None, p.stderr.decode(errors="replace").strip()
    sections = {}
    for item in p.stdout.split(b"\0"):
        if item:
            name, nl, value = item.decode().partition("\n")
            s, _, k = name.rpartition(".")
            sections.setdefault(s, []).append((k, value))
    return sections, None


def read_systemd(path):
    p = subprocess.run(["systemd-analyze", "verify", "--man=no", "--generators=no", path], capture_output=True,
                       text=True, timeout=120)
    sections = {"Unit": [], "Install": []}
    for line in p.stderr.splitlines():
        if "Invalid section header" in line or "Bad characters in section header" in line:
            return None, line
        m = re.match(r"^.*?:\d+: Unknown key '(.*)' in section \[(.*)\], ignoring\.$", line)
        if m:
            sections.setdefault(m.group(2), []).append((m.group(1), None))
        m = re.match(r"^.*?:\d+: ConditionPathExists= path is not absolute, ignoring: (.*)$", line)
        if m:
            sections["Unit"].append(("ConditionPathExists", m.group(1)))
    return sections, None


DESKTOP_READ = """import gi, json, sys
gi.require_version("GLib", "2.0")
from gi.repository import GLib
kf = GLib.KeyFile()
try:
    kf.load_from_file(sys.argv[1], GLib.KeyFileFlags.KEEP_TRANSLATIONS)
except GLib.Error as e:
    print(json.dumps([None, e.message]))
    sys.exit()
out = {}
for g in kf.get_groups()[0]:
    out[g] = []
    for k in kf.get_keys(g)[0]:
        try:
            out.setdefault(g, []).append([k, kf.get_string(g, k)])
        except GLib.Error:
            out.setdefault(g, []).append([k, kf.get_value(g, k)])
print(json.dumps([out, None]))
"""


def read_desktop(path):
    p = subprocess.run(["/usr/bin/python3", "-c", DESKTOP_READ, path], capture_output=True, text=True, timeout=60)
    groups, error = json.loads(p.stdout)
    return ({g: last_values(map(tuple, pairs)) for g, pairs in groups.items()}, None) if error is None else (None,
                                                                                                          error)


def read_properties(path):
    p = subprocess.run(["java", PROPERTIES_JAVA, path], capture_output=True, text=True, timeout=300)
    if p.returncode:
        return None, p.stderr.strip()[:300]
    return {"Default": sorted(json.loads(p.stdout)[0].items())}, None


READ = {"plain": read_plain, "git": read_git, "systemd": read_systemd, "desktop": read_desktop,
        "properties": read_properties}


def chosen(sections, name):
    """The section a DataSection chooses: its exact name, else the one name that differs from it only in case."""
    if name in sections:
        return name
    alike = [s for s in sections if s.lower() == name.lower()]
    return alike[0] if len(alike) == 1 else None


# ---------------------------------------------------------------- the check
def check_ini(exe, x, work, ctx):
    shutil.rmtree(work, ignore_errors=True)
    path = os.path.join(work, x["file"])
    os.makedirs(os.path.dirname(path))
    with open(path, "w", encoding="utf-8", newline="") as f:
        f.write(("\r\n" if x["crlf"] else "\n").join(x["lines"]) + "\n")
    try:
        sections, refused = READ[x["kind"]](path)
    except NoReading:
        return None
    # A section the reader gives (or a name in another case, or one missing), drawn by the input's pick.
    names = sorted(sections or {"Default": []})
    section = names[x["pick"] % len(names)]
    # git lists no section without keys, so that a name in another case could choose one it does not show.
    forms = [section, "Missing"] if x["kind"] == "git" else [section, section.upper(), section.lower(), "Missing"]
    section = forms[x["pick"] // 7 % len(forms)]
    found = chosen(sections, section) if refused is None else None
    want = sections[found] if found is not None else []
    keys = {"SourceType": "Ini", "SourceFile": path, "DataSection": section}
    keys.update(rt.DESTS["csv"][2])
    run = rt.run_session(exe, keys, work, "csv", keep=True)
    kind, where = x["kind"], "%s %s [%s]" % (x["kind"], x["file"], section)
    noted = re.search(r"Line \d+ of ", run["log"])
    if "is read as %s" % KIND_TEXT[kind] not in run["log"] and not (kind != "properties" and "without sections"
                                                                     in run["log"]):
        return "%s: the log does not name the kind: %s" % (where, rt.short(run["log"], 300))
    if refused is None and not sections and kind != "properties":
        return None  # no section at all: read as a properties file, as before
    if refused is not None:
        return None if noted else "%s: the reader refuses the file (%s), no line is named in the log" % (
            where, rt.short(refused, 200))
    if run["rc"] != 0:
        # systemd-analyze shows no section that holds no key it reports: [Unit] and [Install] may be absent.
        absent = found is None or (kind == "systemd" and not want)
        if absent and "has no section" in run["why"]:
            return None
        return "%s: exit %s: %s" % (where, run["rc"], rt.short(run["why"], 300))
    names, rows = rt.read_csv(keys["DestFile"]) if os.path.exists(keys["DestFile"]) else ([], [])
    got = list(zip(names, rows[0])) if rows else []
    if kind == "systemd":
        got = [(k, v if k == "ConditionPathExists" and found == "Unit" else None) for k, v in got]
    elif kind == "properties":
        got = sorted(last_values(got))
    elif kind in ("plain", "desktop"):
        got = last_values(got)
    if got != want:
        return "%s: read %s, its reader gives %s" % (where, rt.short(got, 300), rt.short(want, 300))
    return None


KIND_TEXT = {"plain": "a plain INI file", "systemd": "a systemd unit", "git": "a git config file",
             "desktop": "a desktop entry", "properties": "a properties file"}

GROUPS = {"ini-kinds": (draw_ini, check_ini, ["lines"])}
