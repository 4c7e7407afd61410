#!/usr/bin/python3
"""A workbook whose sheets carry views, properties, protection and print settings, made by openpyxl, and what openpyxl reads of them.

  make FILE          write the workbook (a custom view and a data consolidation are added to the first sheet's XML)
  fixture FILE       the workbook with a first sheet of every settings element the model holds, written by hand
  read FILE          print the sheets' settings as openpyxl reads them
  same BEFORE AFTER  'ok' when every sheet of BEFORE has the same settings elements in AFTER, else the differences
  paper FILE         a workbook whose sheets give their paper by its height and width only: A4, then 100mm x 150mm
  paper-read FILE    each sheet's paper code, height and width as openpyxl reads them, one line a sheet
  paper-lo FILE DIR  the same of the .xlsx LibreOffice saves of FILE into DIR
"""
import os
import re
import shutil
import sys
import tempfile
import xml.etree.ElementTree as ET
import zipfile

import openpyxl

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'support'))
import peers  # noqa: E402

MAIN = 'http://schemas.openxmlformats.org/spreadsheetml/2006/main'
SETTINGS = ('sheetPr', 'sheetViews', 'sheetFormatPr', 'sheetCalcPr', 'sheetProtection', 'protectedRanges', 'scenarios',
            'dataConsolidate', 'customSheetViews', 'phoneticPr', 'printOptions', 'pageMargins', 'pageSetup',
            'headerFooter', 'rowBreaks', 'colBreaks', 'cellWatches', 'ignoredErrors', 'smartTags', 'webPublishItems')

FIXTURE = (
    '<worksheet xmlns="%s" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">'
    '<sheetPr codeName="S" filterMode="1"><tabColor theme="4" tint="0.5"/><outlinePr summaryBelow="0"/>'
    '<pageSetUpPr autoPageBreaks="0" fitToPage="1"/></sheetPr><dimension ref="A1"/><sheetViews>'
    '<sheetView tabSelected="1" zoomScale="85" zoomScaleNormal="85" workbookViewId="0">'
    '<pane xSplit="1" ySplit="2" topLeftCell="B3" activePane="bottomRight" state="frozen"/>'
    '<selection pane="bottomRight" activeCell="C4" activeCellId="1" sqref="A1 C4:D5"/>'
    '<pivotSelection pane="topRight" showHeader="1" axis="axisRow" dimension="1" activeRow="3" r:id="rId9">'
    '<pivotArea field="-2" type="data" dataOnly="0" offset="A1:B1" axis="axisCol" fieldPosition="0">'
    '<references count="1"><reference field="1" count="2" byPosition="1"><x v="0"/><x v="3"/></reference>'
    '</references></pivotArea></pivotSelection></sheetView>'
    '<sheetView workbookViewId="1" view="pageLayout" showRuler="0"/></sheetViews>'
    '<sheetFormatPr baseColWidth="10" defaultRowHeight="14.4" outlineLevelRow="1"/>'
    '<sheetData><row r="1"><c r="A1"><v>1</v></c></row></sheetData><sheetCalcPr fullCalcOnLoad="1"/>'
    '<sheetProtection password="CF75" sheet="1" formatColumns="0" selectLockedCells="1"/>'
    '<protectedRanges><protectedRange password="83AF" sqref="A1:B2 D4" name="Range1"/></protectedRanges>'
    '<scenarios current="0" show="0" sqref="A1"><scenario name="Best" locked="1" count="2" user="me" comment="c">'
    '<inputCells r="A1" val="3"/><inputCells r="B2" val="x" numFmtId="2"/></scenario></scenarios>'
    '<dataConsolidate function="max" topLabels="1" link="1"><dataRefs count="1"><dataRef ref="A1:B2" sheet="S"/>'
    '</dataRefs></dataConsolidate><customSheetViews><customSheetView guid="{2B1F3C64-5A0D-4E7B-9C1D-0F3A6B7C8D9E}" '
    'scale="90" showPageBreaks="1" state="hidden"><pane ySplit="1" topLeftCell="A2" activePane="bottomLeft" '
    'state="frozen"/><selection pane="bottomLeft" activeCell="A5" sqref="A5"/><rowBreaks count="1" '
    'manualBreakCount="1"><brk id="4" max="16383" man="1"/></rowBreaks><printOptions headings="1"/>'
    '<pageSetup orientation="landscape" copies="2"/><headerFooter differentFirst="1"><firstHeader>&amp;CF'
    '</firstHeader></headerFooter><autoFilter ref="A1:B3"/></customSheetView></customSheetViews>'
    '<phoneticPr fontId="1" type="noConversion" alignment="center"/>'
    '<printOptions horizontalCentered="1" gridLines="1"/>'
    '<pageMargins left="0.5" right="0.5" top="1" bottom="1" header="0.3" footer="0.3"/>'
    '<pageSetup paperSize="9" scale="80" firstPageNumber="3" useFirstPageNumber="1" pageOrder="overThenDown"/>'
    '<headerFooter differentOddEven="1"><oddHeader>&amp;CH</oddHeader><evenFooter>&amp;RE</evenFooter></headerFooter>'
    '<rowBreaks count="2" manualBreakCount="2"><brk id="10" min="0" max="16383" man="1"/><brk id="20" max="16383" '
    'man="1"/></rowBreaks><colBreaks count="1" manualBreakCount="1"><brk id="2" max="1048575" man="1"/></colBreaks>'
    '<cellWatches><cellWatch r="A1"/></cellWatches><ignoredErrors><ignoredError sqref="A1 B2" '
    'numberStoredAsText="1" formula="1"/></ignoredErrors><smartTags><cellSmartTags r="A1"><cellSmartTag type="0">'
    '<cellSmartTagPr key="k" val="v"/></cellSmartTag></cellSmartTags></smartTags>'
    '<webPublishItems count="1"><webPublishItem id="1" divId="d" sourceType="range" sourceRef="A1" '
    'destinationFile="out.htm" title="T"/></webPublishItems></worksheet>' % MAIN)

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


