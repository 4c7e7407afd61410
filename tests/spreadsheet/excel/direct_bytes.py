"""Direct-write workbooks for ExcelDirectBytes_test.cpp.

  direct_bytes.py parts A B   every part of A and B, byte by byte: prints the names that differ
  direct_bytes.py read A      every cell of the first sheet as openpyxl reads it, one JSON object a line
"""
import json
import sys
import zipfile


def parts(a, b):
    with zipfile.ZipFile(a) as za, zipfile.ZipFile(b) as zb:
        names = sorted(set(za.namelist()) | set(zb.namelist()))
        for n in names:
            da = za.read(n) if n in za.namelist() else None
            db = zb.read(n) if n in zb.namelist() else None
            if da != db:
                print(n)


def read(path):
    import openpyxl
    wb = openpyxl.load_workbook(path)
    ws = wb.worksheets[0]
    # The cells read, without walking the empty ones of a sheet this wide and high.
    for _, c in sorted(ws._cells.items()):
        v = c.value
        if v is None:
            continue
        if isinstance(v, bool):
            out = {"t": "b", "v": v}
        elif isinstance(v, (int, float)):
            out = {"t": "n", "v": float(v)}
        elif c.data_type == "e":
            out = {"t": "e", "v": v}
        elif hasattr(v, "isoformat"):
            out = {"t": "d", "v": v.isoformat()}
        else:
            out = {"t": "s", "v": str(v)}
        out["r"] = c.coordinate
        if c.data_type == "f":
            out["t"] = "f"
        print(json.dumps(out, ensure_ascii=True))


if __name__ == "__main__":
    if sys.argv[1] == "parts":
        parts(sys.argv[2], sys.argv[3])
    else:
        read(sys.argv[2])
