#!/usr/bin/python3
"""Workbooks with formulas made by other programs, and what LibreOffice finds in them.

  make OUT        OUT/formulas.xlsx (openpyxl, no cached values) and from it
                  OUT/formulas-libreoffice.xls (LibreOffice) and OUT/formulas-gnumeric.xls
                  (Gnumeric), OUT/formulas-libreoffice.xlsx (LibreOffice, from the .xls) and
                  OUT/formulas-xlwt.xls (xlwt); files already made are kept
  inspect FILE... JSON of each workbook (by its path) as LibreOffice opens it: the sheet names, every
                  formula's text by sheet and cell, the cells whose recalculated value
                  differs from the value stored in the file, the defined names and the
                  print areas
"""
import json, os, shutil, subprocess, sys, tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'support'))
import peers  # noqa: E402


def make_source(path):
    import openpyxl
    from openpyxl.workbook.defined_name import DefinedName
    wb = openpyxl.Workbook()
    data = wb.active
    data.title = 'Data'
    for r in range(1, 6):
        data.cell(row=r, column=1, value=r)
        data.cell(row=r, column=2, value='=A%d*2' % r)
        data.cell(row=r, column=3, value='=$A$1+A%d' % r)
    data['D1'] = 'x'
    report = wb.create_sheet('Report')
    for r, v in enumerate([10, 20, 30], 1):
        report.cell(row=r, column=2, value=v)
    formulas = ['=SUM(Data!A1:A5)', '=Data!A1+Calc!A1', '=IF(Data!A1>0,"pos","neg")', '=Data!A1>2', '=1/0',
                '=SUM(B1:B3)', '=CONCATENATE("a","b","c")', '=ROUND(PI(),2)', '=SUM(Total)',
                '=MAX(Data!A1:A5,B1:B3,7)', '=IFERROR(1/0,7)', '=COUNTIF(Data!A1:A5,">2")',
                '=INDEX(Data!A1:C5,2,3)', '=-B1%+2^3&"z"', '=SUM(Data:Calc!A1)']
    for r, f in enumerate(formulas, 1):
        report.cell(row=r, column=1, value=f)
    calc = wb.create_sheet('Calc')
    calc['A1'] = 5
    calc['C1'] = '=Data!A1:A3*2'
    calc.formula_attributes['C1'] = {'t': 'array', 'ref': 'C1:C3'}
    calc['D1'] = '=SUMPRODUCT(Data!A1:A5,Data!A1:A5)'
    calc['E1'] = '=Report!B2*Total'
    wb.defined_names.append(DefinedName('Total', attr_text='Report!$B$1:$B$3'))
    report.print_area = 'A1:B15'
    calc.print_area = 'A1:E3'
    wb.save(path)


def make_xlwt(path):
    import xlwt
    wb = xlwt.Workbook()
    data = wb.add_sheet('Data')
    report = wb.add_sheet('Report')
    calc = wb.add_sheet('Calc')
    for r in range(5):
        data.write(r, 0, r + 1)
        data.write(r, 1, xlwt.Formula('A%d*2' % (r + 1)))
    for r, v in enumerate([10, 20, 30]):
        report.write(r, 1, v)
    for r, f in enumerate(['SUM(Data!A1:A5)', 'Data!A1+Calc!A1', 'IF(Data!A1>0;"pos";"neg")', 'SUM(B1:B3)',
                           'MAX(Data!A1:A5;B1:B3;7)']):
        report.write(r, 0, xlwt.Formula(f))
    calc.write(0, 0, 5)
    calc.write(0, 3, xlwt.Formula('SUM(Report!B1:B3)'))
    wb.save(path)


soffice = peers.soffice_in


def make(out):
    os.makedirs(out, exist_ok=True)
    source = os.path.join(out, 'formulas.xlsx')
    if not os.path.exists(source):
        make_source(source)
    lo = os.path.join(out, 'formulas-libreoffice.xls')
    if not os.path.exists(lo):
        with tempfile.TemporaryDirectory() as d:
            soffice(out, ['--convert-to', 'xls:MS Excel 97', '--outdir', d, source])
            shutil.move(os.path.join(d, 'formulas.xls'), lo)
    gn = os.path.join(out, 'formulas-gnumeric.xls')
    if not os.path.exists(gn):
        subprocess.run(['ssconvert', '--recalc', '-T', 'Gnumeric_Excel:excel_biff8', lo, gn], check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=300)
    lox = os.path.join(out, 'formulas-libreoffice.xlsx')
    if not os.path.exists(lox):
        with tempfile.TemporaryDirectory() as d:
            soffice(out, ['--convert-to', 'xlsx:Calc MS Excel 2007 XML', '--outdir', d, lo])
            shutil.move(os.path.join(d, 'formulas-libreoffice.xlsx'), lox)
    xw = os.path.join(out, 'formulas-xlwt.xls')
    if not os.path.exists(xw):
        make_xlwt(xw)


def Office(out):
    """A LibreOffice answering on a pipe."""
    return peers.Office(os.path.join(os.path.abspath(out), 'lo-profile-uno'), 'quorlane_formulas_%d' % os.getpid())


def col_name(c):
    s = ''
    c += 1
    while c:
        c, m = divmod(c - 1, 26)
        s = chr(65 + m) + s
    return s


def inspect(paths):
    out = tempfile.mkdtemp(prefix='formula-peers-')
    office = Office(out)
    found = {}
    try:
        for path in paths:
            found[path] = inspect_one(office, path)
    finally:
        office.close()
        shutil.rmtree(out, ignore_errors=True)
    json.dump(found, sys.stdout, ensure_ascii=True, sort_keys=True)


def inspect_one(office, path):
    doc = office.load(path)
    sheets = doc.Sheets
    names = [sheets.getByIndex(i).Name for i in range(sheets.Count)]
    cells = []  # (key, cell, formula, shown)
    for i in range(sheets.Count):
        sheet = sheets.getByIndex(i)
        ranges = sheet.queryContentCells(16)  # FORMULA
        for addr in ranges.RangeAddresses:
            for r in range(addr.StartRow, addr.EndRow + 1):
                for c in range(addr.StartColumn, addr.EndColumn + 1):
                    cell = sheet.getCellByPosition(c, r)
                    key = '%s!%s%d' % (names[i], col_name(c), r + 1)
                    cells.append((key, cell, cell.getFormula(), cell.getString()))
    doc.calculateAll()
    stale = ['%s: stored %r, recalculated %r' % (k, shown, cell.getString())
             for k, cell, _, shown in cells if cell.getString() != shown]
    defined = {}
    for n in doc.NamedRanges.ElementNames:
        defined[n] = doc.NamedRanges.getByName(n).Content
    prints = {}
    for i in range(sheets.Count):
        areas = sheets.getByIndex(i).getPrintAreas()
        if areas:
            prints[names[i]] = ['%s!%s%d:%s%d' % (names[a.Sheet], col_name(a.StartColumn), a.StartRow + 1,
                                                  col_name(a.EndColumn), a.EndRow + 1) for a in areas]
    result = {'sheets': names, 'formulas': {k: f for k, _, f, _ in cells}, 'stale': stale,
              'names': defined, 'print': prints}
    doc.close(True)
    return result


if __name__ == '__main__':
    if len(sys.argv) == 3 and sys.argv[1] == 'make':
        make(sys.argv[2])
    elif len(sys.argv) >= 3 and sys.argv[1] == 'inspect':
        inspect(sys.argv[2:])
    else:
        raise SystemExit(__doc__)
