#!/usr/bin/python3
"""Workbooks with differential formats (rules and tables that name them), a
table style of their own, recently used colours and a gradient fill, and what
openpyxl reads of their style sheets.

  make DIR       write DIR/openpyxl.xlsx and DIR/xlsxwriter.xlsx; prints the names
  read FILE      print the differential formats, table styles, colours and the
                 formats the rules and tables name, as openpyxl reads them
  lo DIR FILE..  each FILE saved again by LibreOffice into DIR, in one run
  unused FILE    write FILE: styled cells, a column and a cell style of their
                 own, a rich string, and fonts, fills, borders and a cell format
                 that nothing uses
  looks FILE     print how each cell looks (font, fill, border, number format)
                 and the fonts of the rich strings' runs
  styles FILE    print the fonts, fills and borders of the style sheet
  runs-make FILE write FILE with xlsxwriter: rich strings whose runs take many
                 fonts (names differing only in case among them), cells in
                 some of those fonts, and the style sheet's fonts twice over
  runs FILE      print the offset and font of each run of the rich strings
"""
import os
import shutil
import sys
import tempfile
import zipfile
import xml.etree.ElementTree as ET

import openpyxl

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'support'))

MRU = (b'<mruColors><color rgb="FF7030A0"/><color theme="5" tint="0.399975585192419"/>'
       b'<color indexed="10"/></mruColors>')


def add_mru_colors(path):
    """openpyxl writes no recently used colours and no false style bit: put them into its style sheet."""
    tmp = path + '.tmp'
    with zipfile.ZipFile(path) as src, zipfile.ZipFile(tmp, 'w', zipfile.ZIP_DEFLATED) as dst:
        for n in src.namelist():
            d = src.read(n)
            if n == 'xl/styles.xml':
                # openpyxl leaves a style bit turned off out; a format may write it.
                d = d.replace(b'<dxf><font><i val="1"/>', b'<dxf><font><b val="0"/><i val="1"/>', 1)
                if b'<colors>' in d:
                    d = d.replace(b'</colors>', MRU + b'</colors>', 1)
                else:
                    d = d.replace(b'<extLst', b'<colors>' + MRU + b'</colors><extLst', 1) if b'<extLst' in d else \
                        d.replace(b'</styleSheet>', b'<colors>' + MRU + b'</colors></styleSheet>', 1)
            dst.writestr(n, d)
    os.replace(tmp, path)


def make_openpyxl(path):
    from openpyxl.formatting.rule import CellIsRule, FormulaRule, Rule
    from openpyxl.styles import Border, Font, GradientFill, PatternFill, Side, Alignment, Protection
    from openpyxl.styles.differential import DifferentialStyle
    from openpyxl.styles.numbers import NumberFormat
    from openpyxl.styles.table import TableStyle, TableStyleElement, TableStyleList
    from openpyxl.worksheet.table import Table, TableStyleInfo
    wb = openpyxl.Workbook()
    ws = wb.active
    ws.title = 'Rules'
    ws.append(['Id', 'Name', 'Score'])
    for i in range(1, 11):
        ws.append([i, 'n%d' % i, i * 1.5])
    # A fill that gives only its colour (a solid fill in a differential format).
    ws.conditional_formatting.add('C2:C11', CellIsRule(operator='greaterThan', formula=['10'],
                                                       fill=PatternFill(bgColor='FFC7CE'), font=Font(color='9C0006', b=True)))
    # Bold turned off, a border side, a number format, an alignment and protection.
    dxf = DifferentialStyle(font=Font(b=False, i=True, color=openpyxl.styles.colors.Color(theme=4, tint=-0.25)),
                            border=Border(left=Side(style='thin', color='FF0000FF'), bottom=Side(style='double')),
                            numFmt=NumberFormat(numFmtId=170, formatCode='0.000'),
                            alignment=Alignment(horizontal='center'), protection=Protection(locked=False))
    ws.conditional_formatting.add('A2:A11', Rule(type='expression', formula=['MOD(A2,2)=0'], dxf=dxf))
    ws.conditional_formatting.add('B2:B11', FormulaRule(formula=['LEN(B2)>2'],
                                                        fill=PatternFill('lightGray', fgColor='FF00B050', bgColor='FFFFFF00')))
    ws['E2'].fill = GradientFill(degree=90, stop=('FF92D050', 'FF0070C0'))
    ws['E3'].fill = GradientFill(type='path', left=0.5, right=0.5, top=0.5, bottom=0.5, stop=('FFFFFFFF', 'FFC00000'))
    # Numbers of 16 and 17 digits, as Excel writes tints.
    from openpyxl.styles.fills import Stop
    ws['E4'].fill = GradientFill(degree=33.333333333333336, stop=[
        Stop(openpyxl.styles.colors.Color(theme=4, tint=0.39997558519241921), 0),
        Stop('FF0070C0', 1 / 3), Stop('FFFFFFFF', 1)])
    # A table style of the workbook's own, from two more formats.
    ds = wb._differential_styles
    whole = ds.add(DifferentialStyle(border=Border(outline=True, left=Side(style='medium', color='FF1F4E78'))))
    header = ds.add(DifferentialStyle(font=Font(b=True, color='FFFFFFFF'), fill=PatternFill('solid', fgColor='FF1F4E78', bgColor='FF1F4E78')))
    wb._table_styles = TableStyleList(defaultTableStyle='TableStyleMedium9', defaultPivotStyle='PivotStyleLight16', tableStyle=[
        TableStyle(name='House', pivot=False, count=3, tableStyleElement=[
            TableStyleElement(type='wholeTable', dxfId=whole), TableStyleElement(type='headerRow', dxfId=header),
            TableStyleElement(type='firstRowStripe', size=2, dxfId=header)])])
    t = wb.create_sheet('Table')
    t.append(['Who', 'Points'])
    for r in [['a', 1], ['b', 2], ['c', 3]]:
        t.append(r)
    tab = Table(displayName='Scores', ref='A1:B4')
    tab.tableStyleInfo = TableStyleInfo(name='House', showRowStripes=True)
    t.add_table(tab)
    wb.save(path)
    add_mru_colors(path)


