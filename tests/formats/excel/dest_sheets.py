#!/usr/bin/python3
"""Workbooks that the Excel destination writes into, made by other programs.

  make OUT          in OUT (files already made are kept):
                    threed.xlsx (openpyxl): Summary (=SUM(First:Last!B2)), First, Last;
                    threed.xls: the same saved by LibreOffice as Excel 97-2003, and
                    threed95.xls: that saved by Gnumeric as Excel 5.0/95;
                    longname.xlsx (openpyxl), longname.xls (xlwt), longname95.xls (Gnumeric):
                    the sheets "Quarterly results by region 202" (31 characters) and Other;
                    charts.xlsx (openpyxl): Data, the chart sheet ChartA, Other;
                    merged.xlsx (openpyxl), merged.xls (xlwt): Data with rows 1 to 3 and the
                    merged area A4:B8 holding "note" in A4;
                    tables.xlsx (openpyxl): Data with the table Sales, Report with formulas over
                    Sales[Total];
                    book95.xls (Gnumeric, Excel 5.0/95): Summary and Data;
                    rewrite/places.xls and rewrite/places95.xls: Data, the chart sheet Chart1 and
                    Other (rewrite_check.py of tests/spreadsheet/excel);
                    richtext.xlsx (xlsxwriter): Data with "plain BOLDRED mid bigital" in A2, four
                    runs (plain, bold red, plain, italic), saved as richtext-lo.xls by LibreOffice
                    and richtext-gnumeric.xls by Gnumeric

LibreOffice reads Excel 5.0/95 workbooks but does not write them; Gnumeric
does (its CODEPAGE says UTF-16, which xlrd does not read; the destination
writes 1252 back).
  sheets FILE       JSON: every sheet of the workbook in file order, as [name, kind, rows]: kind
                    "worksheet" or "chart"; rows as openpyxl (.xlsx) or xlrd (.xls) reads them,
                    trailing empty cells left out (a chart sheet has none)
  inspect FILE...   formula_peers.py inspect: what LibreOffice finds in each workbook
  runs FILE         JSON: the rich-text cells of an .xls as xlrd reads them: [sheet, row, column,
                    text, [[first character, font weight, italic, colour] per run]]
  loruns FILE OUT   JSON: the shared strings with runs of FILE as LibreOffice keeps them (saved
                    to .xlsx in OUT): [[text, bold, italic, colour] per run] per string
"""
import json
import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'support'))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'spreadsheet', 'excel'))
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import formula_peers  # noqa: E402
import peers  # noqa: E402
import rewrite_check  # noqa: E402

LONG = 'Quarterly results by region 202'


def threed(path):
    import openpyxl
    wb = openpyxl.Workbook()
    summary = wb.active
    summary.title = 'Summary'
    summary['A1'] = '=SUM(First:Last!B2)'
    for name, value in (('First', 1), ('Last', 2)):
        s = wb.create_sheet(name)
        s.append(['k', 'v'])
        s.append(['x', value])
    wb.save(path)


def longname_xlsx(path):
    import openpyxl
    wb = openpyxl.Workbook()
    s = wb.active
    s.title = LONG
    s.append(['k', 'v'])
    s.append(['old', 1])
    wb.create_sheet('Other')['A1'] = 'other'
    wb.save(path)


def longname_xls(path):
    import xlwt
    wb = xlwt.Workbook()
    s = wb.add_sheet(LONG)
    for c, v in enumerate(['k', 'v']):
        s.write(0, c, v)
    s.write(1, 0, 'old')
    s.write(1, 1, 1)
    wb.add_sheet('Other').write(0, 0, 'other')
    wb.save(path)


def charts(path):
    import openpyxl
    from openpyxl.chart import BarChart, Reference
    wb = openpyxl.Workbook()
    data = wb.active
    data.title = 'Data'
    for i in range(1, 4):
        data.append([i])
    chart = wb.create_chartsheet('ChartA')
    bars = BarChart()
    bars.add_data(Reference(data, min_col=1, min_row=1, max_row=3))
    chart.add_chart(bars)
    wb.create_sheet('Other')['A1'] = 'other'
    wb.save(path)


