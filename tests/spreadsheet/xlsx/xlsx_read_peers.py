#!/usr/bin/python3
"""Workbooks written by other programs from one table of cells, and what openpyxl reads from them.

  make OUT GROUP     write OUT/<producer>.xlsx (GROUP: fast, slow or big); files made by this
                     script version are kept
  values FILE        JSON: the sheets of FILE as openpyxl reads them (cached values of formulas,
                     dates as serial numbers in the workbook's date system)

Needs python3-openpyxl, python3-xlsxwriter, libreoffice-calc-nogui, gnumeric; the slow group
needs node and the npm packages of scripts/install-test-peers.sh (exceljs, xlsx).
"""
import datetime, hashlib, json, os, shutil, subprocess, sys, tempfile, zipfile
import xml.etree.ElementTree as ET

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'support'))
import peers  # noqa: E402

FAST = ['openpyxl', 'openpyxl1904', 'xlsxwriter', 'libreoffice', 'gnumeric', 'handmade']
SLOW = ['exceljs', 'sheetjs']
BIG = ['bigrows', 'bigcols']

LONG = ''.join(chr(0x41 + i % 26) for i in range(32767))
NONBMP = 'emoji \U0001F600 clef \U0001D11E'

# The table: (kind, value). Row i of sheet "Cells" holds the label in A and the value in B.
TABLE = [
    ('n', 0), ('n', 1.5), ('n', -2.25), ('n', 0.1 + 0.2), ('n', 123456789012345),
    ('n', 1.7976931348623157e308), ('n', -1.7976931348623157e308), ('n', 2.2250738585072014e-308),
    ('n', 1e-300), ('n', 9007199254740993), ('n', -9007199254740992),
    ('date', datetime.datetime(2024, 2, 29, 13, 45, 30)), ('date', datetime.datetime(1900, 3, 1)),
    ('date', datetime.datetime(1999, 12, 31, 23, 59, 59)), ('date', datetime.datetime(2100, 1, 1)),
    ('b', True), ('b', False), ('e', '#N/A'), ('e', '#DIV/0!'), ('e', '#VALUE!'),
    ('s', ''), ('s', 'plain'), ('s', LONG), ('s', NONBMP), ('s', 'two\nlines'), ('s', '  padded  '),
    ('s', '<&>"\''), ('s', '_x000D_ literal'), ('s', '=not a formula'), ('s', '0123'),
    ('rich', [('bold ', {'b': True}), ('plain', {})]),
    ('f', ('B2*2', 0)), ('f', ('B3+1', -1.25)), ('f', ('"a"&"b"', 'ab')), ('f', ('1=1', True)),
]


def rows():
    return [('row%d' % i, k, v) for i, (k, v) in enumerate(TABLE)]


def node(out, script, *args):
    subprocess.run(['node', '-e', script, *args], check=True, env=peers.node_env())


soffice = peers.soffice_in


def serial(d, epoch1904=False):
    base = datetime.datetime(1904, 1, 1) if epoch1904 else datetime.datetime(1899, 12, 30)
    delta = d - base
    return delta.days + delta.seconds / 86400.0




def make_openpyxl_plain(target, epoch1904):
    import openpyxl
    from openpyxl.utils.datetime import CALENDAR_MAC_1904
    wb = openpyxl.Workbook()
    if epoch1904:
        wb.epoch = CALENDAR_MAC_1904
    ws = wb.active
    ws.title = 'Cells'
    for i, (label, kind, v) in enumerate(rows(), start=1):
        ws.cell(i, 1, label)
        if kind == 'rich':
            v = ''.join(t for t, _ in v)
        elif kind == 'f':
            v = '=' + v[0]
        c = ws.cell(i, 2, v)
        if kind == 'date':
            c.number_format = 'yyyy-mm-dd hh:mm:ss'
    ws.merge_cells('D1:E2')
    ws['D1'] = 'merged'
    second = wb.create_sheet('Second sheet')
    second['A1'] = 'narrow'
    wb.save(target)