def make_xlsxwriter(path):
    import xlsxwriter
    wb = xlsxwriter.Workbook(path)
    ws = wb.add_worksheet('Rules')
    for i in range(1, 11):
        ws.write_row(i, 0, [i, 'n%d' % i, i * 1.5])
    bad = wb.add_format({'bold': True, 'font_color': '#9C0006', 'bg_color': '#FFC7CE', 'num_format': '0.0%', 'border': 1})
    good = wb.add_format({'italic': True, 'underline': 1, 'font_strikeout': True, 'pattern': 4, 'fg_color': '#00B050', 'bg_color': '#FFFFFF'})
    ws.conditional_format('C2:C11', {'type': 'cell', 'criteria': '>', 'value': 10, 'format': bad})
    ws.conditional_format('A2:A11', {'type': 'formula', 'criteria': '=MOD(A2,2)=0', 'format': good})
    ws.conditional_format('B2:B11', {'type': 'duplicate', 'format': bad})
    wb.close()


def norm(v):
    try:
        return repr(float(v)) if v not in ('true', 'false') else ('1.0' if v == 'true' else '0.0')
    except ValueError:
        return v


def dxf_text(d):
    return ET.tostring(d.to_tree()).decode() if d is not None else None


def read(path):
    wb = openpyxl.load_workbook(path)
    dxfs = wb._differential_styles.styles
    out = ['dxf %d %s' % (i, dxf_text(d)) for i, d in enumerate(dxfs)]
    ts = wb._table_styles
    if ts is not None:
        out.append('table styles default %s %s' % (ts.defaultTableStyle, ts.defaultPivotStyle))
        for s in ts.tableStyle:
            out.append('table style %s pivot %s table %s %s' % (s.name, s.pivot, s.table, [
                (e.type, e.size, dxf_text(dxfs[e.dxfId]) if e.dxfId is not None else None) for e in s.tableStyleElement]))
    # The formats the rules name, as the rules see them.
    for ws in wb.worksheets:
        for rng in ws.conditional_formatting:
            for r in rng.rules:
                d = dxfs[r.dxfId] if r.dxfId is not None and r.dxfId < len(dxfs) else None
                out.append('rule %s %s %s %s' % (ws.title, rng.sqref, r.type, dxf_text(d)))
        for tb in ws.tables.values():
            out.append('table %s %s' % (tb.displayName, tb.tableStyleInfo.name if tb.tableStyleInfo else None))
        for row in ws.iter_rows():
            for c in row:
                if c.fill is not None and c.fill.tagname == 'gradientFill':
                    out.append('gradient %s %s' % (c.coordinate, ET.tostring(c.fill.to_tree()).decode()))
    colors = wb._colors
    out.append('indexed colours %d' % len(colors or []))
    with zipfile.ZipFile(path) as z:
        styles = ET.fromstring(z.read('xl/styles.xml'))
    main = '{http://schemas.openxmlformats.org/spreadsheetml/2006/main}'
    # The formats as written, to the attribute: namespaces, attribute order and
    # number forms aside.
    def canon(e):
        a = dict(e.attrib)
        tag = e.tag.split('}')[-1]
        if 'val' not in a and tag in ('b', 'i', 'strike', 'outline', 'shadow', 'condense', 'extend', 'u'):
            a['val'] = 'single' if tag == 'u' else '1'
        attrs = ','.join('%s=%s' % (k, v if k == 'formatCode' else norm(v)) for k, v in sorted(a.items()))
        return '%s(%s)[%s]' % (e.tag.split('}')[-1], attrs, ''.join(canon(c) for c in e))
    for i, d in enumerate(styles.iter(main + 'dxf')):
        out.append('written dxf %d %s' % (i, canon(d)))
    for c in styles.iter(main + 'mruColors'):
        out.append('mru %s' % [sorted(x.attrib.items()) for x in c])
    print('\n'.join(out))


