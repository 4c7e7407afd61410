#!/usr/bin/python3
""".xls workbooks made by other programs, and what other programs read in them.

  make OUT            write OUT/source.xlsx (openpyxl) and from it OUT/libreoffice.xls,
                      OUT/gnumeric.xls, OUT/gnumeric-biff5.xls (Excel 5.0/95), OUT/date1904.xls, OUT/edges.xls (65,536 rows,
                      256 columns), OUT/encrypted.xls (LibreOffice, password "Secret 1"),
                      and OUT/xlwt.xls (xlwt); files already made are kept
  dump FILE           JSON: every sheet's cells as xlrd reads them
  csv TOOL FILE OUT   the first sheet as CSV made by TOOL (libreoffice or gnumeric), values as shown
  csvpw FILE PW OUT   the first sheet of an encrypted FILE as LibreOffice reads it with password PW
"""
import datetime, json, os, shutil, subprocess, sys, tempfile, time

PASSWORD = 'Secret 1'


def table():
    """Rows of the main sheet: (value, number format or None)."""
    big = 1.7976931348623157e308
    rows = [
        [('Numbers', None), (0, None), (-1, None), (1.5, None), (1e-300, None), (big, None), (-big, None),
         (2 ** 53, None), (-2.5e-10, None), (123456789012, None), (0.1, '0.000')],
        [('Texts', None), ('Grüße', None), ('日本語', None), ('😀 non-BMP', None), (' lead and trail ', None),
         ('line\nbreak', None), ('x' * 32767, None)],
        [('Booleans', None), (True, None), (False, None)],
        [('Dates', None), (datetime.datetime(2024, 2, 29, 13, 45), 'yyyy-mm-dd hh:mm'),
         (datetime.datetime(1900, 3, 1), 'yyyy-mm-dd'), (datetime.datetime(9999, 12, 31), 'yyyy-mm-dd')],
        [('Formulas', None), ('=1+2', None), ('="a"&"b"', None), ('=1=1', None), ('=1/0', None)],
    ]
    # Enough distinct strings for the shared strings to go on in CONTINUE records.
    for i in range(600):
        rows.append([('row %d: %s' % (i, 'ä' if i % 7 == 0 else 'a') * 3, None), (i * 1.25, None)])
    return rows


def make_source(path):
    import openpyxl
    wb = openpyxl.Workbook()
    ws = wb.active
    ws.title = 'Main'
    for r, row in enumerate(table(), 1):
        for c, (v, fmt) in enumerate(row, 1):
            cell = ws.cell(row=r, column=c, value=v)
            if fmt:
                cell.number_format = fmt
    ws.merge_cells('H3:I4')
    ws.freeze_panes = 'B2'
    ws.column_dimensions['A'].width = 30
    second = wb.create_sheet('Second sheet')
    second['A1'] = 'only'
    second['B2'] = 42
    ws['L1'] = 'link'
    ws['L1'].hyperlink = 'https://example.org/a?b=c'
    hidden = wb.create_sheet('Hidden')
    hidden['A1'] = 'h'
    hidden.sheet_state = 'hidden'
    wb.save(path)


def soffice(out, args):
    profile = 'file://' + os.path.join(os.path.abspath(out), 'lo-profile')
    subprocess.run(['soffice', '-env:UserInstallation=' + profile, '--headless', '--norestore', *args],
                   check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=300)


