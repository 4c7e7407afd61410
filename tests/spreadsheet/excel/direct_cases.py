#!/usr/bin/env python3
"""Workbooks for the direct read and write tests, made by the programs people use.

make OUT   writes into OUT:
  openpyxl-one.xlsx    one sheet: numbers, texts (shared and repeated), booleans,
                       a date, an error, formulas without cached values, blanks
  openpyxl-many.xlsx   three sheets, the middle one empty
  xlwt-one.xls         one sheet: numbers, texts, booleans, an error, a formula
  xlwt-many.xls        three sheets, the middle one empty
  lo-many.xlsx, lo-many.xls  openpyxl-many.xlsx saved by LibreOffice (cached
                       formula results, shared strings, RK and MULRK numbers)
  openpyxl-big.xlsx, xlwt-big.xls  3,000 rows on a first sheet, a second
                       sheet after it
  unordered.xlsx       openpyxl-one.xlsx with its third row before its second
  dim-*.xlsx           openpyxl-big.xlsx with its first sheet's dimension
                       element or rows changed (see make_declared)
  short-*.xlsx         written by hand: a sheet "Five" whose dimension says
                       A1:C2 while it holds more rows (see make_short)
  encrypted.xls        openpyxl-one.xlsx saved by LibreOffice with the password
                       "Secret 1" (its .xlsx export takes no password this way)
  lo-kinds.xls, gnumeric-kinds.xls, gnumeric-kinds95.xls
                       kinds.xlsx (every kind of value: texts long enough to
                       go on in CONTINUE records, wide texts, formulas with
                       number, text, empty text, boolean and error results,
                       dates and times through number formats, a merged
                       area, a hidden row and column; 400 rows, then
                       two more sheets) saved as BIFF8 by LibreOffice and
                       Gnumeric, and as BIFF5 by Gnumeric (both give the
                       formulas results)
  lo-big.xls           openpyxl-big.xlsx saved by LibreOffice (RK and MULRK rows)
  xlwt-numbers.xls, lo-numbers.xls
                       a sheet "Numbers" of awkward numbers in column A (RK
                       forms, integers about 2^53 and 1E15, -0, the smallest
                       and largest) as xlwt writes them, and as LibreOffice
                       saves that again

numbers FILE prints the general text (at most 15 significant digits) of each
number xlrd reads from column A of sheet "Numbers", a line each.
"""
import datetime, os, subprocess, sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'support'))
import peers  # noqa: E402


def fill_openpyxl(ws, seed):
    ws.append(['id', 'name', 'amount', 'flag', 'when', 'note'])
    for r in range(1, 41):
        ws.append([r + seed, 'name %d' % (r % 7), r * 1.25 - 3, r % 2 == 0,
                   datetime.date(2024, 1 + r % 12, 1 + r % 28), None if r % 5 else 'five'])
    ws['H2'] = '=C2*2'
    ws['H3'] = '=SUM(C2:C5)'
    ws['I2'] = '#N/A'
    ws['J50'] = 'far away ü'
    ws['A60'] = 1e-7
    ws['B60'] = -123456789012345.0


def make_openpyxl(out):
    import openpyxl
    wb = openpyxl.Workbook()
    fill_openpyxl(wb.active, 0)
    wb.active.title = 'Data'
    wb.save(os.path.join(out, 'openpyxl-one.xlsx'))
    wb = openpyxl.Workbook()
    wb.active.title = 'First'
    fill_openpyxl(wb.active, 100)
    wb.create_sheet('Empty')
    fill_openpyxl(wb.create_sheet('Third'), 1000)
    wb.save(os.path.join(out, 'openpyxl-many.xlsx'))


