#!/usr/bin/env python3
"""Writes the files of the conversion benchmark into a folder:
  rows1m.csv   1 M rows x 10 columns (gen_csv.py)
  quoted1m.csv 1 M rows x 10 columns, every value quoted, many with doubled quotes
  wide1000.csv 20 k rows x 1,000 columns
  narrow10m.csv 10 M rows x 1 column
  rows5m.csv   5 M rows x 10 columns (gen_csv.py)
Existing files are kept."""
import os
import random
import subprocess
import sys

folder = sys.argv[1]
scale = float(sys.argv[2]) if len(sys.argv) > 2 else 1.0
os.makedirs(folder, exist_ok=True)
here = os.path.dirname(os.path.abspath(__file__))


def path(name):
    return os.path.join(folder, name)


def gen_csv(name, rows):
    if not os.path.exists(path(name)):
        subprocess.run([sys.executable, os.path.join(here, "gen_csv.py"), path(name), str(rows)], check=True)


gen_csv("rows1m.csv", int(1_000_000 * scale))

if not os.path.exists(path("quoted1m.csv")):
    rnd = random.Random(7)
    words = ["alpha", 'say ""yes""', "a, b", "Grüße", "line ""x"" end", "plain", "東京", "z"]
    with open(path("quoted1m.csv"), "w", encoding="utf-8", newline="") as f:
        f.write(",".join(f'"Col{i}"' for i in range(10)) + "\r\n")
        pool = [",".join(f'"{rnd.choice(words)} {rnd.randint(0, 999)}"' for _ in range(10)) + "\r\n"
                for _ in range(5000)]
        for i in range(int(1_000_000 * scale)):
            f.write(pool[i % len(pool)])

if not os.path.exists(path("wide1000.csv")):
    rnd = random.Random(9)
    with open(path("wide1000.csv"), "w", encoding="utf-8", newline="") as f:
        f.write(",".join(f"C{i}" for i in range(1000)) + "\r\n")
        pool = [",".join(str(rnd.randint(0, 99999)) if c % 3 else f"v{rnd.randint(0, 999)}" for c in range(1000)) + "\r\n"
                for _ in range(200)]
        for i in range(int(20_000 * scale)):
            f.write(pool[i % len(pool)])

if not os.path.exists(path("narrow10m.csv")):
    with open(path("narrow10m.csv"), "w", encoding="utf-8", newline="") as f:
        f.write("Value\r\n")
        n = int(10_000_000 * scale)
        step = 100_000
        for start in range(0, n, step):
            f.write("".join(f"{i * 7919 % 1000003}\r\n" for i in range(start, min(n, start + step))))

gen_csv("rows5m.csv", int(5_000_000 * scale))
