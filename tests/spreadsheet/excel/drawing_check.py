"""Workbooks with drawings made by the peers, and what the peers and the
package itself show of a workbook's pictures and charts.

  drawing_check.py make DIR      DIR/xlsxwriter.xlsx and DIR/openpyxl.xlsx (a sheet with
                                 two pictures and a chart, a second sheet with a picture),
                                 DIR/new.png; DIR/pic.wmf and DIR/pic.emf each inserted by
                                 LibreOffice into DIR/wmf.xls and DIR/emf.xls
  drawing_check.py read FILE     per sheet: the pictures openpyxl reads (anchor cell, digest
                                 of the bytes), its number of charts and their first rows, as JSON
  drawing_check.py lo FILE DIR   the same, of FILE saved again as .xlsx by LibreOffice
  drawing_check.py media FILE    per sheet: each picture of the sheet's drawing part, its
                                 image part, content type and digest, read from the package
                                 (null for a drawing part that is no XML)
  drawing_check.py lo-media FILE DIR   the same, of FILE saved again as .xlsx by LibreOffice
  drawing_check.py damage FILE OUT     FILE with the first sheet's drawing part cut in half
  drawing_check.py drawing FILE        the digest of the first sheet's drawing part
  drawing_check.py measures FILE OUT   FILE with the first sheet's picture offsets given as
                                 universal measures (0.5cm, 3mm, then 0.1in, 2pt)
  drawing_check.py make-sheets DIR     DIR/xlsxwriter-cs.xlsx and DIR/openpyxl-cs.xlsx (chart
                                 sheets beside worksheets), DIR/shared-cs.xlsx (a chart sheet
                                 showing the drawing of a worksheet) and DIR/group.xlsx
                                 (LibreOffice's group of two pictures, of DIR/red.png and
                                 DIR/blue.png)
  drawing_check.py charts FILE         per sheet, worksheets and chart sheets in order: the
                                 charts openpyxl reads (kind, series references), as JSON
  drawing_check.py lo-charts FILE DIR  the same, of FILE saved again as .xlsx by LibreOffice
  drawing_check.py drawings FILE       per sheet: the drawing part it names; and every drawing
                                 part of the package
  drawing_check.py anchors FILE        per sheet: each picture's anchor as openpyxl reads it
  drawing_check.py lo-anchors FILE DIR the same, of FILE saved again as .xlsx by LibreOffice
  drawing_check.py groups FILE         per sheet: each group's first anchor cell and its
                                 pictures (name, digest of the image), read from the package
  drawing_check.py lo-groups FILE DIR  the same, of FILE saved again as .xlsx by LibreOffice
"""
import base64
import hashlib
import io
import json
import os
import posixpath
import shutil
import struct
import sys
import tempfile
import zipfile
import xml.etree.ElementTree as ET

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'support'))

XDR = '{http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing}'
A = '{http://schemas.openxmlformats.org/drawingml/2006/main}'
R = '{http://schemas.openxmlformats.org/officeDocument/2006/relationships}'
PR = '{http://schemas.openxmlformats.org/package/2006/relationships}'
MAIN = '{http://schemas.openxmlformats.org/spreadsheetml/2006/main}'
CT = '{http://schemas.openxmlformats.org/package/2006/content-types}'


def digest(data):
    return hashlib.sha1(data).hexdigest()[:12]


def png(path, colour, size):
    from PIL import Image
    Image.new('RGB', size, colour).save(path)


def jpeg(path, colour, size):
    from PIL import Image
    Image.new('RGB', size, colour).save(path, 'JPEG')


