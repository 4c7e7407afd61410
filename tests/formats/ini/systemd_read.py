"""Prints, as JSON, how systemd reads each unit file named after the mode: a
list (one per file) of objects {"sections": {name: [[key, value]...]},
"refused": bool}.
--analyze: as "systemd-analyze verify" reports it. It names each key systemd
  does not know, with its section (the value is null), and prints the value of
  ConditionPathExists= when it is a relative path; keys it knows otherwise are
  not reported. "refused" when the file fails to load.
--rules: by the rules systemd.syntax(7) documents, as conf-parser.c applies
  them, for every key: a line whose first non-blank character is "#" or ";" is
  a comment (inside a continuation too); a line ending in an odd number of
  backslashes continues on the next, its last backslash becoming a blank; a
  header is a whole line "[name]"; a key ends at the first "="; key and value
  lose blanks, tabs and line ends at their ends."""
import json
import re
import subprocess
import sys

BLANKS = " \t\n\r"
UNKNOWN = re.compile(r"^(.*?):(\d+): Unknown key '(.*)' in section \[(.*)\], ignoring\.$")
CONDITION = re.compile(r"^(.*?):(\d+): ConditionPathExists= path is not absolute, ignoring: (.*)$")


def analyze(path):
    p = subprocess.run(["systemd-analyze", "verify", "--man=no", "--generators=no", path], capture_output=True,
                       text=True, timeout=120)
    sections, refused = {}, False
    for line in p.stderr.splitlines():
        m = UNKNOWN.match(line)
        if m:
            sections.setdefault(m.group(4), []).append([m.group(3), None])
            continue
        m = CONDITION.match(line)
        if m:
            sections.setdefault("Unit", []).append(["ConditionPathExists", m.group(3)])
            continue
        if "failed to load" in line or "Invalid section header" in line or "Bad characters" in line:
            refused = True
    return {"sections": sections, "refused": refused}


def rules(path):
    with open(path, encoding="utf-8", newline="") as f:
        lines = re.split(r"\r\n|\r|\n", f.read())
    if lines and lines[-1] == "":
        lines.pop()
    sections, section, refused, joined = {}, None, False, None

    def parse(text):
        nonlocal section, refused
        text = text.strip(BLANKS)
        if not text:
            return
        if text.startswith("["):
            if not text.endswith("]") or re.search(r"[\x00-\x1f\x7f\"'\\]", text[1:-1]):
                refused = True
                section = None
            else:
                section = text[1:-1].strip()
                sections.setdefault(section, [])
            return
        key, sep, value = text.partition("=")
        if section is not None and sep and key.strip(BLANKS):
            sections[section].append([key.strip(BLANKS), value.strip(BLANKS)])

    for raw in lines:
        lead = raw.lstrip(BLANKS)
        if lead and lead[0] in "#;":
            continue
        text = raw if joined is None else joined + raw
        trail = len(text) - len(text.rstrip("\\"))
        if trail % 2 == 1:
            joined = text[:-1] + " "
            continue
        joined = None
        parse(text)
    if joined is not None:
        parse(joined)
    return {"sections": {k: v for k, v in sections.items() if v}, "refused": refused}


read = analyze if sys.argv[1] == "--analyze" else rules
print(json.dumps([read(p) for p in sys.argv[2:]]))
