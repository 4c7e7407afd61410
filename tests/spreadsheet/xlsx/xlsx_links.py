#!/usr/bin/python3
"""Workbooks with external links, connections and pivot caches, and the checks
that a write kept them.

  make OUT                write OUT/libreoffice.xlsx (LibreOffice: formulas naming another
                          workbook, a pilot table), OUT/fixture.xlsx (openpyxl, given an
                          external book with cached values, an OLE link and a connections
                          part) and OUT/dde.xlsx (the same with a DDE link); prints the names
  compare BEFORE AFTER    the external link parts element by element with their targets, the
                          connections part, the pivot caches (ids, definitions, records) and
                          the pivot tables' caches, and what openpyxl reads (formulas, cached
                          values, links); prints "ok" or the faults
  fixtures OUT            only the openpyxl workbooks, and OUT/broken.xlsx (a link part that is
                          not XML, then an OLE link)
  linkbytes FILE          each external link part as it stands, one a line
  office BEFORE AFTER...  what LibreOffice reads of each (formulas, values, pilot tables), the
                          files after the first compared with it; prints "ok" or the faults
"""
import os, shutil, sys, tempfile, zipfile
import xml.etree.ElementTree as ET

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, '..', '..', 'support'))
import peers  # noqa: E402

MAIN = 'http://schemas.openxmlformats.org/spreadsheetml/2006/main'
R_NS = 'http://schemas.openxmlformats.org/officeDocument/2006/relationships'
PKG_REL = 'http://schemas.openxmlformats.org/package/2006/relationships'
CT = 'application/vnd.openxmlformats-officedocument.spreadsheetml.'

OTHER = '''<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0" xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
 office:version="1.2" office:mimetype="application/vnd.oasis.opendocument.spreadsheet"><office:body><office:spreadsheet>
<table:table table:name="Prices"><table:table-row>
<table:table-cell office:value-type="string"><text:p>tea</text:p></table:table-cell>
<table:table-cell office:value-type="float" office:value="2.5"><text:p>2.5</text:p></table:table-cell></table:table-row>
</table:table></office:spreadsheet></office:body></office:document>
'''

# Formulas naming cells of the other workbook, and a pilot table over Data.
BOOK = '''<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0" xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
 office:version="1.2" office:mimetype="application/vnd.oasis.opendocument.spreadsheet"><office:body><office:spreadsheet>
<table:table table:name="Data">
<table:table-row><table:table-cell office:value-type="string"><text:p>Group</text:p></table:table-cell>
<table:table-cell office:value-type="string"><text:p>Score</text:p></table:table-cell>
<table:table-cell table:formula="of:=['file://%(dir)s/other.fods'#$Prices.A1]" office:value-type="string"
 office:string-value="tea"><text:p>tea</text:p></table:table-cell>
<table:table-cell table:formula="of:=['file://%(dir)s/other.fods'#$Prices.B1]*2" office:value-type="float"
 office:value="5"><text:p>5</text:p></table:table-cell></table:table-row>
%(rows)s
</table:table>
<table:table table:name="Pivot"><table:table-row><table:table-cell/></table:table-row></table:table>
<table:data-pilot-tables><table:data-pilot-table table:name="DataPilot1" table:target-range-address="Pivot.A1:Pivot.B5">
<table:source-cell-range table:cell-range-address="Data.A1:Data.B5"/>
<table:data-pilot-field table:source-field-name="Group" table:orientation="row"/>
<table:data-pilot-field table:source-field-name="Score" table:orientation="data" table:function="sum"/>
</table:data-pilot-table></table:data-pilot-tables>
</office:spreadsheet></office:body></office:document>
'''
ROW = ('<table:table-row><table:table-cell office:value-type="string"><text:p>%s</text:p></table:table-cell>'
       '<table:table-cell office:value-type="float" office:value="%s"><text:p>%s</text:p></table:table-cell>'
       '</table:table-row>')

