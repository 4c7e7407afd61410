#!/usr/bin/python3
"""Workbooks with a table of formula cases, made by other programs, and what they say of them.

  make OUT          OUT/cases.xlsx (openpyxl) and from it, by LibreOffice (the sheet "Gone"
                    deleted first, so that references to it are broken), OUT/cases-libreoffice.xls;
                    OUT/cases-gnumeric.xls (Gnumeric, from that file); each .xls converted back to
                    .xlsx by LibreOffice (OUT/cases-libreoffice-back.xlsx,
                    OUT/cases-gnumeric-back.xlsx); OUT/shared.xlsx (openpyxl, its formulas on
                    "Data" turned into shared formulas in the package, as Excel writes them:
                    neither LibreOffice nor xlsxwriter writes any); OUT/tables.xlsx (xlsxwriter, a
                    table "Sales" with formulas that use structured references to it, on its sheet
                    and on another)
  formulas FILE...  JSON: for each .xlsx (by its path), every formula cell "Sheet!A1" with the
                    attributes of its f element (t, ref, si) and its text, as openpyxl and the
                    package hold them
  recalc FILE...    JSON: for each workbook, as LibreOffice opens it, every formula cell with its
                    formula, the value shown as stored and the value after recalculation
"""
import json, os, shutil, subprocess, sys, tempfile, zipfile
import xml.etree.ElementTree as ET

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'support'))
import peers  # noqa: E402

# The table of cases: formulas on the sheet "Cases", column A, one a row.
CASES = [
    'A1+B1',              # relative
    '$A$1*2',             # absolute
    'A$1-$B1',            # mixed
    'SUM(Data!A1:A3)',    # 3-D area
    "'My Data'!B2",       # quoted sheet name
    'SUM(A1:B2)',         # area
    'MAX(1,2,Data!A1,7)', # variable arguments
    'CONCATENATE("a","b""c")',  # strings with a quote
    'IF(A1>0,"pos","neg")',
    'ROUND(PI(),2)',
    'TRUE',
    'NOT(FALSE)',
    '1/0',
    'ISERROR(#N/A)',
    'SUM(Total)',         # defined name
    'Gone!A1+1',          # reference to a deleted sheet
    'SUM(Gone!A1:B2)',    # area on a deleted sheet
    '-A1%+2^3&"z"',
    'COUNTIF(Data!A1:A3,">1")',
    'A1<>B1',
    'SUM(A:A)',
    'SUM(1:2)',
]


def make_source(path):
    import openpyxl
    from openpyxl.workbook.defined_name import DefinedName
    wb = openpyxl.Workbook()
    cases = wb.active
    cases.title = 'Cases'
    data = wb.create_sheet('Data')
    for r in range(1, 4):
        data.cell(row=r, column=1, value=r)
        data.cell(row=r, column=2, value='=A%d*2' % r)
    my = wb.create_sheet('My Data')
    my['B2'] = 42
    gone = wb.create_sheet('Gone')
    gone['A1'] = 5
    for r, f in enumerate(CASES, 1):
        cases.cell(row=r, column=3, value='=' + f)
    cases['A1'] = 3
    cases['B1'] = 4
    cases['A2'] = 1
    cases['B2'] = 2
    wb.defined_names.append(DefinedName('Total', attr_text='Data!$A$1:$A$3'))
    wb.save(path)


def make_shared(path):
    import openpyxl, re
    wb = openpyxl.Workbook()
    data = wb.active
    data.title = 'Data'
    for r in range(1, 6):
        data.cell(row=r, column=1, value=r)
        data.cell(row=r, column=2, value='=A%d*2+$A$1' % r)
    for r in range(1, 4):
        data.cell(row=r, column=3, value='=SUM($A$1:A%d)' % r)
    report = wb.create_sheet('Report')
    report['A1'] = 10
    other = wb.create_sheet('Other')
    other['A1'] = '=SUM(Data!B1:B5)+Report!A1'
    tmp = path + '.tmp'
    wb.save(tmp)
    groups = {'B': ('0', 'B1:B5'), 'C': ('1', 'C1:C3')}

    def shared(m):
        col, row, text = m.group(1), m.group(2), m.group(3)
        si, ref = groups[col]
        if row == '1':
            return '<c r="%s1"><f t="shared" ref="%s" si="%s">%s</f>' % (col, ref, si, text)
        return '<c r="%s%s"><f t="shared" si="%s"/>' % (col, row, si)

    with zipfile.ZipFile(tmp) as src, zipfile.ZipFile(path, 'w', zipfile.ZIP_DEFLATED) as dst:
        for item in src.infolist():
            body = src.read(item.filename)
            if item.filename == 'xl/worksheets/sheet1.xml':
                body = re.sub(r'<c r="([BC])(\d+)"><f>([^<]*)</f>', shared, body.decode()).encode()
            dst.writestr(item, body)
    os.remove(tmp)


# Formulas with structured references to the table Sales (Sales!A1:C5: a header
# row, three data rows, a totals row), by cell; E2:E4 lie beside the data rows.
TABLE_CASES = {
    'Sales!E1': 'SUM(Sales[Qty])',
    'Sales!E2': 'Sales[[#This Row],[Qty]]*2',
    'Sales!E3': 'Sales[@Price]+1',
    'Sales!E4': 'SUM(Sales[[#This Row],[Qty]:[Price]])',
    'Sales!E6': 'COUNTA(Sales[#All])',
    'Sales!E7': 'ROWS(Sales[#Data])',
    'Sales!E8': 'Sales[[#Headers],[Price]]',
    'Sales!E9': 'Sales[[#Totals],[Qty]]',
    'Sales!E10': 'SUM(Sales[[Qty]:[Price]])',
    'Report!A1': 'SUM(Sales[Price])',
    'Report!A2': 'COUNTA(Sales[[#Headers],[#Data],[Item]])',
}