def merged_xlsx(path):
    import openpyxl
    wb = openpyxl.Workbook()
    s = wb.active
    s.title = 'Data'
    for row in (['k', 'v'], ['a', 1], ['b', 2]):
        s.append(row)
    s['A4'] = 'note'
    s.merge_cells('A4:B8')
    wb.save(path)


def merged_xls(path):
    import xlwt
    wb = xlwt.Workbook()
    s = wb.add_sheet('Data')
    for r, row in enumerate((['k', 'v'], ['a', 1], ['b', 2])):
        for c, v in enumerate(row):
            s.write(r, c, v)
    s.write_merge(3, 7, 0, 1, 'note')
    wb.save(path)


def tables(path):
    import openpyxl
    from openpyxl.worksheet.table import Table
    wb = openpyxl.Workbook()
    data = wb.active
    data.title = 'Data'
    for row in (['Item', 'Total'], ['a', 1], ['b', 5]):
        data.append(row)
    data.add_table(Table(displayName='Sales', ref='A1:B3'))
    report = wb.create_sheet('Report')
    report['A1'] = '=SUM(Sales[Total])'
    report['A2'] = '=COUNTA(Sales[[#Data],[Item]])+1'
    report['A3'] = '="Sales[Total]"'
    report['A4'] = '=SUM(Data!B2:B3)'
    wb.save(path)


def book95_source(path):
    import xlwt
    wb = xlwt.Workbook()
    s = wb.add_sheet('Summary')
    s.write(0, 0, 'total')
    s.write(0, 1, 42)
    wb.add_sheet('Data').write(0, 0, 'old')
    wb.save(path)


def richtext(path):
    import xlsxwriter
    wb = xlsxwriter.Workbook(path)
    ws = wb.add_worksheet('Data')
    bold_red = wb.add_format({'bold': True, 'font_color': 'red'})
    italic = wb.add_format({'italic': True})
    ws.write_row(0, 0, ['k', 'v'])
    ws.write_rich_string(1, 0, 'plain ', bold_red, 'BOLDRED', ' mid ', italic, 'bigital')
    ws.write(1, 1, 1)
    wb.close()


def gnumeric(source, target):
    subprocess.run(['ssconvert', '-T', 'Gnumeric_Excel:excel_biff8', source, target], check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=300)


def runs(path):
    import xlrd
    book = xlrd.open_workbook(path, formatting_info=True)
    out = []
    for s in book.sheets():
        for (r, c), found in sorted(s.rich_text_runlist_map.items()):
            desc = []
            for first, index in found:
                f = book.font_list[index]
                desc.append([first, f.weight, f.italic, book.colour_map.get(f.colour_index)])
            out.append([s.name, r, c, s.cell_value(r, c), desc])
    return out


def lo_runs(path, out):
    import zipfile
    import xml.etree.ElementTree as ET
    ns = '{http://schemas.openxmlformats.org/spreadsheetml/2006/main}'
    os.makedirs(out, exist_ok=True)
    target = os.path.join(out, os.path.splitext(os.path.basename(path))[0] + '.xlsx')
    if os.path.exists(target):
        os.remove(target)
    peers.soffice_in(out, ['--convert-to', 'xlsx:Calc MS Excel 2007 XML', '--outdir', out, path])
    with zipfile.ZipFile(target) as z:
        root = ET.fromstring(z.read('xl/sharedStrings.xml'))
    found = []
    for si in root.findall(ns + 'si'):
        desc = []
        for r in si.findall(ns + 'r'):
            pr = r.find(ns + 'rPr')
            on = lambda tag: pr is not None and pr.find(ns + tag) is not None and \
                pr.find(ns + tag).get('val', 'true') not in ('false', '0')  # noqa: E731
            colour = pr.find(ns + 'color') if pr is not None else None
            desc.append([r.find(ns + 't').text, on('b'), on('i'), colour.get('rgb') if colour is not None else None])
        if desc:
            found.append(desc)
    return found


def libreoffice(out, source, target):
    with tempfile.TemporaryDirectory() as d:
        peers.soffice_in(out, ['--convert-to', 'xls:MS Excel 97', '--outdir', d, source])
        shutil.move(os.path.join(d, os.path.splitext(os.path.basename(source))[0] + '.xls'), target)