# An external book with cached values of every type (a string with blanks at
# its ends, a number that is not exact in binary, a shared-string typed cell),
# a cell without value, an extension the model does not hold, elements and
# attributes of another namespace nested in the cached data (between rows and
# cells, after and before a value); a DDE link and an OLE link.
BOOK_LINK = ('<externalLink xmlns="%s" xmlns:r="%s" xmlns:x14="urn:test:x14"><externalBook r:id="rId1">'
             '<sheetNames><sheetName val="Prices"/><sheetName val="Stock"/><x14:names n="2"/></sheetNames>'
             '<definedNames><definedName name="Rate" refersTo="=Prices!$B$1"/>'
             '<definedName name="Local" refersTo="=Stock!$A$1" sheetId="1"/></definedNames>'
             '<sheetDataSet x14:set="s"><sheetData sheetId="0" x14:state="cached"><x14:first/>'
             '<row r="1" x14:height="2"><cell r="A1" t="str"><v> tea  for two </v></cell>'
             '<x14:between at="A1"/><cell r="B1" x14:flag="1"><v>0.1</v><x14:cellNote text="after"/></cell>'
             '<cell r="C1" t="s"><x14:before/><v>3</v></cell></row>'
             '<row r="3"><cell r="A3" t="b"><v>1</v></cell><cell r="B3" t="e"><v>#N/A</v></cell>'
             '<cell r="C3" vm="1"><v>12345678901234567</v></cell><cell r="D3"><extLst><ext uri="{D3}"/></extLst>'
             '</cell></row><x14:last/></sheetData>'
             '<x14:between at="sheetData"/><sheetData sheetId="1" refreshError="1"/></sheetDataSet></externalBook>'
             '<extLst><ext uri="{00000000-0000-0000-0000-00000000ABCD}"><x14:note text="kept"/></ext></extLst>'
             '</externalLink>') % (MAIN, R_NS)
DDE_LINK = ('<externalLink xmlns="%s"><ddeLink ddeService="Excel" ddeTopic="C:\\data\\[prices.xlsx]Prices">'
            '<ddeItems><ddeItem name="R1C1" advise="1"><values rows="1" cols="4"><value t="str"><val>tea</val></value>'
            '<value><val>2.5</val></value><value t="b"><val>0</val></value><value t="e"><val>#REF!</val></value>'
            '</values></ddeItem><ddeItem name="StdDocumentName" ole="1"/>'
            '<ddeItem name="R2C1:R2C2" preferPic="1"><values cols="2"><value t="nil"/><value><val>-3E-7</val></value>'
            '</values></ddeItem></ddeItems></ddeLink></externalLink>') % MAIN
OLE_LINK = ('<externalLink xmlns="%s" xmlns:r="%s"><oleLink r:id="rId1" progId="Visio.Drawing.11">'
            '<oleItems><oleItem name="Page 1" icon="1" advise="1"/><oleItem name="Page 2" preferPic="1"/></oleItems>'
            '</oleLink></externalLink>') % (MAIN, R_NS)
CONNECTIONS = ('<connections xmlns="%s"><connection id="1" name="prices" type="1" refreshedVersion="6" '
               'saveData="1"><dbPr connection="DSN=prices;" command="SELECT * FROM prices" commandType="2"/>'
               '</connection><connection id="2" name="text" type="6" refreshedVersion="6" background="1">'
               '<textPr prompt="0" sourceFile="C:\\data\\prices.txt" delimited="1" comma="1"><textFields count="1">'
               '<textField/></textFields></textPr></connection></connections>') % MAIN
LINKS = [('externalLink1.xml', BOOK_LINK, ('%s/externalLinkPath' % R_NS, 'prices%20list.xlsx')),
         ('externalLink2.xml', OLE_LINK, ('%s/oleObject' % R_NS, 'file:///C:/docs/drawing.vsd'))]
# openpyxl can not read a DDE link (it wants a relationship of every link): a workbook of its own.
DDE_LINKS = [('externalLink1.xml', DDE_LINK, None)]


