#!/usr/bin/python3
"""Workbooks with form controls and OLE objects that Excel's later versions
wrap in mc:AlternateContent, and what other programs find in them.

  make OUT          in OUT (files already made are kept):
                    wrapped.xlsx: openpyxl's workbook (sheet Data) with, added to its
                    sheet1.xml, a legacy drawing, an oleObjects element holding an OLE
                    object in mc:AlternateContent (choice and fallback) and a check box
                    in mc:AlternateContent around controls, with their relationships,
                    parts and content types;
                    lo-control.xlsx: a sheet Data with a check box form control, saved by
                    LibreOffice
  places FILE       JSON: every mc:AlternateContent (as "mc:AlternateContent[" + the names in
                    its first choice + "]") with the element before it, among the children
                    of the sheet Data ("sheet"), of its oleObjects ("ole"), of its drawing
                    ("drawing"), of the workbook ("workbook") and of the style sheet
                    ("styles"); the OLE objects and controls of the sheet (their
                    relationship ids among them); "ignorable", the prefixes of the sheet's
                    mc:Ignorable and whether each is declared; "dangling", the relationship
                    ids the sheet names that its relationships lack
  openpyxl FILE     JSON: [sheet name, rows] per sheet as openpyxl reads them
  office FILE       JSON: LibreOffice's view: [sheet name, used rows as text, the labels
                    of the form controls on the sheet] per sheet
"""
import json
import os
import re
import sys
import zipfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'support'))
import peers  # noqa: E402

MAIN = 'http://schemas.openxmlformats.org/spreadsheetml/2006/main'
MC = 'http://schemas.openxmlformats.org/markup-compatibility/2006'
R = 'http://schemas.openxmlformats.org/officeDocument/2006/relationships'
XDR = 'http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing'
X14 = 'http://schemas.microsoft.com/office/spreadsheetml/2009/9/main'
X14AC = 'http://schemas.microsoft.com/office/spreadsheetml/2009/9/ac'
RELS = 'http://schemas.openxmlformats.org/package/2006/relationships'

ROOT = ('<worksheet xmlns="%s" xmlns:r="%s" xmlns:xdr="%s" xmlns:x14="%s" xmlns:mc="%s" xmlns:x14ac="%s" '
        'mc:Ignorable="x14ac">' % (MAIN, R, XDR, X14, MC, X14AC))


def anchor(col, row):
    cell = lambda tag, c, r: ('<%s><xdr:col>%d</xdr:col><xdr:colOff>0</xdr:colOff><xdr:row>%d</xdr:row>'
                              '<xdr:rowOff>0</xdr:rowOff></%s>' % (tag, c, r, tag))
    return '<anchor moveWithCells="1">%s%s</anchor>' % (cell('from', col, row), cell('to', col + 2, row + 1))


OLE = ('<oleObjects><mc:AlternateContent><mc:Choice Requires="x14">'
       '<oleObject progId="Package" dvAspect="DVASPECT_ICON" shapeId="1026" r:id="rId4">'
       '<objectPr defaultSize="0" autoPict="0" r:id="rId5">' + anchor(4, 1) + '</objectPr></oleObject>'
       '</mc:Choice><mc:Fallback><oleObject progId="Package" dvAspect="DVASPECT_ICON" shapeId="1026" r:id="rId4"/>'
       '</mc:Fallback></mc:AlternateContent></oleObjects>')
CONTROLS = ('<mc:AlternateContent><mc:Choice Requires="x14"><controls><mc:AlternateContent>'
            '<mc:Choice Requires="x14"><control shapeId="1025" r:id="rId3" name="Check Box 1">'
            '<controlPr defaultSize="0" autoFill="0" autoLine="0" autoPict="0">' + anchor(1, 4) +
            '</controlPr></control></mc:Choice></mc:AlternateContent></controls></mc:Choice></mc:AlternateContent>')