def gnumeric95(source, target):
    subprocess.run(['ssconvert', '-T', 'Gnumeric_Excel:excel_biff7', source, target], check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=300)


def make(out):
    os.makedirs(out, exist_ok=True)
    at = lambda name: os.path.join(out, name)  # noqa: E731
    made = [('threed.xlsx', lambda p: threed(p)),
            ('threed.xls', lambda p: libreoffice(out, at('threed.xlsx'), p)),
            ('threed95.xls', lambda p: gnumeric95(at('threed.xls'), p)),
            ('longname.xlsx', longname_xlsx),
            ('longname.xls', longname_xls),
            ('longname95.xls', lambda p: gnumeric95(at('longname.xls'), p)),
            ('charts.xlsx', charts),
            ('merged.xlsx', merged_xlsx),
            ('merged.xls', merged_xls),
            ('tables.xlsx', tables),
            ('book95-source.xls', book95_source),
            ('book95.xls', lambda p: gnumeric95(at('book95-source.xls'), p)),
            ('richtext.xlsx', richtext),
            ('richtext-lo.xls', lambda p: libreoffice(out, at('richtext.xlsx'), p)),
            ('richtext-gnumeric.xls', lambda p: gnumeric(at('richtext.xlsx'), p))]
    for name, maker in made:
        if not os.path.exists(at(name)):
            maker(at(name))
    rewrite_check.make(at('rewrite'))


def xls_sheet_list(path):
    """[name, BOUNDSHEET sheet type] of every sheet of an .xls file, in file order."""
    import struct
    import xlrd.compdoc
    with open(path, 'rb') as f:
        data = f.read()
    stream = xlrd.compdoc.CompDoc(data).get_named_stream('Workbook')
    wide = stream is not None
    if not wide:
        stream = xlrd.compdoc.CompDoc(data).get_named_stream('Book')
    out, pos = [], 0
    while pos + 4 <= len(stream):
        rid, length = struct.unpack('<HH', stream[pos:pos + 4])
        body = stream[pos + 4:pos + 4 + length]
        if rid == 0x0085:
            n = body[6]
            if wide:
                text = body[8:8 + n * (2 if body[7] & 1 else 1)].decode('utf-16-le' if body[7] & 1 else 'latin-1')
            else:
                text = body[7:7 + n].decode('cp1252')
            out.append([text, body[5]])
        elif rid == 0x000A:
            break
        pos += 4 + length
    return out


def trimmed(row):
    row = list(row)
    while row and row[-1] in (None, ''):
        row.pop()
    return row


def sheets(path):
    out = []
    if path.endswith('.xlsx'):
        import openpyxl
        wb = openpyxl.load_workbook(path)
        for ws in wb._sheets:
            if ws.__class__.__name__ == 'Chartsheet':
                out.append([ws.title, 'chart', []])
            else:
                out.append([ws.title, 'worksheet', [trimmed(r) for r in ws.iter_rows(values_only=True)]])
        return out
    import xlrd
    book = xlrd.open_workbook(path)
    for name, kind in xls_sheet_list(path):
        if kind != 0:
            out.append([name, 'chart' if kind == 2 else str(kind), []])
            continue
        s = book.sheet_by_name(name)
        out.append([name, 'worksheet', [trimmed(s.row_values(r)) for r in range(s.nrows)]])
    return out


if __name__ == '__main__':
    if len(sys.argv) == 3 and sys.argv[1] == 'make':
        make(sys.argv[2])
    elif len(sys.argv) == 3 and sys.argv[1] == 'sheets':
        json.dump(sheets(sys.argv[2]), sys.stdout, ensure_ascii=True, default=str)
    elif len(sys.argv) == 3 and sys.argv[1] == 'runs':
        json.dump(runs(sys.argv[2]), sys.stdout, ensure_ascii=True)
    elif len(sys.argv) == 4 and sys.argv[1] == 'loruns':
        json.dump(lo_runs(sys.argv[2], sys.argv[3]), sys.stdout, ensure_ascii=True)
    elif len(sys.argv) >= 3 and sys.argv[1] == 'inspect':
        formula_peers.inspect(sys.argv[2:])
    else:
        raise SystemExit(__doc__)