def make_libreoffice(out):
    with open(os.path.join(out, 'other.fods'), 'w') as f:
        f.write(OTHER)
    src = os.path.join(out, 'libreoffice.fods')
    rows = ''.join(ROW % (g, v, v) for g, v in (('a', 1), ('b', 2), ('a', 3.25), ('c', -4)))
    with open(src, 'w') as f:
        f.write(BOOK % {'dir': os.path.abspath(out), 'rows': rows})
    peers.soffice_in(out, ['--convert-to', 'xlsx:Calc MS Excel 2007 XML', '--outdir', out, src])
    os.remove(src)


def make_fixture(out, name, links):
    import openpyxl
    wb = openpyxl.Workbook()
    ws = wb.active
    ws.title = 'Data'
    ws.append(['Item', 'Price', 'Rate'])
    ws.append(['=[1]Prices!A1', '=[1]Prices!B1*2', '=[1]!Rate'])
    ws.append(['=[1]Stock!A3', '=[1]Prices!B3', '=SUM([1]Prices!B1:B3)'])
    plain = os.path.join(out, 'fixture.plain.xlsx')
    wb.save(plain)
    target = os.path.join(out, name)
    refs = ''.join('<externalReference r:id="rId8%d"/>' % i for i in range(len(links)))
    with zipfile.ZipFile(plain) as src, zipfile.ZipFile(target, 'w', zipfile.ZIP_DEFLATED) as dst:
        for item in src.namelist():
            data = src.read(item).decode('utf-8')
            if item == 'xl/workbook.xml':
                if 'xmlns:r=' not in data.split('>', 1)[0]:
                    data = data.replace('<workbook ', '<workbook xmlns:r="%s" ' % R_NS, 1)
                data = data.replace('</sheets>', '</sheets><externalReferences>%s</externalReferences>' % refs, 1)
            elif item == 'xl/_rels/workbook.xml.rels':
                more = ''.join('<Relationship Id="rId8%d" Type="%s/externalLink" Target="externalLinks/%s"/>'
                               % (i, R_NS, part) for i, (part, _, _) in enumerate(links))
                more += '<Relationship Id="rId89" Type="%s/connections" Target="connections.xml"/>' % R_NS
                data = data.replace('</Relationships>', more + '</Relationships>')
            elif item == '[Content_Types].xml':
                more = ''.join('<Override PartName="/xl/externalLinks/%s" ContentType="%sexternalLink+xml"/>'
                               % (part, CT) for part, _, _ in links)
                more += '<Override PartName="/xl/connections.xml" ContentType="%sconnections+xml"/>' % CT
                data = data.replace('</Types>', more + '</Types>')
            dst.writestr(item, data)
        for part, xml, rel in links:
            dst.writestr('xl/externalLinks/' + part, xml)
            if rel:
                dst.writestr('xl/externalLinks/_rels/%s.rels' % part,
                             '<Relationships xmlns="%s"><Relationship Id="rId1" Type="%s" Target="%s" '
                             'TargetMode="External"/></Relationships>' % (PKG_REL, rel[0], rel[1]))
        dst.writestr('xl/connections.xml', CONNECTIONS)
    os.remove(plain)


def make_fixtures(out):
    os.makedirs(out, exist_ok=True)
    make_fixture(out, 'fixture.xlsx', LINKS)
    make_fixture(out, 'dde.xlsx', DDE_LINKS)
    # A link part that is not XML, before a readable one.
    make_fixture(out, 'broken.xlsx', [('externalLink1.xml', '<externalLink><externalBook', None)] + LINKS[1:])


def link_bytes(path):
    pkg = Package(path)
    wb = pkg.workbook()
    rels = pkg.rels(wb)
    return [pkg.read(rels[r.get('{%s}id' % R_NS)][1])
            for r in ET.fromstring(pkg.read(wb)).iter('{%s}externalReference' % MAIN)]


def make(out):
    os.makedirs(out, exist_ok=True)
    make_libreoffice(out)
    make_fixture(out, 'fixture.xlsx', LINKS)
    make_fixture(out, 'dde.xlsx', DDE_LINKS)
    print('libreoffice.xlsx\nfixture.xlsx\ndde.xlsx')


