"""The defined names, merged cells, hyperlinks, validations, conditional
formats and filters of a workbook as JSON, read by openpyxl (or xlrd for
.xls), optionally after LibreOffice opened the workbook and saved it again.

  wrapper_check.py read FILE            openpyxl (.xlsx) or xlrd (.xls; with each name on one area
                                        under "areas", its text as xlrd forms it)
  wrapper_check.py lo FILE OUTDIR       LibreOffice converts FILE to .xlsx in OUTDIR first
  wrapper_check.py lo-all OUTDIR FILE...
                                        the same for each FILE, converted by one LibreOffice run
                                        (the files' names differ): a JSON object by FILE

LibreOffice keeps its profile in OUTDIR/lo-profile, or where QUORLANE_LO_PROFILE
names: a profile used again spares LibreOffice the slow first start.
  wrapper_check.py make OUTDIR          a workbook with such items from openpyxl (items.xlsx)
                                        and the same saved by LibreOffice (lo/items.xlsx)
  wrapper_check.py make-xls OUTDIR      an .xls workbook with hyperlinks, validations, a
                                        conditional format and a filter, which LibreOffice
                                        converts from a flat OpenDocument file (items.xls)
  wrapper_check.py make-xls-drawn OUTDIR  an .xls workbook of LibreOffice with a filter, a
                                        picture and a comment on one sheet (drawn.xls)
  wrapper_check.py make-xls-relative OUTDIR  an .xls workbook of LibreOffice with a rule
                                        "A1>5" on B2:C5 and a validation "B2<C2" on E2:E4
                                        (relative.xls)
  wrapper_check.py records FILE         per sheet of an .xls: its filter arrows, pictures, notes
                                        (as xlrd reads them), and the faults of the drawing
                                        records' ids and counts, as JSON
  wrapper_check.py lo-objects FILE OUTDIR  per sheet of FILE saved as .xlsx by LibreOffice: its
                                        filter, pictures, comments and other drawing objects
"""
import json
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'support'))
import peers  # noqa: E402

color = peers.rgb


def soffice(outdir, args):
    profile = os.environ.get('QUORLANE_LO_PROFILE')
    if not profile:
        return peers.soffice_in(outdir, args)
    return peers.soffice(['-env:UserInstallation=file://' + os.path.abspath(profile)] + args)


def rule_info(r):
    out = {'type': r.type, 'operator': r.operator, 'formula': list(r.formula or [])}
    if r.dxf is not None:
        if r.dxf.font is not None:
            out['bold'] = bool(r.dxf.font.b)
            out['font'] = color(r.dxf.font.color)
        if r.dxf.fill is not None:
            out['fill'] = color(r.dxf.fill.bgColor) or color(r.dxf.fill.fgColor)
    if r.colorScale is not None:
        out['cfvo'] = [v.type for v in r.colorScale.cfvo]
        out['colors'] = [color(c) for c in r.colorScale.color]
    return out


def sheet_info(ws):
    out = {'merged': sorted(str(r) for r in ws.merged_cells.ranges)}
    links = {}
    for row in ws.iter_rows():
        for c in row:
            h = c.hyperlink
            if h is not None:
                links[h.ref or c.coordinate] = {'target': h.target, 'location': h.location,
                                                'display': h.display, 'tooltip': h.tooltip}
    out['links'] = links
    dvs = []
    for dv in ws.data_validations.dataValidation:
        dvs.append({'sqref': str(dv.sqref), 'type': dv.type, 'operator': dv.operator,
                    'formula1': dv.formula1, 'formula2': dv.formula2,
                    'promptTitle': dv.promptTitle, 'prompt': dv.prompt,
                    'errorTitle': dv.errorTitle, 'error': dv.error, 'errorStyle': dv.errorStyle,
                    'showInput': bool(dv.showInputMessage), 'showError': bool(dv.showErrorMessage)})
    out['validations'] = sorted(dvs, key=lambda d: d['sqref'])
    cfs = {}
    for rng in ws.conditional_formatting:
        cfs[str(rng.sqref)] = [rule_info(r) for r in rng.rules]
    out['cf'] = cfs
    af = ws.auto_filter
    out['filter'] = af.ref
    cols = {}
    for fc in af.filterColumn:
        d = {}
        if fc.filters is not None:
            d['values'] = sorted(str(f) for f in fc.filters.filter)
        if fc.customFilters is not None:
            d['custom'] = [[f.operator or 'equal', f.val] for f in fc.customFilters.customFilter]
            d['and'] = bool(fc.customFilters._and)
        cols[str(fc.colId)] = d
    out['filter_columns'] = cols
    return out


