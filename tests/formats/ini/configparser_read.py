"""Prints, as JSON, how Python's configparser reads each INI file named on the
command line: a list (one per file) of objects section -> [[key, value]...],
keys as written, a key without value given as an empty text. Lines before the
first section, which configparser refuses, are left out (as Windows' profile
functions leave them out of every section); a value whose first line is empty
loses the line breaks before its text. [DEFAULT] is a section like any other."""
import configparser
import json
import sys

OUTSIDE = "\x00before the first section"


def read(path):
    parser = configparser.RawConfigParser(strict=False, allow_no_value=True, interpolation=None)
    parser.optionxform = str
    with open(path, encoding="utf-8") as f:
        text = f.read()
    try:
        parser.read_string(text)
    except configparser.MissingSectionHeaderError:
        parser.read_string("[%s]\n%s" % (OUTSIDE, text))
    # Each section's own entries: items() would add those of [DEFAULT] to every section.
    sections = dict(parser._sections)
    if parser.defaults():
        sections[parser.default_section] = parser.defaults()
    return {name: [[k, v.lstrip("\n") if v is not None else ""] for k, v in entries.items()]
            for name, entries in sections.items() if name != OUTSIDE}


print(json.dumps([read(p) for p in sys.argv[1:]]))
