#!/usr/bin/python3
"""Excel 2.1, 3.0 and 4.0 worksheet files and Excel 4.0 workbooks written
record by record from the file format's layouts, and what Gnumeric reads in them.

  make OUT      write OUT/biff2.xls, OUT/biff3.xls, OUT/biff4.xls, and the
                workbooks OUT/biff4w.xls (sheets listed by name, in file order)
                and OUT/biff4w-placed.xls (listed with their positions, laid
                out in another order, with a chart sheet among them)
  cells FILE    JSON: [row, column, text] of every cell as Gnumeric's ssconvert shows it (CSV)
  sheets FILE   JSON: the same for every sheet, one list per sheet
"""
import csv, io, json, os, struct, subprocess, sys, tempfile

TEXT = 'café €5'


def rec(rid, body):
    return struct.pack('<HH', rid, len(body)) + body


def biff2():
    attr = b'\x00\x00\x00'
    cell = lambda r, c: struct.pack('<HH', r, c) + attr
    out = rec(0x0009, struct.pack('<HH', 0x0002, 0x0010))
    out += rec(0x0042, struct.pack('<H', 1252))
    out += rec(0x0031, struct.pack('<HH', 200, 0) + bytes([5]) + b'Arial')
    out += rec(0x001E, bytes([7]) + b'General')
    out += rec(0x0043, bytes([0, 0, 0, 0]))
    out += rec(0x0000, struct.pack('<HHHH', 0, 6, 0, 3))
    out += rec(0x0004, cell(0, 0) + bytes([4]) + b'Name')
    out += rec(0x0004, cell(0, 1) + bytes([5]) + b'Value')
    enc = TEXT.encode('cp1252')
    out += rec(0x0004, cell(1, 0) + bytes([len(enc)]) + enc)
    out += rec(0x0002, cell(1, 1) + struct.pack('<H', 42))
    out += rec(0x0003, cell(2, 0) + struct.pack('<d', 3.25))
    out += rec(0x0005, cell(2, 1) + bytes([1, 0]))
    out += rec(0x0005, cell(3, 0) + bytes([0x07, 1]))
    # =7 with its value; ="abc" whose text follows in STRING
    out += rec(0x0006, cell(3, 1) + struct.pack('<d', 7.0) + bytes([0, 3, 0x1E]) + struct.pack('<H', 7))
    out += rec(0x0006, cell(4, 0) + bytes([0, 0, 0, 0, 0, 0, 0xFF, 0xFF]) + bytes([0, 5, 0x17, 3]) + b'abc')
    out += rec(0x0007, bytes([3]) + b'abc')
    out += rec(0x0001, cell(4, 1))
    out += rec(0x0003, cell(5, 2) + struct.pack('<d', -123456.5))
    out += rec(0x000A, b'')
    return out


def biff34(version):
    bof = 0x0209 if version == 3 else 0x0409
    cell = lambda r, c: struct.pack('<HHH', r, c, 0)
    out = rec(bof, struct.pack('<HHH', version << 8, 0x0010, 0))
    out += rec(0x0042, struct.pack('<H', 1252))
    out += rec(0x0231, struct.pack('<HHH', 200, 0, 0x7FFF) + bytes([5]) + b'Arial')
    if version == 4:
        out += rec(0x041E, struct.pack('<H', 0) + bytes([7]) + b'General')
    else:
        out += rec(0x001E, bytes([7]) + b'General')
    out += rec(0x0243 if version == 3 else 0x0443, bytes(12))
    out += rec(0x0200, struct.pack('<HHHHH', 0, 6, 0, 3, 0))
    out += rec(0x0204, cell(0, 0) + struct.pack('<H', 4) + b'Name')
    out += rec(0x0204, cell(0, 1) + struct.pack('<H', 5) + b'Value')
    enc = TEXT.encode('cp1252')
    out += rec(0x0204, cell(1, 0) + struct.pack('<H', len(enc)) + enc)
    out += rec(0x027E, cell(1, 1) + struct.pack('<I', (42 << 2) | 2))
    out += rec(0x0203, cell(2, 0) + struct.pack('<d', 3.25))
    out += rec(0x0205, cell(2, 1) + bytes([1, 0]))
    out += rec(0x0205, cell(3, 0) + bytes([0x07, 1]))
    fid = 0x0206 if version == 3 else 0x0406
    out += rec(fid, cell(3, 1) + struct.pack('<d', 7.0) + struct.pack('<HH', 0, 3) + bytes([0x1E]) + struct.pack('<H', 7))
    out += rec(fid, cell(4, 0) + bytes([0, 0, 0, 0, 0, 0, 0xFF, 0xFF]) + struct.pack('<HH', 0, 5) + bytes([0x17, 3]) + b'abc')
    out += rec(0x0207, struct.pack('<H', 3) + b'abc')
    out += rec(0x0201, cell(4, 1))
    out += rec(0x0203, cell(5, 2) + struct.pack('<d', -123456.5))
    out += rec(0x000A, b'')
    return out


