#!/usr/bin/python3
"""Workbooks that records are appended to or replaced in, made by other programs.

  make OUT          in OUT (files already made are kept):
                    borders.xlsx (openpyxl): Data with k,v / a,1 in rows 1-2 and thin
                    borders on the empty cells A3:A20; borders-lo.xlsx: that saved again by
                    LibreOffice; borders-xlsxwriter.xlsx (xlsxwriter): the same with a
                    height of 30 points on the empty row 40; height.xlsx (openpyxl): rows 1-2
                    and the empty row 40 of 30 points alone; borders.xls (xlwt): rows 1-2 and
                    styled blank cells A3:A49; borders-gnumeric.xls: borders.xlsx saved by
                    Gnumeric as Excel 97-2003;
                    order.xlsx (openpyxl), order.xls (xlwt): Data with amount,customer,id /
                    5,ann,1 and Summary holding =SUM(Data!A2:A9) in A1;
                    mine.xlsx (openpyxl), mine.xls (xlwt): Data with k,v / a,1 and the
                    user's own sheet Data_2 with name,note / x,y;
                    note-gnumeric.xlsx: Data with k,v / a,1 and a note without author on B2
                    ("a note"), saved by Gnumeric from note-openpyxl.xlsx (openpyxl, its
                    author empty); note-lo.xlsx: that saved again by LibreOffice
  look FILE         JSON of the workbook as openpyxl (.xlsx) or xlrd (.xls) reads it: the
                    sheet names; by sheet, its rows up to the last one with a value (empty
                    cells at a row's end left out); the left border style of A3 and A4 of
                    Data; the height of Data's row 40 (points, null when it has none); the
                    notes by sheet and cell as [author, text]
  lo FILE...        JSON of each workbook (by its path) as LibreOffice opens it: the same
                    keys, the borders as the left line width of A3 and A4, the height in
                    1/100 mm, the notes as [author, text]
  sheetjs FILE      JSON: the notes of each sheet as SheetJS reads them, by sheet and cell
"""
import json
import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'support'))
import peers  # noqa: E402


def borders(path, height=False):
    import openpyxl
    from openpyxl.styles import Border, Side
    wb = openpyxl.Workbook()
    s = wb.active
    s.title = 'Data'
    for row in (['k', 'v'], ['a', 1]):
        s.append(row)
    if not height:
        thin = Side(style='thin')
        for r in range(3, 21):
            s.cell(row=r, column=1).border = Border(left=thin, right=thin, top=thin, bottom=thin)
    else:
        s.row_dimensions[40].height = 30
    wb.save(path)


def borders_xlsxwriter(path):
    import xlsxwriter
    wb = xlsxwriter.Workbook(path)
    s = wb.add_worksheet('Data')
    boxed = wb.add_format({'border': 1})
    s.write_row(0, 0, ['k', 'v'])
    s.write_row(1, 0, ['a', 1])
    for r in range(2, 20):
        s.write_blank(r, 0, None, boxed)
    s.set_row(39, 30)
    wb.close()


def borders_xls(path):
    import xlwt
    wb = xlwt.Workbook()
    s = wb.add_sheet('Data')
    for r, row in enumerate((['k', 'v'], ['a', 1])):
        for c, v in enumerate(row):
            s.write(r, c, v)
    boxed = xlwt.easyxf('borders: left thin, right thin, top thin, bottom thin')
    for r in range(2, 49):
        s.write(r, 0, style=boxed)
    wb.save(path)


def order(path):
    rows = (['amount', 'customer', 'id'], [5, 'ann', 1])
    if path.endswith('.xls'):
        import xlwt
        wb = xlwt.Workbook()
        s = wb.add_sheet('Data')
        for r, row in enumerate(rows):
            for c, v in enumerate(row):
                s.write(r, c, v)
        wb.add_sheet('Summary').write(0, 0, xlwt.Formula('SUM(Data!A2:A9)'))
        wb.save(path)
        return
    import openpyxl
    wb = openpyxl.Workbook()
    s = wb.active
    s.title = 'Data'
    for row in rows:
        s.append(row)
    wb.create_sheet('Summary')['A1'] = '=SUM(Data!A2:A9)'
    wb.save(path)


