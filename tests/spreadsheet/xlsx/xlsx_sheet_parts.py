#!/usr/bin/python3
"""A workbook of filters, sort state, rules, validations, a comment and a table made by openpyxl, and what openpyxl reads of them.

  make FILE    write the workbook
  lo FILE      the workbook saved again by LibreOffice
  read FILE    print the sheets features as openpyxl reads them
  loread FILE  the same of FILE saved again by LibreOffice
  chart FILE   write a workbook of two sheets, each with a bar chart (chart5, chart7) that has a colour and a style part
  every FILE   write a sheet with a note, a picture, a chart with its style parts and
               printer settings (also named by a custom view), and a table with a query table; print the names of those parts
  drawn FILE   print the pictures and charts of each sheet as openpyxl reads them
"""
import os
import shutil
import sys
import tempfile

import openpyxl

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'support'))


def make(path):
    from openpyxl.formatting.rule import CellIsRule, ColorScaleRule, DataBarRule, IconSetRule, FormulaRule
    from openpyxl.styles import PatternFill, Font
    from openpyxl.worksheet.datavalidation import DataValidation
    from openpyxl.comments import Comment
    from openpyxl.worksheet.table import Table, TableStyleInfo
    wb = openpyxl.Workbook()
    ws = wb.active
    ws.title = 'Data'
    ws.append(['Id', 'Name', 'Score', 'Group'])
    for i in range(1, 11):
        ws.append([i, 'n%d' % i, i * 1.5, 'odd' if i % 2 else 'even'])
    ws.auto_filter.ref = 'A1:D11'
    ws.auto_filter.add_filter_column(3, ['odd'])
    ws.auto_filter.add_sort_condition('C2:C11', descending=True)
    ws.conditional_formatting.add('C2:C11', CellIsRule(operator='greaterThan', formula=['10'], fill=PatternFill('solid', bgColor='FFC7CE')))
    ws.conditional_formatting.add('A2:A11', ColorScaleRule(start_type='min', start_color='F8696B', mid_type='percentile', mid_value=50, mid_color='FFEB84', end_type='max', end_color='63BE7B'))
    ws.conditional_formatting.add('C2:C11', DataBarRule(start_type='min', end_type='max', color='638EC6'))
    ws.conditional_formatting.add('A2:A11 C2:C3', IconSetRule('3Arrows', 'percent', [0, 33, 67], showValue=False))
    ws.conditional_formatting.add('B2:B11', FormulaRule(formula=['LEN(B2)>2'], stopIfTrue=True, font=Font(bold=True)))
    dv = DataValidation(type='list', formula1='"odd,even"', allow_blank=True, showErrorMessage=True, error='Pick one', errorTitle='Group')
    dv.add('D2:D11')
    ws.add_data_validation(dv)
    dv2 = DataValidation(type='whole', operator='between', formula1='1', formula2='100', prompt='1 to 100', showInputMessage=True)
    dv2.add('A2:A11')
    dv2.add('E2:E4')
    dv2.add('G7')
    ws.add_data_validation(dv2)
    ws['B2'].comment = Comment('A note on n1', 'Tester')
    t = wb.create_sheet('Table')
    t.append(['Who', 'Points'])
    for r in [['a', 1], ['b', 2], ['c', 3]]:
        t.append(r)
    tab = Table(displayName='Scores', ref='A1:B4')
    tab.tableStyleInfo = TableStyleInfo(name='TableStyleMedium9', showRowStripes=True)
    t.add_table(tab)
    wb.save(path)


def read(path):
    wb = openpyxl.load_workbook(path)
    out = []
    for ws in wb.worksheets:
        out.append('sheet %s' % ws.title)
        af = ws.auto_filter
        out.append('filter %s %s' % (af.ref, [(c.colId, c.filters.filter if c.filters else None) for c in af.filterColumn]))
        if af.sortState:
            out.append('sort %s %s' % (af.sortState.ref, [(c.ref, c.descending) for c in af.sortState.sortCondition]))
        for rng in ws.conditional_formatting:
            for r in rng.rules:
                d = [str(rng.sqref), r.type, r.operator, r.formula, r.priority, r.dxfId, r.stopIfTrue]
                if r.colorScale:
                    d.append(('scale', [(v.type, v.val) for v in r.colorScale.cfvo], [c.rgb for c in r.colorScale.color]))
                if r.dataBar:
                    d.append(('bar', [(v.type, v.val) for v in r.dataBar.cfvo], r.dataBar.color.rgb if r.dataBar.color else None))
                if r.iconSet:
                    d.append(('icons', r.iconSet.iconSet, r.iconSet.showValue, [(v.type, v.val) for v in r.iconSet.cfvo]))
                out.append('rule %s' % d)
        for v in ws.data_validations.dataValidation:
            out.append('valid %s' % [str(v.sqref), v.type, v.operator, v.formula1, v.formula2, v.allow_blank, v.showErrorMessage, v.error, v.errorTitle, v.prompt, v.showInputMessage])
        for row in ws.iter_rows():
            for c in row:
                if c.comment:
                    out.append('comment %s %s %s' % (c.coordinate, c.comment.text, c.comment.author))
        for tb in ws.tables.values():
            out.append('table %s %s %s %s' % (tb.displayName, tb.ref, [c.name for c in tb.tableColumns], tb.tableStyleInfo.name if tb.tableStyleInfo else None))
        for ch in ws._charts:
            out.append('chart %s' % type(ch).__name__)
        for img in ws._images:
            at = img.anchor._from
            out.append('image %s%d' % (openpyxl.utils.get_column_letter(at.col + 1), at.row + 1))
    print('\n'.join(out))