def make_tables(path):
    import xlsxwriter
    wb = xlsxwriter.Workbook(path)
    sales = wb.add_worksheet('Sales')
    report = wb.add_worksheet('Report')
    sales.add_table('A1:C5', {'name': 'Sales', 'total_row': True,
                              'data': [['pear', 2, 1.5], ['fig', 3, 4], ['kiwi', 5, 0.25]],
                              'columns': [{'header': 'Item', 'total_string': 'Total'},
                                          {'header': 'Qty', 'total_function': 'sum'},
                                          {'header': 'Price'}]})
    for cell, formula in TABLE_CASES.items():
        sheet, ref = cell.split('!')
        (sales if sheet == 'Sales' else report).write_formula(ref, '=' + formula)
    wb.close()


def Office(out):
    return peers.Office(os.path.join(os.path.abspath(out), 'lo-profile-uno'), 'quorlane_cases_%d' % os.getpid())


def make(out):
    os.makedirs(out, exist_ok=True)
    source = os.path.join(out, 'cases.xlsx')
    if not os.path.exists(source):
        make_source(source)
    shared = os.path.join(out, 'shared.xlsx')
    if not os.path.exists(shared):
        make_shared(shared)
    tables = os.path.join(out, 'tables.xlsx')
    if not os.path.exists(tables):
        make_tables(tables)
    lo = os.path.join(out, 'cases-libreoffice.xls')
    gn = os.path.join(out, 'cases-gnumeric.xls')
    backs = [(lo, os.path.join(out, 'cases-libreoffice-back.xlsx')),
             (gn, os.path.join(out, 'cases-gnumeric-back.xlsx'))]
    if os.path.exists(lo) and os.path.exists(gn) and all(os.path.exists(b) for _, b in backs):
        return
    office = Office(out)
    try:
        if not os.path.exists(lo):
            doc = office.load(source)
            doc.Sheets.removeByName('Gone')
            doc.calculateAll()
            doc.storeToURL(office.uno.systemPathToFileUrl(os.path.abspath(lo)),
                           (office.prop('FilterName', 'MS Excel 97'),))
            doc.close(True)
        if not os.path.exists(gn):
            subprocess.run(['ssconvert', '-T', 'Gnumeric_Excel:excel_biff8', lo, gn], check=True,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=300)
        for xls, back in backs:
            if not os.path.exists(back):
                office.convert(xls, back, (), (office.prop('FilterName', 'Calc MS Excel 2007 XML'),))
    finally:
        office.close()


def col_name(c):
    s = ''
    c += 1
    while c:
        c, m = divmod(c - 1, 26)
        s = chr(65 + m) + s
    return s


NS = '{http://schemas.openxmlformats.org/spreadsheetml/2006/main}'
RNS = '{http://schemas.openxmlformats.org/officeDocument/2006/relationships}'


def formulas(paths):
    found = {}
    for path in paths:
        cells = {}
        with zipfile.ZipFile(path) as z:
            book = ET.fromstring(z.read('xl/workbook.xml'))
            rels = ET.fromstring(z.read('xl/_rels/workbook.xml.rels'))
            targets = {r.get('Id'): r.get('Target') for r in rels}
            for s in book.iter(NS + 'sheet'):
                target = targets[s.get(RNS + 'id')]
                name = target.lstrip('/') if target.startswith('/') else 'xl/' + target
                sheet = ET.fromstring(z.read(name))
                for c in sheet.iter(NS + 'c'):
                    f = c.find(NS + 'f')
                    if f is None:
                        continue
                    cells['%s!%s' % (s.get('name'), c.get('r'))] = {
                        't': f.get('t', ''), 'ref': f.get('ref', ''), 'si': f.get('si', ''), 'text': f.text or ''}
        found[path] = cells
    json.dump(found, sys.stdout, ensure_ascii=True, sort_keys=True)


def recalc(paths):
    out = tempfile.mkdtemp(prefix='formula-cases-')
    office = Office(out)
    found = {}
    try:
        for path in paths:
            doc = office.load(path)
            sheets = doc.Sheets
            cells = []
            for i in range(sheets.Count):
                sheet = sheets.getByIndex(i)
                for addr in sheet.queryContentCells(16).RangeAddresses:  # FORMULA
                    for r in range(addr.StartRow, addr.EndRow + 1):
                        for c in range(addr.StartColumn, addr.EndColumn + 1):
                            cell = sheet.getCellByPosition(c, r)
                            cells.append(('%s!%s%d' % (sheet.Name, col_name(c), r + 1), cell, cell.getString()))
            doc.calculateAll()
            found[path] = {k: {'formula': cell.getFormula(), 'stored': shown, 'value': cell.getString()}
                           for k, cell, shown in cells}
            doc.close(True)
    finally:
        office.close()
        shutil.rmtree(out, ignore_errors=True)
    json.dump(found, sys.stdout, ensure_ascii=True, sort_keys=True)


if __name__ == '__main__':
    if len(sys.argv) == 3 and sys.argv[1] == 'make':
        make(sys.argv[2])
    elif len(sys.argv) >= 3 and sys.argv[1] == 'formulas':
        formulas(sys.argv[2:])
    elif len(sys.argv) >= 3 and sys.argv[1] == 'recalc':
        recalc(sys.argv[2:])
    else:
        raise SystemExit(__doc__)