def make_xlsxwriter(target):
    import xlsxwriter
    wb = xlsxwriter.Workbook(target, {'strings_to_numbers': False, 'strings_to_formulas': False})
    ws = wb.add_worksheet('Cells')
    bold = wb.add_format({'bold': True})
    datefmt = wb.add_format({'num_format': 'yyyy-mm-dd hh:mm:ss'})
    for i, (label, kind, v) in enumerate(rows()):
        ws.write_string(i, 0, label)
        if kind == 'n':
            ws.write_number(i, 1, v)
        elif kind == 'date':
            ws.write_datetime(i, 1, v, datefmt)
        elif kind == 'b':
            ws.write_boolean(i, 1, v)
        elif kind == 'e':
            ws.write_formula(i, 1, '=NA()' if v == '#N/A' else '=1/0', None, v)
        elif kind == 's':
            ws.write_string(i, 1, v)
        elif kind == 'rich':
            ws.write_rich_string(i, 1, bold, v[0][0], v[1][0])
        elif kind == 'f':
            ws.write_formula(i, 1, '=' + v[0], None, v[1])
    ws.merge_range('D1:E2', 'merged')
    # A block of formulas written as one array formula.
    ws.write_array_formula('G1:G3', '{=B1:B3*2}', None, 0)
    wb.add_worksheet('Second sheet').write('A1', 'narrow')
    wb.close()


def make_csv_for_converters(path):
    import csv
    with open(path, 'w', newline='', encoding='utf-8') as f:
        w = csv.writer(f)
        for label, kind, v in rows():
            if kind == 'n':
                w.writerow([label, repr(float(v)) if isinstance(v, float) else str(v)])
            elif kind == 's' and v and '\n' not in v and not v.startswith('=') and not v.startswith('0') \
                    and v == v.strip() and len(v) < 1000:
                w.writerow([label, v])
            elif kind == 'f':
                w.writerow([label, '=' + v[0]])
            else:
                w.writerow([label, ''])