def libreoffice(outdir, files):
    import peers
    with tempfile.TemporaryDirectory() as t:
        out = os.path.join(t, 'out')
        os.makedirs(out)
        peers.soffice_in(t, ['--convert-to', 'xlsx:Calc MS Excel 2007 XML', '--outdir', out, *files])
        for f in files:
            shutil.move(os.path.join(out, os.path.basename(f)), os.path.join(outdir, os.path.basename(f)))


UNUSED_FONTS = b'<font><name val="Papyrus"/></font><font><name val="Jokerman"/></font>'
UNUSED_FILLS = (b'<fill><patternFill patternType="solid"><fgColor rgb="FF00FF00"/></patternFill></fill>'
                b'<fill><patternFill patternType="solid"><fgColor rgb="FF0000FF"/></patternFill></fill>')
UNUSED_BORDERS = (b'<border><left style="dashDot"/><right/><top/><bottom/><diagonal/></border>'
                  b'<border><left style="slantDashDot"/><right/><top/><bottom/><diagonal/></border>')
RICH = (b'<si><r><rPr><b/><sz val="11"/><color rgb="FFFF0000"/><rFont val="Courier New"/><family val="3"/></rPr>'
        b'<t xml:space="preserve">Red </t></r><r><t>plain</t></r></si>')


def append_records(d, tag, records, count):
    """Appends records to a list of the style sheet; gives the new count and the first new position."""
    import re
    m = re.search(rb'<%s count="(\d+)"' % tag, d)
    first = int(m.group(1))
    d = d.replace(m.group(0), b'<%s count="%d"' % (tag, first + count), 1)
    return d.replace(b'</%s>' % tag, records + b'</%s>' % tag, 1), first


