#!/usr/bin/env python3
"""Writes n records of 10 members (or the first m of them) as JSON Lines (one
object a line) or as one JSON document holding an array of the records.
Usage: gen_json.py <out> <n> lines|document [m]"""
import json
import random
import sys

out, n, layout = sys.argv[1], int(sys.argv[2]), sys.argv[3]
members = int(sys.argv[4]) if len(sys.argv) > 4 else 10
rnd = random.Random(7)
cities = ["Oslo", "Zürich", "São Paulo", "Kraków", "東京", "Reykjavík", "Nairobi", "Lima"]
words = ["alpha", "beta", "gamma", "delta \"quoted\"", "eps, comma", "zeta\nline", "eta", "theta"]


def record(i):
    r = {
        "id": i,
        "name": "customer %d %s" % (i, rnd.choice(words)),
        "city": rnd.choice(cities),
        "amount": round(rnd.uniform(-1000, 100000), 2),
        "active": rnd.random() < 0.5,
        "joined": "20%02d-%02d-%02dT%02d:%02d:00Z" % (rnd.randint(0, 25), rnd.randint(1, 12), rnd.randint(1, 28),
                                                     rnd.randint(0, 23), rnd.randint(0, 59)),
        "score": rnd.randint(0, 10**9),
        "note": None if rnd.random() < 0.2 else "note " + "x" * rnd.randint(0, 40),
        "code": "%08X" % rnd.getrandbits(32),
        "ratio": rnd.random(),
    }
    return dict(list(r.items())[:members])


with open(out, "w", encoding="utf-8") as f:
    if layout == "lines":
        for i in range(n):
            f.write(json.dumps(record(i), ensure_ascii=False) + "\n")
    else:
        f.write("[\n")
        for i in range(n):
            f.write((",\n" if i else "") + json.dumps(record(i), ensure_ascii=False))
        f.write("\n]\n")