VML = '''<xml xmlns:v="urn:schemas-microsoft-com:vml" xmlns:o="urn:schemas-microsoft-com:office:office"
 xmlns:x="urn:schemas-microsoft-com:office:excel">
 <o:shapelayout v:ext="edit"><o:idmap v:ext="edit" data="1"/></o:shapelayout>
 <v:shapetype id="_x0000_t201" coordsize="21600,21600" o:spt="201" path="m,l,21600r21600,l21600,xe">
  <v:stroke joinstyle="miter"/><v:path shadowok="f" o:extrusionok="f" strokeok="f" fillok="f" o:connecttype="rect"/>
  <o:lock v:ext="edit" shapetype="t"/></v:shapetype>
 <v:shape id="_x0000_s1025" type="#_x0000_t201" style="position:absolute;margin-left:60pt;margin-top:60pt;width:90pt;height:15pt;z-index:1"
  filled="f" stroked="f" o:insetmode="auto"><v:textbox style="mso-direction-alt:auto"><div style="text-align:left">
  <font face="Segoe UI" size="160" color="auto">Check Box 1</font></div></v:textbox>
  <x:ClientData ObjectType="Checkbox"><x:Anchor>1, 0, 4, 0, 3, 0, 5, 0</x:Anchor><x:AutoFill>False</x:AutoFill>
  <x:AutoLine>False</x:AutoLine><x:TextVAlign>Center</x:TextVAlign><x:NoThreeD/></x:ClientData></v:shape>
 <v:shape id="_x0000_s1026" type="#_x0000_t75" style="position:absolute;margin-left:240pt;margin-top:15pt;width:80pt;height:40pt;z-index:2"
  filled="t" fillcolor="window [65]" stroked="t" strokecolor="windowText [64]" o:insetmode="auto">
  <v:imagedata o:relid="rId1" o:title=""/><x:ClientData ObjectType="Pict"><x:SizeWithCells/>
  <x:Anchor>4, 0, 1, 0, 6, 0, 2, 0</x:Anchor><x:CF>Pict</x:CF><x:AutoPict/></x:ClientData></v:shape>
</xml>
'''
VML_RELS = ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n<Relationships xmlns="%s">'
            '<Relationship Id="rId1" Type="%s/image" Target="../media/image1.png"/></Relationships>' % (RELS, R))
CTRL_PROP = ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
             '<formControlPr xmlns="http://schemas.microsoft.com/office/spreadsheetml/2009/9/main" objectType="CheckBox"'
             ' checked="Checked" lockText="1" noThreeD="1"/>')
# As Excel writes the folder a workbook was saved in.
ABS_PATH = ('<mc:AlternateContent xmlns:mc="%s" xmlns:x15="http://schemas.microsoft.com/office/spreadsheetml/2010/11/main"><mc:Choice Requires="x15">'
            '<x15ac:absPath xmlns:x15ac="http://schemas.microsoft.com/office/spreadsheetml/2010/11/ac" url="C:\\data\\"/>'
            '</mc:Choice></mc:AlternateContent>' % MC)
# A choice of a vocabulary no reader here knows, with an empty fallback.
STYLE_CHOICE = ('<mc:AlternateContent xmlns:mc="%s" xmlns:q9="urn:quorlane:test"><mc:Choice Requires="q9">'
                '<q9:slot name="one"/></mc:Choice><mc:Fallback/></mc:AlternateContent>' % MC)
# A 1x1 PNG.
PNG = bytes.fromhex('89504e470d0a1a0a0000000d4948445200000001000000010806000000'
                    '1f15c4890000000d49444154789c6360000002000001e221bc330000000049454e44ae426082')