def fill_xlwt(ws, seed):
    import xlwt
    date_style = xlwt.easyxf(num_format_str='YYYY-MM-DD')
    for c, h in enumerate(['id', 'name', 'amount', 'flag', 'when']):
        ws.write(0, c, h)
    for r in range(1, 41):
        ws.write(r, 0, r + seed)
        ws.write(r, 1, 'name %d' % (r % 7))
        ws.write(r, 2, r * 1.25 - 3)
        ws.write(r, 3, r % 2 == 0)
        ws.write(r, 4, datetime.date(2024, 1 + r % 12, 1 + r % 28), date_style)
    ws.write(1, 7, xlwt.Formula('C2*2'))
    ws.write(49, 9, 'far away ü')
    ws.write(59, 0, 1e-7)


def make_xlwt(out):
    import xlwt
    wb = xlwt.Workbook()
    fill_xlwt(wb.add_sheet('Data'), 0)
    wb.save(os.path.join(out, 'xlwt-one.xls'))
    wb = xlwt.Workbook()
    fill_xlwt(wb.add_sheet('First'), 100)
    wb.add_sheet('Empty')
    fill_xlwt(wb.add_sheet('Third'), 1000)
    wb.save(os.path.join(out, 'xlwt-many.xls'))


def make_big(out):
    import openpyxl, xlwt
    wb = openpyxl.Workbook()
    ws = wb.active
    ws.title = 'Big'
    ws.append(['n', 'text', 'half', 'even'])
    for r in range(1, 3001):
        ws.append([r, 'row %d' % r if r % 3 else None, r / 2, r % 2 == 0])
    wb.create_sheet('After').append(['x', 1])
    wb.save(os.path.join(out, 'openpyxl-big.xlsx'))
    wb = xlwt.Workbook()
    ws = wb.add_sheet('Big')
    for c, h in enumerate(['n', 'text', 'half', 'even']):
        ws.write(0, c, h)
    for r in range(1, 3001):
        ws.write(r, 0, r)
        if r % 3:
            ws.write(r, 1, 'row %d' % r)
        ws.write(r, 2, r / 2)
        ws.write(r, 3, r % 2 == 0)
    wb.add_sheet('After').write(0, 0, 'x')
    wb.save(os.path.join(out, 'xlwt-big.xls'))


def rewrite_sheet1(source, target, change):
    import zipfile
    with zipfile.ZipFile(source) as z:
        parts = [(i, z.read(i.filename)) for i in z.infolist()]
    with zipfile.ZipFile(target, 'w', zipfile.ZIP_DEFLATED) as z:
        for info, data in parts:
            if info.filename == 'xl/worksheets/sheet1.xml':
                data = change(data.decode('utf-8')).encode('utf-8')
            z.writestr(info, data)


def without_dimension(text):
    import re
    changed = re.sub(r'<dimension [^>]*/>', '', text)
    assert changed != text
    return changed


def swap_rows_2_3(text):
    import re
    rows = re.findall(r'<row r="[23]".*?</row>', text, re.S)
    assert len(rows) == 2
    text = text.replace(rows[0] + rows[1], rows[1] + rows[0])
    assert text.find('<row r="3"') < text.find('<row r="2"')
    return text


def make_unordered(out):
    rewrite_sheet1(os.path.join(out, 'openpyxl-one.xlsx'), os.path.join(out, 'unordered.xlsx'), swap_rows_2_3)


def make_declared(out):
    """Sheet "Big" (A1:D3001) with a dimension that does not match its values,
    or rows out of order."""
    import re

    def dimension(ref):
        def change(text):
            changed = re.sub(r'<dimension ref="[^"]*"', '<dimension ref="%s"' % ref, text)
            assert changed != text and 'ref="A1:D3001"' in text
            return changed
        return change

    def far(text):
        row = re.search(r'<row r="2".*?</row>', text, re.S).group(0)
        text = text.replace(row, '')
        anchor = re.search(r'<row r="2000".*?</row>', text, re.S).group(0)
        return text.replace(anchor, anchor + row)

    big = os.path.join(out, 'openpyxl-big.xlsx')
    for name, change in (('dim-narrow.xlsx', dimension('A1:C3001')), ('dim-short.xlsx', dimension('A1:D2000')),
                         ('dim-wide.xlsx', dimension('A1:F3001')), ('dim-long.xlsx', dimension('A1:D5000')),
                         ('dim-none.xlsx', without_dimension), ('dim-swapped.xlsx', swap_rows_2_3),
                         ('dim-far.xlsx', far)):
        rewrite_sheet1(big, os.path.join(out, name), change)


