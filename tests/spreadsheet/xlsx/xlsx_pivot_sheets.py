#!/usr/bin/python3
"""Workbooks with a pivot table and with chart sheets, and what other programs read from them.

  make DIR            write DIR/pivot.xlsx (a DataPilot table of a .fods, saved by LibreOffice),
                      DIR/both.xlsx (that workbook saved by openpyxl with a chart sheet added) and
                      DIR/charts.xlsx (xlsxwriter: a worksheet, a chart sheet, a worksheet)
  openpyxl FILE       the sheets, pivot tables and chart sheets as openpyxl reads them
  libreoffice FILE    the sheets, DataPilot tables and charts as LibreOffice reads them
  parts BEFORE AFTER  each pivot table part of each sheet, its cache definition and records the
                      same in canonical XML, with their content types; prints "ok" or the faults
"""
import os, sys, tempfile
import xml.etree.ElementTree as ET

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, '..', '..', 'support'))
import peers  # noqa: E402
import xlsx_keep_parts as keep  # noqa: E402

FODS = """<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0"
 xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" office:version="1.3"
 office:mimetype="application/vnd.oasis.opendocument.spreadsheet">
 <office:body><office:spreadsheet>
  <table:table table:name="Data">%s</table:table>
  <table:table table:name="Report"><table:table-row><table:table-cell/></table:table-row></table:table>
  <table:data-pilot-tables>
   <table:data-pilot-table table:name="Scores" table:target-range-address="Report.A1:Report.C6">
    <table:source-cell-range table:cell-range-address="Data.A1:Data.C7"/>
    <table:data-pilot-field table:source-field-name="group" table:orientation="row"/>
    <table:data-pilot-field table:source-field-name="name" table:orientation="column"/>
    <table:data-pilot-field table:source-field-name="score" table:orientation="data" table:function="sum"/>
   </table:data-pilot-table>
  </table:data-pilot-tables>
 </office:spreadsheet></office:body>
</office:document>
"""
ROWS = [('group', 'name', 'score'), ('odd', 'a', 1.5), ('even', 'b', 3), ('odd', 'c', 4.5),
        ('even', 'a', 6), ('odd & "x"', 'b', 7.25), ('even', 'c', -2)]


def cell(v):
    if isinstance(v, str):
        esc = v.replace('&', '&amp;').replace('<', '&lt;').replace('"', '&quot;')
        return '<table:table-cell office:value-type="string"><text:p>%s</text:p></table:table-cell>' % esc
    return '<table:table-cell office:value-type="float" office:value="%r"/>' % v


def make(out):
    os.makedirs(out, exist_ok=True)
    rows = ''.join('<table:table-row>%s</table:table-row>' % ''.join(cell(v) for v in r) for r in ROWS)
    fods = os.path.join(out, 'pivot.fods')
    with open(fods, 'w', encoding='utf-8') as f:
        f.write(FODS % rows)
    peers.soffice_in(out, ['--convert-to', 'xlsx:Calc MS Excel 2007 XML', '--outdir', out, fods])

    import openpyxl, openpyxl.styles
    from openpyxl.chart import BarChart, Reference
    wb = openpyxl.load_workbook(os.path.join(out, 'pivot.xlsx'))
    cs = wb.create_chartsheet('Chart')
    chart = BarChart()
    chart.add_data(Reference(wb['Data'], min_col=3, min_row=1, max_row=len(ROWS)), titles_from_data=True)
    cs.add_chart(chart)
    from openpyxl.chartsheet.properties import ChartsheetProperties
    cs.sheetPr = ChartsheetProperties(tabColor=openpyxl.styles.colors.Color('FF00B050'))
    wb.save(os.path.join(out, 'both.xlsx'))

    import xlsxwriter
    wb = xlsxwriter.Workbook(os.path.join(out, 'charts.xlsx'))
    ws = wb.add_worksheet('Data')
    for i, v in enumerate([3, 1, 4, 1, 5, 9]):
        ws.write(i, 0, v)
    line = wb.add_chart({'type': 'line'})
    line.add_series({'values': '=Data!$A$1:$A$6', 'name': 'Digits'})
    cs = wb.add_chartsheet('Chart')
    cs.set_chart(line)
    cs.set_zoom(90)
    cs.set_tab_color('green')
    cs.protect()
    cs.set_landscape()
    cs.set_paper(9)
    cs.set_header('&CDigits')
    cs.set_margins(left=0.5, right=0.5)
    wb.add_worksheet('After').write('A1', 'after')
    wb.close()


def openpyxl_reading(path):
    import openpyxl, openpyxl.styles
    wb = openpyxl.load_workbook(path)
    out = []
    for ws in wb._sheets:
        out.append('%s %s' % (type(ws).__name__, ws.title))
        for p in getattr(ws, '_pivots', []):
            src = p.cache.cacheSource.worksheetSource
            out.append('  pivot %s at %s from %s!%s' % (p.name, p.location.ref, src.sheet, src.ref))
            out.append('  cache fields %s, %d records' % (
                [(f.name, [str(v.v) for v in (f.sharedItems._fields if f.sharedItems else [])]) for f in p.cache.cacheFields],
                len(p.cache.records.r) if p.cache.records else -1))
            out.append('  axes %s rows %s cols %s data %s' % (
                [(f.axis, f.dataField, f.items and [i.x for i in f.items]) for f in p.pivotFields],
                [f.x for f in p.rowFields], [f.x for f in p.colFields],
                [(d.name, d.fld, d.subtotal) for d in p.dataFields]))
        if type(ws).__name__ == 'Chartsheet':
            views = ws.sheetViews.sheetView if ws.sheetViews else []
            out.append('  views %s tab %s protected %s' % (
                [(v.zoomScale, v.tabSelected, v.workbookViewId, v.zoomToFit) for v in views],
                ws.sheetPr.tabColor.rgb if ws.sheetPr is not None and ws.sheetPr.tabColor is not None else None,
                bool(ws.sheetProtection and ws.sheetProtection.content)))
            ps, pm, hf = ws.pageSetup, ws.pageMargins, ws.headerFooter
            out.append('  page %s %s margins %s header %r' % (
                ps.orientation if ps is not None else None, ps.paperSize if ps is not None else None,
                (pm.left, pm.right) if pm is not None else None,
                hf.oddHeader.center.text if hf is not None and hf.oddHeader is not None else None))
            out.append('  charts %s' % [(type(c).__name__, len(c.series)) for c in ws._charts])
    return out


