"""What openpyxl reads of a workbook's sheets, as JSON, optionally after
LibreOffice has opened the workbook and saved it again as .xlsx.

  companion_check.py read FILE
  companion_check.py lo FILE OUTDIR     LibreOffice converts FILE to .xlsx in OUTDIR first
  companion_check.py notes-xls OUTDIR   an .xls workbook of three sheets with a note on each
                                        and a picture on the second, saved by LibreOffice
  companion_check.py comment-runs FILE  the text runs of each comment of an .xlsx file as openpyxl
                                        parses its comments parts: [text, bold, font, size] each
  companion_check.py filters-unnamed OUTDIR SHEET...  an .xlsx workbook of openpyxl with a filter
                                        on A1:C4 of each sheet, its defined names taken out
  companion_check.py names FILE         the defined names of an .xlsx file's workbook part, each
                                        under "name@localSheetId": [hidden, text]
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'support'))
import peers  # noqa: E402

color = peers.rgb


def cell_info(c):
    return {
        'value': c.value if not hasattr(c.value, 'isoformat') else c.value.isoformat(),
        'format': c.number_format,
        'bold': bool(c.font.b),
        'fill': color(c.fill.fgColor) if c.fill.fill_type == 'solid' else None,
    }


def sheet_info(ws):
    out = {'cells': {}, 'columns': {}, 'rows': {}}
    for row in ws.iter_rows():
        for c in row:
            if c.value is not None or c.has_style:
                out['cells'][c.coordinate] = cell_info(c)
    for key, d in ws.column_dimensions.items():
        if d.style_id:
            out['columns'][key] = {'min': d.min, 'max': d.max, 'bold': bool(d.font.b), 'format': d.number_format,
                                   'fill': color(d.fill.fgColor) if d.fill.fill_type == 'solid' else None}
    for key, d in ws.row_dimensions.items():
        if d.s:
            out['rows'][str(key)] = {'fill': color(d.fill.fgColor) if d.fill.fill_type == 'solid' else None,
                                     'bold': bool(d.font.b), 'height': d.ht}
    ps, m = ws.page_setup, ws.page_margins
    out['orientation'] = ps.orientation
    out['paper'] = ps.paperSize
    out['margins'] = [m.left, m.right, m.top, m.bottom, m.header, m.footer]
    out['header'] = ws.oddHeader.center.text
    out['footer'] = ws.oddFooter.right.text
    out['freeze'] = ws.freeze_panes
    out['protected'] = bool(ws.protection.sheet)
    out['password'] = ws.protection.password
    out['row_breaks'] = [b.id for b in ws.row_breaks.brk]
    out['col_breaks'] = [b.id for b in ws.col_breaks.brk]
    area = ws.print_area
    out['print_area'] = ','.join(area) if isinstance(area, (list, tuple)) else area
    out['merged'] = sorted(str(r) for r in ws.merged_cells.ranges)
    images = []
    for img in ws._images:
        a = img.anchor
        images.append({'col': a._from.col, 'row': a._from.row, 'format': img.format})
    out['images'] = images
    out['comments'] = {c.coordinate: [c.comment.text, c.comment.author]
                       for row in ws.iter_rows() for c in row if c.comment}
    out['filter'] = ws.auto_filter.ref
    return out


def read(path):
    import openpyxl
    wb = openpyxl.load_workbook(path)
    return {ws.title: sheet_info(ws) for ws in wb.worksheets}


def notes_xls(outdir):
    import openpyxl
    from openpyxl.comments import Comment
    from openpyxl.drawing.image import Image
    from PIL import Image as PilImage
    png = os.path.join(outdir, 'red.png')
    PilImage.new('RGB', (48, 32), (200, 30, 30)).save(png)
    wb = openpyxl.Workbook()
    for i, name in enumerate(['First', 'Second', 'Third']):
        ws = wb.active if i == 0 else wb.create_sheet(name)
        ws.title = name
        ws['A1'] = i
        ws['B%d' % (i + 2)].comment = Comment('note %d' % (i + 1), 'author%d' % (i + 1))
    img = Image(png)
    img.anchor = 'C5'
    wb['Second'].add_image(img)
    source = os.path.join(outdir, 'notes.xlsx')
    wb.save(source)
    sub = os.path.join(outdir, 'xls')
    os.makedirs(sub, exist_ok=True)
    peers.soffice_in(outdir, ['--convert-to', 'xls', '--outdir', sub, source])
    return os.path.join(sub, 'notes.xls')


def comment_runs(path):
    import json
    import zipfile
    from openpyxl.comments.comment_sheet import CommentSheet
    from openpyxl.xml.functions import fromstring
    out = {}
    with zipfile.ZipFile(path) as z:
        for name in sorted(n for n in z.namelist() if n.startswith('xl/comments')):
            sheet = CommentSheet.from_tree(fromstring(z.read(name)))
            for c in sheet.commentList:
                runs = []
                for r in c.text.r:
                    f = r.rPr
                    runs.append([r.t, bool(f and f.b), f.rFont if f else None, f.sz if f else None])
                out[c.ref] = runs
    json.dump(out, sys.stdout, default=str)


def filters_unnamed(outdir, sheets):
    import re
    import zipfile
    import openpyxl
    wb = openpyxl.Workbook()
    for i, name in enumerate(sheets):
        ws = wb.active if i == 0 else wb.create_sheet()
        ws.title = name
        for r in range(4):
            ws.append([r * 3 + c for c in range(3)])
        ws.auto_filter.ref = 'A1:C4'
    source = os.path.join(outdir, 'named.xlsx')
    wb.save(source)
    target = os.path.join(outdir, 'unnamed.xlsx')
    with zipfile.ZipFile(source) as zin, zipfile.ZipFile(target, 'w', zipfile.ZIP_DEFLATED) as zout:
        for item in zin.infolist():
            data = zin.read(item.filename)
            if item.filename == 'xl/workbook.xml':
                data, count = re.subn(rb'<definedNames>.*?</definedNames>', b'', data, flags=re.S)
                if count != 1:
                    raise SystemExit('openpyxl wrote no defined names')
            zout.writestr(item, data)
    return target


def defined_names(path):
    import json
    import zipfile
    import xml.etree.ElementTree as ET
    ns = '{http://schemas.openxmlformats.org/spreadsheetml/2006/main}'
    with zipfile.ZipFile(path) as z:
        root = ET.fromstring(z.read('xl/workbook.xml'))
    out = {}
    for d in root.iter(ns + 'definedName'):
        out['%s@%s' % (d.get('name'), d.get('localSheetId'))] = [d.get('hidden') in ('1', 'true'), d.text]
    json.dump(out, sys.stdout)


def main(argv):
    if argv[1] == 'notes-xls':
        sys.stdout.write(notes_xls(argv[2]))
        return
    if argv[1] == 'comment-runs':
        comment_runs(argv[2])
        return
    if argv[1] == 'filters-unnamed':
        sys.stdout.write(filters_unnamed(argv[2], argv[3:]))
        return
    if argv[1] == 'names':
        defined_names(argv[2])
        return
    if not peers.print_read(argv, read):
        raise SystemExit(__doc__)


if __name__ == '__main__':
    main(sys.argv)