def biff4_sheet(rows, formats=(), dt=0x0010):
    """A worksheet substream of an Excel 4.0 workbook, with its own font, formats and
    cell formats: XF 0 General, XF k the k-th of formats. rows: (row, col, value, xf)."""
    cell = lambda r, c, xf: struct.pack('<HHH', r, c, xf)
    out = rec(0x0409, struct.pack('<HHH', 0x0400, dt, 0))
    out += rec(0x0231, struct.pack('<HHH', 200, 0, 0x7FFF) + bytes([5]) + b'Arial')
    out += rec(0x041E, struct.pack('<H', 0) + bytes([7]) + b'General')
    for f in formats:
        out += rec(0x041E, struct.pack('<H', 0) + bytes([len(f)]) + f)
    for k in range(len(formats) + 1):
        out += rec(0x0443, bytes([0, k]) + bytes(10))
    for r, c, v, xf in rows:
        if isinstance(v, str):
            enc = v.encode('cp1252')
            out += rec(0x0204, cell(r, c, xf) + struct.pack('<H', len(enc)) + enc)
        else:
            out += rec(0x0203, cell(r, c, xf) + struct.pack('<d', v))
    out += rec(0x000A, b'')
    return out


BIFF4W_SHEETS = [
    ('Data', 0, [(0, 0, 'Name', 0), (0, 1, 'Value', 0), (1, 0, TEXT, 0), (1, 1, 42.0, 0), (2, 1, -7.5, 0)], ()),
    ('Zweite', 0, [(0, 0, 'Zweite', 0), (3, 2, 2.25, 1), (4, 3, 1000.0, 2)], (b'0.00', b'#,##0')),
    ('Hidden', 1, [(0, 0, 'versteckt', 0), (6, 5, 0.5, 1)], (b'0%',)),
]


def biff4w(placed):
    """Without positions: the globals list the sheets (BOUNDSHEET form: options, name)
    and the substreams follow in that order. With positions (BUNDLESHEET): the
    substreams lie in reverse order, a chart sheet and a BUNDLEHEADER among them."""
    head = rec(0x0409, struct.pack('<HHH', 0x0400, 0x0100, 0)) + rec(0x0042, struct.pack('<H', 1252))
    subs = [biff4_sheet(rows, fmts) for _, _, rows, fmts in BIFF4W_SHEETS]
    if not placed:
        g = head
        for name, state, _, _ in BIFF4W_SHEETS:
            g += rec(0x0085, struct.pack('<H', state) + bytes([len(name)]) + name.encode('cp1252'))
        return g + rec(0x000A, b'') + b''.join(subs)
    size = len(head) + sum(4 + 7 + len(n) for n, _, _, _ in BIFF4W_SHEETS) + 4
    chart = biff4_sheet([(0, 0, 'not read', 0)], dt=0x0020)
    body, at = b'', {}
    for i in reversed(range(len(subs))):
        body += rec(0x008F, bytes(4))
        at[i] = size + len(body)
        body += subs[i]
        if i == 1:
            body += chart
    g = head
    for i, (name, state, _, _) in enumerate(BIFF4W_SHEETS):
        g += rec(0x008E, struct.pack('<IH', at[i], state) + bytes([len(name)]) + name.encode('cp1252'))
    g += rec(0x000A, b'')
    assert len(g) == size
    return g + body


def make(out):
    os.makedirs(out, exist_ok=True)
    for name, data in (('biff2.xls', biff2()), ('biff3.xls', biff34(3)), ('biff4.xls', biff34(4)),
                       ('biff4w.xls', biff4w(False)), ('biff4w-placed.xls', biff4w(True))):
        # Written aside and renamed: test processes may make them at the same time.
        fd, tmp = tempfile.mkstemp(dir=out)
        with os.fdopen(fd, 'wb') as f:
            f.write(data)
        os.replace(tmp, os.path.join(out, name))


def csv_cells(target):
    with open(target, encoding='utf-8') as f:
        rows = list(csv.reader(f))
    found = []
    for r, row in enumerate(rows):
        for c, v in enumerate(row):
            if v != '':
                found.append([r, c, v])
    return found


def cells(path):
    with tempfile.TemporaryDirectory() as d:
        target = os.path.join(d, 'out.csv')
        subprocess.run(['ssconvert', '-T', 'Gnumeric_stf:stf_csv', path, target], check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=300)
        json.dump(csv_cells(target), sys.stdout, ensure_ascii=True)


def sheets(path):
    with tempfile.TemporaryDirectory() as d:
        target = os.path.join(d, 'out.csv')
        subprocess.run(['ssconvert', '-S', '-T', 'Gnumeric_stf:stf_csv', path, target], check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=300)
        found, n = [], 0
        while os.path.exists('%s.%d' % (target, n)):
            found.append(csv_cells('%s.%d' % (target, n)))
            n += 1
        json.dump(found, sys.stdout, ensure_ascii=True)


if __name__ == '__main__':
    if sys.argv[1] == 'make':
        make(sys.argv[2])
    elif sys.argv[1] == 'cells':
        cells(sys.argv[2])
    elif sys.argv[1] == 'sheets':
        sheets(sys.argv[2])