def read_xlsx(path):
    import openpyxl
    wb = openpyxl.load_workbook(path)
    names = {}
    for d in wb.defined_names.definedName:
        key = d.name if d.localSheetId is None else wb.worksheets[int(d.localSheetId)].title + '!' + d.name
        names[key] = d.attr_text
    sheets = {ws.title: sheet_info(ws) for ws in wb.worksheets}
    return {'names': names, 'sheets': sheets, 'external': external_targets(path)}


def external_targets(path):
    """The external relationship targets of every sheet part of the package."""
    import re
    import zipfile
    out = []
    with zipfile.ZipFile(path) as z:
        for n in z.namelist():
            if n.startswith('xl/worksheets/_rels/'):
                text = z.read(n).decode('utf-8')
                for rel in re.findall(r'<Relationship\b[^>]*>', text):
                    if 'TargetMode="External"' in rel:
                        out.append(re.search(r'Target="([^"]*)"', rel).group(1))
    return sorted(out)


def read_xls(path):
    import xlrd
    book = xlrd.open_workbook(path, formatting_info=True)
    names = {}
    areas = {}
    for n in book.name_obj_list:
        key = n.name if n.scope < 0 else book.sheet_by_index(n.scope).name + '!' + n.name
        try:
            text = n.formula_text
        except Exception:
            text = None
        names[key] = text
        # One area of this workbook: its text with the '$' marks the file holds.
        result = n.result
        if result is not None and isinstance(result.value, list) and len(result.value) == 1:
            try:
                areas[key] = xlrd.formula.rangename3drel(book, result.value[0], browx=0, bcolx=0)
            except Exception:
                areas[key] = None
    sheets = {}
    for sh in book.sheets():
        merged = []
        for r1, r2, c1, c2 in sh.merged_cells:
            merged.append(xlrd.formula.cellnameabs(r1, c1).replace('$', '') + ':' +
                          xlrd.formula.cellnameabs(r2 - 1, c2 - 1).replace('$', ''))
        links = {}
        for h in sh.hyperlink_list:
            ref = xlrd.formula.cellname(h.frowx, h.fcolx)
            links[ref] = {'target': h.url_or_path, 'location': h.textmark, 'display': h.desc}
        sheets[sh.name] = {'merged': sorted(merged), 'links': links,
                           'cells': {xlrd.formula.cellname(r, c): sh.cell_value(r, c)
                                     for r in range(sh.nrows) for c in range(sh.ncols)
                                     if sh.cell_value(r, c) != ''}}
    return {'names': names, 'areas': areas, 'sheets': sheets}


def make(outdir):
    import openpyxl
    from openpyxl.formatting.rule import CellIsRule, ColorScaleRule
    from openpyxl.styles import Font, PatternFill
    from openpyxl.workbook.defined_name import DefinedName
    from openpyxl.worksheet.datavalidation import DataValidation
    wb = openpyxl.Workbook()
    ws = wb.active
    ws.title = 'Data'
    other = wb.create_sheet('Other')
    for r in range(1, 11):
        ws.cell(r, 1, 'item%d' % r if r > 1 else 'name')
        ws.cell(r, 2, r * 10 if r > 1 else 'value')
        ws.cell(r, 3, 'x' if r % 2 else 'y')
    other['A1'] = 'target'
    wb.defined_names.append(DefinedName('Total', attr_text='Data!$B$2:$B$10'))
    wb.defined_names.append(DefinedName('Rate', attr_text='0.25'))
    ws.merge_cells('E1:F2')
    ws.merge_cells('E5:G5')
    ws['D2'].hyperlink = 'https://example.org/a'
    ws['D3'].hyperlink = openpyxl.worksheet.hyperlink.Hyperlink(ref='D3', location='Other!A1', display='to other')
    dv = DataValidation(type='list', formula1='"red,green,blue"', allow_blank=True)
    dv.add('H2:H10')
    ws.add_data_validation(dv)
    dv2 = DataValidation(type='whole', operator='between', formula1='1', formula2='100')
    dv2.add('I2:I10')
    ws.add_data_validation(dv2)
    ws.conditional_formatting.add('B2:B10', CellIsRule(operator='greaterThan', formula=['50'],
                                                       font=Font(bold=True, color='FF0000'),
                                                       fill=PatternFill(bgColor='FFFF00', fill_type='solid')))
    ws.conditional_formatting.add('J2:J10', ColorScaleRule(start_type='min', start_color='FFFFFF',
                                                           end_type='max', end_color='00FF00'))
    ws.auto_filter.ref = 'A1:C10'
    ws.auto_filter.add_filter_column(2, ['x'])
    path = os.path.join(outdir, 'items.xlsx')
    wb.save(path)
    sub = os.path.join(outdir, 'lo')
    os.makedirs(sub, exist_ok=True)
    soffice(outdir, ['--convert-to', 'xlsx', '--outdir', sub, path])
    return path


