#!/usr/bin/python3
"""Workbooks whose values readers often change, made and read by other programs.

  long OUT       OUT/long.xlsx (openpyxl, its sheet part extended): Data with the header
                 id,text and the rows 1 (a shared string of 70,000 characters), 2 (short),
                 3 (a formula's cached text of 40,000 characters, t="str") and 4 (an inline
                 string of 70,000 characters); OUT/long-d.xlsx: the header and one row 5
                 whose t="d" cell holds a text of 66,000 characters. Each long text is
                 text(KIND, LENGTH) below. openpyxl writes at most 32,767 characters to a
                 cell, so the value is set past its check.
  stored OUT     OUT/stored.xlsx: openpyxl's Data (k; xl/workbook.bin; x) zipped again
                 with every member stored
  sheets OUT     OUT/sheets.xlsx (openpyxl): Data (k; a), Secret (hidden), VerySecret
                 (veryHidden), Other
  dates OUT      OUT/dates.xlsx (openpyxl) and OUT/dates.xls (xlwt): column A the values
                 and formats of DATES, column B the format code
  read FILE      JSON: openpyxl's cached values of the sheet Data, as rows
  states FILE    JSON: [title, state] of every sheet, by title (openpyxl)
  shown FILE OUT JSON: the first sheet's rows as LibreOffice shows them (CSV saved with
                 the cells as shown)
"""
import csv
import json
import os
import sys
import zipfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'support'))
import peers  # noqa: E402

DATES = [(-1, 'yyyy-mm-dd'), (2958466, 'yyyy-mm-dd'), (-0.5, '[h]:mm'), (-1.25, '[h]:mm:ss'),
         (-0.5, 'hh:mm'), (-1.25, 'yyyy-mm-dd hh:mm'), (2958466.5, 'yyyy-mm-dd hh:mm:ss'), (-1, 'yy-mm-dd'),
         (45000.25, 'yyyy-mm-dd hh:mm')]