class Office:
    """A LibreOffice answering on a pipe, for loads and stores with properties (passwords)."""

    def __init__(self, out):
        import uno
        self.uno = uno
        pipe = 'quorlane_xls_%d' % os.getpid()
        profile = 'file://' + os.path.join(os.path.abspath(out), 'lo-profile-uno')
        self.proc = subprocess.Popen(['soffice', '-env:UserInstallation=' + profile, '--headless', '--norestore',
                                      '--accept=pipe,name=%s;urp;' % pipe],
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        local = uno.getComponentContext()
        resolver = local.ServiceManager.createInstanceWithContext('com.sun.star.bridge.UnoUrlResolver', local)
        ctx = None
        for _ in range(240):
            try:
                ctx = resolver.resolve('uno:pipe,name=%s;urp;StarOffice.ComponentContext' % pipe)
                break
            except Exception:
                time.sleep(0.5)
        if ctx is None:
            self.proc.kill()
            raise SystemExit('soffice did not answer on its pipe')
        self.desktop = ctx.ServiceManager.createInstanceWithContext('com.sun.star.frame.Desktop', ctx)

    def prop(self, name, value):
        from com.sun.star.beans import PropertyValue
        p = PropertyValue()
        p.Name, p.Value = name, value
        return p

    def convert(self, source, target, load_props, store_props):
        url = self.uno.systemPathToFileUrl
        doc = self.desktop.loadComponentFromURL(url(os.path.abspath(source)), '_blank', 0,
                                                tuple([self.prop('Hidden', True)] + load_props))
        if doc is None:
            raise SystemExit('LibreOffice could not open ' + source)
        doc.storeToURL(url(os.path.abspath(target)), tuple(store_props))
        doc.close(True)

    def close(self):
        try:
            self.desktop.terminate()
        except Exception:
            pass
        try:
            self.proc.wait(timeout=30)
        except subprocess.TimeoutExpired:
            self.proc.kill()


def encrypted(out, source, target):
    office = Office(out)
    try:
        office.convert(source, target, [], [office.prop('FilterName', 'MS Excel 97'),
                                            office.prop('Password', PASSWORD)])
    finally:
        office.close()


def csv_with_password(path, password, out):
    """The first sheet of an encrypted workbook as LibreOffice reads it with the password."""
    os.makedirs(out, exist_ok=True)
    target = os.path.join(out, os.path.splitext(os.path.basename(path))[0] + '.csv')
    office = Office(out)
    try:
        office.convert(path, target, [office.prop('Password', password)],
                       [office.prop('FilterName', 'Text - txt - csv (StarCalc)'),
                        office.prop('FilterOptions', '44,34,76,1')])
    finally:
        office.close()
    with open(target, encoding='utf-8') as f:
        sys.stdout.write(f.read())


def make_xlwt(path):
    import xlwt
    wb = xlwt.Workbook(encoding='utf-8')
    ws = wb.add_sheet('Main')
    fmts = {}
    for r, row in enumerate(table()):
        for c, (v, fmt) in enumerate(row):
            if isinstance(v, str) and v.startswith('='):
                continue  # xlwt keeps no cached results
            if isinstance(v, str) and len(v) > 32767:
                v = v[:32767]
            if fmt:
                style = fmts.setdefault(fmt, xlwt.easyxf(num_format_str=fmt))
                ws.write(r, c, v, style)
            else:
                ws.write(r, c, v)
    ws.write(4, 5, xlwt.Formula('1/0'))
    wb.add_sheet('Second sheet').write(1, 1, 42)
    wb.save(path)


def make(out):
    os.makedirs(out, exist_ok=True)
    source = os.path.join(out, 'source.xlsx')
    if not os.path.exists(source):
        make_source(source)
    lo = os.path.join(out, 'libreoffice.xls')
    if not os.path.exists(lo):
        with tempfile.TemporaryDirectory() as d:
            soffice(out, ['--convert-to', 'xls:MS Excel 97', '--outdir', d, source])
            shutil.move(os.path.join(d, 'source.xls'), lo)
    gn = os.path.join(out, 'gnumeric.xls')
    if not os.path.exists(gn):
        subprocess.run(['ssconvert', '-T', 'Gnumeric_Excel:excel_biff8', source, gn], check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=300)
    g5 = os.path.join(out, 'gnumeric-biff5.xls')
    if not os.path.exists(g5):
        subprocess.run(['ssconvert', '-T', 'Gnumeric_Excel:excel_biff7', source, g5], check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=300)
    edges = os.path.join(out, 'edges.xls')
    if not os.path.exists(edges):
        import openpyxl
        wb = openpyxl.Workbook()
        ws = wb.active
        ws.title = 'Edges'
        for r in range(1, 65537):
            ws.cell(row=r, column=1, value=r)
        for c in range(2, 257):
            ws.cell(row=1, column=c, value='c%d' % c)
        src = os.path.join(out, 'edges.xlsx')
        wb.save(src)
        with tempfile.TemporaryDirectory() as d:
            soffice(out, ['--convert-to', 'xls:MS Excel 97', '--outdir', d, src])
            shutil.move(os.path.join(d, 'edges.xls'), edges)
    d1904 = os.path.join(out, 'date1904.xls')
    if not os.path.exists(d1904):
        import openpyxl
        from openpyxl.utils.datetime import CALENDAR_MAC_1904
        wb = openpyxl.Workbook()
        wb.epoch = CALENDAR_MAC_1904
        ws = wb.active
        ws.title = '1904'
        ws['A1'] = datetime.datetime(2024, 2, 29, 13, 45)
        ws['A1'].number_format = 'yyyy-mm-dd hh:mm'
        ws['A2'] = datetime.datetime(1904, 1, 2)
        ws['A2'].number_format = 'yyyy-mm-dd'
        src = os.path.join(out, 'date1904.xlsx')
        wb.save(src)
        with tempfile.TemporaryDirectory() as d:
            soffice(out, ['--convert-to', 'xls:MS Excel 97', '--outdir', d, src])
            shutil.move(os.path.join(d, 'date1904.xls'), d1904)
    xw = os.path.join(out, 'xlwt.xls')
    if not os.path.exists(xw):
        make_xlwt(xw)
    enc = os.path.join(out, 'encrypted.xls')
    if not os.path.exists(enc):
        encrypted(out, source, enc)


def dump(path):
    import xlrd
    book = xlrd.open_workbook(path, formatting_info=True)
    sheets = []
    for s in book.sheets():
        cells = []
        for r in range(s.nrows):
            for c in range(s.ncols):
                cell = s.cell(r, c)
                if cell.ctype in (xlrd.XL_CELL_EMPTY, xlrd.XL_CELL_BLANK):
                    continue
                fmt = book.format_map[book.xf_list[cell.xf_index].format_key]
                value = repr(cell.value) if cell.ctype in (xlrd.XL_CELL_NUMBER, xlrd.XL_CELL_DATE) else cell.value
                kind = {1: 'text', 2: 'number', 3: 'number', 4: 'boolean', 5: 'error'}[cell.ctype]
                if kind == 'boolean':
                    value = bool(cell.value)
                cells.append([r, c, kind, value, fmt.format_str if fmt.format_key >= 164 else ''])
        links = ['%d,%d %s' % (h.frowx, h.fcolx, h.url_or_path) for h in s.hyperlink_list]
        sheets.append({'name': s.name, 'visibility': s.visibility, 'cells': cells, 'hyperlinks': links,
                       'merged': [list(m) for m in s.merged_cells]})
    json.dump({'datemode': book.datemode, 'sheets': sheets}, sys.stdout, ensure_ascii=True)


def to_csv(tool, path, out):
    os.makedirs(out, exist_ok=True)
    target = os.path.join(out, os.path.splitext(os.path.basename(path))[0] + '.csv')
    if os.path.exists(target):
        os.remove(target)
    if tool == 'libreoffice':
        soffice(out, ['--convert-to', 'csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,true,false',
                      '--outdir', out, path])
    else:
        subprocess.run(['ssconvert', '-T', 'Gnumeric_stf:stf_assistant', '-O', 'separator=, format=preserve',
                        path, target], check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=300)
    with open(target, encoding='utf-8') as f:
        sys.stdout.write(f.read())


if __name__ == '__main__':
    cmd = sys.argv[1]
    if cmd == 'make':
        make(sys.argv[2])
    elif cmd == 'dump':
        dump(sys.argv[2])
    elif cmd == 'csvpw':
        csv_with_password(sys.argv[2], sys.argv[3], sys.argv[4])
    elif cmd == 'csv':
        to_csv(sys.argv[2], sys.argv[3], sys.argv[4])
    else:
        raise SystemExit(__doc__)
