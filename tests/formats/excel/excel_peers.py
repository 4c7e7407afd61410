#!/usr/bin/python3
"""Workbooks written by other programs, and those programs' own readings.

make DIR
    Writes one workbook of the same sheets through every producer into DIR/books
    and each producer's reading of it (sheets as shown, one CSV per sheet) into
    DIR/expect/<book>/<sheet>.csv. openpyxl, xlsxwriter and exceljs have no
    reader that applies number formats; their books are read by LibreOffice.
readall OUTDIR BOOK...
    One CSV per sheet of each BOOK as every reader of its kind reads it
    (.xlsx: openpyxl, exceljs; .xls: xlrd; both: Gnumeric, SheetJS, LibreOffice)
    into OUTDIR/<reader>_<book>/<sheet>.csv.

exceljs and xlsx (SheetJS) are the npm packages of scripts/install-test-peers.sh.
"""
import csv
import json
import os
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'support'))
import peers  # noqa: E402

ORDERS_FORMATS = {2: '#,##0.00', 3: '0%', 4: 'yyyy-mm-dd'}


def serial(y, m, d):
    import datetime
    return (datetime.date(y, m, d) - datetime.date(1899, 12, 30)).days


# Sheets of one workbook: name -> rows of cells {"t": n|s|b, "v": ..., "z": format} or None.
def sheets():
    orders = [['OrderID', 'Customer', 'Amount', 'Share', 'OrderDate', 'Paid'],
              [1, 'Zo\u00eb \U0001F600', 2.5, 0.25, serial(2024, 3, 5), True],
              [2, 'a, "b"', 1234567.891, 0.076, serial(1999, 12, 31), False],
              [3, 'two\nlines', -7.25, 1, serial(2024, 2, 29), True],
              [4, '', 0.1, None, None, None],
              [42, 'x', 0, 0.5, serial(1970, 1, 1), False]]
    notes = [['NoteID', 'Text'], [1, 'first'], [2, 'second']]
    wide = [['w%d' % i for i in range(1, 9)], list(range(1, 9)), list(range(9, 17))]

    def cells(rows, formats):
        out = []
        for r, row in enumerate(rows):
            line = []
            for c, v in enumerate(row):
                if v is None or v == '':
                    line.append(None)
                elif isinstance(v, bool):
                    line.append({'t': 'b', 'v': v})
                elif isinstance(v, (int, float)):
                    cell = {'t': 'n', 'v': v}
                    if r > 0 and c in formats:
                        cell['z'] = formats[c]
                    line.append(cell)
                else:
                    line.append({'t': 's', 'v': v})
            out.append(line)
        return out
    return [('Orders', cells(orders, ORDERS_FORMATS)), ('Notes', cells(notes, {})),
            ('Empty', []), ('Wide', cells(wide, {}))]


def run(args, **kw):
    p = subprocess.run(args, stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=600, **kw)
    if p.returncode != 0:
        sys.exit('%s failed: %s' % (args[0], p.stderr.decode(errors='replace')))
    return p.stdout


def node(script, *args):
    return run(['node', '-e', script, '--'] + list(args), env=peers.node_env())


def write_openpyxl(path):
    import openpyxl
    b = openpyxl.Workbook()
    b.remove(b.active)
    for name, rows in sheets():
        s = b.create_sheet(name)
        for r, row in enumerate(rows, 1):
            for c, cell in enumerate(row, 1):
                if cell:
                    x = s.cell(r, c, cell['v'])
                    if 'z' in cell:
                        x.number_format = cell['z']
    b.save(path)


def write_xlsxwriter(path):
    import xlsxwriter
    b = xlsxwriter.Workbook(path)
    formats = {}
    for name, rows in sheets():
        s = b.add_worksheet(name)
        for r, row in enumerate(rows):
            for c, cell in enumerate(row):
                if not cell:
                    continue
                if cell['t'] == 's':
                    s.write_string(r, c, cell['v'])
                elif cell['t'] == 'b':
                    s.write_boolean(r, c, cell['v'])
                elif 'z' in cell:
                    f = formats.setdefault(cell['z'], b.add_format({'num_format': cell['z']}))
                    s.write_number(r, c, cell['v'], f)
                else:
                    s.write_number(r, c, cell['v'])
    b.close()