def make_handmade(target):
    """Raw parts that producers rarely write: prefixed namespaces, cells and rows without r,
    inline rich strings, t="d", modern errors, shared formulas, cached s/str results, &#xD;,
    the 1904 date system and a dialog sheet."""
    ns = 'http://schemas.openxmlformats.org/spreadsheetml/2006/main'
    rel = 'http://schemas.openxmlformats.org/officeDocument/2006/relationships'
    parts = {
        '[Content_Types].xml':
            '<?xml version="1.0" encoding="UTF-8"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
            '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
            '<Default Extension="xml" ContentType="application/xml"/>'
            '<Override PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/>'
            '<Override PartName="/xl/worksheets/sheet1.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/>'
            '<Override PartName="/xl/dialogsheets/sheet2.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.dialogsheet+xml"/>'
            '<Override PartName="/xl/worksheets/sheet3.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/>'
            '<Override PartName="/xl/styles.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml"/>'
            '<Override PartName="/xl/sharedStrings.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml"/>'
            '</Types>',
        '_rels/.rels':
            '<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
            '<Relationship Id="rId1" Type="%s/officeDocument" Target="xl/workbook.xml"/></Relationships>' % rel,
        'xl/_rels/workbook.xml.rels':
            '<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
            '<Relationship Id="rId1" Type="%s/worksheet" Target="worksheets/sheet1.xml"/>'
            '<Relationship Id="rId2" Type="%s/dialogsheet" Target="dialogsheets/sheet2.xml"/>'
            '<Relationship Id="rId3" Type="%s/worksheet" Target="worksheets/sheet3.xml"/>'
            '<Relationship Id="rId4" Type="%s/styles" Target="styles.xml"/>'
            '<Relationship Id="rId5" Type="%s/sharedStrings" Target="sharedStrings.xml"/>'
            '</Relationships>' % (rel, rel, rel, rel, rel),
        'xl/workbook.xml':
            '<?xml version="1.0" encoding="UTF-8"?><x:workbook xmlns:x="%s" xmlns:r="%s">'
            '<x:workbookPr date1904="1"/><x:sheets>'
            '<x:sheet name="Hand" sheetId="1" r:id="rId1"/><x:sheet name="Dialog" sheetId="2" r:id="rId2"/>'
            '<x:sheet name="Wide" sheetId="3" r:id="rId3"/></x:sheets></x:workbook>' % (ns, rel),
        'xl/styles.xml':
            '<?xml version="1.0" encoding="UTF-8"?><styleSheet xmlns="%s">'
            '<numFmts count="1"><numFmt numFmtId="164" formatCode="yyyy-mm-dd"/></numFmts>'
            '<fonts count="1"><font><sz val="11"/><name val="Calibri"/></font></fonts>'
            '<fills count="2"><fill><patternFill patternType="none"/></fill><fill><patternFill patternType="gray125"/></fill></fills>'
            '<borders count="1"><border/></borders>'
            '<cellStyleXfs count="1"><xf numFmtId="0" fontId="0" fillId="0" borderId="0"/></cellStyleXfs>'
            '<cellXfs count="2"><xf numFmtId="0" fontId="0" fillId="0" borderId="0" xfId="0"/>'
            '<xf numFmtId="164" fontId="0" fillId="0" borderId="0" xfId="0" applyNumberFormat="1"/></cellXfs>'
            '</styleSheet>' % ns,
        'xl/sharedStrings.xml':
            '<?xml version="1.0" encoding="UTF-8"?><sst xmlns="%s" count="3" uniqueCount="3">'
            '<si><t>shared</t></si><si><r><t>ri</t></r><r><rPr><b/><sz val="11"/><color rgb="FFFF0000"/><rFont val="Arial"/></rPr><t>ch</t></r></si>'
            '<si><t xml:space="preserve">cr&#xD;lf_x000D_</t></si></sst>' % ns,
        'xl/dialogsheets/sheet2.xml':
            '<?xml version="1.0" encoding="UTF-8"?><dialogsheet xmlns="%s"/>' % ns,
        'xl/worksheets/sheet1.xml':
            '<?xml version="1.0" encoding="UTF-8"?><s:worksheet xmlns:s="%s"><s:dimension ref="A1:F9"/><s:sheetData>'
            '<s:row r="1"><s:c r="A1" t="s"><s:v>0</s:v></s:c><s:c t="s"><s:v>1</s:v></s:c><s:c t="s"><s:v>2</s:v></s:c></s:row>'
            '<s:row><s:c t="inlineStr"><s:is><s:r><s:t>in</s:t></s:r><s:r><s:rPr><s:i/></s:rPr><s:t>line</s:t></s:r></s:is></s:c>'
            '<s:c t="inlineStr"><s:is><s:t>plain inline</s:t></s:is></s:c><s:c t="d"><s:v>2024-02-29T12:00:00</s:v></s:c>'
            '<s:c s="1" t="d"><s:v>1904-01-02</s:v></s:c></s:row>'
            '<s:row r="4"><s:c r="A4" t="e"><s:v>#SPILL!</s:v></s:c><s:c r="B4" t="e"><s:v>#CALC!</s:v></s:c>'
            '<s:c r="C4" t="b"><s:v>1</s:v></s:c><s:c r="D4" t="n"><s:v>1E+2</s:v></s:c><s:c r="E4" s="1"><s:v>0</s:v></s:c></s:row>'
            '<s:row r="5"><s:c r="A5"><s:v>1</s:v></s:c><s:c r="B5"><s:f t="shared" ref="B5:B7" si="3">A5*2</s:f><s:v>2</s:v></s:c>'
            '<s:c r="C5"><s:f t="shared" ref="C5:C6" si="0">$A5+A$5</s:f><s:v>2</s:v></s:c></s:row>'
            '<s:row r="6"><s:c r="A6"><s:v>2</s:v></s:c><s:c r="B6"><s:f t="shared" si="3"/><s:v>4</s:v></s:c>'
            '<s:c r="C6"><s:f t="shared" si="0"/><s:v>3</s:v></s:c></s:row>'
            '<s:row r="7"><s:c r="A7"><s:v>3</s:v></s:c><s:c r="B7"><s:f t="shared" si="3"/><s:v>6</s:v></s:c>'
            '<s:c r="C7" t="s"><s:f>A1</s:f><s:v>0</s:v></s:c><s:c r="D7" t="str"><s:f>"x"&amp;"y"</s:f><s:v>xy</s:v></s:c></s:row>'
            '<s:row r="9"><s:c r="A9" t="str"><s:v>line&#xD;\nbreak</s:v></s:c><s:c r="F9"><s:v>-0.5</s:v></s:c></s:row>'
            '</s:sheetData><s:mergeCells count="1"><s:mergeCell ref="A9:B9"/></s:mergeCells></s:worksheet>' % ns,
        'xl/worksheets/sheet3.xml':
            '<?xml version="1.0" encoding="UTF-8"?><worksheet xmlns="%s"><sheetData>'
            '<row r="1"><c r="A1"><v>1</v></c><c r="B1"><v>2</v></c><c r="C1"><v>3</v></c><c r="D1"><v>4</v></c></row>'
            '</sheetData></worksheet>' % ns,
    }
    with zipfile.ZipFile(target, 'w', zipfile.ZIP_DEFLATED) as z:
        for name, text in parts.items():
            z.writestr(name, text.encode('utf-8'))


