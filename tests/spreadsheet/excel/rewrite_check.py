"""Workbooks with a chart sheet between their worksheets, made by LibreOffice
and Gnumeric, and what xlrd and LibreOffice read in a workbook written back.

  rewrite_check.py make OUT         OUT/places.xls (Excel 97-2003) and OUT/places95.xls (Excel 5.0/95):
                                    Data, the chart sheet Chart1 and Other, with formulas, names and
                                    formats; OUT/places-lo.xls, LibreOffice's workbook they come from;
                                    files already made are kept
  rewrite_check.py look OUT FILE... JSON by file name: the sheet list of the file itself, what xlrd
                                    reads (sheets, names, cells with their formats) and what LibreOffice
                                    keeps (sheets, formulas, values, names, chart ranges, saved to .xlsx
                                    and read by openpyxl); one LibreOffice start for all files

LibreOffice saves a chart sheet as a worksheet holding the chart; Gnumeric
writes an object sheet as a chart sheet. So the workbook is made by openpyxl,
saved as .xls by LibreOffice, read by Gnumeric, its chart's sheet made an
object sheet, and saved as .xls in both forms by Gnumeric.
"""
import datetime
import gzip
import json
import os
import re
import shutil
import struct
import subprocess
import sys
import zipfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'support'))
import peers  # noqa: E402


def make_source(path):
    import openpyxl
    from openpyxl.chart import BarChart, Reference
    from openpyxl.styles import Font
    from openpyxl.workbook.defined_name import DefinedName
    wb = openpyxl.Workbook()
    data = wb.active
    data.title = 'Data'
    for i in range(1, 6):
        data.cell(i, 1, i * 1.5)
        data.cell(i, 2, 'Grüße %d' % i)
    data['C1'] = '=SUM(A1:A5)'
    data['D1'] = 0.25
    data['D1'].number_format = '0.00%'
    data['D2'] = datetime.date(2024, 2, 29)
    data['D2'].number_format = 'yyyy-mm-dd'
    data['E1'] = 'bold'
    data['E1'].font = Font(bold=True, size=14)
    chart = wb.create_sheet('Chart1')
    bars = BarChart()
    bars.add_data(Reference(data, min_col=1, min_row=1, max_row=5))
    chart.add_chart(bars, 'A1')
    other = wb.create_sheet('Other')
    other['A1'] = '=Data!A2*2'
    other['A2'] = '=SUM(Data!A1:A3)'
    other['A3'] = '=Data!B1&"x"'
    other['A4'] = '=SUM(MyRange)'
    other['A5'] = 'plain'
    wb.defined_names.append(DefinedName('MyRange', attr_text='Data!$A$1:$A$5'))
    wb.save(path)


def make(out):
    os.makedirs(out, exist_ok=True)
    targets = {'places.xls': 'Gnumeric_Excel:excel_biff8', 'places95.xls': 'Gnumeric_Excel:excel_biff7'}
    if all(os.path.exists(os.path.join(out, t)) for t in list(targets) + ['places-lo.xls']):
        return
    source = os.path.join(out, 'places.xlsx')
    make_source(source)
    lo_dir = os.path.join(out, 'lo')
    os.makedirs(lo_dir, exist_ok=True)
    peers.soffice_in(out, ['--convert-to', 'xls:MS Excel 97', '--outdir', lo_dir, source])
    shutil.copyfile(os.path.join(lo_dir, 'places.xls'), os.path.join(out, 'places-lo.xls'))
    gnumeric = os.path.join(out, 'places.gnumeric')
    subprocess.run(['ssconvert', os.path.join(lo_dir, 'places.xls'), gnumeric], check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=300)
    with gzip.open(gnumeric, 'rt', encoding='utf-8') as f:
        text = f.read()
    text, n = re.subn(r'(<gnm:SheetName[^>]*)>Chart1<', r'\1 gnm:SheetType="object">Chart1<', text)
    if n != 1:
        raise SystemExit('no sheet Chart1 in ' + gnumeric)
    with gzip.open(gnumeric, 'wt', encoding='utf-8') as f:
        f.write(text)
    for target, kind in targets.items():
        subprocess.run(['ssconvert', '-T', kind, gnumeric, os.path.join(out, target)], check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=300)


