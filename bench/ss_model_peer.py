#!/usr/bin/python3
"""The same cell work in openpyxl: set and read back numeric and string cells."""
import resource
import sys
import time

import openpyxl

numeric = int(sys.argv[1]) if len(sys.argv) > 1 else 1000000
strings = int(sys.argv[2]) if len(sys.argv) > 2 else 100000
cols = 100


def rss_kb():
    with open("/proc/self/status") as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    return 0


wb = openpyxl.Workbook()
ws = wb.active
r0 = rss_kb()
t = time.time()
for i in range(numeric):
    ws.cell(row=i // cols + 1, column=i % cols + 1, value=i * 1.1)
set_time = time.time() - t
r1 = rss_kb()
t = time.time()
total = 0.0
for row in ws.iter_rows(values_only=True):
    for v in row:
        total += v
print("openpyxl numeric: %d cells set in %.2f s, read back in %.2f s, %.1f bytes per cell"
      % (numeric, set_time, time.time() - t, (r1 - r0) * 1024.0 / max(numeric, 1)))
ws2 = wb.create_sheet()
r0 = rss_kb()
t = time.time()
for i in range(strings):
    ws2.cell(row=i // cols + 1, column=i % cols + 1, value="text %d" % i)
set_time = time.time() - t
r1 = rss_kb()
t = time.time()
chars = sum(len(v) for row in ws2.iter_rows(values_only=True) for v in row)
print("openpyxl strings: %d set in %.2f s, read back in %.2f s, %.1f bytes per cell"
      % (strings, set_time, time.time() - t, (r1 - r0) * 1024.0 / max(strings, 1)))