def wrapped(path):
    import openpyxl
    plain = path + '.plain.xlsx'
    wb = openpyxl.Workbook()
    s = wb.active
    s.title = 'Data'
    s.append(['k', 'v'])
    s.append(['x', 1])
    wb.save(plain)
    with zipfile.ZipFile(plain) as z:
        parts = {n: z.read(n) for n in z.namelist()}
    os.remove(plain)
    sheet = parts['xl/worksheets/sheet1.xml'].decode()
    sheet = re.sub(r'<worksheet[^>]*>', ROOT, sheet, count=1)
    sheet = sheet.replace('</worksheet>', '<legacyDrawing r:id="rId2"/>' + OLE + CONTROLS + '</worksheet>')
    parts['xl/worksheets/sheet1.xml'] = sheet.encode()
    parts['xl/worksheets/_rels/sheet1.xml.rels'] = (
        '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n<Relationships xmlns="%s">'
        '<Relationship Id="rId2" Type="%s/vmlDrawing" Target="../drawings/vmlDrawing1.vml"/>'
        '<Relationship Id="rId3" Type="%s/ctrlProp" Target="../ctrlProps/ctrlProp1.xml"/>'
        '<Relationship Id="rId4" Type="%s/oleObject" Target="../embeddings/oleObject1.bin"/>'
        '<Relationship Id="rId5" Type="%s/image" Target="../media/image1.png"/>'
        '</Relationships>' % (RELS, R, R, R, R)).encode()
    parts['xl/drawings/vmlDrawing1.vml'] = VML.encode()
    parts['xl/drawings/_rels/vmlDrawing1.vml.rels'] = VML_RELS.encode()
    parts['xl/ctrlProps/ctrlProp1.xml'] = CTRL_PROP.encode()
    parts['xl/embeddings/oleObject1.bin'] = b'\xd0\xcf\x11\xe0\xa1\xb1\x1a\xe1' + bytes(504)
    parts['xl/media/image1.png'] = PNG
    book = parts['xl/workbook.xml'].decode()
    book, n = re.subn(r'<workbookPr[^>]*/>', lambda m: m.group(0) + ABS_PATH, book, count=1)
    assert n == 1, book
    parts['xl/workbook.xml'] = book.encode()
    styles = parts['xl/styles.xml'].decode()
    styles, n = re.subn(r'</cellStyles>|<cellStyles[^>]*/>', lambda m: m.group(0) + STYLE_CHOICE, styles, count=1)
    assert n == 1, styles
    parts['xl/styles.xml'] = styles.encode()
    types = parts['[Content_Types].xml'].decode()
    more = ('<Default Extension="vml" ContentType="application/vnd.openxmlformats-officedocument.vmlDrawing"/>'
            '<Default Extension="bin" ContentType="application/vnd.openxmlformats-officedocument.oleObject"/>'
            '<Default Extension="png" ContentType="image/png"/>'
            '<Override PartName="/xl/ctrlProps/ctrlProp1.xml" ContentType="application/vnd.ms-excel.controlproperties+xml"/>')
    for ext in ('vml', 'bin', 'png'):
        types = re.sub(r'<Default Extension="%s"[^>]*/>' % ext, '', types)
    types = types.replace('</Types>', more + '</Types>')
    parts['[Content_Types].xml'] = types.encode()
    with zipfile.ZipFile(path, 'w', zipfile.ZIP_DEFLATED) as z:
        for name, data in parts.items():
            z.writestr(name, data)


def office(out):
    return peers.Office(os.path.join(os.path.abspath(out), 'lo-profile-uno'), 'quorlane_altc_%d' % os.getpid())


def lo_control(path, out):
    o = office(out)
    try:
        doc = o.desktop.loadComponentFromURL('private:factory/scalc', '_blank', 0, (o.prop('Hidden', True),))
        sheet = doc.Sheets.getByIndex(0)
        sheet.Name = 'Data'
        sheet.getCellByPosition(0, 0).String = 'k'
        sheet.getCellByPosition(1, 0).String = 'v'
        sheet.getCellByPosition(0, 1).String = 'x'
        sheet.getCellByPosition(1, 1).Value = 1
        shape = doc.createInstance('com.sun.star.drawing.ControlShape')
        shape.Position = o.uno.createUnoStruct('com.sun.star.awt.Point', 2000, 3000)
        shape.Size = o.uno.createUnoStruct('com.sun.star.awt.Size', 4000, 700)
        model = doc.createInstance('com.sun.star.form.component.CheckBox')
        model.Name = 'Check Box 1'
        model.Label = 'Check Box 1'
        shape.Control = model
        sheet.DrawPage.add(shape)
        url = o.uno.systemPathToFileUrl(os.path.abspath(path))
        doc.storeToURL(url, (o.prop('FilterName', 'Calc MS Excel 2007 XML'),))
        doc.close(True)
    finally:
        o.close()


def make(out):
    os.makedirs(out, exist_ok=True)
    for name, build in (('wrapped.xlsx', wrapped), ('lo-control.xlsx', lambda p: lo_control(p, out))):
        path = os.path.join(out, name)
        if not os.path.exists(path):
            build(path + '.part')
            os.replace(path + '.part', path)


def describe(e):
    tag = e.tag.replace('{%s}' % MC, 'mc:').replace('{%s}' % MAIN, '')
    if tag != 'mc:AlternateContent':
        return tag
    choice = e.find('{%s}Choice' % MC)
    inner = [describe(c) for c in choice] if choice is not None else []
    return 'mc:AlternateContent[%s]' % ','.join(inner)