ITEMS_FODS = r'''<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0"
 xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
 xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0"
 xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0"
 xmlns:xlink="http://www.w3.org/1999/xlink"
 xmlns:of="urn:oasis:names:tc:opendocument:xmlns:of:1.2"
 xmlns:calcext="urn:org:documentfoundation:names:experimental:calc:xmlns:calcext:1.0"
 office:version="1.2" office:mimetype="application/vnd.oasis.opendocument.spreadsheet">
<office:styles>
 <style:style style:name="Good" style:family="table-cell" style:parent-style-name="Default">
  <style:text-properties fo:font-weight="bold" fo:color="#ff0000"/>
  <style:table-cell-properties fo:background-color="#ffff00"/>
 </style:style>
</office:styles>
<office:automatic-styles>
 <style:style style:name="ce1" style:family="table-cell" style:parent-style-name="Default">
  <style:map style:condition="cell-content()&gt;50" style:apply-style-name="Good" style:base-cell-address="Data.B2"/>
 </style:style>
</office:automatic-styles>
<office:body><office:spreadsheet>
<table:content-validations>
 <table:content-validation table:name="val1" table:condition="of:cell-content-is-in-list(&quot;red&quot;;&quot;green&quot;;&quot;blue&quot;)" table:allow-empty-cell="true" table:base-cell-address="Data.H2">
  <table:help-message table:title="Colour" table:display="true"><text:p>Pick a colour</text:p></table:help-message>
  <table:error-message table:title="Wrong" table:message-type="stop" table:display="true"><text:p>Not a colour</text:p></table:error-message>
 </table:content-validation>
 <table:content-validation table:name="val2" table:condition="cell-content-is-whole-number() and cell-content-is-between(1,100)" table:allow-empty-cell="true" table:base-cell-address="Data.I2">
  <table:error-message table:message-type="warning" table:display="true"/>
 </table:content-validation>
</table:content-validations>
<table:table table:name="Data">
 <table:table-column table:number-columns-repeated="10"/>
 <table:table-row><table:table-cell office:value-type="string"><text:p>name</text:p></table:table-cell><table:table-cell office:value-type="string"><text:p>value</text:p></table:table-cell><table:table-cell office:value-type="string"><text:p>kind</text:p></table:table-cell><table:table-cell office:value-type="string"><text:p>link</text:p></table:table-cell></table:table-row>
 <table:table-row><table:table-cell office:value-type="string"><text:p>item1</text:p></table:table-cell><table:table-cell table:style-name="ce1" office:value-type="float" office:value="10"/><table:table-cell office:value-type="string"><text:p>x</text:p></table:table-cell><table:table-cell office:value-type="string"><text:p><text:a xlink:href="https://example.org/a" xlink:type="simple">site</text:a></text:p></table:table-cell><table:table-cell table:number-columns-repeated="3"/><table:table-cell table:content-validation-name="val1"/><table:table-cell table:content-validation-name="val2"/></table:table-row>
 <table:table-row><table:table-cell office:value-type="string"><text:p>item2</text:p></table:table-cell><table:table-cell table:style-name="ce1" office:value-type="float" office:value="60"/><table:table-cell office:value-type="string"><text:p>y</text:p></table:table-cell><table:table-cell office:value-type="string"><text:p><text:a xlink:href="#Other.A1" xlink:type="simple">to other</text:a></text:p></table:table-cell><table:table-cell table:number-columns-repeated="3"/><table:table-cell table:content-validation-name="val1"/><table:table-cell table:content-validation-name="val2"/></table:table-row>
 <table:table-row><table:table-cell office:value-type="string"><text:p>item3</text:p></table:table-cell><table:table-cell table:style-name="ce1" office:value-type="float" office:value="90"/><table:table-cell office:value-type="string"><text:p>x</text:p></table:table-cell><table:table-cell office:value-type="string"><text:p><text:a xlink:href="../docs/report.ods" xlink:type="simple">file</text:a></text:p></table:table-cell><table:table-cell table:number-columns-repeated="3"/><table:table-cell table:content-validation-name="val1"/><table:table-cell table:content-validation-name="val2"/></table:table-row>
</table:table>
<table:table table:name="Other"><table:table-row><table:table-cell office:value-type="string"><text:p>target</text:p></table:table-cell></table:table-row></table:table>
<table:database-ranges>
 <table:database-range table:name="__Anonymous_Sheet_DB__0" table:target-range-address="Data.A1:Data.C4" table:display-filter-buttons="true">
  <table:filter><table:filter-condition table:field-number="2" table:value="x" table:operator="="/></table:filter>
 </table:database-range>
</table:database-ranges>
</office:spreadsheet></office:body></office:document>
'''


