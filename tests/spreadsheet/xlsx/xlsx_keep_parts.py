#!/usr/bin/python3
"""Workbooks full of sheet features, and the checks that a write kept them.

  make OUT GROUP          write OUT/<name>.xlsx (GROUP fast: openpyxl and xlsxwriter;
                          slow: LibreOffice and exceljs) and OUT/macro.xlsm; prints the names
  compare BEFORE AFTER S  every part, sheet and feature of BEFORE is in AFTER unchanged but the
                          cells of sheet S, whose old cells must stay; prints "ok" or the faults
  book FILE               write FILE: workbook records, custom properties, an external link, a palette
  check FILE              no dangling relationship, no part without a content type, every r:id
                          of a part names one of its relationships; prints "ok" or the faults
  cells FILE              every sheet's cells as openpyxl reads them
"""
import json, os, posixpath, re, shutil, subprocess, sys, tempfile, zipfile
import xml.etree.ElementTree as ET

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, '..', 'sml'))
sys.path.insert(0, os.path.join(HERE, '..', 'package'))
sys.path.insert(0, os.path.join(HERE, '..', '..', 'support'))
import peer_workbooks  # noqa: E402
import peers  # noqa: E402
import sml_workbooks  # noqa: E402

FAST = ['openpyxl_views', 'openpyxl_print', 'openpyxl_filters', 'openpyxl_rules', 'openpyxl_comments',
        'openpyxl_protect', 'openpyxl_tables', 'xlsxwriter_rules', 'xlsxwriter_views', 'xlsxwriter_rich',
        'xlsxwriter_chartsheet', 'openpyxl_workbook']
SLOW = ['libreoffice_views', 'libreoffice_rules', 'libreoffice_filters', 'libreoffice_comments',
        'libreoffice_tables', 'libreoffice_print', 'exceljs_features']

# The workbooks LibreOffice saves again, in its own form.
RESAVED_FROM = {'views': 'xlsxwriter_views', 'rules': 'openpyxl_rules', 'filters': 'openpyxl_filters',
                'comments': 'openpyxl_comments', 'tables': 'openpyxl_tables', 'print': 'openpyxl_print'}

R_NS = 'http://schemas.openxmlformats.org/officeDocument/2006/relationships'
PKG_REL = 'http://schemas.openxmlformats.org/package/2006/relationships'
MAIN = 'http://schemas.openxmlformats.org/spreadsheetml/2006/main'
VBA_TYPE = 'http://schemas.microsoft.com/office/2006/relationships/vbaProject'

EXCELJS = r"""
const ExcelJS = require('exceljs');
const wb = new ExcelJS.Workbook();
wb.creator = 'Tester';
const ws = wb.addWorksheet('Data', {views: [{state: 'frozen', xSplit: 1, ySplit: 1, zoomScale: 90}],
  properties: {tabColor: {argb: 'FF00B050'}}, pageSetup: {orientation: 'landscape', fitToPage: true}});
ws.columns = [{header: 'Id', key: 'id', width: 8}, {header: 'Name', key: 'name', width: 20},
  {header: 'Score', key: 'score'}, {header: 'Group', key: 'group'}];
for (let i = 1; i <= 12; i++) ws.addRow({id: i, name: 'n' + i, score: i * 1.5, group: i % 2 ? 'odd' : 'even'});
ws.autoFilter = 'A1:D13';
ws.getCell('B2').note = 'A note on n1';
ws.getCell('C5').note = {texts: [{font: {bold: true}, text: 'Bold '}, {text: 'plain'}]};
ws.getCell('D2').dataValidation = {type: 'list', allowBlank: true, formulae: ['"odd,even"']};
ws.addConditionalFormatting({ref: 'C2:C13', rules: [{type: 'cellIs', operator: 'greaterThan', formulae: [10],
  style: {fill: {type: 'pattern', pattern: 'solid', bgColor: {argb: 'FFFFC7CE'}}}, priority: 1}]});
ws.headerFooter.oddHeader = '&CReport';
ws.mergeCells('F1:G2');
const img = wb.addImage({buffer: Buffer.from(
  'iVBORw0KGgoAAAANSUhEUgAAAAIAAAACCAIAAAD91JpzAAAAFklEQVR4nGP8z8DAwMDAxMDAwMDAAAANHQEDasKb6QAAAABJRU5ErkJggg==',
  'base64'), extension: 'png'});
ws.addImage(img, 'I3:J5');
const t = wb.addWorksheet('Table');
t.addTable({name: 'Scores', ref: 'A1', headerRow: true, totalsRow: true, style: {theme: 'TableStyleMedium2', showRowStripes: true},
  columns: [{name: 'Who', totalsRowLabel: 'Total'}, {name: 'Points', totalsRowFunction: 'sum'}],
  rows: [['a', 1], ['b', 2], ['c', 3]]});
const p = wb.addWorksheet('Pivot');
if (p.addPivotTable) {
  p.addPivotTable({sourceSheet: ws, rows: ['group'], columns: ['name'], values: ['score'], metric: 'sum'});
}
wb.xlsx.writeFile(process.argv[1]).catch(e => { console.error(e); process.exit(1); });
"""


