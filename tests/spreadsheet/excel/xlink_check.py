#!/usr/bin/env python3
"""Workbooks with references to another workbook, for ExcelXLinks_test.cpp.

  xlink_check.py make OUTDIR        an .xlsx whose formulas name sheets of
                                    OUTDIR/other books/other.ods (with the values
                                    it cached of them), which LibreOffice converts
                                    to .xls; prints the .xls path
  xlink_check.py read PATH          what openpyxl reads of an .xlsx: its external
                                    links, formulas and cell values, as JSON
  xlink_check.py lo PATH OUTDIR     the same of the .xlsx LibreOffice saves of PATH
  xlink_check.py stored PATH        the formula results an .xls holds, as xlrd reads them
  xlink_check.py tokens PATH        the formulas of an .xls as xlrd decompiles their
                                    tokens, and its EXTERNSHEET entries
"""
import json
import os
import sys
import zipfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'support'))
import peers  # noqa: E402

MAIN = 'http://schemas.openxmlformats.org/spreadsheetml/2006/main'
RELS = 'http://schemas.openxmlformats.org/officeDocument/2006/relationships'
PKG = 'http://schemas.openxmlformats.org/package/2006/relationships'
CT = 'application/vnd.openxmlformats-officedocument.spreadsheetml.'

SHEET = ('<worksheet xmlns="%s"><sheetData><row r="1">'
         '<c r="A1"><f>[1]Sheet1!$A$1</f><v>42</v></c>'
         '<c r="B1" t="str"><f>[1]Sheet1!$B$1</f><v>pear</v></c>'
         '<c r="C1"><f>SUM([1]Prices!$A$1,1)</f><v>8</v></c>'
         '<c r="D1"><f>[1]Sheet1!$A$2*2</f><v>5</v></c>'
         '<c r="E1" t="e"><f>[1]Sheet1!$C$1</f><v>#DIV/0!</v></c>'
         '</row></sheetData></worksheet>') % MAIN

LINK = ('<externalLink xmlns="%s" xmlns:r="%s"><externalBook r:id="rId1">'
        '<sheetNames><sheetName val="Sheet1"/><sheetName val="Prices"/></sheetNames>'
        '<sheetDataSet><sheetData sheetId="0">'
        '<row r="1"><cell r="A1"><v>42</v></cell><cell r="B1" t="str"><v>pear</v></cell>'
        '<cell r="C1" t="e"><v>#DIV/0!</v></cell></row>'
        '<row r="2"><cell r="A2"><v>2.5</v></cell></row>'
        '</sheetData><sheetData sheetId="1"><row r="1"><cell r="A1"><v>7</v></cell></row></sheetData>'
        '</sheetDataSet></externalBook></externalLink>') % (MAIN, RELS)


def make(outdir):
    other = 'file://' + os.path.join(os.path.abspath(outdir), 'other books', 'other.ods').replace(' ', '%20')
    source = os.path.join(outdir, 'links.xlsx')
    with zipfile.ZipFile(source, 'w') as z:
        z.writestr('[Content_Types].xml',
                   '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
                   '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
                   '<Default Extension="xml" ContentType="application/xml"/>'
                   '<Override PartName="/xl/workbook.xml" ContentType="%ssheet.main+xml"/>'
                   '<Override PartName="/xl/worksheets/sheet1.xml" ContentType="%sworksheet+xml"/>'
                   '<Override PartName="/xl/externalLinks/externalLink1.xml" ContentType="%sexternalLink+xml"/>'
                   '</Types>' % (CT, CT, CT))
        z.writestr('_rels/.rels', '<Relationships xmlns="%s"><Relationship Id="rId1" Type="%s/officeDocument" '
                   'Target="xl/workbook.xml"/></Relationships>' % (PKG, RELS))
        z.writestr('xl/workbook.xml',
                   '<workbook xmlns="%s" xmlns:r="%s"><sheets><sheet name="Data" sheetId="1" r:id="rId1"/></sheets>'
                   '<externalReferences><externalReference r:id="rId2"/></externalReferences></workbook>'
                   % (MAIN, RELS))
        z.writestr('xl/_rels/workbook.xml.rels',
                   '<Relationships xmlns="%s"><Relationship Id="rId1" Type="%s/worksheet" '
                   'Target="worksheets/sheet1.xml"/><Relationship Id="rId2" Type="%s/externalLink" '
                   'Target="externalLinks/externalLink1.xml"/></Relationships>' % (PKG, RELS, RELS))
        z.writestr('xl/worksheets/sheet1.xml', SHEET)
        z.writestr('xl/externalLinks/externalLink1.xml', LINK)
        z.writestr('xl/externalLinks/_rels/externalLink1.xml.rels',
                   '<Relationships xmlns="%s"><Relationship Id="rId1" Type="%s/externalLinkPath" Target="%s" '
                   'TargetMode="External"/></Relationships>' % (PKG, RELS, other))
    peers.soffice_in(outdir, ['--convert-to', 'xls', '--outdir', outdir, source])
    return os.path.join(outdir, 'links.xls')