def make_xls(outdir):
    source = os.path.join(outdir, 'items.fods')
    with open(source, 'w', encoding='utf-8') as f:
        f.write(ITEMS_FODS)
    soffice(outdir, ['--convert-to', 'xls', '--outdir', outdir, source])
    return os.path.join(outdir, 'items.xls')


DRAWN_FODS = r'''<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0"
 xmlns:draw="urn:oasis:names:tc:opendocument:xmlns:drawing:1.0"
 xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0"
 xmlns:dc="http://purl.org/dc/elements/1.1/"
 xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" office:version="1.2"
 office:mimetype="application/vnd.oasis.opendocument.spreadsheet">
<office:body><office:spreadsheet>
<table:table table:name="Data">
 <table:table-row><table:table-cell office:value-type="string"><text:p>name</text:p></table:table-cell><table:table-cell office:value-type="string"><text:p>value</text:p></table:table-cell><table:table-cell office:value-type="string"><text:p>kind</text:p></table:table-cell></table:table-row>
 <table:table-row><table:table-cell office:value-type="string"><text:p>a</text:p></table:table-cell><table:table-cell office:value-type="float" office:value="10"/><table:table-cell office:value-type="string"><text:p>x</text:p></table:table-cell><table:table-cell table:number-columns-repeated="2"/><table:table-cell office:value-type="string"><office:annotation><dc:creator>Ann</dc:creator><text:p>look here</text:p></office:annotation><text:p>noted</text:p></table:table-cell></table:table-row>
 <table:table-row><table:table-cell office:value-type="string"><text:p>b</text:p></table:table-cell><table:table-cell office:value-type="float" office:value="20"/><table:table-cell office:value-type="string"><text:p>y</text:p></table:table-cell></table:table-row>
 <table:table-row><table:table-cell office:value-type="string"><text:p>c</text:p></table:table-cell><table:table-cell office:value-type="float" office:value="30"/><table:table-cell office:value-type="string"><text:p>x</text:p></table:table-cell><table:table-cell table:number-columns-repeated="4"/><table:table-cell><draw:frame draw:z-index="0" draw:name="Pic" svg:width="3cm" svg:height="1.5cm" svg:x="0.1cm" svg:y="0.1cm" table:end-cell-address="Data.J8" table:end-x="0.2cm" table:end-y="0.1cm"><draw:image><office:binary-data>%s</office:binary-data></draw:image></draw:frame></table:table-cell></table:table-row>
 <table:table-row><table:table-cell office:value-type="string"><text:p>d</text:p></table:table-cell><table:table-cell office:value-type="float" office:value="40"/><table:table-cell office:value-type="string"><text:p>y</text:p></table:table-cell></table:table-row>
</table:table>
<table:table table:name="Other"><table:table-row><table:table-cell office:value-type="string"><text:p>h1</text:p></table:table-cell><table:table-cell office:value-type="string"><text:p>h2</text:p></table:table-cell></table:table-row><table:table-row><table:table-cell office:value-type="float" office:value="1"/><table:table-cell office:value-type="float" office:value="2"/></table:table-row></table:table>
<table:database-ranges>
 <table:database-range table:name="__Anonymous_Sheet_DB__0" table:target-range-address="Data.A1:Data.C5" table:display-filter-buttons="true">
  <table:filter><table:filter-condition table:field-number="2" table:value="x" table:operator="="/></table:filter>
 </table:database-range>
</table:database-ranges>
</office:spreadsheet></office:body></office:document>
'''