def make_openpyxl_tables(target):
    """Tables, a chart in a drawing and custom document properties."""
    import openpyxl
    from openpyxl.chart import BarChart, Reference
    from openpyxl.worksheet.table import Table, TableStyleInfo
    wb = openpyxl.Workbook()
    ws = wb.active
    ws.title = 'First'
    ws.append(['Id', 'Name', 'Score'])
    for r in range(1, 11):
        ws.append([r, 'n%d' % r, r * 2.5])
    t = Table(displayName='Scores', ref='A1:C11')
    t.tableStyleInfo = TableStyleInfo(name='TableStyleMedium9', showRowStripes=True)
    ws.add_table(t)
    chart = BarChart()
    chart.title = 'Scores'
    chart.add_data(Reference(ws, min_col=3, min_row=1, max_row=11), titles_from_data=True)
    ws.add_chart(chart, 'E2')
    s2 = wb.create_sheet('Other')
    s2.append(['K', 'V'])
    s2.append(['a', 1])
    s2.add_table(Table(displayName='Pairs', ref='A1:B2'))
    try:
        from openpyxl.packaging.custom import StringProperty
        wb.custom_doc_props.append(StringProperty(name='Project', value='Quorlane'))
    except ImportError:
        pass
    wb.save(target)


# Workbook records openpyxl does not write, put into its workbook part in the schema's order.
BOOK_RECORDS = {
    'fileSharing': '<fileSharing readOnlyRecommended="1" userName="Tester"/>',
    'externalReferences': ('<functionGroups builtInGroupCount="17"><functionGroup name="Mine"/>'
                           '<functionGroup name="Theirs"/></functionGroups>'
                           '<externalReferences><externalReference r:id="rId90"/></externalReferences>'),
    'tail': ('<oleSize ref="A1:D12"/>'
             '<customWorkbookViews>'
             '<customWorkbookView name="Review" guid="{0D5A9C1E-3B7F-4C2A-9E61-5A2B7C3D4E01}" maximized="1" '
             'windowWidth="1200" windowHeight="700" tabRatio="750" activeSheetId="2" showComments="commNone" '
             'showFormulaBar="0" includePrintSettings="0"/>'
             '<customWorkbookView name="Print" guid="{6F2E1D0C-9B8A-4765-A4B3-C2D1E0F9A8B7}" personalView="1" '
             'xWindow="20" yWindow="30" windowWidth="900" windowHeight="600" activeSheetId="1" showObjects="placeholders"/>'
             '</customWorkbookViews>'
             '<smartTagPr embed="1" show="noIndicator"/>'
             '<smartTagTypes><smartTagType namespaceUri="urn:schemas-microsoft-com:office:smarttags" name="place" '
             'url="https://example.com/place"/></smartTagTypes>'
             '<webPublishing css="0" dpi="120" codePage="65001" targetScreenSize="1024x768"/>'
             '<fileRecoveryPr repairLoad="1"/><fileRecoveryPr autoRecover="0" crashSave="1"/>'
             '<webPublishObjects count="1"><webPublishObject id="7" divId="Book_7" sourceObject="First!A1:C4" '
             'destinationFile="page.htm" title="Scores" autoRepublish="1"/></webPublishObjects>'),
}