def boundsheets(path):
    """The sheet list of the file itself: name and sheet type of each BOUNDSHEET, and the stream."""
    import xlrd.compdoc
    with open(path, 'rb') as f:
        doc = xlrd.compdoc.CompDoc(f.read())
    for name in ('Workbook', 'Book'):
        stream = doc.get_named_stream(name)
        if stream:
            break
    sheets, pos = [], 0
    while pos + 4 <= len(stream):
        rid, length = struct.unpack('<HH', stream[pos:pos + 4])
        body = stream[pos + 4:pos + 4 + length]
        if rid == 0x0085:
            if name == 'Workbook':
                n, wide = body[6], body[7] & 1
                text = body[8:8 + n * (2 if wide else 1)].decode('utf-16-le' if wide else 'latin-1')
            else:
                text = body[7:7 + body[6]].decode('cp1252')
            sheets.append([text, body[5]])
        elif rid == 0x000A:
            break
        pos += 4 + length
    return {'stream': name, 'sheets': sheets}


def xlrd_read(path):
    import xlrd
    from xlrd.formula import oREF, oREL
    book = xlrd.open_workbook(path, formatting_info=True)
    names = book.sheet_names()
    out = {'biff': book.biff_version, 'sheets': names, 'names': [], 'cells': {}}
    for n in book.name_obj_list:
        value = None
        if n.result is not None and n.result.kind in (oREF, oREL):
            value = [[names[r.shtxlo] if 0 <= r.shtxlo < len(names) else r.shtxlo, r.rowxlo, r.rowxhi, r.colxlo,
                      r.colxhi] for r in n.result.value]
        elif n.result is not None:
            value = repr(n.result.value)
        scope = names[n.scope] if 0 <= n.scope < len(names) else n.scope
        out['names'].append([n.name, scope, n.hidden, value])
    for s in book.sheets():
        cells = {}
        for r in range(s.nrows):
            for c in range(s.ncols):
                cell = s.cell(r, c)
                if cell.ctype == xlrd.XL_CELL_EMPTY:
                    continue
                xf = book.xf_list[cell.xf_index]
                font = book.font_list[xf.font_index]
                cells['%d,%d' % (r, c)] = [cell.ctype, cell.value, book.format_map[xf.format_key].format_str,
                                           font.name, font.height, font.weight, font.italic]
        out['cells'][s.name] = cells
    return out


def lo_read(xlsx):
    import openpyxl
    formulas = openpyxl.load_workbook(xlsx)
    values = openpyxl.load_workbook(xlsx, data_only=True)
    out = {'sheets': formulas.sheetnames, 'names': [], 'cells': {}, 'charts': []}
    for d in formulas.defined_names.definedName:
        scope = formulas.sheetnames[d.localSheetId] if d.localSheetId is not None else None
        out['names'].append([d.name, scope, d.attr_text])
    for ws in formulas.worksheets:
        cells = {}
        for row in ws.iter_rows():
            for c in row:
                if c.value is None:
                    continue
                v = values[ws.title][c.coordinate].value
                cells[c.coordinate] = [str(c.value), v if not hasattr(v, 'isoformat') else v.isoformat(),
                                       c.number_format]
        out['cells'][ws.title] = cells
    with zipfile.ZipFile(xlsx) as z:
        for part in sorted(z.namelist()):
            if part.startswith('xl/charts/chart') and part.endswith('.xml'):
                out['charts'] += re.findall(r'<c:f>([^<]*)</c:f>', z.read(part).decode('utf-8'))
    return out


def look(out, files):
    look_dir = os.path.join(out, 'look')
    os.makedirs(look_dir, exist_ok=True)
    peers.soffice_in(out, ['--convert-to', 'xlsx:Calc MS Excel 2007 XML', '--outdir', look_dir] + list(files))
    result = {}
    for path in files:
        stem = os.path.splitext(os.path.basename(path))[0]
        result[os.path.basename(path)] = {
            'file': boundsheets(path),
            'xlrd': xlrd_read(path),
            'lo': lo_read(os.path.join(look_dir, stem + '.xlsx')),
        }
    json.dump(result, sys.stdout, ensure_ascii=True, default=str)


def main(argv):
    if len(argv) == 3 and argv[1] == 'make':
        make(argv[2])
    elif len(argv) >= 4 and argv[1] == 'look':
        look(argv[2], argv[3:])
    else:
        sys.stderr.write(__doc__)
        return 2
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