RELATIVE_FODS = r'''<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0"
 xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
 xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0"
 xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0"
 xmlns:of="urn:oasis:names:tc:opendocument:xmlns:of:1.2"
 office:version="1.2" office:mimetype="application/vnd.oasis.opendocument.spreadsheet">
<office:styles>
 <style:style style:name="Good" style:family="table-cell" style:parent-style-name="Default">
  <style:text-properties fo:font-weight="bold"/>
 </style:style>
</office:styles>
<office:automatic-styles>
 <style:style style:name="ce1" style:family="table-cell" style:parent-style-name="Default">
  <style:map style:condition="is-true-formula(A1&gt;5)" style:apply-style-name="Good" style:base-cell-address="Data.B2"/>
 </style:style>
</office:automatic-styles>
<office:body><office:spreadsheet>
<table:content-validations>
 <table:content-validation table:name="val1" table:condition="of:is-true-formula([.B2]&lt;[.C2])" table:allow-empty-cell="true" table:base-cell-address="Data.E2">
  <table:error-message table:message-type="stop" table:display="true"/>
 </table:content-validation>
</table:content-validations>
<table:table table:name="Data">
 <table:table-column table:number-columns-repeated="6"/>
 <table:table-row><table:table-cell office:value-type="float" office:value="1"/><table:table-cell office:value-type="float" office:value="9"/></table:table-row>
 <table:table-row><table:table-cell office:value-type="float" office:value="7"/><table:table-cell table:style-name="ce1" office:value-type="float" office:value="1"/><table:table-cell table:style-name="ce1" office:value-type="float" office:value="2"/><table:table-cell/><table:table-cell table:content-validation-name="val1"/></table:table-row>
 <table:table-row><table:table-cell office:value-type="float" office:value="3"/><table:table-cell table:style-name="ce1"/><table:table-cell table:style-name="ce1"/><table:table-cell/><table:table-cell table:content-validation-name="val1"/></table:table-row>
 <table:table-row><table:table-cell/><table:table-cell table:style-name="ce1"/><table:table-cell table:style-name="ce1"/><table:table-cell/><table:table-cell table:content-validation-name="val1"/></table:table-row>
 <table:table-row><table:table-cell/><table:table-cell table:style-name="ce1"/><table:table-cell table:style-name="ce1"/></table:table-row>
</table:table>
</office:spreadsheet></office:body></office:document>
'''


def make_xls_relative(outdir):
    source = os.path.join(outdir, 'relative.fods')
    with open(source, 'w', encoding='utf-8') as f:
        f.write(RELATIVE_FODS)
    soffice(outdir, ['--convert-to', 'xls', '--outdir', outdir, source])
    return os.path.join(outdir, 'relative.xls')


def tiny_png():
    import struct
    import zlib

    def chunk(kind, data):
        return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data) & 0xFFFFFFFF)
    rows = b''.join(b'\x00' + b'\xff\x00\x00' * 8 for _ in range(8))
    return (b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', 8, 8, 8, 2, 0, 0, 0)) +
            chunk(b'IDAT', zlib.compress(rows)) + chunk(b'IEND', b''))


def make_xls_drawn(outdir):
    import base64
    source = os.path.join(outdir, 'drawn.fods')
    with open(source, 'w', encoding='utf-8') as f:
        f.write(DRAWN_FODS % base64.b64encode(tiny_png()).decode())
    soffice(outdir, ['--convert-to', 'xls', '--outdir', outdir, source])
    return os.path.join(outdir, 'drawn.xls')