SHORT_PARTS = {
    '[Content_Types].xml':
        '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
        '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
        '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
        '<Default Extension="xml" ContentType="application/xml"/>'
        '<Override PartName="/xl/workbook.xml" '
        'ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/>'
        '<Override PartName="/xl/worksheets/sheet1.xml" '
        'ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/>'
        '<Override PartName="/xl/sharedStrings.xml" '
        'ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml"/>'
        '</Types>',
    '_rels/.rels':
        '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
        '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
        '<Relationship Id="rId1" '
        'Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" '
        'Target="xl/workbook.xml"/></Relationships>',
    'xl/workbook.xml':
        '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
        '<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" '
        'xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">'
        '<sheets><sheet name="Five" sheetId="1" r:id="rId1"/></sheets></workbook>',
    'xl/_rels/workbook.xml.rels':
        '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
        '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
        '<Relationship Id="rId1" '
        'Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" '
        'Target="worksheets/sheet1.xml"/>'
        '<Relationship Id="rId2" '
        'Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings" '
        'Target="sharedStrings.xml"/></Relationships>',
    'xl/sharedStrings.xml':
        '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
        '<sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" count="4" uniqueCount="4">'
        '<si><t>id</t></si><si><t>name</t></si><si><t>amount</t></si><si><t>Zürich, "old"</t></si></sst>',
}

SHORT_ROWS = [
    '<row r="1"><c r="A1" t="s"><v>0</v></c><c r="B1" t="s"><v>1</v></c><c r="C1" t="s"><v>2</v></c></row>',
    '<row r="2"><c r="A2"><v>1</v></c><c r="B2" t="s"><v>3</v></c><c r="C2"><v>0.1</v></c></row>',
    '<row r="3"><c r="A3"><v>2</v></c><c r="B3" t="inlineStr"><is><t>inline</t></is></c>'
    '<c r="C3"><v>1E+20</v></c></row>',
    '<row r="4"><c r="A4"><v>3</v></c><c r="C4" t="b"><v>1</v></c></row>',
    '<row r="5"><c r="A5"><v>4</v></c><c r="B5" t="s"><v>3</v></c><c r="C5"><v>-2.5E-7</v></c></row>',
]


def write_short(target, rows):
    import zipfile
    sheet = ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
             '<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">'
             '<dimension ref="A1:C2"/><sheetData>' + ''.join(rows) + '</sheetData></worksheet>')
    with zipfile.ZipFile(target, 'w', zipfile.ZIP_DEFLATED) as z:
        for name, text in SHORT_PARTS.items():
            z.writestr(name, text)
        z.writestr('xl/worksheets/sheet1.xml', sheet)


def make_short(out):
    """Sheet "Five" declaring A1:C2: five rows (short-five), a value in column
    D of its fourth row (short-wide), its last row moved to row 5000 (short-gap)."""
    write_short(os.path.join(out, 'short-five.xlsx'), SHORT_ROWS)
    wide = SHORT_ROWS[:3] + [SHORT_ROWS[3].replace('</row>', '<c r="D4"><v>9</v></c></row>')] + SHORT_ROWS[4:]
    write_short(os.path.join(out, 'short-wide.xlsx'), wide)
    gap = SHORT_ROWS[:4] + [SHORT_ROWS[4].replace('r="5"', 'r="5000"').replace('5"', '5000"')]
    write_short(os.path.join(out, 'short-gap.xlsx'), gap)


