#!/usr/bin/env python3
"""Writes an XML file of N records (about 200 bytes each): attributes, child
elements, escaped markup characters and non-ASCII text.
Usage: gen_xml.py <file> <records>"""
import random
import sys
from xml.sax.saxutils import escape, quoteattr

path, count = sys.argv[1], int(sys.argv[2])
rnd = random.Random(7)
words = ["alpha", "Zo\u00eb", "caf\u00e9", "A & B", "x < y", "na\u00efve", "\u65e5\u672c", "plain", "O'Neil", "quote\""]
with open(path, "w", encoding="utf-8", newline="\n") as f:
    f.write('<?xml version="1.0" encoding="UTF-8"?>\n<records generated="bench">\n')
    for i in range(count):
        f.write('  <record id="%d" kind=%s>\n' % (i, quoteattr(rnd.choice(words))))
        f.write("    <name>%s %d</name>\n" % (escape(rnd.choice(words)), i))
        f.write("    <amount>%.2f</amount>\n" % (rnd.random() * 10000))
        f.write("    <date>20%02d-%02d-%02d</date>\n" % (rnd.randint(0, 25), rnd.randint(1, 12), rnd.randint(1, 28)))
        f.write("    <note>%s</note>\n" % escape(" ".join(rnd.choice(words) for _ in range(4))))
        f.write("  </record>\n")
    f.write("</records>\n")
