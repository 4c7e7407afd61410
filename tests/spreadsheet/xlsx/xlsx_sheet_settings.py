#!/usr/bin/python3
"""A workbook whose sheets carry views, properties, protection and print settings, made by openpyxl, and what openpyxl reads of them.

  make FILE          write the workbook (a custom view and a data consolidation are added to the first sheet's XML)
  read FILE          print the sheets' settings as openpyxl reads them
  same BEFORE AFTER  'ok' when every sheet of BEFORE has the same settings elements in AFTER, else the differences
"""
import re
import shutil
import sys
import tempfile
import xml.etree.ElementTree as ET
import zipfile

import openpyxl

MAIN = 'http://schemas.openxmlformats.org/spreadsheetml/2006/main'
SETTINGS = ('sheetPr', 'sheetViews', 'sheetFormatPr', 'sheetProtection', 'dataConsolidate', 'customSheetViews',
            'printOptions', 'pageMargins', 'pageSetup', 'headerFooter', 'rowBreaks', 'colBreaks')

# Placed after sortState and before mergeCells/phoneticPr, as the schema orders them.
EXTRA = ('<dataConsolidate function="average" leftLabels="1" topLabels="1">'
         '<dataRefs count="2"><dataRef ref="A1:B4" sheet="Data"/><dataRef name="Totals"/></dataRefs></dataConsolidate>'
         '<customSheetViews><customSheetView guid="{2B1F3C64-5A0D-4E7B-9C1D-0F3A6B7C8D9E}" scale="90" showGridLines="0" '
         'fitToPage="1" topLeftCell="A2"><pane xSplit="1" topLeftCell="B2" activePane="topRight" state="frozen"/>'
         '<selection pane="topRight" activeCell="C4" sqref="C4:D5"/>'
         '<pageMargins left="0.5" right="0.5" top="1" bottom="1" header="0.4" footer="0.4"/>'
         '<pageSetup orientation="landscape"/></customSheetView></customSheetViews>')


def make(path):
    from openpyxl.worksheet.pagebreak import Break
    from openpyxl.worksheet.properties import PageSetupProperties
    wb = openpyxl.Workbook()
    ws = wb.active
    ws.title = 'Data'
    for i in range(1, 21):
        ws.append([i, 'n%d' % i, i * 2.5])
    ws.freeze_panes = 'B3'
    ws.sheet_view.zoomScale = 85
    ws.sheet_view.showGridLines = False
    ws.sheet_properties.tabColor = '1072BA'
    ws.sheet_properties.pageSetUpPr = PageSetupProperties(fitToPage=True)
    ws.sheet_properties.outlinePr.summaryBelow = False
    ws.page_setup.orientation = 'landscape'
    ws.page_setup.paperSize = ws.PAPERSIZE_A4
    ws.page_setup.fitToHeight = 0
    ws.page_margins.left = 0.4
    ws.page_margins.top = 1.1
    ws.print_options.gridLines = True
    ws.oddHeader.center.text = 'Scores'
    ws.oddFooter.right.text = 'Page &P'
    ws.row_breaks.append(Break(id=10))
    ws.protection.sheet = True
    ws.protection.password = 'secret'
    ws.protection.formatColumns = False
    o = wb.create_sheet('Other')
    o.append(['a', 'b'])
    o.sheet_view.selection[0].activeCell = 'B2'
    o.sheet_view.selection[0].sqref = 'B2:C3'
    o.sheet_properties.tabColor = 'FF0000'
    wb.save(path)
    tmp = tempfile.mkdtemp()
    try:
        out = tmp + '/x.xlsx'
        with zipfile.ZipFile(path) as zin, zipfile.ZipFile(out, 'w', zipfile.ZIP_DEFLATED) as zout:
            for item in zin.infolist():
                data = zin.read(item.filename)
                if item.filename == 'xl/worksheets/sheet1.xml':
                    text = data.decode('utf-8')
                    text = re.sub(r'(<printOptions|<pageMargins)', EXTRA + r'\1', text, count=1)
                    data = text.encode('utf-8')
                zout.writestr(item, data)
        shutil.copy(out, path)
    finally:
        shutil.rmtree(tmp)