EXTERNAL_LINK = ('<externalLink xmlns="%s" xmlns:r="%s"><externalBook r:id="rId1">'
                 '<sheetNames><sheetName val="Prices"/><sheetName val="Stock"/></sheetNames>'
                 '<definedNames><definedName name="Rate" refersTo="=Prices!$B$1"/></definedNames>'
                 '<sheetDataSet><sheetData sheetId="0"><row r="1"><cell r="A1" t="str"><v>tea</v></cell>'
                 '<cell r="B1"><v>2.5</v></cell></row><row r="3"><cell r="A3" t="b"><v>1</v></cell>'
                 '<cell r="B3" t="e"><v>#N/A</v></cell></row></sheetData><sheetData sheetId="1" refreshError="1"/>'
                 '</sheetDataSet></externalBook></externalLink>') % (MAIN, R_NS)

CUSTOM_PROPERTIES = (
    '<Properties xmlns="http://schemas.openxmlformats.org/officeDocument/2006/custom-properties" '
    'xmlns:vt="http://schemas.openxmlformats.org/officeDocument/2006/docPropsVTypes">' + ''.join(
        '<property fmtid="{D5CDD505-2E9C-101B-9397-08002B2CF9AE}" pid="%d" name="%s"><vt:%s>%s</vt:%s></property>'
        % (i + 2, n, t, v, t) for i, (n, t, v) in enumerate([
            ('Project', 'lpwstr', 'Quorlane &amp; friends'), ('Build', 'i4', '42'), ('Ratio', 'r8', '0.25'),
            ('Checked', 'bool', 'true'), ('Due', 'filetime', '2026-03-04T05:06:07Z')])) + '</Properties>')

# A differential format's custom table style, and a palette whose entry 10 is not red.
TABLE_STYLES = ('<tableStyles count="1" defaultTableStyle="TableStyleMedium9" defaultPivotStyle="PivotStyleLight16">'
                '<tableStyle name="Quiet" pivot="0" count="1"><tableStyleElement type="headerRow" dxfId="0"/>'
                '</tableStyle></tableStyles>')
PALETTE = ['FF000000', 'FFFFFFFF', 'FFFF0000', 'FF00FF00', 'FF0000FF', 'FFFFFF00', 'FFFF00FF', 'FF00FFFF'] * 2
PALETTE[10] = 'FF123456'
PALETTE += ['FF%02X%02X%02X' % (i * 4, 255 - i * 4, i * 2) for i in range(48)]
COLORS = '<colors><indexedColors>%s</indexedColors></colors>' % ''.join('<rgbColor rgb="%s"/>' % c for c in PALETTE)