CHART_STYLES = 'http://schemas.microsoft.com/office/2011/relationships/'


def chart(path):
    import zipfile
    from openpyxl.chart import BarChart, Reference
    wb = openpyxl.Workbook()
    for n, ws in enumerate([wb.active, wb.create_sheet('Second')]):
        ws.title = 'Chart%d' % (n + 1)
        ws.append(['Who', 'Points'])
        for r in [['a', 1], ['b', 2], ['c', 3]]:
            ws.append(r)
        bar = BarChart()
        bar.add_data(Reference(ws, min_col=2, min_row=1, max_row=4), titles_from_data=True)
        ws.add_chart(bar, 'D2')
    with tempfile.TemporaryDirectory() as t:
        src = os.path.join(t, 'made.xlsx')
        wb.save(src)
        with zipfile.ZipFile(src) as zin, zipfile.ZipFile(path, 'w', zipfile.ZIP_DEFLATED) as zout:
            # The charts are renamed chart5 and chart7, so a writer that names them itself shows.
            numbers = {1: 5, 2: 7}

            def renamed(text):
                for old, new in numbers.items():
                    text = text.replace(b'charts/chart%d.xml' % old, b'charts/chart%d.xml' % new)
                return text
            for name in zin.namelist():
                data = renamed(zin.read(name))
                if name == '[Content_Types].xml':
                    extra = ''.join('<Override PartName="/xl/charts/%s%d.xml" ContentType="application/vnd.ms-office.%s+xml"/>'
                                    % (kind, n, ct) for n in numbers.values()
                                    for kind, ct in (('colors', 'chartcolorstyle'), ('style', 'chartstyle')))
                    data = data.replace(b'</Types>', extra.encode() + b'</Types>')
                zout.writestr(renamed(name.encode()).decode(), data)
            for i, n in enumerate(numbers.values()):
                zout.writestr('xl/charts/_rels/chart%d.xml.rels' % n,
                              '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
                              '<Relationship Id="rId7" Type="%schartColorStyle" Target="colors%d.xml"/>'
                              '<Relationship Id="rId8" Type="%schartStyle" Target="style%d.xml"/></Relationships>'
                              % (CHART_STYLES, n, CHART_STYLES, n))
                zout.writestr('xl/charts/colors%d.xml' % n, '<cs:colorStyle xmlns:cs="http://schemas.microsoft.com/office/drawing/2012/chartStyle" meth="cycle" id="%d"/>' % (10 + i))
                zout.writestr('xl/charts/style%d.xml' % n, '<cs:chartStyle xmlns:cs="http://schemas.microsoft.com/office/drawing/2012/chartStyle" id="%d"/>' % (20 + i))


def libreoffice(path):
    import peers
    with tempfile.TemporaryDirectory() as t:
        src = os.path.join(t, 'made.xlsx')
        make(src)
        out = os.path.join(t, 'out')
        os.makedirs(out)
        peers.soffice_in(t, ['--convert-to', 'xlsx:Calc MS Excel 2007 XML', '--outdir', out, src])
        shutil.move(os.path.join(out, 'made.xlsx'), path)


def libreoffice_read(path):
    import peers
    with tempfile.TemporaryDirectory() as t:
        out = os.path.join(t, 'out')
        os.makedirs(out)
        src = os.path.join(t, 'in.xlsx')
        shutil.copy(path, src)
        peers.soffice_in(t, ['--convert-to', 'xlsx:Calc MS Excel 2007 XML', '--outdir', out, src])
        read(os.path.join(out, 'in.xlsx'))


R_NS = 'http://schemas.openxmlformats.org/officeDocument/2006/relationships'
OFFICE_REL = R_NS + '/'
STYLE_REL = 'http://schemas.microsoft.com/office/2011/relationships/'
PRINTER_BYTES = bytes(range(256)) * 3


def rels_with(data, rels):
    """A relationships part with the relationships (id, type, target) appended."""
    add = ''.join('<Relationship Id="%s" Type="%s" Target="%s"/>' % r for r in rels)
    return data.replace(b'</Relationships>', add.encode() + b'</Relationships>')


def new_rels(rels):
    return rels_with(b'<?xml version="1.0" encoding="UTF-8"?>'
                     b'<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
                     b'</Relationships>', rels)