def wmf():
    """A placeable metafile: a red rectangle."""
    def rec(func, *params):
        body = b''.join(struct.pack('<h', p) for p in params)
        return struct.pack('<IH', 3 + len(body) // 2, func) + body
    recs = rec(0x020B, 0, 0) + rec(0x020C, 1000, 2000)
    recs += struct.pack('<IHHIH', 7, 0x02FC, 0, 0x0000FF, 0)
    recs += rec(0x012D, 0) + rec(0x041B, 900, 1900, 100, 100) + struct.pack('<IH', 3, 0)
    head = struct.pack('<HHHIHIH', 1, 9, 0x300, (18 + len(recs)) // 2, 1, 7, 0)
    placeable = struct.pack('<IHhhhhHI', 0x9AC6CDD7, 0, 0, 0, 2000, 1000, 1440, 0)
    check = 0
    for i in range(0, 20, 2):
        check ^= struct.unpack('<H', placeable[i:i + 2])[0]
    return placeable + struct.pack('<H', check) + head + recs


def emf():
    """An enhanced metafile: one rectangle."""
    rect = struct.pack('<II', 43, 24) + struct.pack('<iiii', 10, 10, 190, 90)
    eof = struct.pack('<IIIII', 14, 20, 0, 16, 20)
    head = struct.pack('<II', 1, 88) + struct.pack('<iiii', 0, 0, 199, 99) + struct.pack('<iiii', 0, 0, 5292, 2646)
    head += struct.pack('<IIII', 0x464D4520, 0x10000, 88 + len(rect) + len(eof), 3) + struct.pack('<HH', 1, 0)
    head += struct.pack('<III', 0, 0, 0) + struct.pack('<ii', 1920, 1080) + struct.pack('<ii', 508, 286)
    return head + rect + eof


def fods(image, path):
    """A spreadsheet whose picture, the image given, spans B2:E6."""
    doc = '''<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0"
 xmlns:draw="urn:oasis:names:tc:opendocument:xmlns:drawing:1.0"
 xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0"
 xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" office:version="1.2"
 office:mimetype="application/vnd.oasis.opendocument.spreadsheet">
<office:body><office:spreadsheet><table:table table:name="Pics">
<table:table-row><table:table-cell office:value-type="string"><text:p>a</text:p></table:table-cell></table:table-row>
<table:table-row><table:table-cell/><table:table-cell><draw:frame draw:z-index="0" draw:name="Meta"
 svg:width="3cm" svg:height="1.5cm" svg:x="0.1cm" svg:y="0.1cm" table:end-cell-address="Pics.E6"
 table:end-x="0.2cm" table:end-y="0.1cm"><draw:image><office:binary-data>%s</office:binary-data></draw:image>
</draw:frame></table:table-cell></table:table-row>
</table:table></office:spreadsheet></office:body></office:document>
''' % base64.b64encode(image).decode()
    with open(path, 'w') as f:
        f.write(doc)


def make_xlsxwriter(path, a, b, c):
    import xlsxwriter
    wb = xlsxwriter.Workbook(path)
    ws = wb.add_worksheet('Chart')
    for i, v in enumerate([3, 5, 2, 8]):
        ws.write(i, 0, v)
    ws.insert_image('C3', a)
    ws.insert_image('H12', b, {'x_offset': 5, 'y_offset': 3})
    chart = wb.add_chart({'type': 'column'})
    chart.add_series({'values': '=Chart!$A$1:$A$4'})
    ws.insert_chart('C20', chart)
    s2 = wb.add_worksheet('Plain')
    s2.write('A1', 'one picture')
    s2.insert_image('B2', c)
    wb.close()


def make_openpyxl(path, a, b, c):
    import openpyxl
    from openpyxl.chart import BarChart, Reference
    from openpyxl.drawing.image import Image
    wb = openpyxl.Workbook()
    ws = wb.active
    ws.title = 'Chart'
    for i, v in enumerate([3, 5, 2, 8], start=1):
        ws.cell(row=i, column=1, value=v)
    ws.add_image(Image(a), 'C3')
    ws.add_image(Image(b), 'H12')
    chart = BarChart()
    chart.add_data(Reference(ws, min_col=1, min_row=1, max_row=4))
    ws.add_chart(chart, 'C20')
    s2 = wb.create_sheet('Plain')
    s2['A1'] = 'one picture'
    s2.add_image(Image(c), 'B2')
    wb.save(path)


def make(out):
    a, b, c = (os.path.join(out, n) for n in ('a.png', 'b.jpg', 'c.png'))
    png(a, (200, 30, 30), (6, 4))
    jpeg(b, (30, 30, 200), (16, 8))
    png(c, (30, 200, 30), (5, 5))
    png(os.path.join(out, 'new.png'), (250, 250, 0), (7, 3))
    make_xlsxwriter(os.path.join(out, 'xlsxwriter.xlsx'), a, b, c)
    make_openpyxl(os.path.join(out, 'openpyxl.xlsx'), a, b, c)
    import peers
    with tempfile.TemporaryDirectory() as t:
        sources = []
        for kind, data in (('wmf', wmf()), ('emf', emf())):
            with open(os.path.join(out, 'pic.' + kind), 'wb') as f:
                f.write(data)
            sources.append(os.path.join(t, kind + '.fods'))
            fods(data, sources[-1])
        conv = os.path.join(t, 'out')
        os.makedirs(conv)
        # One LibreOffice start converts both.
        peers.soffice_in(t, ['--convert-to', 'xls', '--outdir', conv, *sources])
        for kind in ('wmf', 'emf'):
            shutil.move(os.path.join(conv, kind + '.xls'), os.path.join(out, kind + '.xls'))


def read(path):
    import openpyxl
    wb = openpyxl.load_workbook(path)
    out = {}
    for ws in wb.worksheets:
        pictures = []
        for img in ws._images:
            f = img.anchor._from
            pictures.append({'col': f.col, 'row': f.row, 'digest': digest(img._data())})
        pictures.sort(key=lambda p: (p['row'], p['col']))
        charts = sorted(c.anchor._from.row for c in ws._charts)
        out[ws.title] = {'pictures': pictures, 'charts': len(ws._charts), 'chart_rows': charts}
    return out


def resaved(path, outdir):
    import peers
    conv = os.path.join(outdir, 'lo-out')
    os.makedirs(conv, exist_ok=True)
    src = os.path.join(outdir, 'lo-in.xlsx')
    shutil.copy(path, src)
    peers.soffice_in(outdir, ['--convert-to', 'xlsx:Calc MS Excel 2007 XML', '--outdir', conv, src])
    return os.path.join(conv, 'lo-in.xlsx')


def lo(path, outdir):
    return read(resaved(path, outdir))


def rels_of(z, part):
    folder, name = posixpath.split(part)
    rels = posixpath.join(folder, '_rels', name + '.rels')
    out = {}
    if rels in z.namelist():
        for r in ET.fromstring(z.read(rels)).iter(PR + 'Relationship'):
            if r.get('TargetMode') == 'External':
                continue
            target = r.get('Target')
            out[r.get('Id')] = (target.lstrip('/') if target.startswith('/')
                                else posixpath.normpath(posixpath.join(folder, target)))
    return out


def media(path):
    z = zipfile.ZipFile(path)
    types = ET.fromstring(z.read('[Content_Types].xml'))
    overrides = {o.get('PartName').lstrip('/'): o.get('ContentType') for o in types.iter(CT + 'Override')}
    defaults = {d.get('Extension').lower(): d.get('ContentType') for d in types.iter(CT + 'Default')}
    book = ET.fromstring(z.read('xl/workbook.xml'))
    book_rels = rels_of(z, 'xl/workbook.xml')
    out = {}
    for s in book.iter(MAIN + 'sheet'):
        part = book_rels[s.get(R + 'id')]
        sheet = ET.fromstring(z.read(part))
        pictures = []
        d = sheet.find(MAIN + 'drawing')
        if d is not None:
            drawing = rels_of(z, part)[d.get(R + 'id')]
            images = rels_of(z, drawing)
            try:
                anchors = list(ET.fromstring(z.read(drawing)))
            except ET.ParseError:
                anchors = []
                pictures = None
            for anchor in anchors:
                frm = anchor.find(XDR + 'from')
                for blip in anchor.iter(A + 'blip'):
                    image = images[blip.get(R + 'embed')]
                    ext = image.rsplit('.', 1)[-1].lower()
                    pictures.append({'part': image, 'type': overrides.get(image, defaults.get(ext)),
                                     'digest': digest(z.read(image)),
                                     'col': int(frm.find(XDR + 'col').text) if frm is not None else -1,
                                     'row': int(frm.find(XDR + 'row').text) if frm is not None else -1})
        out[s.get('name')] = pictures
    return out


def first_drawing(z):
    book_rels = rels_of(z, 'xl/workbook.xml')
    first = ET.fromstring(z.read('xl/workbook.xml')).find(MAIN + 'sheets')[0]
    part = book_rels[first.get(R + 'id')]
    d = ET.fromstring(z.read(part)).find(MAIN + 'drawing')
    return rels_of(z, part)[d.get(R + 'id')]


def damage(path, out):
    src = zipfile.ZipFile(path)
    name = first_drawing(src)
    with zipfile.ZipFile(out, 'w') as dst:
        for n in src.namelist():
            data = src.read(n)
            dst.writestr(n, data[:len(data) // 2] if n == name else data)


def measures(path, out):
    """The first drawing's picture offsets given as universal measures."""
    src = zipfile.ZipFile(path)
    name = first_drawing(src)
    given = iter(['0.5cm', '3mm', '0.1in', '2pt'])
    with zipfile.ZipFile(out, 'w') as dst:
        for n in src.namelist():
            data = src.read(n)
            if n == name:
                anchors = data.decode().split('</oneCellAnchor>')
                for i, a in enumerate(anchors):
                    if '<pic>' in a:
                        a = a.replace('<colOff>0</colOff>', '<colOff>%s</colOff>' % next(given), 1)
                        anchors[i] = a.replace('<rowOff>0</rowOff>', '<rowOff>%s</rowOff>' % next(given), 1)
                data = '</oneCellAnchor>'.join(anchors).encode()
            dst.writestr(n, data)


def make_xlsxwriter_sheets(path):
    import xlsxwriter
    wb = xlsxwriter.Workbook(path)
    ws = wb.add_worksheet('Data')
    for i, v in enumerate([3, 5, 2, 8]):
        ws.write(i, 0, v)
        ws.write(i, 1, v * 2)
    column = wb.add_chart({'type': 'column'})
    column.add_series({'values': '=Data!$A$1:$A$4'})
    cs = wb.add_chartsheet('Columns')
    cs.set_chart(column)
    line = wb.add_chart({'type': 'line'})
    line.add_series({'values': '=Data!$B$1:$B$4'})
    ws.insert_chart('D2', line)
    pie = wb.add_chart({'type': 'pie'})
    pie.add_series({'values': '=Data!$B$1:$B$4'})
    wb.add_chartsheet('Pie').set_chart(pie)
    wb.add_worksheet('After').write('A1', 'after')
    wb.close()


def make_openpyxl_sheets(path):
    import openpyxl
    from openpyxl.chart import BarChart, LineChart, Reference
    wb = openpyxl.Workbook()
    ws = wb.active
    ws.title = 'Data'
    for i, v in enumerate([3, 5, 2, 8], start=1):
        ws.cell(row=i, column=1, value=v)
    bar = BarChart()
    bar.add_data(Reference(ws, min_col=1, min_row=1, max_row=4))
    wb.create_chartsheet('Bars').add_chart(bar)
    line = LineChart()
    line.add_data(Reference(ws, min_col=1, min_row=1, max_row=4))
    ws.add_chart(line, 'C3')
    wb.save(path)


def make_shared(source, path):
    """The first chart sheet of source shows the first worksheet's drawing; its own drawing is gone."""
    src = zipfile.ZipFile(source)
    book_rels = rels_of(src, 'xl/workbook.xml')
    sheets = [book_rels[s.get(R + 'id')] for s in ET.fromstring(src.read('xl/workbook.xml')).iter(MAIN + 'sheet')]
    worksheet = next(p for p in sheets if '/worksheets/' in p)
    chartsheet = next(p for p in sheets if '/chartsheets/' in p)
    shown = drawing_of(src, worksheet)
    own = drawing_of(src, chartsheet)
    folder, name = posixpath.split(chartsheet)
    cs_rels = posixpath.join(folder, '_rels', name + '.rels')
    target = posixpath.relpath(shown, folder)
    own_rels = posixpath.join(posixpath.dirname(own), '_rels', posixpath.basename(own) + '.rels')
    with zipfile.ZipFile(path, 'w', zipfile.ZIP_DEFLATED) as dst:
        for n in src.namelist():
            data = src.read(n)
            if n in (own, own_rels):
                continue
            if n == cs_rels:
                data = data.replace(posixpath.relpath(own, folder).encode(), target.encode())
            elif n == '[Content_Types].xml':
                data = data.replace(('<Override PartName="/%s" ContentType="application/vnd.openxmlformats-'
                                     'officedocument.drawing+xml"/>' % own).encode(), b'')
            dst.writestr(n, data)


def make_group(out):
    import peers
    colours = {'red': ((200, 0, 0), (6, 4)), 'blue': ((0, 0, 200), (5, 5))}
    frames = ''
    for i, (name, (colour, size)) in enumerate(colours.items()):
        path = os.path.join(out, name + '.png')
        png(path, colour, size)
        with open(path, 'rb') as f:
            data = base64.b64encode(f.read()).decode()
        frames += ('<draw:frame draw:name="%s" svg:width="2cm" svg:height="1cm" svg:x="%dcm" svg:y="%dcm">'
                   '<draw:image><office:binary-data>%s</office:binary-data></draw:image></draw:frame>'
                   % (name.title(), 3 + 3 * i, 2 + i, data))
    doc = '''<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0"
 xmlns:draw="urn:oasis:names:tc:opendocument:xmlns:drawing:1.0"
 xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0"
 xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" office:version="1.2"
 office:mimetype="application/vnd.oasis.opendocument.spreadsheet">
<office:body><office:spreadsheet><table:table table:name="Group">
<table:shapes><draw:g draw:name="Pair">%s</draw:g></table:shapes>
<table:table-row><table:table-cell office:value-type="string"><text:p>a</text:p></table:table-cell></table:table-row>
</table:table></office:spreadsheet></office:body></office:document>
''' % frames
    with tempfile.TemporaryDirectory() as t:
        src = os.path.join(t, 'group.fods')
        with open(src, 'w') as f:
            f.write(doc)
        conv = os.path.join(t, 'out')
        os.makedirs(conv)
        peers.soffice_in(t, ['--convert-to', 'xlsx:Calc MS Excel 2007 XML', '--outdir', conv, src])
        shutil.move(os.path.join(conv, 'group.xlsx'), os.path.join(out, 'group.xlsx'))


def make_sheets(out):
    make_xlsxwriter_sheets(os.path.join(out, 'xlsxwriter-cs.xlsx'))
    make_openpyxl_sheets(os.path.join(out, 'openpyxl-cs.xlsx'))
    make_shared(os.path.join(out, 'xlsxwriter-cs.xlsx'), os.path.join(out, 'shared-cs.xlsx'))
    make_group(out)


def drawing_of(z, part):
    """The drawing part a sheet part names, None when it names none."""
    root = ET.fromstring(z.read(part))
    d = root.find(MAIN + 'drawing')
    return rels_of(z, part)[d.get(R + 'id')] if d is not None else None


def sheet_parts(z):
    book_rels = rels_of(z, 'xl/workbook.xml')
    return [(s.get('name'), book_rels[s.get(R + 'id')])
            for s in ET.fromstring(z.read('xl/workbook.xml')).iter(MAIN + 'sheet')]


def charts(path):
    import openpyxl
    wb = openpyxl.load_workbook(path)
    out = []
    for sheet in wb._sheets:
        found = []
        for c in sheet._charts:
            refs = [s.val.numRef.f if s.val is not None and s.val.numRef is not None else None for s in c.series]
            found.append({'kind': c.tagname, 'series': refs})
        out.append({'sheet': sheet.title, 'chartsheet': sheet.__class__.__name__ == 'Chartsheet',
                    'charts': found})
    return out


def drawings(path):
    z = zipfile.ZipFile(path)
    named = {name: drawing_of(z, part) for name, part in sheet_parts(z)}
    parts = sorted(n for n in z.namelist() if n.startswith('xl/drawings/') and n.endswith('.xml')
                   and '/_rels/' not in n)
    return {'sheets': named, 'parts': parts}


def anchors(path):
    import openpyxl
    wb = openpyxl.load_workbook(path)
    out = {}
    for ws in wb.worksheets:
        found = []
        for img in ws._images:
            a = img.anchor
            item = {'kind': a.tagname, 'from': [a._from.col, a._from.row, a._from.colOff, a._from.rowOff],
                    'digest': digest(img._data())}
            if a.tagname == 'twoCellAnchor':
                item['to'] = [a.to.col, a.to.row, a.to.colOff, a.to.rowOff]
                item['editAs'] = a.editAs
            found.append(item)
        found.sort(key=lambda p: (p['from'][1], p['from'][0]))
        out[ws.title] = found
    return out


def groups(path):
    z = zipfile.ZipFile(path)
    out = {}
    for name, part in sheet_parts(z):
        drawing = drawing_of(z, part)
        found = []
        if drawing:
            images = rels_of(z, drawing)
            for anchor in ET.fromstring(z.read(drawing)):
                group = anchor.find(XDR + 'grpSp')
                if group is None:
                    continue
                frm = anchor.find(XDR + 'from')
                pictures = [{'name': p.find(XDR + 'nvPicPr').find(XDR + 'cNvPr').get('name'),
                             'digest': digest(z.read(images[p.find('.//' + A + 'blip').get(R + 'embed')]))}
                            for p in group.iter(XDR + 'pic')]
                found.append({'col': int(frm.find(XDR + 'col').text), 'row': int(frm.find(XDR + 'row').text),
                              'pictures': pictures})
        out[name] = found
    return out


if __name__ == '__main__':
    cmd = sys.argv[1]
    if cmd == 'make':
        make(sys.argv[2])
    elif cmd == 'read':
        print(json.dumps(read(sys.argv[2]), sort_keys=True))
    elif cmd == 'lo':
        print(json.dumps(lo(sys.argv[2], sys.argv[3]), sort_keys=True))
    elif cmd == 'lo-media':
        print(json.dumps(media(resaved(sys.argv[2], sys.argv[3])), sort_keys=True))
    elif cmd == 'damage':
        damage(sys.argv[2], sys.argv[3])
    elif cmd == 'measures':
        measures(sys.argv[2], sys.argv[3])
    elif cmd == 'drawing':
        z = zipfile.ZipFile(sys.argv[2])
        print(digest(z.read(first_drawing(z))))
    elif cmd == 'media':
        print(json.dumps(media(sys.argv[2]), sort_keys=True))
    elif cmd == 'make-sheets':
        make_sheets(sys.argv[2])
    elif cmd in ('charts', 'anchors', 'groups', 'drawings'):
        print(json.dumps(globals()[cmd](sys.argv[2]), sort_keys=True))
    elif cmd in ('lo-charts', 'lo-anchors', 'lo-groups'):
        print(json.dumps(globals()[cmd[3:]](resaved(sys.argv[2], sys.argv[3])), sort_keys=True))
    else:
        sys.exit('unknown command ' + cmd)
