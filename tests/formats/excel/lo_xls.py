#!/usr/bin/python3
"""Excel 97-2003 workbooks as LibreOffice saves them, and what other readers
find in them.

  make OUT        in OUT (files already made are kept), each made by openpyxl,
                  xlsxwriter or xlwt and saved as .xls by LibreOffice:
                  cf.xls: Data with a data bar, a colour scale and an icon set, and Other;
                  linechart.xls, columnchart.xls: Data with a line (markers) or column chart;
                  rows.xls: Data and Other with rows at LibreOffice's default height, a
                  custom height, a hidden row and grouped rows without cells;
                  filter.xlsx (openpyxl) and filter.xls: Data with an autofilter, a print
                  area and print titles, and Other;
                  states.xls (xlwt; LibreOffice has no very hidden sheets): Data, Secret
                  (hidden), VerySecret (very hidden);
                  longtext.xls: Data with formulas whose text results are 32,767
                  characters (LibreOffice's most in .xls), one of them not Latin-1
  look FILE       JSON of an .xls as xlrd reads it: sheets [name, visibility, rows as
                  values], names [name, scope, hidden], and by sheet name the ROW records
                  as they stand in the file ("rows": row, height, option words) and the
                  ids of its records with bit 15 set ("unknown"); of an .xlsx its
                  sheet names and defined names [name, sheet, hidden, text]
  lo OUT FILE...  JSON by file: what LibreOffice shows, read from its .xlsx by openpyxl:
                  sheets [name, state], defined names, per sheet the row heights, the
                  kinds of conditional formats, the number of charts and the autofilter
"""
import json
import os
import shutil
import struct
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'support'))
import peers  # noqa: E402

LONG = 32767


def make_cf(path):
    import xlsxwriter
    wb = xlsxwriter.Workbook(path)
    ws = wb.add_worksheet('Data')
    ws.write_row(0, 0, ['bar', 'scale', 'icons'])
    for i in range(1, 11):
        ws.write_row(i, 0, [i, 11 - i, 3 * i])
    ws.conditional_format('A2:A11', {'type': 'data_bar'})
    ws.conditional_format('B2:B11', {'type': '3_color_scale'})
    ws.conditional_format('C2:C11', {'type': 'icon_set', 'icon_style': '3_arrows'})
    wb.add_worksheet('Other').write(0, 0, 'other')
    wb.close()


def make_chart(path, kind):
    import xlsxwriter
    wb = xlsxwriter.Workbook(path)
    ws = wb.add_worksheet('Data')
    ws.write_row(0, 0, ['x', 'y'])
    for i in range(1, 7):
        ws.write_row(i, 0, [i, i * i])
    chart = wb.add_chart({'type': kind})
    series = {'categories': '=Data!$A$2:$A$7', 'values': '=Data!$B$2:$B$7'}
    if kind == 'line':
        series['marker'] = {'type': 'circle'}
    chart.add_series(series)
    ws.insert_chart('D2', chart)
    wb.close()


def make_rows(path):
    import openpyxl
    wb = openpyxl.Workbook()
    data = wb.active
    data.title = 'Data'
    for r in range(1, 9):
        data.append([r, 'row %d' % r])
    data.row_dimensions[4].height = 30
    data.row_dimensions[6].hidden = True
    data.row_dimensions.group(12, 15, outline_level=1)
    data['A20'] = 'after the group'
    other = wb.create_sheet('Other')
    for r in range(1, 5):
        other.append([r * 10])
    other.row_dimensions[2].height = 24
    other.row_dimensions.group(8, 9, outline_level=2)
    wb.save(path)


def make_filter(path):
    import openpyxl
    wb = openpyxl.Workbook()
    data = wb.active
    data.title = 'Data'
    data.append(['name', 'qty'])
    for i in range(1, 6):
        data.append(['n%d' % i, i])
    data.auto_filter.ref = 'A1:B6'
    data.print_area = 'A1:B6'
    data.print_title_rows = '1:1'
    wb.create_sheet('Other')['A1'] = 'other'
    wb.save(path)


def make_states(path):
    import xlwt
    wb = xlwt.Workbook()
    for name, state in (('Data', 0), ('Secret', 1), ('VerySecret', 2)):
        ws = wb.add_sheet(name)
        ws.write(0, 0, name)
        ws.visibility = state
    wb.save(path)


def make_longtext(path):
    # A flat OpenDocument file: LibreOffice computes its formulas on load.
    cells = ['of:=REPT(&quot;ab&quot;;20000)', 'of:=REPT(&quot;a&quot;;8000)&amp;REPT(&quot;€ü&quot;;20000)',
             'of:=&quot;short&quot;']
    rows = '<table:table-row><table:table-cell office:value-type="string"><text:p>text</text:p>' \
           '</table:table-cell></table:table-row>'
    for f in cells:
        rows += '<table:table-row><table:table-cell table:formula="%s"/></table:table-row>' % f
    doc = ('<?xml version="1.0" encoding="UTF-8"?>\n'
           '<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" '
           'xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0" '
           'xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" '
           'xmlns:of="urn:oasis:names:tc:opendocument:xmlns:of:1.2" office:version="1.2" '
           'office:mimetype="application/vnd.oasis.opendocument.spreadsheet"><office:body>'
           '<office:spreadsheet><table:table table:name="Data">%s</table:table></office:spreadsheet>'
           '</office:body></office:document>' % rows)
    with open(path, 'w', encoding='utf-8') as f:
        f.write(doc)