def text(kind, length):
    body = kind + ':' + '0123456789' * (length // 10 + 1)
    return body[:length - 1] + '$'


def rezip(source, target, change=None, method=zipfile.ZIP_DEFLATED):
    with zipfile.ZipFile(source) as z, zipfile.ZipFile(target, 'w', method) as o:
        for n in z.namelist():
            data = z.read(n)
            if change:
                data = change(n, data)
            o.writestr(zipfile.ZipInfo(n), data, compress_type=method)


def long(out):
    import openpyxl
    b = openpyxl.Workbook()
    s = b.active
    s.title = 'Data'
    s.append(['id', 'text'])
    s.append([1, 'x'])
    s.cell(2, 2)._value = text('s', 70000)
    s.append([2, 'short'])
    tmp = os.path.join(out, 'long.tmp.xlsx')
    b.save(tmp)
    rows = ('<row r="4"><c r="A4"><v>3</v></c><c r="B4" t="str"><f>B2</f><v>%s</v></c></row>'
            '<row r="5"><c r="A5"><v>4</v></c><c r="B5" t="inlineStr"><is><t>%s</t></is></c></row>'
            % (text('str', 40000), text('inline', 70000)))
    dated = ('<row r="2"><c r="A2"><v>5</v></c><c r="B2" t="d"><v>%s</v></c></row>' % text('d', 66000))

    def add(extra, drop_rows):
        def change(name, data):
            if name != 'xl/worksheets/sheet1.xml':
                return data
            head, rest = data.split(b'<sheetData>', 1)
            body, tail = rest.split(b'</sheetData>', 1)
            if drop_rows:
                body = body.split(b'</row>', 1)[0] + b'</row>'
            head = head.replace(b'<dimension ref="A1:B3"/>', b'')
            return head + b'<sheetData>' + body + extra.encode() + b'</sheetData>' + tail
        return change

    rezip(tmp, os.path.join(out, 'long.xlsx'), add(rows, False))
    rezip(tmp, os.path.join(out, 'long-d.xlsx'), add(dated, True))
    os.remove(tmp)


def stored(out):
    import openpyxl
    b = openpyxl.Workbook()
    s = b.active
    s.title = 'Data'
    for v in ('k', 'xl/workbook.bin', 'x'):
        s.append([v])
    tmp = os.path.join(out, 'stored.tmp.xlsx')
    b.save(tmp)
    rezip(tmp, os.path.join(out, 'stored.xlsx'), method=zipfile.ZIP_STORED)
    os.remove(tmp)


def sheets(out):
    import openpyxl
    b = openpyxl.Workbook()
    b.active.title = 'Data'
    b.active.append(['k'])
    b.active.append(['a'])
    for name, state in (('Secret', 'hidden'), ('VerySecret', 'veryHidden'), ('Other', 'visible')):
        s = b.create_sheet(name)
        s.append([name])
        s.sheet_state = state
    b.save(os.path.join(out, 'sheets.xlsx'))


def two_books():
    """A new openpyxl and a new xlwt workbook, each with its sheet 'Data'."""
    import openpyxl
    import xlwt
    b = openpyxl.Workbook()
    b.active.title = 'Data'
    x = xlwt.Workbook()
    return b, b.active, x, x.add_sheet('Data')


def dates(out):
    import xlwt
    b, s, x, xs = two_books()
    for i, (value, code) in enumerate(DATES):
        c = s.cell(i + 1, 1, value)
        c.number_format = code
        s.cell(i + 1, 2, code)
        xs.write(i, 0, value, xlwt.easyxf(num_format_str=code))
        xs.write(i, 1, code)
    b.save(os.path.join(out, 'dates.xlsx'))
    x.save(os.path.join(out, 'dates.xls'))


NUMBERS = [1e21, 1 / 3, 2.0 ** 53, 0.1 + 0.2, 123456789.12345679, 1e-7 / 3, -9.223372036854776e18, 0.5]


def numbers(out):
    b, s, x, xs = two_books()
    s.append(['n'])
    xs.write(0, 0, 'n')
    for i, value in enumerate(NUMBERS):
        s.append([value])
        xs.write(i + 1, 0, value)
    b.save(os.path.join(out, 'numbers.xlsx'))
    x.save(os.path.join(out, 'numbers.xls'))


def column(path):
    """The first column's values below the header: numbers as doubles, texts as they are."""
    if path.endswith('.xlsx'):
        import openpyxl
        values = [r[0] for r in openpyxl.load_workbook(path).worksheets[0].iter_rows(min_row=2, values_only=True)]
    elif path.endswith('.xls'):
        import xlrd
        sheet = xlrd.open_workbook(path).sheet_by_index(0)
        values = [sheet.cell_value(r, 0) for r in range(1, sheet.nrows)]
    elif path.endswith('.sql'):
        import sqlite3
        db = sqlite3.connect(':memory:')
        db.execute('CREATE TABLE t (n)')
        with open(path, encoding='utf-8-sig') as f:
            db.executescript(f.read())
        values = [r[0] for r in db.execute('SELECT n FROM t ORDER BY rowid')]
    else:
        with open(path, newline='', encoding='utf-8-sig') as f:
            values = [r[0] for r in list(csv.reader(f))[1:]]
    print(json.dumps([float(v) if isinstance(v, (int, float)) else v for v in values]))


def read(path):
    import openpyxl
    s = openpyxl.load_workbook(path, data_only=True)['Data']
    print(json.dumps([[c.value for c in r] for r in s.iter_rows()], ensure_ascii=False))


def states(path):
    import openpyxl
    print(json.dumps(sorted([s.title, s.sheet_state] for s in openpyxl.load_workbook(path).worksheets)))


def shown(path, out):
    os.makedirs(out, exist_ok=True)
    peers.soffice_in(out, ['--convert-to', 'csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,true',
                           '--outdir', out, path])
    name = os.path.join(out, os.path.splitext(os.path.basename(path))[0] + '.csv')
    with open(name, newline='', encoding='utf-8') as f:
        print(json.dumps(list(csv.reader(f)), ensure_ascii=False))


if __name__ == '__main__':
    command, args = sys.argv[1], sys.argv[2:]
    {'long': long, 'stored': stored, 'sheets': sheets, 'dates': dates, 'numbers': numbers, 'column': column,
     'read': read, 'states': states, 'shown': shown}[command](*args)