def make_unused(path):
    from openpyxl.styles import Border, Font, NamedStyle, PatternFill, Side
    wb = openpyxl.Workbook()
    ws = wb.active
    ws.title = 'Looks'
    ws['A1'] = 'bold red'
    ws['A1'].font = Font(name='Arial', b=True, color='FFFF0000', sz=12)
    ws['A1'].fill = PatternFill('solid', fgColor='FFFFFF00')
    ws['A1'].border = Border(left=Side(style='thin'), bottom=Side(style='double'))
    ws['A2'] = 'grid'
    ws['A2'].font = Font(name='Georgia', i=True)
    ws['A2'].fill = PatternFill('darkGrid', fgColor='FF3366FF')
    ws['A3'] = 1234.5
    ws['A3'].number_format = '#,##0.00'
    accent = NamedStyle(name='Accent mine')
    accent.font = Font(name='Trebuchet MS', b=True)
    accent.fill = PatternFill('solid', fgColor='FFCCFFCC')
    wb.add_named_style(accent)
    ws['A4'] = 'named'
    ws['A4'].style = 'Accent mine'
    ws['A5'] = 'rich'
    ws.column_dimensions['C'].font = Font(name='Verdana', sz=9)
    ws.column_dimensions['C'].width = 20
    ws['C1'] = 'in column'
    # A cell format that only a column uses.
    ws.column_dimensions['E'].font = Font(name='Impact', sz=14)
    ws.column_dimensions['E'].width = 12
    ws['C1'].font = Font(name='Verdana', sz=9)
    wb.save(path)
    tmp = path + '.tmp'
    with zipfile.ZipFile(path) as src, zipfile.ZipFile(tmp, 'w', zipfile.ZIP_DEFLATED) as dst:
        for n in src.namelist():
            d = src.read(n)
            if n == 'xl/styles.xml':
                d, font = append_records(d, b'fonts', UNUSED_FONTS, 2)
                d, fill = append_records(d, b'fills', UNUSED_FILLS, 2)
                d, border = append_records(d, b'borders', UNUSED_BORDERS, 2)
                xf = b'<xf numFmtId="0" fontId="%d" fillId="%d" borderId="%d" xfId="0" applyFont="1"/>' % (
                    font, fill, border)
                d, _ = append_records(d, b'cellXfs', xf, 1)
            elif n == 'xl/worksheets/sheet1.xml':
                # The rich string from a shared string table, which openpyxl does not write.
                d = d.replace(b'<c r="A5" t="inlineStr"><is><t>rich</t></is></c>', b'<c r="A5" t="s"><v>0</v></c>', 1)
            elif n == 'xl/_rels/workbook.xml.rels':
                d = d.replace(b'</Relationships>', b'<Relationship Id="rIdSst" Target="sharedStrings.xml" Type="'
                              b'http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings"/>'
                              b'</Relationships>', 1)
            elif n == '[Content_Types].xml':
                d = d.replace(b'</Types>', b'<Override PartName="/xl/sharedStrings.xml" ContentType="application/'
                              b'vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml"/></Types>', 1)
            dst.writestr(n, d)
        dst.writestr('xl/sharedStrings.xml', b'<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
                     b'<sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" count="1" '
                     b'uniqueCount="1">' + RICH + b'</sst>')
    os.replace(tmp, path)


def color_text(c):
    if c is None or (c.type == 'auto' and c.value):
        return '-'  # automatic: no colour of its own
    return '%s:%s' % (c.type, c.value)


def looks(path):
    wb = openpyxl.load_workbook(path)
    for ws in wb.worksheets:
        for row in ws.iter_rows():
            for c in row:
                if c.value is None:
                    continue
                f, p, b = c.font, c.fill, c.border
                print(ws.title, c.coordinate, repr(c.value),
                      'font', f.name, f.sz and float(f.sz), bool(f.b), bool(f.i), color_text(f.color),
                      'fill', p.fill_type, color_text(p.fgColor) if p.fill_type else '-',
                      'border', *[getattr(getattr(b, s), 'style', None) for s in ('left', 'right', 'top', 'bottom')],
                      'format', c.number_format)
        for letter, dim in sorted(ws.column_dimensions.items()):
            if dim.style_id:
                print(ws.title, 'column', letter, 'font', dim.font.name, dim.font.sz and float(dim.font.sz))
    with zipfile.ZipFile(path) as z:
        if 'xl/sharedStrings.xml' not in z.namelist():
            return
        root = ET.fromstring(z.read('xl/sharedStrings.xml'))
    ns = '{http://schemas.openxmlformats.org/spreadsheetml/2006/main}'
    for si in root.iter(ns + 'si'):
        runs = si.findall(ns + 'r')
        if not runs:
            continue
        parts = []
        for r in runs:
            font = r.find(ns + 'rPr/' + ns + 'rFont')
            bold = r.find(ns + 'rPr/' + ns + 'b')
            parts.append('%s|%s|%s' % (r.findtext(ns + 't'), font.get('val') if font is not None else '-',
                                        'b' if bold is not None and bold.get('val', '1') not in ('0', 'false') else ''))
        print('rich', *parts)


def styles(path):
    with zipfile.ZipFile(path) as z:
        root = ET.fromstring(z.read('xl/styles.xml'))
    ns = '{http://schemas.openxmlformats.org/spreadsheetml/2006/main}'
    for f in root.iter(ns + 'font'):
        name = f.find(ns + 'name')
        print('font', name.get('val') if name is not None else '-')
    for f in root.find(ns + 'fills'):
        fg = f.find(ns + 'patternFill/' + ns + 'fgColor')
        print('fill', fg.get('rgb') if fg is not None else '-')
    for b in root.find(ns + 'borders'):
        left = b.find(ns + 'left')
        print('border', left.get('style', '-') if left is not None else '-')


RUN_NAMES = ('Arial', 'ARIAL', 'Georgia', 'Courier New', 'Verdana', 'Tahoma', 'arial')
RUN_COLORS = ('#FF0000', '#0000FF', None, '#00B050')