def libreoffice_reading(path):
    with tempfile.TemporaryDirectory() as t:
        peers.soffice_in(t, ['--convert-to', 'fods', '--outdir', t, path])
        name = os.path.splitext(os.path.basename(path))[0] + '.fods'
        root = ET.parse(os.path.join(t, name)).getroot()
    ns = {'table': 'urn:oasis:names:tc:opendocument:xmlns:table:1.0',
          'draw': 'urn:oasis:names:tc:opendocument:xmlns:drawing:1.0',
          'text': 'urn:oasis:names:tc:opendocument:xmlns:text:1.0'}
    tq = '{%s}' % ns['table']
    out = []
    for tab in root.iter(tq + 'table'):
        frames = tab.findall('.//draw:frame/draw:object', ns)
        out.append('sheet %s, %d charts' % (tab.get(tq + 'name'), len(frames)))
        # The values the sheet shows, pivot output included.
        for row in tab.iter(tq + 'table-row'):
            texts = ['|'.join(p.text or '' for p in c.iter('{%s}p' % ns['text']))
                     for c in row.iter(tq + 'table-cell')]
            while texts and not texts[-1]:
                texts.pop()
            if texts:
                out.append('  ' + ' ; '.join(texts))
    for dp in root.iter(tq + 'data-pilot-table'):
        out.append('datapilot %s at %s' % (dp.get(tq + 'name'), dp.get(tq + 'target-range-address')))
        src = dp.find('table:source-cell-range', ns)
        out.append('  source %s' % (src.get(tq + 'cell-range-address') if src is not None else None))
        for f in dp.findall('table:data-pilot-field', ns):
            out.append('  field %s %s %s' % (f.get(tq + 'source-field-name'), f.get(tq + 'orientation'),
                                              f.get(tq + 'function')))
    return out


def pivot_parts(pkg):
    """sheet name -> [(pivot part, content type, cache part, records part)]"""
    out = {}
    for name, part in pkg.sheets().items():
        found = []
        for rid, (typ, target, ext) in sorted(pkg.rels(part).items()):
            if typ.endswith('/pivotTable'):
                cache = pkg.part_of_type(target, '/pivotCacheDefinition')
                records = pkg.part_of_type(cache, '/pivotCacheRecords') if cache else None
                found.append((rid, target, cache, records))
        out[name] = found
    return out


def parts(before, after):
    b, a = keep.Package(before), keep.Package(after)
    faults = []
    bp, ap = pivot_parts(b), pivot_parts(a)
    for sheet, tables in bp.items():
        got = ap.get(sheet, [])
        if len(got) != len(tables):
            faults.append('sheet %s: %d pivot tables became %d' % (sheet, len(tables), len(got)))
            continue
        for (brid, bt, bc, br), (arid, at, ac, ar) in zip(tables, got):
            if brid != arid:
                faults.append('sheet %s: pivot table relationship %s became %s' % (sheet, brid, arid))
            for what, x, y in (('pivot table', bt, at), ('cache definition', bc, ac), ('cache records', br, ar)):
                if (x is None) != (y is None):
                    faults.append('sheet %s: %s %s became %s' % (sheet, what, x, y))
                    continue
                if x is None:
                    continue
                if y not in a.names:
                    faults.append('sheet %s: %s %s is missing' % (sheet, what, y))
                    continue
                if b.content_type(x) != a.content_type(y):
                    faults.append('sheet %s: content type of %s: %s became %s' % (sheet, y, b.content_type(x),
                                                                                   a.content_type(y)))
                if keep.canon_part(b.read(x)) != keep.canon_part(a.read(y)):
                    faults.append('sheet %s: %s %s differs' % (sheet, what, y))
    # Each cache definition once in the package, named by the workbook's pivotCaches.
    caches = [n for n in a.names if n.startswith('xl/pivotCache/pivotCacheDefinition')]
    if len(caches) != len([n for n in b.names if n.startswith('xl/pivotCache/pivotCacheDefinition')]):
        faults.append('cache definitions %s' % sorted(caches))
    return faults + keep.check(after)


if __name__ == '__main__':
    cmd = sys.argv[1] if len(sys.argv) > 1 else ''
    if cmd == 'make' and len(sys.argv) == 3:
        make(sys.argv[2])
    elif cmd == 'openpyxl' and len(sys.argv) == 3:
        print('\n'.join(openpyxl_reading(sys.argv[2])))
    elif cmd == 'libreoffice' and len(sys.argv) == 3:
        print('\n'.join(libreoffice_reading(sys.argv[2])))
    elif cmd == 'parts' and len(sys.argv) == 4:
        print('\n'.join(parts(sys.argv[2], sys.argv[3])) or 'ok')
    else:
        raise SystemExit(__doc__)