def make(out):
    os.makedirs(out, exist_ok=True)
    made = ['cf.xls', 'linechart.xls', 'columnchart.xls', 'rows.xls', 'filter.xls', 'longtext.xls']
    if not os.path.exists(os.path.join(out, 'states.xls')):
        make_states(os.path.join(out, 'states.xls'))
    if all(os.path.exists(os.path.join(out, m)) for m in made):
        return
    src = os.path.join(out, 'src')
    os.makedirs(src, exist_ok=True)
    make_cf(os.path.join(src, 'cf.xlsx'))
    make_chart(os.path.join(src, 'linechart.xlsx'), 'line')
    make_chart(os.path.join(src, 'columnchart.xlsx'), 'column')
    make_rows(os.path.join(src, 'rows.xlsx'))
    make_filter(os.path.join(src, 'filter.xlsx'))
    make_longtext(os.path.join(src, 'longtext.fods'))
    shutil.copyfile(os.path.join(src, 'filter.xlsx'), os.path.join(out, 'filter.xlsx'))
    sources = [os.path.join(src, n) for n in sorted(os.listdir(src))]
    peers.soffice_in(out, ['--convert-to', 'xls:MS Excel 97', '--outdir', out] + sources)
    for m in made:
        if not os.path.exists(os.path.join(out, m)):
            raise SystemExit('LibreOffice wrote no %s' % m)


def sheet_records(path):
    """Per worksheet substream, in file order: its ROW records [row, height,
    options] and the ids of its records with bit 15 set, in hexadecimal."""
    from xlrd import compdoc
    with open(path, 'rb') as f:
        stream = compdoc.CompDoc(f.read()).get_named_stream('Workbook')
    sheets, current, pos = [], None, 0
    while pos + 4 <= len(stream):
        rid, length = struct.unpack('<HH', stream[pos:pos + 4])
        body = stream[pos + 4:pos + 4 + length]
        if rid == 0x0809 and struct.unpack('<H', body[2:4])[0] == 0x10:
            current = {'rows': [], 'unknown': []}
            sheets.append(current)
        elif rid == 0x000A:
            current = None
        elif rid == 0x0208 and current is not None:
            row, _, _, height, _, _, options = struct.unpack('<HHHHHHI', body[:16])
            current['rows'].append([row, height, options])
        elif rid & 0x8000 and current is not None:
            current['unknown'].append('%04X' % rid)
        pos += 4 + length
    return sheets


def xlsx_names(path):
    """The defined names of an .xlsx as its workbook part holds them."""
    import xml.etree.ElementTree as ET
    import zipfile
    ns = {'m': 'http://schemas.openxmlformats.org/spreadsheetml/2006/main'}
    with zipfile.ZipFile(path) as z:
        root = ET.fromstring(z.read('xl/workbook.xml'))
    sheets = [s.get('name') for s in root.findall('m:sheets/m:sheet', ns)]
    names = []
    for n in root.findall('m:definedNames/m:definedName', ns):
        local = n.get('localSheetId')
        names.append([n.get('name'), None if local is None else sheets[int(local)], n.get('hidden') in ('1', 'true'),
                      n.text])
    return {'sheets': sheets, 'names': names}


def look(path):
    if path.endswith('.xlsx'):
        return xlsx_names(path)
    import xlrd
    book = xlrd.open_workbook(path)
    sheets = []
    for s in book.sheets():
        rows = [[c.value for c in s.row(r)] for r in range(s.nrows)]
        sheets.append([s.name, s.visibility, rows])
    names = [[n.name, n.scope, bool(n.hidden)] for n in book.name_obj_list]
    records = dict(zip(book.sheet_names(), sheet_records(path)))
    return {'sheets': sheets, 'names': names, 'records': records}


def lo_read(path):
    import openpyxl
    wb = openpyxl.load_workbook(path)
    titles = [ws.title for ws in wb.worksheets]
    out = {'sheets': [[ws.title, ws.sheet_state] for ws in wb.worksheets], 'names': [], 'detail': {}}
    for n in wb.defined_names.definedName:
        local = n.localSheetId
        out['names'].append([n.name, None if local is None else titles[int(local)], bool(n.hidden)])
    for ws in wb.worksheets:
        heights = {str(r): d.height for r, d in sorted(ws.row_dimensions.items()) if d.height is not None}
        kinds = sorted(rule.type for cf in ws.conditional_formatting for rule in cf.rules)
        out['detail'][ws.title] = {'heights': heights, 'cf': kinds, 'charts': len(ws._charts),
                                   'filter': ws.auto_filter.ref, 'print_area': ws.print_area,
                                   'print_titles': ws.print_title_rows}
    out['names'].sort(key=lambda n: (n[0], n[1] or ''))
    return out


def lo(out, files):
    sub = os.path.join(out, 'lo-read')
    if os.path.isdir(sub):
        shutil.rmtree(sub)
    os.makedirs(sub)
    # Each file under a name of its own: two files may share a stem.
    copies = []
    for i, f in enumerate(files):
        copies.append(os.path.join(sub, 'f%d%s' % (i, os.path.splitext(f)[1])))
        shutil.copyfile(f, copies[-1])
    xlsx = os.path.join(sub, 'xlsx')
    peers.soffice_in(out, ['--convert-to', 'xlsx', '--outdir', xlsx] + copies)
    return {f: lo_read(os.path.join(xlsx, 'f%d.xlsx' % i)) for i, f in enumerate(files)}


def main():
    if sys.argv[1] == 'make':
        make(sys.argv[2])
    elif sys.argv[1] == 'look':
        json.dump(look(sys.argv[2]), sys.stdout, default=str)
    elif sys.argv[1] == 'lo':
        json.dump(lo(sys.argv[2], sys.argv[3:]), sys.stdout, default=str)
    else:
        raise SystemExit(__doc__)


if __name__ == '__main__':
    main()