def make_openpyxl_workbook(target):
    """Workbook records beyond sheets and names, custom document properties of
    several types, an external link, a custom table style and an own palette."""
    import datetime
    import openpyxl
    from openpyxl.formatting.rule import CellIsRule
    from openpyxl.styles import Font, PatternFill
    from openpyxl.workbook.defined_name import DefinedName
    wb = openpyxl.Workbook()
    ws = wb.active
    ws.title = 'First'
    ws.append(['Id', 'Name', 'Score'])
    for r in range(1, 6):
        ws.append([r, 'n%d' % r, r * 3.5])
    ws['B2'].font = Font(color=openpyxl.styles.colors.Color(indexed=10))
    ws.conditional_formatting.add('C2:C6', CellIsRule(operator='greaterThan', formula=['5'],
                                                     fill=PatternFill(bgColor='FFC7CE', fill_type='solid')))
    wb.create_sheet('Second').append(['x', 1])
    name = DefinedName('Scores', attr_text='First!$C$2:$C$6', comment='All the scores')
    try:
        wb.defined_names['Scores'] = name
    except (TypeError, AttributeError):
        wb.defined_names.append(name)
    wb.properties.title = 'Workbook records'
    wb.properties.creator = 'Tester'
    wb.properties.keywords = 'views, links'
    plain = target + '.plain.xlsx'
    wb.save(plain)
    with zipfile.ZipFile(plain) as src, zipfile.ZipFile(target, 'w', zipfile.ZIP_DEFLATED) as dst:
        for item in src.namelist():
            data = src.read(item).decode('utf-8')
            if item == 'xl/workbook.xml':
                if 'xmlns:r=' not in data.split('>', 1)[0]:
                    data = data.replace('<workbook ', '<workbook xmlns:r="%s" ' % R_NS, 1)
                data = re.sub(r'(<workbookPr[ />])', BOOK_RECORDS['fileSharing'] + r'\1', data, count=1)
                data = data.replace('</sheets>', '</sheets>' + BOOK_RECORDS['externalReferences'], 1)
                data = re.sub(r'(<calcPr[^>]*/>)', r'\1' + BOOK_RECORDS['tail'].replace('\\', '\\\\'), data, count=1)
            elif item == 'xl/styles.xml':
                data = re.sub(r'<colors>.*?</colors>', '', data, flags=re.S)
                data = re.sub(r'<tableStyles[^>]*/>', TABLE_STYLES + COLORS, data, count=1)
            elif item == 'xl/_rels/workbook.xml.rels':
                data = data.replace('</Relationships>', '<Relationship Id="rId90" Type="%s/externalLink" '
                                    'Target="externalLinks/externalLink1.xml"/></Relationships>' % R_NS)
            elif item == '_rels/.rels':
                data = data.replace('</Relationships>', '<Relationship Id="rId91" Type="%s/custom-properties" '
                                    'Target="docProps/custom.xml"/></Relationships>' % R_NS)
            elif item == '[Content_Types].xml':
                data = data.replace('</Types>', '<Override PartName="/xl/externalLinks/externalLink1.xml" ContentType='
                                    '"application/vnd.openxmlformats-officedocument.spreadsheetml.externalLink+xml"/>'
                                    '<Override PartName="/docProps/custom.xml" ContentType='
                                    '"application/vnd.openxmlformats-officedocument.custom-properties+xml"/></Types>')
            dst.writestr(item, data)
        dst.writestr('xl/externalLinks/externalLink1.xml', EXTERNAL_LINK)
        dst.writestr('docProps/custom.xml', CUSTOM_PROPERTIES)
        dst.writestr('xl/externalLinks/_rels/externalLink1.xml.rels',
                     '<Relationships xmlns="%s"><Relationship Id="rId1" Type="%s/externalLinkPath" '
                     'Target="prices%%20list.xlsx" TargetMode="External"/></Relationships>' % (PKG_REL, R_NS))
    os.remove(plain)


def make_exceljs(out, target):
    subprocess.run(['node', '-e', EXCELJS, target], check=True, env=peers.node_env(), stdout=subprocess.DEVNULL)