def mine(path):
    sheets = (('Data', (['k', 'v'], ['a', 1])), ('Data_2', (['name', 'note'], ['x', 'y'])))
    if path.endswith('.xls'):
        import xlwt
        wb = xlwt.Workbook()
        for name, rows in sheets:
            s = wb.add_sheet(name)
            for r, row in enumerate(rows):
                for c, v in enumerate(row):
                    s.write(r, c, v)
        wb.save(path)
        return
    import openpyxl
    wb = openpyxl.Workbook()
    wb.remove(wb.active)
    for name, rows in sheets:
        s = wb.create_sheet(name)
        for row in rows:
            s.append(row)
    wb.save(path)


def note_openpyxl(path):
    import openpyxl
    from openpyxl.comments import Comment
    wb = openpyxl.Workbook()
    s = wb.active
    s.title = 'Data'
    for row in (['k', 'v'], ['a', 1]):
        s.append(row)
    s['B2'].comment = Comment('a note', '')
    wb.save(path)


def gnumeric(source, target, kind):
    subprocess.run(['ssconvert', '-T', kind, source, target], check=True, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL, timeout=300)


def libreoffice(out, source, target, filt):
    with tempfile.TemporaryDirectory() as d:
        peers.soffice_in(out, ['--convert-to', filt, '--outdir', d, source])
        shutil.move(os.path.join(d, os.path.splitext(os.path.basename(source))[0] + '.' + filt.split(':')[0]),
                    target)


def make(out):
    os.makedirs(out, exist_ok=True)
    at = lambda name: os.path.join(out, name)  # noqa: E731
    made = [('borders.xlsx', borders),
            ('borders-lo.xlsx', lambda p: libreoffice(out, at('borders.xlsx'), p, 'xlsx:Calc MS Excel 2007 XML')),
            ('borders-xlsxwriter.xlsx', borders_xlsxwriter),
            ('height.xlsx', lambda p: borders(p, height=True)),
            ('borders.xls', borders_xls),
            ('borders-gnumeric.xls', lambda p: gnumeric(at('borders.xlsx'), p, 'Gnumeric_Excel:excel_biff8')),
            ('order.xlsx', order),
            ('order.xls', order),
            ('mine.xlsx', mine),
            ('mine.xls', mine),
            ('note-openpyxl.xlsx', note_openpyxl),
            ('note-gnumeric.xlsx', lambda p: gnumeric(at('note-openpyxl.xlsx'), p, 'Gnumeric_Excel:xlsx2')),
            ('note-lo.xlsx',
             lambda p: libreoffice(out, at('note-openpyxl.xlsx'), p, 'xlsx:Calc MS Excel 2007 XML'))]
    for name, maker in made:
        if not os.path.exists(at(name)):
            maker(at(name))


def trimmed_rows(rows):
    rows = [list(r) for r in rows]
    for r in rows:
        while r and r[-1] in (None, ''):
            r.pop()
    while rows and not rows[-1]:
        rows.pop()
    return rows


def look(path):
    if path.endswith('.xls'):
        return look_xls(path)
    import openpyxl
    wb = openpyxl.load_workbook(path)
    found = {'sheets': wb.sheetnames, 'rows': {}, 'notes': {}}
    for ws in wb.worksheets:
        found['rows'][ws.title] = trimmed_rows(ws.iter_rows(values_only=True))
        for row in ws.iter_rows():
            for c in row:
                if c.comment is not None:
                    found['notes'].setdefault(ws.title, {})[c.coordinate] = [c.comment.author, c.comment.text]
    if 'Data' in wb.sheetnames:
        data = wb['Data']
        found['borders'] = [data['A3'].border.left.style, data['A4'].border.left.style]
        found['height40'] = data.row_dimensions[40].height
    return found