def read(path):
    wb = openpyxl.load_workbook(path)
    out = []
    for ws in wb.worksheets:
        v = ws.sheet_view
        out.append('sheet %s' % ws.title)
        out.append('freeze %s' % ws.freeze_panes)
        pane = v.pane
        out.append('pane ' + str((pane.xSplit, pane.ySplit, pane.topLeftCell, pane.activePane, pane.state) if pane else None))
        out.append('view %s %s %s' % (v.zoomScale, v.showGridLines, v.tabSelected))
        out.append('selection %s' % [(s.pane, s.activeCell, s.sqref) for s in v.selection])
        p = ws.sheet_properties
        out.append('tab %s' % (p.tabColor.rgb if p.tabColor else None))
        out.append('outline %s %s' % (p.outlinePr.summaryBelow, p.outlinePr.summaryRight) if p.outlinePr else 'outline None')
        out.append('fit %s' % (p.pageSetUpPr.fitToPage if p.pageSetUpPr else None))
        ps = ws.page_setup
        out.append('setup %s %s %s %s %s' % (ps.orientation, ps.paperSize, ps.fitToHeight, ps.fitToWidth, ps.scale))
        m = ws.page_margins
        out.append('margins %s %s %s %s %s %s' % (m.left, m.right, m.top, m.bottom, m.header, m.footer))
        out.append('print %s %s' % (ws.print_options.gridLines, ws.print_options.horizontalCentered))
        out.append('header %s | %s' % (ws.oddHeader.center.text, ws.oddFooter.right.text))
        out.append('breaks %s' % [(b.id, b.man) for b in ws.row_breaks.brk])
        pr = ws.protection
        out.append('protection %s %s %s %s' % (pr.sheet, pr.password, pr.formatColumns, pr.formatCells))
    print('\n'.join(out))


def canon(e):
    return (e.tag, tuple(sorted(e.attrib.items())), (e.text or '').strip(), tuple(canon(c) for c in e))


def sheet_parts(path):
    with zipfile.ZipFile(path) as z:
        names = sorted(n for n in z.namelist() if re.match(r'xl/worksheets/sheet\d+\.xml$', n))
        return [ET.fromstring(z.read(n)) for n in names]


def same(before, after):
    faults = []
    b, a = sheet_parts(before), sheet_parts(after)
    for i, bx in enumerate(b):
        if i >= len(a):
            faults.append('sheet %d is missing' % (i + 1))
            continue
        for tag in SETTINGS:
            be, ae = bx.find('{%s}%s' % (MAIN, tag)), a[i].find('{%s}%s' % (MAIN, tag))
            if (be is None) != (ae is None) or (be is not None and canon(be) != canon(ae)):
                faults.append('sheet %d: %s: %s became %s' % (i + 1, tag, None if be is None else ET.tostring(be),
                                                              None if ae is None else ET.tostring(ae)))
        # The elements stand in the schema's order.
        order = [c.tag.split('}')[-1] for c in a[i]]
        if order != sorted(order, key=lambda t: ORDER.index(t) if t in ORDER else 99):
            faults.append('sheet %d: order %s' % (i + 1, order))
    print('\n'.join(faults) or 'ok')


ORDER = ['sheetPr', 'dimension', 'sheetViews', 'sheetFormatPr', 'cols', 'sheetData', 'sheetCalcPr', 'sheetProtection',
         'protectedRanges', 'scenarios', 'autoFilter', 'sortState', 'dataConsolidate', 'customSheetViews', 'mergeCells',
         'phoneticPr', 'conditionalFormatting', 'dataValidations', 'hyperlinks', 'printOptions', 'pageMargins',
         'pageSetup', 'headerFooter', 'rowBreaks', 'colBreaks', 'customProperties', 'cellWatches', 'ignoredErrors',
         'smartTags', 'drawing', 'legacyDrawing', 'legacyDrawingHF', 'drawingHF', 'picture', 'oleObjects', 'controls',
         'webPublishItems', 'tableParts', 'extLst']

if __name__ == '__main__':
    cmd = sys.argv[1]
    if cmd == 'make':
        make(sys.argv[2])
    elif cmd == 'read':
        read(sys.argv[2])
    elif cmd == 'same':
        same(sys.argv[2], sys.argv[3])
    else:
        sys.exit('unknown command ' + cmd)