def make_one(producer, out, target):
    if producer in ('openpyxl', 'openpyxl1904'):
        make_openpyxl_plain(target, producer == 'openpyxl1904')
    elif producer == 'xlsxwriter':
        make_xlsxwriter(target)
    elif producer == 'handmade':
        make_handmade(target)
    elif producer in ('libreoffice', 'gnumeric'):
        with tempfile.TemporaryDirectory() as t:
            src = os.path.join(t, producer + '.csv')
            make_csv_for_converters(src)
            if producer == 'libreoffice':
                soffice(out, ['--infilter=CSV:44,34,76,1', '--convert-to', 'xlsx', '--outdir', t, src])
                shutil.move(os.path.join(t, producer + '.xlsx'), target)
            else:
                subprocess.run(['ssconvert', src, target], check=True,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    elif producer == 'exceljs':
        data = [[label, kind, v.isoformat() if kind == 'date' else v] for label, kind, v in rows()]
        node(out, r"""
const ExcelJS = require('exceljs');
const rows = JSON.parse(process.argv[1]);
const wb = new ExcelJS.Workbook();
const ws = wb.addWorksheet('Cells');
rows.forEach(([label, kind, v], i) => {
  const r = i + 1;
  ws.getCell(r, 1).value = label;
  const c = ws.getCell(r, 2);
  if (kind === 'date') { c.value = new Date(v + 'Z'); c.numFmt = 'yyyy-mm-dd hh:mm:ss'; }
  else if (kind === 'e') c.value = { error: v };
  else if (kind === 'rich') c.value = { richText: v.map(([t, f]) => ({ text: t, font: f.b ? { bold: true } : {} })) };
  else if (kind === 'f') c.value = { formula: v[0], result: v[1] };
  else c.value = v;
});
ws.mergeCells('D1:E2');
ws.getCell('D1').value = 'merged';
// A shared formula over a column.
ws.getCell('G1').value = { formula: 'B1*3', result: 0, shareType: 'shared', ref: 'G1:G3' };
ws.getCell('G2').value = { sharedFormula: 'G1', result: 4.5 };
ws.getCell('G3').value = { sharedFormula: 'G1', result: -6.75 };
wb.addWorksheet('Second sheet').getCell('A1').value = 'narrow';
wb.xlsx.writeFile(process.argv[2]).catch(e => { console.error(e); process.exit(1); });
""", json.dumps(data), target)
    elif producer == 'sheetjs':
        data = [[label, kind, v.isoformat() if kind == 'date' else v] for label, kind, v in rows()]
        node(out, r"""
const XLSX = require('xlsx');
const rows = JSON.parse(process.argv[1]);
const ws = {};
const errs = { '#N/A': 0x2A, '#DIV/0!': 0x07, '#VALUE!': 0x0F };
rows.forEach(([label, kind, v], i) => {
  ws[XLSX.utils.encode_cell({ r: i, c: 0 })] = { t: 's', v: label };
  let c;
  if (kind === 'n') c = { t: 'n', v };
  else if (kind === 'date') c = { t: 'd', v: new Date(v + 'Z'), z: 'yyyy-mm-dd hh:mm:ss' };
  else if (kind === 'b') c = { t: 'b', v };
  else if (kind === 'e') c = { t: 'e', v: errs[v] };
  else if (kind === 's') c = { t: 's', v };
  else if (kind === 'rich') c = { t: 's', v: v.map(x => x[0]).join('') };
  else if (kind === 'f') c = { t: typeof v[1] === 'number' ? 'n' : typeof v[1] === 'boolean' ? 'b' : 's', v: v[1], f: v[0] };
  ws[XLSX.utils.encode_cell({ r: i, c: 1 })] = c;
});
ws['D1'] = { t: 's', v: 'merged' };
ws['!merges'] = [XLSX.utils.decode_range('D1:E2')];
ws['!ref'] = XLSX.utils.encode_range({ s: { r: 0, c: 0 }, e: { r: rows.length - 1, c: 4 } });
const wb = XLSX.utils.book_new();
XLSX.utils.book_append_sheet(wb, ws, 'Cells');
XLSX.utils.book_append_sheet(wb, XLSX.utils.aoa_to_sheet([['narrow']]), 'Second sheet');
XLSX.writeFile(wb, process.argv[2], { cellDates: true, bookSST: false });
""", json.dumps(data), target)
    elif producer == 'bigrows':
        import xlsxwriter
        wb = xlsxwriter.Workbook(target, {'constant_memory': True})
        ws = wb.add_worksheet('Rows')
        for r in range(1048576):
            ws.write_number(r, 0, r + 0.5)
        wb.close()
    elif producer == 'bigcols':
        import xlsxwriter
        wb = xlsxwriter.Workbook(target, {'constant_memory': True})
        ws = wb.add_worksheet('Columns')
        for c in range(16384):
            ws.write_number(0, c, c * 2)
        ws.write_string(1, 16383, 'last')
        wb.close()
    else:
        raise SystemExit('unknown producer ' + producer)


def make(out, group):
    os.makedirs(out, exist_ok=True)
    stamp = hashlib.sha1(open(__file__, 'rb').read()).hexdigest()
    for p in {'fast': FAST, 'slow': SLOW, 'big': BIG}[group]:
        target = os.path.join(out, p + '.xlsx')
        mark = target + '.stamp'
        if os.path.exists(target) and os.path.exists(mark) and open(mark).read() == stamp:
            continue
        make_one(p, out, target)
        with open(mark, 'w') as f:
            f.write(stamp)


def values(path):
    import openpyxl
    from openpyxl.utils.datetime import to_excel
    wb = openpyxl.load_workbook(path, data_only=True)
    epoch = wb.epoch
    result = {'date1904': epoch.year == 1904, 'sheets': []}
    # Dialog and macro sheets hold no data; openpyxl lists them as worksheets.
    skip = set()
    with zipfile.ZipFile(path) as z:
        names = z.namelist()
        if 'xl/_rels/workbook.xml.rels' in names:
            rels = {r.get('Id'): r.get('Type') for r in
                    ET.fromstring(z.read('xl/_rels/workbook.xml.rels'))}
            for sh in ET.fromstring(z.read('xl/workbook.xml')).iter():
                if sh.tag.endswith('}sheet'):
                    rid = sh.get('{http://schemas.openxmlformats.org/officeDocument/2006/relationships}id')
                    if rels.get(rid, '').rsplit('/', 1)[-1] in ('dialogsheet', 'macrosheet'):
                        skip.add(sh.get('name'))
    for ws in wb.worksheets:
        if ws.title in skip:
            continue
        cells = []
        for row in ws.iter_rows():
            for c in row:
                v = c.value
                if v is None or v == '':
                    continue
                if isinstance(v, bool):
                    cells.append([c.row - 1, c.column - 1, 'b', v])
                elif isinstance(v, (datetime.datetime, datetime.date, datetime.time)):
                    cells.append([c.row - 1, c.column - 1, 'n', float(to_excel(v, epoch))])
                elif isinstance(v, (int, float)):
                    # A number beyond the doubles (openpyxl turns it into infinity) travels as text.
                    f = float(v)
                    cells.append([c.row - 1, c.column - 1, 'n', f if f == f and abs(f) != float('inf') else repr(f)])
                elif c.data_type == 'e':
                    cells.append([c.row - 1, c.column - 1, 'e', str(v)])
                else:
                    if str(v):
                        cells.append([c.row - 1, c.column - 1, 's', str(v)])
        merged = sorted(str(r) for r in ws.merged_cells.ranges)
        result['sheets'].append({'name': ws.title, 'cells': cells, 'merged': merged})
    json.dump(result, sys.stdout, ensure_ascii=False)


if __name__ == '__main__':
    if sys.argv[1] == 'make':
        make(sys.argv[2], sys.argv[3])
    elif sys.argv[1] == 'values':
        values(sys.argv[2])
    else:
        raise SystemExit(__doc__)
