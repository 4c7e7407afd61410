"""Prints, as JSON, how Python's configparser reads each INI file named on the
command line: a list (one per file) of objects section -> [[key, value]...],
keys as written, a key without value given as an empty text."""
import configparser
import json
import sys


def read(path):
    parser = configparser.RawConfigParser(strict=False, allow_no_value=True, interpolation=None)
    parser.optionxform = str
    with open(path, encoding="utf-8") as f:
        parser.read_file(f)
    return {name: [[k, v if v is not None else ""] for k, v in parser.items(name)]
            for name in parser.sections()}


print(json.dumps([read(p) for p in sys.argv[1:]]))