EXCELJS_WRITE = r'''
const E = require('exceljs'); const [spec, out] = process.argv.slice(1);
const b = new E.Workbook();
for (const [name, rows] of JSON.parse(spec)) {
  const s = b.addWorksheet(name);
  rows.forEach((row, r) => row.forEach((cell, c) => {
    if (!cell) return;
    const x = s.getCell(r + 1, c + 1); x.value = cell.v; if (cell.z) x.numFmt = cell.z;
  }));
}
b.xlsx.writeFile(out).catch(e => { console.error(e); process.exit(1); });
'''

SHEETJS_WRITE = r'''
const X = require('xlsx'); const [spec, out, type] = process.argv.slice(1);
const b = X.utils.book_new();
for (const [name, rows] of JSON.parse(spec)) {
  const s = {}; let w = 0;
  rows.forEach((row, r) => row.forEach((cell, c) => {
    if (!cell) return; s[X.utils.encode_cell({r, c})] = Object.assign({}, cell); w = Math.max(w, c + 1);
  }));
  if (rows.length) s['!ref'] = X.utils.encode_range({s: {r: 0, c: 0}, e: {r: rows.length - 1, c: w - 1}});
  X.utils.book_append_sheet(b, s, name);
}
X.writeFile(b, out, {bookType: type});
'''

SHEETJS_READ = r'''
const X = require('xlsx'); const fs = require('fs'); const [book, out] = process.argv.slice(1);
const b = X.readFile(book);
for (const n of b.SheetNames) fs.writeFileSync(out + '/' + n + '.csv', X.utils.sheet_to_csv(b.Sheets[n]) + '\n');
'''

EXCELJS_READ = r'''
const E = require('exceljs'); const fs = require('fs'); const [book, out] = process.argv.slice(1);
const q = t => /[",\r\n]/.test(t) ? '"' + t.replace(/"/g, '""') + '"' : t;
new E.Workbook().xlsx.readFile(book).then(b => b.eachSheet(s => {
  let lines = []; const w = s.columnCount;
  for (let r = 1; r <= s.rowCount; ++r) {
    const row = []; for (let c = 1; c <= w; ++c) row.push(q(s.getCell(r, c).text)); lines.push(row.join(','));
  }
  fs.writeFileSync(out + '/' + s.name + '.csv', lines.map(l => l + '\n').join(''));
})).catch(e => { console.error(e); process.exit(1); });
'''


def write_csv(path, rows):
    with open(path, 'w', newline='', encoding='utf-8') as f:
        csv.writer(f, lineterminator='\n').writerows(rows)


def text(v):
    if isinstance(v, float) and v.is_integer():
        v = int(v)
    if isinstance(v, bool):
        return 'TRUE' if v else 'FALSE'
    return '' if v is None else str(v)


def libreoffice(books, outs, profile):
    """Every sheet of every book as shown, in one LibreOffice run: outs[i]/<sheet>.csv."""
    tmp = outs[0] + '.lo'
    os.makedirs(tmp, exist_ok=True)
    peers.soffice(['-env:UserInstallation=file://' + profile, '--convert-to',
                   'csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,true,false,false,-1', '--outdir', tmp] +
                  books, timeout=600)
    for book, out in zip(books, outs):
        os.makedirs(out, exist_ok=True)
        base = os.path.splitext(os.path.basename(book))[0] + '-'
        for f in os.listdir(tmp):
            if f.startswith(base):
                shutil.move(os.path.join(tmp, f), os.path.join(out, f[len(base):]))
    shutil.rmtree(tmp)