def art_records(data, start, end):
    """The Office Drawing records of data[start:end]: (offset, instance, type, body start, body end)."""
    import struct
    at = start
    while at + 8 <= end:
        vi, kind, length = struct.unpack_from('<HHI', data, at)
        if at + 8 + length > end:
            raise ValueError('a drawing record at %d runs past its container' % at)
        yield at, vi >> 4, vi & 15, kind, at + 8, at + 8 + length
        at += 8 + length


def records(path):
    """Per sheet the filter arrows and the shapes of its drawing records, and
    every fault of their ids and counts against the drawing group."""
    import struct
    import xlrd
    import xlrd.compdoc
    data = open(path, 'rb').read()
    stream = xlrd.compdoc.CompDoc(data, logfile=open(os.devnull, 'w')).get_named_stream('Workbook')
    faults = []
    group = b''
    sheets = []
    pos = 0
    current = None
    last = None
    while pos + 4 <= len(stream):
        rid, length = struct.unpack_from('<HH', stream, pos)
        body = stream[pos + 4:pos + 4 + length]
        pos += 4 + length
        if rid == 0x0809:
            current = {'art': b'', 'objs': [], 'arrows': []}
            sheets.append(current)
        elif rid == 0x00EB or (rid == 0x003C and last == 0x00EB):
            group += body
        elif rid == 0x00EC and current is not None:
            current['art'] += body
        elif rid == 0x005D and current is not None:
            ot, oid = struct.unpack_from('<HH', body, 4)
            current['objs'].append(oid)
            if ot == 0x14 and len(body) >= 66 and body[57] == 3:
                current['arrow_flags'] = current.get('arrow_flags', []) + [bool(body[60] & 8)]
        if rid != 0x003C:
            last = rid
    sheets = sheets[1:]
    book = xlrd.open_workbook(path, formatting_info=True)
    clusters = []
    dgg = None
    for at, inst, ver, kind, b, e in art_records(group, 0, len(group)):
        for at2, inst2, ver2, kind2, b2, e2 in art_records(group, b, e):
            if kind2 == 0xF006:
                spid_max, cidcl, csp_saved, cdg_saved = struct.unpack_from('<IIII', group, b2)
                clusters = [struct.unpack_from('<II', group, b2 + 16 + 8 * i) for i in range(cidcl - 1)]
                dgg = (spid_max, csp_saved, cdg_saved)
    out = {}
    all_spids = set()
    drawings = 0
    shapes = 0
    for sheet, info in zip(book.sheets(), sheets):
        art = info['art']
        got = {'arrows': [], 'pictures': 0, 'notes': len(sheet.cell_note_map)}
        out[sheet.name] = got
        if len(set(info['objs'])) != len(info['objs']):
            faults.append('%s: object ids repeat: %s' % (sheet.name, info['objs']))
        if not art:
            continue
        drawings += 1
        spids = []
        fdg = None
        dg = None

        def walk(start, end, depth, arrows_of):
            nonlocal fdg, dg
            for at, inst, ver, kind, b, e in art_records(art, start, end):
                if kind == 0xF008:
                    dg = inst
                    fdg = struct.unpack_from('<II', art, b)
                elif kind == 0xF00A:
                    spids.append(struct.unpack_from('<I', art, b)[0])
                    if inst == 201 and depth == 3:
                        arrows_of.append(at)
                    if inst == 75:
                        got['pictures'] += 1
                elif kind == 0xF010 and depth == 3 and arrows_of and arrows_of[-1] > start - 8:
                    col, row = struct.unpack_from('<H2xH', art, b + 2)
                    got['arrows'].append([col, row])
                if ver == 15:
                    walk(b, e, depth + 1, arrows_of)
        walk(0, len(art), 0, [])
        for arrow, filtered in zip(got['arrows'], info.get('arrow_flags', [])):
            arrow.append(filtered)
        if len(got['arrows']) != len(info.get('arrow_flags', [])):
            faults.append('%s: %d arrow shapes, %d arrow objects' % (sheet.name, len(got['arrows']),
                                                                     len(info.get('arrow_flags', []))))
        shapes += len(spids)
        if fdg is None or fdg[0] != len(spids) or fdg[1] != max(spids):
            faults.append('%s: the drawing counts %s shapes up to %s; it holds %s' % (sheet.name, fdg, None,
                                                                                     sorted(spids)))
        for spid in spids:
            if spid in all_spids:
                faults.append('%s: shape id %d repeats' % (sheet.name, spid))
            all_spids.add(spid)
            c = spid // 1024 - 1
            if c < 0 or c >= len(clusters) or clusters[c][0] != dg:
                faults.append('%s: shape id %d lies outside the clusters of drawing %s' % (sheet.name, spid, dg))
            elif spid - (c + 1) * 1024 >= clusters[c][1]:
                faults.append('%s: shape id %d is beyond its cluster\'s count' % (sheet.name, spid))
    if dgg is None:
        if drawings:
            faults.append('no drawing group')
    else:
        if dgg[1] != shapes or dgg[2] != drawings:
            faults.append('the drawing group counts %d shapes in %d drawings; there are %d in %d' %
                          (dgg[1], dgg[2], shapes, drawings))
        if all_spids and dgg[0] < max(all_spids):
            faults.append('the drawing group\'s largest id %d is below %d' % (dgg[0], max(all_spids)))
    return {'sheets': out, 'faults': faults}