Package = peers.Package


def canon(node):
    """Tag, attributes (relationship ids left out: they may be new), text as it stands, children."""
    attrs = sorted((k, v) for k, v in node.attrib.items() if k != '{%s}id' % R_NS)
    text = node.text if node.text and node.text.strip() else ''
    return (node.tag, tuple(attrs), text, tuple(canon(c) for c in node))


def rel_of(pkg, part, node):
    return pkg.rels(part).get(node.get('{%s}id' % R_NS))


def links(pkg):
    """Each external link in the workbook's order: its part, canonical XML and the targets its r:ids name."""
    wb = pkg.workbook()
    rels = pkg.rels(wb)
    out = []
    for ref in ET.fromstring(pkg.read(wb)).iter('{%s}externalReference' % MAIN):
        typ, part, _ = rels[ref.get('{%s}id' % R_NS)]
        root = ET.fromstring(pkg.read(part))
        named = [rel_of(pkg, part, e) for e in root.iter() if e.get('{%s}id' % R_NS)]
        out.append((part, pkg.overrides.get(part), canon(root), named))
    return out


def caches(pkg):
    """The workbook's cache ids, each with its definition, its records and the relationships between them."""
    wb = pkg.workbook()
    rels = pkg.rels(wb)
    out = []
    for c in ET.fromstring(pkg.read(wb)).iter('{%s}pivotCache' % MAIN):
        typ, part, _ = rels[c.get('{%s}id' % R_NS)]
        root = ET.fromstring(pkg.read(part))
        rid = root.get('{%s}id' % R_NS)
        records = pkg.read(pkg.rels(part)[rid][1]) if rid else None
        out.append((c.get('cacheId'), part, pkg.overrides.get(part), canon(root), records))
    return out


def pivot_tables(pkg):
    """Each pivot table's cacheId and the definition part its relationship names."""
    out = []
    for name in sorted(pkg.names):
        if name.startswith('xl/pivotTables/') and name.endswith('.xml'):
            root = ET.fromstring(pkg.read(name))
            out.append((root.get('cacheId'), pkg.of_type(name, '/pivotCacheDefinition')))
    return out


def openpyxl_reading(path, sheets):
    import openpyxl
    f, v = openpyxl.load_workbook(path), openpyxl.load_workbook(path, data_only=True)
    cells = {s: [[c.value for c in r] for r in f[s].iter_rows()] for s in sheets}
    values = {s: [[c.value for c in r] for r in v[s].iter_rows()] for s in sheets}
    ext = []
    for link in f._external_links:
        book = link.externalBook
        ext.append((link.file_link.Target if link.file_link else None,
                    [getattr(n, 'val', n) for n in book.sheetNames.sheetName] if book and book.sheetNames else None))
    return cells, values, ext