def alternates(parent):
    """[the element before, the alternate content] for each alternate content among the children."""
    out, before = [], None
    for c in parent:
        d = describe(c)
        if d.startswith('mc:'):
            out.append([before, d])
        else:
            before = d
    return out


def part_of(z, parent, rel_id):
    """The part that the relationship rel_id of the part parent names."""
    import posixpath
    import xml.etree.ElementTree as ET
    rels = posixpath.join(posixpath.dirname(parent), '_rels', posixpath.basename(parent) + '.rels')
    for r in ET.fromstring(z.read(rels)):
        if r.get('Id') == rel_id:
            t = r.get('Target')
            return t[1:] if t.startswith('/') else posixpath.normpath(posixpath.join(posixpath.dirname(parent), t))
    return None


def places(path):
    import xml.etree.ElementTree as ET
    with zipfile.ZipFile(path) as z:
        wb = ET.fromstring(z.read('xl/workbook.xml'))
        first = [s for s in wb.iter('{%s}sheet' % MAIN) if s.get('name') == 'Data'][0].get('{%s}id' % R)
        part = part_of(z, 'xl/workbook.xml', first)
        data = z.read(part)
        styles = ET.fromstring(z.read('xl/styles.xml'))
        rels_name = os.path.join(os.path.dirname(part), '_rels', os.path.basename(part) + '.rels')
        rels = ET.fromstring(z.read(rels_name)) if rels_name in z.namelist() else []
        root = ET.fromstring(data)
        drawing = root.find('{%s}drawing' % MAIN)
        drawing_part = part_of(z, part, drawing.get('{%s}id' % R)) if drawing is not None else None
        in_drawing = alternates(ET.fromstring(z.read(drawing_part))) if drawing_part else []
    ids = {r.get('Id') for r in rels}
    named = {i.decode() for i in re.findall(rb'r:id="([^"]*)"', data)}
    text = data.decode()
    ignorable = re.search(r'mc:Ignorable="([^"]*)"', text)
    declared = {}
    if ignorable:
        for prefix in ignorable.group(1).split():
            declared[prefix] = ('xmlns:%s=' % prefix) in text
    ole = root.find('{%s}oleObjects' % MAIN)
    print(json.dumps({
        'sheet': alternates(root),
        'ole': alternates(ole) if ole is not None else [],
        'workbook': alternates(wb),
        'styles': alternates(styles),
        'drawing': in_drawing,
        'oleObjects': [[o.get('progId'), o.get('shapeId'), o.get('{%s}id' % R)]
                       for o in root.iter('{%s}oleObject' % MAIN)],
        'controls': [[c.get('shapeId'), c.get('{%s}id' % R), c.get('name')] for c in root.iter('{%s}control' % MAIN)],
        'ignorable': declared,
        'dangling': sorted(i for i in named if i not in ids),
    }, sort_keys=True))


def openpyxl_rows(path):
    import openpyxl
    wb = openpyxl.load_workbook(path)
    print(json.dumps([[s.title, [list(r) for r in s.iter_rows(values_only=True)]] for s in wb.worksheets],
                     default=str))


def office_view(path):
    out = os.path.dirname(os.path.abspath(path))
    o = office(out)
    try:
        doc = o.load(path)
        view = []
        for i in range(doc.Sheets.Count):
            s = doc.Sheets.getByIndex(i)
            cursor = s.createCursor()
            cursor.gotoEndOfUsedArea(False)
            end = cursor.RangeAddress
            rows = [[s.getCellByPosition(c, r).String for c in range(end.EndColumn + 1)] for r in range(end.EndRow + 1)]
            controls = []
            for k in range(s.DrawPage.Count):
                shape = s.DrawPage.getByIndex(k)
                if shape.supportsService('com.sun.star.drawing.ControlShape'):
                    controls.append(shape.Control.Label)
            view.append([s.Name, rows, controls])
        doc.close(True)
        print(json.dumps(view))
    finally:
        o.close()


def main(argv):
    cmd = argv[1]
    if cmd == 'make':
        make(argv[2])
    elif cmd == 'places':
        places(argv[2])
    elif cmd == 'openpyxl':
        openpyxl_rows(argv[2])
    elif cmd == 'office':
        office_view(argv[2])
    else:
        raise SystemExit(__doc__)


if __name__ == '__main__':
    main(sys.argv)