def lo_objects(path, outdir):
    """What LibreOffice reads of each sheet: filter, pictures, comments and other drawing objects."""
    import openpyxl
    import zipfile
    converted = peers.libreoffice_xlsx(path, outdir)
    wb = openpyxl.load_workbook(converted)
    out = {}
    with zipfile.ZipFile(converted) as z:
        names = z.namelist()
        for ws in wb.worksheets:
            comments = sorted(c.coordinate for row in ws.iter_rows() for c in row if c.comment is not None)
            out[ws.title] = {'filter': ws.auto_filter.ref, 'comments': comments}
        shapes = 0
        pictures = 0
        for n in names:
            if n.startswith('xl/drawings/') and n.endswith('.xml'):
                text = z.read(n).decode('utf-8')
                pictures += text.count('<xdr:pic>')
                shapes += text.count('<xdr:sp>') + text.count('<xdr:graphicFrame')
        controls = sum(1 for n in names if n.startswith('xl/ctrlProps/'))
    return {'sheets': out, 'pictures': pictures, 'shapes': shapes, 'controls': controls}


def lo_all(outdir, paths):
    """Each of PATHS saved as .xlsx by one LibreOffice run, read as read_xlsx reads it."""
    stems = [os.path.splitext(os.path.basename(p))[0] for p in paths]
    if len(set(stems)) != len(stems):
        raise SystemExit('lo-all: the files must have different names: ' + ' '.join(paths))
    sub = os.path.join(outdir, 'lo-all')
    os.makedirs(sub, exist_ok=True)
    soffice(outdir, ['--convert-to', 'xlsx', '--outdir', sub] + list(paths))
    return {p: read_xlsx(os.path.join(sub, stem + '.xlsx')) for p, stem in zip(paths, stems)}


def main(argv):
    if argv[1] == 'make':
        sys.stdout.write(make(argv[2]))
        return
    if argv[1] == 'make-xls':
        sys.stdout.write(make_xls(argv[2]))
        return
    if argv[1] == 'make-xls-drawn':
        sys.stdout.write(make_xls_drawn(argv[2]))
        return
    if argv[1] == 'make-xls-relative':
        sys.stdout.write(make_xls_relative(argv[2]))
        return
    if argv[1] == 'records':
        json.dump(records(argv[2]), sys.stdout)
        return
    if argv[1] == 'lo-objects':
        json.dump(lo_objects(argv[2], argv[3]), sys.stdout)
        return
    if argv[1] == 'lo-all':
        json.dump(lo_all(argv[2], argv[3:]), sys.stdout, default=str)
        return
    if argv[1] == 'read':
        path = argv[2]
        result = read_xls(path) if path.lower().endswith('.xls') else read_xlsx(path)
    elif argv[1] == 'lo':
        result = lo_all(argv[3], [argv[2]])[argv[2]]
    else:
        raise SystemExit(__doc__)
    json.dump(result, sys.stdout, default=str)


if __name__ == '__main__':
    main(sys.argv)