def make_kinds(out):
    import openpyxl
    wb = openpyxl.Workbook()
    ws = wb.active
    ws.title = 'Kinds'
    ws.append(['n', 'text', 'real', 'flag', 'when', 'time', 'share', 'calc', 'joined', 'test', 'error', 'maybe'])
    long_text = ''.join('%05d,' % i for i in range(3000))  # 18,000 characters
    wide_text = 'Zürich € ' * 1200 + 'end'
    for r in range(2, 402):
        i = r - 1
        text = ('name %d' % (i % 13)) if i % 50 else (long_text if i % 100 else wide_text)
        ws.append([i, text if i % 7 else None, i * 1.25 - 300 if i % 11 else 1e-7 * i, i % 3 == 0,
                   datetime.date(2020, 1 + i % 12, 1 + i % 28), datetime.time(i % 24, i % 60, i % 60),
                   i / 400.0, '=A%d*2' % r, '="x"&LEFT(B%d,30)' % r, '=C%d>0' % r,
                   '=1/(A%d-A%d)' % (r, r) if i % 4 else '=NA()', '=IF(A%d>200,"big","")' % r])
        ws.cell(r, 5).number_format = 'yyyy-mm-dd'
        ws.cell(r, 6).number_format = 'hh:mm:ss'
        ws.cell(r, 7).number_format = '0.00%'
    ws['N3'] = 'ünïcødé ✓'
    ws['N5'] = 'merged'
    ws.merge_cells('N5:O6')
    ws.row_dimensions[10].hidden = True
    ws.column_dimensions['L'].hidden = True
    ws['A405'] = -123456789012345.0
    wb.create_sheet('More').append(['x', 1, True, 'more ü'])
    wb.create_sheet('Empty')
    src = os.path.join(out, 'kinds.xlsx')
    wb.save(src)
    lo = os.path.join(out, 'lo-kinds')
    os.makedirs(lo, exist_ok=True)
    peers.soffice_in(out, ['--convert-to', 'xls', '--outdir', lo, src])
    os.replace(os.path.join(lo, 'kinds.xls'), os.path.join(out, 'lo-kinds.xls'))
    for target, kind in (('gnumeric-kinds.xls', 'excel_biff8'), ('gnumeric-kinds95.xls', 'excel_biff7')):
        subprocess.run(['ssconvert', '-T', 'Gnumeric_Excel:' + kind, src, os.path.join(out, target)], check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=300)
    peers.soffice_in(out, ['--convert-to', 'xls', '--outdir', lo, os.path.join(out, 'openpyxl-big.xlsx')])
    os.replace(os.path.join(lo, 'openpyxl-big.xls'), os.path.join(out, 'lo-big.xls'))


NUMBERS = [0.0, -0.0, 1.0, -1.0, 5.0, 100.0, 2.0 ** 29 - 1, -2.0 ** 29, 2.0 ** 29, 0.25, -0.75, 1.23, -1.23,
           12345.67, 0.1 + 0.2, 1 / 3, -2 / 3, 123.456, 3.14159265358979, 0.000123, 1e-5, 9.99999e-6, 1e-7,
           1e14, 99999999999999.99, 999999999999999.0, -999999999999999.0, 999999999999999.9, 1e15, -1e15,
           1e15 + 1, 123456789012345.6, 2.0 ** 52, 2.0 ** 53 - 1, 2.0 ** 53, 2.0 ** 53 + 2, -2.0 ** 53, 1e16,
           1e17 + 8, 1.5e-7, 1e300, -1e-300, 5e-324, 2.2250738585072014e-308, 1.7976931348623157e308,
           4503599627370495.5, 0.5, 1e21, 45292.0, 45292.5, 0.1, 0.7, 1.1, 2.675, 0.30000000000000004,
           99999.99999999999, 9.999999999999999e-5, 1234567.12345678, 123456.123456789, 0.000123456789012345,
           -0.00001, 1.0000000000000002, 99999999999999.9]
# Decimals of up to 15 digits and their neighbours, the same on every run.
_random = __import__('random').Random(7)
NUMBERS += [round(_random.uniform(-10.0 ** e, 10.0 ** e), p) for e in range(-4, 15) for p in range(0, 16, 3)]
NUMBERS += [__import__('math').nextafter(v, 0.0) for v in NUMBERS[-40:]]