def fixture(path):
    make(path)
    tmp = tempfile.mkdtemp()
    try:
        out = tmp + '/x.xlsx'
        with zipfile.ZipFile(path) as zin, zipfile.ZipFile(out, 'w', zipfile.ZIP_DEFLATED) as zout:
            for item in zin.infolist():
                data = FIXTURE.encode('utf-8') if item.filename == 'xl/worksheets/sheet1.xml' else zin.read(item.filename)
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


def paper(path):
    wb = openpyxl.Workbook()
    sizes = (('A4', '297mm', '210mm'), ('Custom', '150mm', '100mm'))
    for i, (title, height, width) in enumerate(sizes):
        ws = wb.active if i == 0 else wb.create_sheet()
        ws.title = title
        ws['A1'] = title
        ws.page_setup.paperHeight = height
        ws.page_setup.paperWidth = width
    wb.save(path)
    with zipfile.ZipFile(path) as z:
        for n in z.namelist():
            if n.startswith('xl/worksheets/sheet') and b'paperSize' in z.read(n):
                sys.exit('openpyxl wrote a paper code into ' + n)


def paper_read(path):
    for ws in openpyxl.load_workbook(path).worksheets:
        ps = ws.page_setup
        print('%s: %s %s %s' % (ws.title, ps.paperSize, ps.paperHeight, ps.paperWidth))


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
    elif cmd == 'fixture':
        fixture(sys.argv[2])
    elif cmd == 'read':
        read(sys.argv[2])
    elif cmd == 'same':
        same(sys.argv[2], sys.argv[3])
    elif cmd == 'paper':
        paper(sys.argv[2])
    elif cmd == 'paper-read':
        paper_read(sys.argv[2])
    elif cmd == 'paper-lo':
        paper_read(peers.libreoffice_xlsx(sys.argv[2], sys.argv[3]))
    else:
        sys.exit('unknown command ' + cmd)