def every(path):
    """The parts a sheet may have, those openpyxl does not write added to its package."""
    import io
    import re
    import zipfile
    from openpyxl.chart import BarChart, Reference
    from openpyxl.comments import Comment
    from openpyxl.drawing.image import Image
    from openpyxl.worksheet.table import Table
    from PIL import Image as PilImage
    wb = openpyxl.Workbook()
    ws = wb.active
    ws.title = 'Data'
    for r in [['Who', 'Points'], ['a', 1], ['b', 2], ['c', 3]]:
        ws.append(r)
    ws['A2'].comment = Comment('A note', 'Tester')
    png = io.BytesIO()
    PilImage.new('RGB', (3, 2), (200, 30, 60)).save(png, 'PNG')
    ws.add_image(Image(png), 'D2')
    chart = BarChart()
    chart.add_data(Reference(ws, min_col=2, min_row=1, max_row=4), titles_from_data=True)
    ws.add_chart(chart, 'D8')
    ws.page_setup.orientation = 'landscape'
    t = wb.create_sheet('Table')
    for r in [['Who', 'Points'], ['a', 1], ['b', 2]]:
        t.append(r)
    t.add_table(Table(displayName='Scores', ref='A1:B3'))
    plain = io.BytesIO()
    wb.save(plain)
    src = zipfile.ZipFile(plain)
    names = src.namelist()
    chart_name = next(n for n in names if re.match(r'xl/charts/chart\d+\.xml$', n))
    table_name = next(n for n in names if re.match(r'xl/tables/table\d+\.xml$', n))
    cs = 'http://schemas.microsoft.com/office/drawing/2012/chartStyle'
    added = {
        'xl/printerSettings/printerSettings1.bin': PRINTER_BYTES,
        'xl/charts/colors1.xml': ('<cs:colorStyle xmlns:cs="%s" meth="cycle" id="10"/>' % cs).encode(),
        'xl/charts/style1.xml': ('<cs:chartStyle xmlns:cs="%s" id="201"/>' % cs).encode(),
        'xl/queryTables/queryTable1.xml': ('<queryTable xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/'
                                           'main" name="Scores" connectionId="1" autoFormatId="16"/>').encode(),
    }
    added_rels = {
        'xl/worksheets/_rels/sheet1.xml.rels': [('rIdP9', OFFICE_REL + 'printerSettings',
                                                 '../printerSettings/printerSettings1.bin')],
        chart_name.replace('charts/', 'charts/_rels/') + '.rels': [('rIdS1', STYLE_REL + 'chartStyle', 'style1.xml'),
                                                                  ('rIdS2', STYLE_REL + 'chartColorStyle',
                                                                   'colors1.xml')],
        table_name.replace('tables/', 'tables/_rels/') + '.rels': [('rIdQ1', OFFICE_REL + 'queryTable',
                                                                   '../queryTables/queryTable1.xml')],
    }
    overrides = ('<Default Extension="bin" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.'
                 'printerSettings"/>'
                 '<Override PartName="/xl/charts/colors1.xml" ContentType="application/vnd.ms-office.chartcolorstyle+xml"/>'
                 '<Override PartName="/xl/charts/style1.xml" ContentType="application/vnd.ms-office.chartstyle+xml"/>'
                 '<Override PartName="/xl/queryTables/queryTable1.xml" ContentType="application/vnd.openxmlformats-'
                 'officedocument.spreadsheetml.queryTable+xml"/>')
    with zipfile.ZipFile(path, 'w', zipfile.ZIP_DEFLATED) as dst:
        for n in names:
            d = src.read(n)
            if n == '[Content_Types].xml':
                d = d.replace(b'</Types>', overrides.encode() + b'</Types>')
            elif n == 'xl/worksheets/sheet1.xml':
                d = d.replace(b'<pageSetup ', ('<pageSetup xmlns:r="%s" r:id="rIdP9" ' % R_NS).encode(), 1)
                view = ('<customSheetViews><customSheetView guid="{6F1C2A4E-0B7D-4C1E-9A55-3D2B8E7F1A01}">'
                        '<pageSetup xmlns:r="%s" r:id="rIdP9" orientation="portrait"/></customSheetView>'
                        '</customSheetViews>' % R_NS)
                d = d.replace(b'<pageMargins ', view.encode() + b'<pageMargins ', 1)
            if n in added_rels:
                d = rels_with(d, added_rels.pop(n))
            dst.writestr(n, d)
        for n, rels in added_rels.items():
            dst.writestr(n, new_rels(rels))
        for n, d in added.items():
            dst.writestr(n, d)
        names = dst.namelist()
    kinds = ('xl/drawings/', 'xl/charts/', 'xl/media/', 'xl/tables/', 'xl/queryTables/', 'xl/printerSettings/',
             'xl/comments')
    print('\n'.join(n for n in names if n.startswith(kinds) and not n.endswith('.rels')))


def drawn(path):
    wb = openpyxl.load_workbook(path)
    for ws in wb.worksheets:
        print('sheet %s pictures %d charts %d' % (ws.title, len(ws._images), len(ws._charts)))


if __name__ == '__main__':
    commands = {'make': make, 'chart': chart, 'lo': libreoffice, 'read': read, 'loread': libreoffice_read,
                'every': every, 'drawn': drawn}
    if len(sys.argv) != 3 or sys.argv[1] not in commands:
        raise SystemExit(__doc__)
    commands[sys.argv[1]](sys.argv[2])