def run_font(k):
    """The font of run k: a spread of names, sizes, styles and colours that repeats."""
    f = {'font_name': RUN_NAMES[k % 7], 'font_size': (10, 11, 11.5)[k % 3], 'bold': k % 2 == 0, 'italic': k % 5 == 0}
    if RUN_COLORS[k % 4]:
        f['font_color'] = RUN_COLORS[k % 4]
    return f


def make_runs(path):
    import re
    import xlsxwriter
    wb = xlsxwriter.Workbook(path)
    ws = wb.add_worksheet('Runs')
    formats = [wb.add_format(run_font(k)) for k in range(84)]
    for row in range(60):
        parts = ['lead '] if row % 3 == 0 else []
        for j in range(3):
            k = (row * 5 + j * 11) % 84
            parts += [formats[k], 'r%d.%d ' % (row, j)]
        ws.write_rich_string(row, 0, *parts)
    # Cells put some of the run fonts into the style sheet before the strings come.
    for k in range(0, 84, 9):
        ws.write(k, 2, 'cell %d' % k, formats[k])
    wb.close()
    tmp = path + '.tmp'
    with zipfile.ZipFile(path) as src, zipfile.ZipFile(tmp, 'w', zipfile.ZIP_DEFLATED) as dst:
        for n in src.namelist():
            d = src.read(n)
            if n == 'xl/styles.xml':
                fonts = re.search(rb'<fonts count="(\d+)"[^>]*>(.*?)</fonts>', d, re.S)
                d, _ = append_records(d, b'fonts', fonts.group(2), int(fonts.group(1)))
            dst.writestr(n, d)
    os.replace(tmp, path)


def run_color_text(c):
    if c is None:
        return '-'
    if c.get('rgb'):
        return 'rgb:' + c.get('rgb').upper()
    if c.get('theme'):
        return 'theme:%s:%g' % (c.get('theme'), float(c.get('tint', 0)))
    if c.get('indexed'):
        return 'indexed:' + c.get('indexed')
    return '-'


def runs(path):
    with zipfile.ZipFile(path) as z:
        root = ET.fromstring(z.read('xl/sharedStrings.xml'))
    ns = '{http://schemas.openxmlformats.org/spreadsheetml/2006/main}'

    def on(p, tag):
        e = p.find(ns + tag)
        return e is not None and e.get('val', '1') not in ('0', 'false')
    for si in root.iter(ns + 'si'):
        if not si.findall(ns + 'r'):
            continue
        parts, offset = [], 0
        for r in si.findall(ns + 'r'):
            p = r.find(ns + 'rPr')
            if p is not None:
                name = p.find(ns + 'rFont')
                parts.append('%d %s %g %s%s %s' % (
                    offset, name.get('val').lower() if name is not None else '-',
                    float(p.find(ns + 'sz').get('val')), 'b' if on(p, 'b') else '', 'i' if on(p, 'i') else '',
                    run_color_text(p.find(ns + 'color'))))
            elif parts:
                parts.append('%d -' % offset)
            offset += len(r.findtext(ns + 't') or '')
        print('rich', ' | '.join(parts))


if __name__ == '__main__':
    if len(sys.argv) == 3 and sys.argv[1] == 'make':
        make_openpyxl(os.path.join(sys.argv[2], 'openpyxl.xlsx'))
        make_xlsxwriter(os.path.join(sys.argv[2], 'xlsxwriter.xlsx'))
        print('openpyxl\nxlsxwriter')
    elif len(sys.argv) == 3 and sys.argv[1] == 'read':
        read(sys.argv[2])
    elif len(sys.argv) == 3 and sys.argv[1] == 'unused':
        make_unused(sys.argv[2])
    elif len(sys.argv) == 3 and sys.argv[1] == 'looks':
        looks(sys.argv[2])
    elif len(sys.argv) == 3 and sys.argv[1] == 'styles':
        styles(sys.argv[2])
    elif len(sys.argv) == 3 and sys.argv[1] == 'runs-make':
        make_runs(sys.argv[2])
    elif len(sys.argv) == 3 and sys.argv[1] == 'runs':
        runs(sys.argv[2])
    elif len(sys.argv) >= 4 and sys.argv[1] == 'lo':
        libreoffice(sys.argv[2], sys.argv[3:])
    else:
        raise SystemExit(__doc__)
