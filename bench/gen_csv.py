#!/usr/bin/env python3
"""Writes a delimited-text benchmark file: a header and N rows of 10 columns with
quoted values, embedded delimiters and quotes, non-ASCII text, dates and numbers."""
import csv
import random
import sys

rows = int(sys.argv[2]) if len(sys.argv) > 2 else 1_000_000
out = sys.argv[1]
rnd = random.Random(42)
names = ["Müller, Jürgen", "Zoë Ødegaard", 'O"Brien', "Łukasz Wróbel", "渡辺 さくら", "François", "Ana", "Bob Smith"]
cities = ["München", "Tromsø", "Dublin", "Kraków", "東京", "Besançon", "Lisboa", "New York"]
notes = ["", "paid", 'said "hi"', "a, b and c", "ünïcödé", "plain text note", "x"]
with open(out, "w", newline="", encoding="utf-8") as f:
    w = csv.writer(f, quoting=csv.QUOTE_MINIMAL, lineterminator="\r\n")
    w.writerow(["Id", "Name", "City", "OrderDate", "ShipTime", "Amount", "Qty", "Rate", "Flag", "Note"])
    for i in range(rows):
        w.writerow([
            i + 1,
            rnd.choice(names),
            rnd.choice(cities),
            f"20{rnd.randint(10, 29)}-{rnd.randint(1, 12):02d}-{rnd.randint(1, 28):02d}",
            f"{rnd.randint(0, 23):02d}:{rnd.randint(0, 59):02d}:{rnd.randint(0, 59):02d}",
            f"{rnd.uniform(-10000, 10000):.2f}",
            rnd.randint(0, 500),
            f"{rnd.random():.6f}",
            rnd.choice(["Y", "N"]),
            rnd.choice(notes),
        ])
