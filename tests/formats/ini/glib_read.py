"""Prints, as JSON, how GLib's key file reader (through python3-gi) reads each
file named on the command line: a list (one per file) of objects
{"groups": {group: [[key, value, escapes_read]...]}, "refused": message or null}.
A value is g_key_file_get_string's; where that refuses the value's escapes the
value is the raw one and escapes_read is false. Translations are kept."""
import json
import sys

import gi

gi.require_version("GLib", "2.0")
from gi.repository import GLib


def read(path):
    kf = GLib.KeyFile()
    try:
        kf.load_from_file(path, GLib.KeyFileFlags.KEEP_TRANSLATIONS)
    except GLib.Error as e:
        return {"groups": {}, "refused": e.message}
    groups = {}
    for group in kf.get_groups()[0]:
        entries = groups.setdefault(group, [])
        for key in kf.get_keys(group)[0]:
            try:
                entries.append([key, kf.get_string(group, key), True])
            except GLib.Error:
                entries.append([key, kf.get_value(group, key), False])
    return {"groups": groups, "refused": None}


print(json.dumps([read(p) for p in sys.argv[1:]]))