def make_macro(out, target):
    """An openpyxl workbook given a VBA project part, as a macro-enabled workbook holds it."""
    plain = os.path.join(out, 'macro_plain.xlsx')
    sml_workbooks.openpyxl_book('openpyxl_comments', plain)
    vba = b'\xd0\xcf\x11\xe0\xa1\xb1\x1a\xe1' + bytes(range(256)) * 8
    with zipfile.ZipFile(plain) as src, zipfile.ZipFile(target, 'w', zipfile.ZIP_DEFLATED) as dst:
        for name in src.namelist():
            data = src.read(name)
            if name == '[Content_Types].xml':
                data = data.replace(b'application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml',
                                    b'application/vnd.ms-excel.sheet.macroEnabled.main+xml')
                data = data.replace(b'</Types>', b'<Default Extension="bin" ContentType="application/vnd.ms-office.vbaProject"/></Types>')
            elif name == 'xl/_rels/workbook.xml.rels':
                data = data.replace(b'</Relationships>', b'<Relationship Id="rId99" Type="' + VBA_TYPE.encode() +
                                    b'" Target="vbaProject.bin"/></Relationships>')
            dst.writestr(name, data)
        dst.writestr('xl/vbaProject.bin', vba)
    os.remove(plain)


def resave(out):
    """The feature workbooks saved again by LibreOffice, in one run."""
    with tempfile.TemporaryDirectory() as t:
        copies = []
        for feature, src in RESAVED_FROM.items():
            copy = os.path.join(t, 'libreoffice_%s.xlsx' % feature)
            if src == 'openpyxl_tables':
                make_openpyxl_tables(copy)
            elif src.startswith('openpyxl_'):
                sml_workbooks.openpyxl_book(src, copy)
            else:
                sml_workbooks.xlsxwriter_book(src, copy)
            copies.append(copy)
        outdir = os.path.join(t, 'out')
        os.makedirs(outdir)
        peer_workbooks.soffice(out, ['--convert-to', 'xlsx:Calc MS Excel 2007 XML', '--outdir', outdir, *copies])
        for copy in copies:
            shutil.move(os.path.join(outdir, os.path.basename(copy)), os.path.join(out, os.path.basename(copy)))


def make(out, group):
    os.makedirs(out, exist_ok=True)
    names = FAST if group == 'fast' else SLOW
    if group == 'fast':
        for n in names:
            if n == 'openpyxl_tables':
                make_openpyxl_tables(os.path.join(out, n + '.xlsx'))
            elif n == 'openpyxl_workbook':
                make_openpyxl_workbook(os.path.join(out, n + '.xlsx'))
            elif n.startswith('openpyxl_'):
                sml_workbooks.openpyxl_book(n, os.path.join(out, n + '.xlsx'))
            else:
                sml_workbooks.xlsxwriter_book(n, os.path.join(out, n + '.xlsx'))
        make_macro(out, os.path.join(out, 'macro.xlsm'))
    else:
        resave(out)
        make_exceljs(out, os.path.join(out, 'exceljs_features.xlsx'))
    print('\n'.join(names))


# ---------------------------------------------------------------- package structure

Package = peers.Package


def norm_value(v):
    if v in ('true', 'false'):
        return repr(1.0 if v == 'true' else 0.0)
    try:
        return repr(float(v))
    except ValueError:
        return v


def canon(node, drop=()):
    """A comparable form of an element: tag, sorted attributes, trimmed text, children."""
    # A password hash is hexadecimal in either case.
    attrs = sorted((k, v.upper() if k == 'password' else norm_value(v)) for k, v in node.attrib.items())
    kids = [canon(c) for c in node if c.tag not in drop]
    return (node.tag, tuple(attrs), (node.text or '').strip(), tuple(kids))


def canon_part(data, drop=()):
    try:
        return canon(ET.fromstring(data), drop)
    except ET.ParseError:
        return data


def mainq(*names):
    return {'{%s}%s' % (MAIN, n) for n in names}


STYLE_BITS = mainq('b', 'i', 'strike', 'outline', 'shadow', 'condense', 'extend')


def style_defaults(node):
    """A copy of a style list whose font style bits and underlines state their default value."""
    import copy
    node = copy.deepcopy(node)
    for e in node.iter():
        if 'val' not in e.attrib and (e.tag in STYLE_BITS or e.tag == '{%s}u' % MAIN):
            e.set('val', 'single' if e.tag == '{%s}u' % MAIN else '1')
    return node