def compare(before, after):
    b, a = Package(before), Package(after)
    faults = []
    bl, al = links(b), links(a)
    if len(bl) != len(al):
        faults.append('%d external links became %d' % (len(bl), len(al)))
    for i, (x, y) in enumerate(zip(bl, al)):
        if x[1] != y[1]:
            faults.append('link %d: content type %s became %s' % (i + 1, x[1], y[1]))
        if x[2] != y[2]:
            faults.append('link %d: part %s differs from %s:\n%s\n%s' % (i + 1, x[0], y[0], x[2], y[2]))
        if x[3] != y[3]:
            faults.append('link %d: targets %s became %s' % (i + 1, x[3], y[3]))
    bc, ac = caches(b), caches(a)
    if [(c[0], c[2], c[3], c[4]) for c in bc] != [(c[0], c[2], c[3], c[4]) for c in ac]:
        faults.append('pivot caches differ: %s became %s' % ([c[:3] for c in bc], [c[:3] for c in ac]))
    bt, at = pivot_tables(b), pivot_tables(a)
    ids = {c[0]: c[1] for c in ac}
    for cache, defs in at:
        if cache not in ids or defs != [ids[cache]]:
            faults.append('a pivot table with cache %s names %s; the workbook has %s' % (cache, defs, ids))
    if len(bt) != len(at):
        faults.append('%d pivot tables became %d' % (len(bt), len(at)))
    bcon = b.of_type(b.workbook(), '/connections')
    acon = a.of_type(a.workbook(), '/connections')
    if len(bcon) != len(acon):
        faults.append('connections part: %s became %s' % (bcon, acon))
    elif bcon and (canon(ET.fromstring(b.read(bcon[0]))) != canon(ET.fromstring(a.read(acon[0])))
                   or a.overrides.get(acon[0]) != CT + 'connections+xml'):
        faults.append('connections part differs')
    import openpyxl
    try:
        sheets = openpyxl.load_workbook(before).sheetnames
    except (IndexError, KeyError):
        return faults  # a DDE link, which openpyxl can not read
    ra, rb = openpyxl_reading(after, sheets), openpyxl_reading(before, sheets)
    for what, x, y in zip(('formulas', 'cached values', 'external links'), rb, ra):
        if x != y:
            faults.append('openpyxl reads other %s: %s became %s' % (what, x, y))
    return faults


def office_reading(fods):
    """Every cell's formula and value, and the pilot tables, from a flat ODS."""
    T = '{urn:oasis:names:tc:opendocument:xmlns:table:1.0}'
    O = '{urn:oasis:names:tc:opendocument:xmlns:office:1.0}'
    root = ET.parse(fods).getroot()
    cells = []
    for t in root.iter(T + 'table'):
        for r, row in enumerate(t.iter(T + 'table-row')):
            for c, cell in enumerate(row.iter(T + 'table-cell')):
                got = (cell.get(T + 'formula'), cell.get(O + 'value'), cell.get(O + 'string-value'),
                       cell.get(O + 'boolean-value'), ''.join(cell.itertext()).strip())
                if any(got):
                    cells.append((t.get(T + 'name'), r, c) + got)
    pilots = [canon(p) for p in root.iter(T + 'data-pilot-table')]
    return cells, pilots


def office(paths):
    with tempfile.TemporaryDirectory() as t:
        copies = []
        for i, p in enumerate(paths):
            copies.append(os.path.join(t, 'book%d.xlsx' % i))
            shutil.copy(p, copies[-1])
        outdir = os.path.join(t, 'out')
        os.makedirs(outdir)
        peers.soffice_in(t, ['--convert-to', 'fods', '--outdir', outdir, *copies])
        readings = [office_reading(os.path.join(outdir, 'book%d.fods' % i)) for i in range(len(paths))]
    faults = []
    for p, got in zip(paths[1:], readings[1:]):
        if got[0] != readings[0][0]:
            faults.append('LibreOffice reads other cells from %s: %s' % (
                p, [x for x in got[0] if x not in readings[0][0]] + [x for x in readings[0][0] if x not in got[0]]))
        if got[1] != readings[0][1]:
            faults.append('LibreOffice reads other pilot tables from %s' % p)
    if not readings[0][0]:
        faults.append('LibreOffice read no cells from %s' % paths[0])
    return faults


if __name__ == '__main__':
    cmd = sys.argv[1] if len(sys.argv) > 1 else ''
    if cmd == 'make' and len(sys.argv) == 3:
        make(sys.argv[2])
    elif cmd == 'fixtures' and len(sys.argv) == 3:
        make_fixtures(sys.argv[2])
    elif cmd == 'linkbytes' and len(sys.argv) == 3:
        print('\n'.join(x.decode('utf-8', 'replace') for x in link_bytes(sys.argv[2])))
    elif cmd == 'compare' and len(sys.argv) == 4:
        print('\n'.join(compare(sys.argv[2], sys.argv[3])) or 'ok')
    elif cmd == 'office' and len(sys.argv) >= 4:
        print('\n'.join(office(sys.argv[2:])) or 'ok')
    else:
        raise SystemExit(__doc__)