def look_xls(path):
    import xlrd
    book = xlrd.open_workbook(path, formatting_info=True)
    found = {'sheets': book.sheet_names(), 'rows': {}, 'notes': {}}
    for s in book.sheets():
        found['rows'][s.name] = trimmed_rows(s.row_values(r) for r in range(s.nrows))
        for (r, c), note in s.cell_note_map.items():
            found['notes'].setdefault(s.name, {})[xlrd.cellname(r, c)] = [note.author, note.text]
    if 'Data' in book.sheet_names():
        data = book.sheet_by_name('Data')

        def left(r):
            if r >= data.nrows or data.row_len(r) == 0:
                return None
            style = book.xf_list[data.cell_xf_index(r, 0)].border.left_line_style
            return 'thin' if style == 1 else (None if style == 0 else str(style))
        found['borders'] = [left(2), left(3)]
        info = data.rowinfo_map.get(39)
        found['height40'] = info.height / 20 if info is not None and info.has_default_height == 0 else None
    return found


def lo(paths):
    out = tempfile.mkdtemp(prefix='append-rows-')
    office = peers.Office(os.path.join(out, 'lo-profile-uno'), 'quorlane_append_rows_%d' % os.getpid())
    found = {}
    try:
        for path in paths:
            found[path] = lo_one(office, path)
    finally:
        office.close()
        shutil.rmtree(out, ignore_errors=True)
    json.dump(found, sys.stdout, ensure_ascii=True, sort_keys=True)


def lo_one(office, path):
    doc = office.load(path)
    sheets = doc.Sheets
    found = {'sheets': [sheets.getByIndex(i).Name for i in range(sheets.Count)], 'rows': {}, 'notes': {}}
    for i in range(sheets.Count):
        sheet = sheets.getByIndex(i)
        cursor = sheet.createCursor()
        cursor.gotoEndOfUsedArea(False)
        end = cursor.RangeAddress
        rows = []
        for r in range(end.EndRow + 1):
            row = []
            for c in range(end.EndColumn + 1):
                cell = sheet.getCellByPosition(c, r)
                shown = cell.getType().value == 'VALUE' or (
                    cell.getType().value == 'FORMULA' and cell.FormulaResultType2 == 1)  # a number
                row.append(cell.getValue() if shown else cell.getString())
            rows.append(row)
        found['rows'][sheet.Name] = trimmed_rows(rows)
        notes = sheet.getAnnotations()
        for n in range(notes.Count):
            a = notes.getByIndex(n)
            cell = '%s%d' % (chr(65 + a.Position.Column), a.Position.Row + 1)
            found['notes'].setdefault(sheet.Name, {})[cell] = [a.Author, a.String]
        if sheet.Name == 'Data':
            found['borders'] = [sheet.getCellByPosition(0, r).LeftBorder.OuterLineWidth for r in (2, 3)]
            found['height40'] = sheet.Rows.getByIndex(39).Height
    doc.close(True)
    return found


SHEETJS = """
const XLSX = require('xlsx');
const wb = XLSX.readFile(process.argv[1]);
const found = {};
for (const name of wb.SheetNames) {
  const ws = wb.Sheets[name];
  for (const ref of Object.keys(ws)) {
    if (ref[0] === '!' || !ws[ref].c) continue;
    found[name] = found[name] || {};
    found[name][ref] = ws[ref].c.map(c => c.t);
  }
}
console.log(JSON.stringify(found));
"""


def sheetjs(path):
    out = subprocess.run(['node', '-e', SHEETJS, path], env=peers.node_env(), check=True, capture_output=True,
                         timeout=120)
    sys.stdout.write(out.stdout.decode())


if __name__ == '__main__':
    if len(sys.argv) == 3 and sys.argv[1] == 'make':
        make(sys.argv[2])
    elif len(sys.argv) == 3 and sys.argv[1] == 'look':
        json.dump(look(sys.argv[2]), sys.stdout, ensure_ascii=True, sort_keys=True, default=str)
    elif len(sys.argv) >= 3 and sys.argv[1] == 'lo':
        lo(sys.argv[2:])
    elif len(sys.argv) == 3 and sys.argv[1] == 'sheetjs':
        sheetjs(sys.argv[2])
    else:
        raise SystemExit(__doc__)