# The parts and elements the writer makes from the model.
MADE_RELS = ('/worksheet', '/chartsheet', '/styles', '/sharedStrings', '/calcChain', '/officeDocument',
             '/core-properties', '/extended-properties', '/hyperlink')
SHEET_MADE = mainq('dimension', 'sheetData', 'cols', 'mergeCells', 'hyperlinks')
BOOK_MADE = mainq('sheets', 'definedNames', 'bookViews', 'calcPr', 'fileVersion', 'workbookPr')


def compare(before_path, after_path, target):
    b, a = Package(before_path), Package(after_path)
    faults = []
    bs, as_ = b.sheets(), a.sheets()
    if list(bs) != list(as_):
        faults.append('sheets %s became %s' % (list(bs), list(as_)))
    seen = set()

    def same_part(bname, aname, where):
        if (bname, aname) in seen:
            return
        seen.add((bname, aname))
        if aname not in a.names:
            faults.append('%s: part %s is missing' % (where, aname))
            return
        if b.content_type(bname) != a.content_type(aname):
            faults.append('%s: content type of %s: %s became %s' % (where, aname, b.content_type(bname), a.content_type(aname)))
        if canon_part(b.read(bname)) != canon_part(a.read(aname)):
            faults.append('%s: part %s differs' % (where, aname))
        same_rels(bname, aname, aname)

    def same_rels(bpart, apart, where, skip=()):
        brels, arels = b.rels(bpart), a.rels(apart)
        for rid, (typ, target, ext) in brels.items():
            if typ.endswith(skip) if skip else False:
                continue
            got = arels.get(rid)
            if not got or got[0] != typ:
                faults.append('%s: relationship %s (%s) is missing' % (where, rid, typ.rsplit('/', 1)[-1]))
                continue
            if ext:
                if got[1] != target:
                    faults.append('%s: external target %s became %s' % (where, target, got[1]))
            else:
                same_part(target, got[1], where)

    for name, bpart in bs.items():
        apart = as_.get(name)
        if not apart:
            continue
        bx, ax = ET.fromstring(b.read(bpart)), ET.fromstring(a.read(apart))
        if bx.tag.endswith('chartsheet'):
            if canon(bx) != canon(ax):
                faults.append('chart sheet %s differs' % name)
        elif canon(bx, SHEET_MADE) != canon(ax, SHEET_MADE):
            for x, y in zip(bx, ax):
                pass
            bk = [canon(c) for c in bx if c.tag not in SHEET_MADE]
            ak = [canon(c) for c in ax if c.tag not in SHEET_MADE]
            diff = [str(x[0]).split('}')[-1] for x in bk if x not in ak] + [str(y[0]).split('}')[-1] for y in ak if y not in bk]
            faults.append('sheet %s: elements differ: %s' % (name, sorted(set(diff)) or 'root attributes'))
        same_rels(bpart, apart, 'sheet ' + name, MADE_RELS)
    bw, aw = b.workbook(), a.workbook()
    if canon(ET.fromstring(b.read(bw)), BOOK_MADE) != canon(ET.fromstring(a.read(aw)), BOOK_MADE):
        faults.append('workbook elements differ')
    same_rels(bw, aw, 'workbook', MADE_RELS + ('/vbaProject',) if not after_path.lower().endswith('.xlsm') else MADE_RELS)
    same_rels('', '', 'package', MADE_RELS)
    # The style sheet's differential formats, table styles and palette (written
    # from the model: a style bit or underline written without its value is
    # the same as with its default), and the core properties but their times,
    # which the writer makes anew.
    bst, ast = b.part_of_type(bw, '/styles'), a.part_of_type(aw, '/styles')
    if bst and ast:
        bx, ax = ET.fromstring(b.read(bst)), ET.fromstring(a.read(ast))
        for tag in ('dxfs', 'tableStyles', 'colors'):
            be, ae = bx.find('{%s}%s' % (MAIN, tag)), ax.find('{%s}%s' % (MAIN, tag))
            if (be is None) != (ae is None) or (be is not None and canon(style_defaults(be)) != canon(style_defaults(ae))):
                faults.append('styles: %s differ' % tag)
    bcp, acp = b.part_of_type('', '/core-properties'), a.part_of_type('', '/core-properties')
    if bcp and acp:
        times = {'{http://purl.org/dc/terms/}created', '{http://purl.org/dc/terms/}modified'}
        if canon(ET.fromstring(b.read(bcp)), times) != canon(ET.fromstring(a.read(acp)), times):
            faults.append('core properties differ')
    elif bcp:
        faults.append('core properties are missing')
    # Cells: every sheet as before; the target keeps its old cells.
    bc, ac = cells(before_path), cells(after_path)
    for name, rows in bc.items():
        got = ac.get(name)
        if got is None:
            continue
        if name == target:
            if got[:len(rows)] != rows or not any('appended two' in r for r in got[len(rows):]):
                faults.append('sheet %s: old cells changed or nothing appended' % name)
        elif got != rows:
            faults.append('sheet %s: cells differ' % name)
    return faults