def cached(cell):
    if cell.t == 'b':
        return cell.v in ('1', 'true', True)
    if cell.t in ('str', 'e', 's', 'inlineStr'):
        return cell.v
    return float(cell.v) if cell.v is not None else None


def read(path):
    import openpyxl
    formulas = openpyxl.load_workbook(path)
    values = openpyxl.load_workbook(path, data_only=True)
    links = []
    for link in formulas._external_links:
        book = link.externalBook
        data = {}
        if book.sheetDataSet is not None:
            for sd in book.sheetDataSet.sheetData:
                data[str(sd.sheetId)] = {c.r: cached(c) for r in sd.row for c in r.cell}
        links.append({'target': link.file_link.Target if link.file_link is not None else None,
                      'sheets': list(book.sheetNames.sheetName) if book.sheetNames is not None else [],
                      'data': data})
    cells = {}
    for ws in formulas.worksheets:
        for row in ws.iter_rows():
            for c in row:
                if c.value is not None:
                    cells[ws.title + '!' + c.coordinate] = {'formula': c.value,
                                                           'value': values[ws.title][c.coordinate].value}
    return {'links': links, 'cells': cells}


def stored(path):
    import xlrd
    book = xlrd.open_workbook(path)
    out = {}
    for sheet in book.sheets():
        for r in range(sheet.nrows):
            for c in range(sheet.ncols):
                cell = sheet.cell(r, c)
                if cell.ctype == xlrd.XL_CELL_EMPTY:
                    continue
                value = xlrd.error_text_from_code[cell.value] if cell.ctype == xlrd.XL_CELL_ERROR else cell.value
                out['%s!%s' % (sheet.name, xlrd.cellname(r, c))] = value
    return out


def tokens(path):
    import struct
    import xlrd
    from xlrd import compdoc, formula
    book = xlrd.open_workbook(path)
    with open(path, 'rb') as f:
        stream = compdoc.CompDoc(f.read()).get_named_stream('Workbook')
    out = {}
    pos, sheet = 0, -1
    while pos + 4 <= len(stream):
        rid, size = struct.unpack('<HH', stream[pos:pos + 4])
        body = stream[pos + 4:pos + 4 + size]
        pos += 4 + size
        if rid == 0x0809 and struct.unpack('<H', body[2:4])[0] == 0x0010:
            sheet += 1  # the worksheets come in the order of their names
        elif rid == 0x0006 and sheet >= 0:
            row, col = struct.unpack('<HH', body[:4])
            size = struct.unpack('<H', body[20:22])[0]
            text = formula.decompile_formula(book, body[22:22 + size], size, formula.FMLA_TYPE_CELL, row, col)
            out['%s!%s' % (book.sheet_names()[sheet], xlrd.cellname(row, col))] = text
    return {'formulas': out, 'externsheets': [list(e) for e in book._externsheet_info]}


def main(argv):
    if len(argv) < 3:
        raise SystemExit(__doc__)
    if argv[1] == 'make':
        sys.stdout.write(make(argv[2]))
        return
    if argv[1] == 'stored':
        json.dump(stored(argv[2]), sys.stdout)
        return
    if argv[1] == 'tokens':
        json.dump(tokens(argv[2]), sys.stdout)
        return
    if not peers.print_read(argv, read):
        raise SystemExit(__doc__)


if __name__ == '__main__':
    main(sys.argv)