def read(reader, book, out, profile):
    os.makedirs(out, exist_ok=True)
    if reader == 'libreoffice':
        libreoffice([book], [out], profile)
    elif reader == 'gnumeric':
        # As shown; Gnumeric shows a minus as U+2212, which Excel shows as "-".
        run(['ssconvert', '-S', '-O', 'format=preserve', '-T', 'Gnumeric_stf:stf_assistant', book, out + '/%s.csv'])
        for f in os.listdir(out):
            p = os.path.join(out, f)
            with open(p, encoding='utf-8') as h:
                t = h.read().replace('\u2212', '-')
            with open(p, 'w', encoding='utf-8') as h:
                h.write(t)
    elif reader == 'sheetjs':
        node(SHEETJS_READ, book, out)
    elif reader == 'exceljs':
        node(EXCELJS_READ, book, out)
    elif reader == 'openpyxl':
        import openpyxl
        for s in openpyxl.load_workbook(book).worksheets:
            write_csv(os.path.join(out, s.title + '.csv'), [[text(v) for v in r] for r in s.iter_rows(values_only=True)])
    elif reader == 'xlrd':
        import xlrd
        for s in xlrd.open_workbook(book).sheets():
            write_csv(os.path.join(out, s.name + '.csv'), [[text(v) for v in s.row_values(r)] for r in range(s.nrows)])
    else:
        sys.exit('unknown reader ' + reader)


def readall(out, books):
    """Every book through every reader of its kind: out/<reader>_<base>/<sheet>.csv."""
    profile = os.path.join(out, 'profile')
    for book in books:
        base = os.path.splitext(os.path.basename(book))[0]
        kinds = ['xlrd'] if book.lower().endswith('.xls') else ['openpyxl', 'exceljs']
        for reader in kinds + ['gnumeric', 'sheetjs']:
            read(reader, book, os.path.join(out, reader + '_' + base), profile)
    libreoffice(books, [os.path.join(out, 'libreoffice_' + os.path.splitext(os.path.basename(b))[0]) for b in books],
                profile)


def make(d):
    books = os.path.join(d, 'books')
    profile = os.path.join(d, 'profile')
    for old in ('books', 'expect'):
        shutil.rmtree(os.path.join(d, old), ignore_errors=True)
    os.makedirs(books, exist_ok=True)
    spec = json.dumps(sheets())
    src = os.path.join(d, 'source.xlsx')
    write_openpyxl(src)
    write_openpyxl(os.path.join(books, 'openpyxl.xlsx'))
    write_xlsxwriter(os.path.join(books, 'xlsxwriter.xlsx'))
    node(EXCELJS_WRITE, spec, os.path.join(books, 'exceljs.xlsx'))
    node(SHEETJS_WRITE, spec, os.path.join(books, 'sheetjs.xlsx'), 'xlsx')
    node(SHEETJS_WRITE, spec, os.path.join(books, 'sheetjs_xls.xls'), 'biff8')
    for ext, kind in (('xlsx', 'Calc MS Excel 2007 XML'), ('xls', 'MS Excel 97')):
        tmp = os.path.join(d, 'lo_' + ext)
        peers.soffice(['-env:UserInstallation=file://' + profile, '--convert-to', ext + ':' + kind,
                       '--outdir', tmp, src], timeout=600)
        shutil.move(os.path.join(tmp, 'source.' + ext), os.path.join(books, 'libreoffice_%s.%s' % (ext, ext)))
    run(['ssconvert', '-T', 'Gnumeric_Excel:xlsx2', src, os.path.join(books, 'gnumeric_xlsx.xlsx')])
    run(['ssconvert', '-T', 'Gnumeric_Excel:excel_biff8', src, os.path.join(books, 'gnumeric_xls.xls')])
    by_lo = []
    for f in sorted(os.listdir(books)):
        base = os.path.splitext(f)[0]
        reader = base.split('_')[0]
        if base == 'libreoffice_xls':
            # LibreOffice shows the booleans of an .xls file as 1 and 0 (it
            # imports them as numbers); Excel and Gnumeric show TRUE and FALSE.
            reader = 'gnumeric'
        if reader in ('gnumeric', 'sheetjs'):
            read(reader, os.path.join(books, f), os.path.join(d, 'expect', base), profile)
        else:
            by_lo.append(f)
    libreoffice([os.path.join(books, f) for f in by_lo],
                [os.path.join(d, 'expect', os.path.splitext(f)[0]) for f in by_lo], profile)


if __name__ == '__main__':
    if sys.argv[1] == 'make':
        make(sys.argv[2])
    elif sys.argv[1] == 'readall':
        readall(sys.argv[2], sys.argv[3:])