def cells(path):
    import openpyxl
    wb = openpyxl.load_workbook(path, keep_vba=True)
    out = {}
    for ws in wb.worksheets:
        rows = [[c.value for c in r] for r in ws.iter_rows()]
        while rows and all(v is None for v in rows[-1]):
            rows.pop()
        out[ws.title] = [[str(v) for v in r] for r in rows]
    return out


def check(path):
    p = Package(path)
    faults = []
    for name in sorted(p.names):
        if name.endswith('.rels') or name == '[Content_Types].xml' or name.endswith('/'):
            continue
        if not p.content_type(name):
            faults.append('%s has no content type' % name)
    for name in sorted(p.names):
        if name.endswith('.rels'):
            folder = posixpath.dirname(posixpath.dirname(name))
            part = posixpath.join(folder, posixpath.basename(name)[:-5]) if folder else posixpath.basename(name)[:-5]
            if part and part not in p.names:
                faults.append('%s belongs to no part' % name)
                continue
            for rid, (typ, target, ext) in p.rels(part).items():
                if not ext and target not in p.names:
                    faults.append('%s: %s names missing %s' % (part, rid, target))
    for name in sorted(p.names):
        if not name.endswith('.xml') or name.endswith('.rels'):
            continue
        try:
            root = ET.fromstring(p.read(name))
        except ET.ParseError as e:
            faults.append('%s is not well-formed: %s' % (name, e))
            continue
        rels = p.rels(name)
        for e in root.iter():
            for k, v in e.attrib.items():
                if k.startswith('{%s}' % R_NS) and k.split('}')[1] in ('id', 'embed', 'link', 'pict') and v and v not in rels:
                    faults.append('%s: r:%s="%s" names no relationship' % (name, k.split('}')[1], v))
    return faults


if __name__ == '__main__':
    cmd = sys.argv[1] if len(sys.argv) > 1 else ''
    if cmd == 'make' and len(sys.argv) == 4:
        make(sys.argv[2], sys.argv[3])
    elif cmd == 'compare' and len(sys.argv) == 5:
        print('\n'.join(compare(sys.argv[2], sys.argv[3], sys.argv[4])) or 'ok')
    elif cmd == 'book' and len(sys.argv) == 3:
        make_openpyxl_workbook(sys.argv[2])
    elif cmd == 'check' and len(sys.argv) == 3:
        print('\n'.join(check(sys.argv[2])) or 'ok')
    elif cmd == 'cells' and len(sys.argv) == 3:
        print(json.dumps(cells(sys.argv[2]), ensure_ascii=False))
    else:
        raise SystemExit(__doc__)