def make_numbers(out):
    import xlwt
    wb = xlwt.Workbook()
    ws = wb.add_sheet('Numbers')
    for r, v in enumerate(NUMBERS):
        ws.write(r, 0, v)
        ws.write(r, 1, 'n%d' % r)
    target = os.path.join(out, 'xlwt-numbers.xls')
    wb.save(target)
    lo = os.path.join(out, 'lo-numbers')
    os.makedirs(lo, exist_ok=True)
    peers.soffice_in(out, ['--convert-to', 'xls', '--outdir', lo, target])
    os.replace(os.path.join(lo, 'xlwt-numbers.xls'), os.path.join(out, 'lo-numbers.xls'))


def general(v):
    """A number's general text: at most 15 significant digits, trailing zeros
    dropped; below 1E-5 or from 1E15 on an exponent without "+" or leading zeros."""
    import math
    if v == 0:
        return '0'
    mag = abs(v)
    if mag < 1e-5 or mag >= 1e15:
        digits, exp = ('%.14e' % v).split('e')
        return digits.rstrip('0').rstrip('.') + 'E' + str(int(exp))
    text = '%.*f' % (max(0, 15 - (math.floor(math.log10(mag)) + 1)), v)
    return text.rstrip('0').rstrip('.') if '.' in text else text


def print_numbers(path):
    import xlrd
    sh = xlrd.open_workbook(path).sheet_by_name('Numbers')
    for r in range(sh.nrows):
        print(general(sh.cell_value(r, 0)))


PASSWORD = 'Secret 1'


def make_encrypted(out):
    targets = [(os.path.join(out, 'encrypted.xls'), 'MS Excel 97')]
    if all(os.path.exists(t) for t, _ in targets):
        return
    office = peers.Office(os.path.join(os.path.abspath(out), 'lo-profile-uno'), 'quorlane_direct_%d' % os.getpid())
    try:
        for target, name in targets:
            office.convert(os.path.join(out, 'openpyxl-one.xlsx'), target, [],
                           [office.prop('FilterName', name), office.prop('Password', PASSWORD)])
    finally:
        office.close()


def make(out):
    os.makedirs(out, exist_ok=True)
    make_openpyxl(out)
    make_xlwt(out)
    make_big(out)
    make_unordered(out)
    make_declared(out)
    make_short(out)
    make_encrypted(out)
    make_kinds(out)
    make_numbers(out)
    src = os.path.join(out, 'openpyxl-many.xlsx')
    lo = os.path.join(out, 'lo')
    os.makedirs(lo, exist_ok=True)
    for ext, name in (('xlsx', 'lo-many.xlsx'), ('xls', 'lo-many.xls')):
        target = os.path.join(out, name)
        if os.path.exists(target):
            continue
        peers.soffice_in(out, ['--convert-to', ext, '--outdir', lo, src])
        os.replace(os.path.join(lo, 'openpyxl-many.' + ext), target)


def read_openpyxl(path):
    """Every cell with a value of every sheet: sheet, cell, value as text (for the writer tests)."""
    if path.endswith('.xls'):
        import xlrd
        book = xlrd.open_workbook(path)
        for sh in book.sheets():
            for r in range(sh.nrows):
                for c in range(sh.ncols):
                    cell = sh.cell(r, c)
                    if cell.ctype != xlrd.XL_CELL_EMPTY:
                        print('%s!%d,%d=%d:%r' % (sh.name, r, c, cell.ctype, cell.value))
        return
    import openpyxl
    wb = openpyxl.load_workbook(path)
    for ws in wb.worksheets:
        for row in ws.iter_rows():
            for cell in row:
                if cell.value is not None:
                    print('%s!%s=%s:%r' % (ws.title, cell.coordinate, type(cell.value).__name__, cell.value))


if __name__ == '__main__':
    if sys.argv[1] == 'make':
        make(sys.argv[2])
    elif sys.argv[1] == 'numbers':
        print_numbers(sys.argv[2])
    elif sys.argv[1] == 'read':
        read_openpyxl(sys.argv[2])
