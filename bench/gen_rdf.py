#!/usr/bin/env python3
"""Writes the same generated statements as N-Triples and as Turtle.

Usage: gen_rdf.py <out.nt> <out.ttl> <statements>
Subjects carry 10 predicates each (a type, literals with language tags and
datatypes, links to other subjects).
"""
import sys

nt_path, ttl_path, count = sys.argv[1], sys.argv[2], int(sys.argv[3])
NS = "http://example.org/bench#"
with open(nt_path, "w", encoding="utf-8", newline="\n") as nt, open(ttl_path, "w", encoding="utf-8", newline="\n") as ttl:
    ttl.write(f"@prefix ex: <{NS}> .\n@prefix xsd: <http://www.w3.org/2001/XMLSchema#> .\n\n")
    written = 0
    s = 0
    while written < count:
        subj = f"item{s}"
        rows = [
            ("type", f"<{NS}Item>", "a ex:Item"),
            ("name", f'"Item number {s}"', f'ex:name "Item number {s}"'),
            ("label", f'"Ding {s}"@de', f'ex:label "Ding {s}"@de'),
            ("size", f'"{s % 977}"^^<http://www.w3.org/2001/XMLSchema#int>', f'ex:size "{s % 977}"^^xsd:int'),
            ("next", f"<{NS}item{s + 1}>", f"ex:next ex:item{s + 1}"),
            ("note", f'"a note, with \\"quotes\\" and # marks {s}"', f'ex:note "a note, with \\"quotes\\" and # marks {s}"'),
            ("group", f'"g{s % 13}"', f'ex:group "g{s % 13}"'),
            ("price", f'"{s % 1000}.{s % 100:02d}"^^<http://www.w3.org/2001/XMLSchema#decimal>', f'ex:price "{s % 1000}.{s % 100:02d}"^^xsd:decimal'),
            ("code", f'"C-{s:08d}"', f'ex:code "C-{s:08d}"'),
            ("seen", f'"2024-01-{s % 28 + 1:02d}"^^<http://www.w3.org/2001/XMLSchema#date>', f'ex:seen "2024-01-{s % 28 + 1:02d}"^^xsd:date'),
        ][: count - written]
        for i, (p, o_nt, _) in enumerate(rows):
            pred = "http://www.w3.org/1999/02/22-rdf-syntax-ns#type" if p == "type" else NS + p
            nt.write(f"<{NS}{subj}> <{pred}> {o_nt} .\n")
        ttl.write(f"ex:{subj}\n")
        for i, (_, _, t) in enumerate(rows):
            ttl.write(f"    {t} {'.' if i == len(rows) - 1 else ';'}\n")
        written += len(rows)
        s += 1
