#!/usr/bin/python3
"""Workbooks with pictures, one image shown on two sheets, and what openpyxl
reads of their pictures.

  make DIR   write DIR/openpyxl.xlsx, DIR/xlsxwriter.xlsx and DIR/image.png;
             DIR/libreoffice.xlsx is the xlsxwriter one saved again by LibreOffice
  pngs DIR   write only DIR/image.png and DIR/other.png
  read FILE  each sheet's pictures (anchor cell and a digest of the bytes) as
             openpyxl reads them, then the image parts of the package
"""
import hashlib
import io
import os
import shutil
import sys
import tempfile
import zipfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'support'))


def png(path, colour, size=(6, 4)):
    from PIL import Image
    Image.new('RGB', size, colour).save(path)


def make_openpyxl(path, shared, other):
    import openpyxl
    from openpyxl.drawing.image import Image
    wb = openpyxl.Workbook()
    ws = wb.active
    ws.title = 'First'
    ws['A1'] = 'pictures'
    ws.add_image(Image(shared), 'C3')
    ws.add_image(Image(other), 'F8')
    s2 = wb.create_sheet('Second')
    s2['A1'] = 'the same picture'
    s2.add_image(Image(shared), 'B2')
    wb.save(path)


def make_xlsxwriter(path, shared, other):
    import xlsxwriter
    wb = xlsxwriter.Workbook(path)
    ws = wb.add_worksheet('First')
    ws.write('A1', 'pictures')
    ws.insert_image('C3', shared)
    ws.insert_image('F8', other, {'x_offset': 5, 'y_offset': 3})
    s2 = wb.add_worksheet('Second')
    s2.write('A1', 'the same picture')
    s2.insert_image('B2', shared)
    wb.close()


def pngs(out):
    shared, other = os.path.join(out, 'image.png'), os.path.join(out, 'other.png')
    png(shared, (200, 30, 30))
    png(other, (30, 30, 200), (3, 7))
    return shared, other


def make(out):
    shared, other = pngs(out)
    make_openpyxl(os.path.join(out, 'openpyxl.xlsx'), shared, other)
    make_xlsxwriter(os.path.join(out, 'xlsxwriter.xlsx'), shared, other)
    import peers
    with tempfile.TemporaryDirectory() as t:
        src = os.path.join(t, 'libreoffice.xlsx')
        shutil.copy(os.path.join(out, 'xlsxwriter.xlsx'), src)
        conv = os.path.join(t, 'out')
        os.makedirs(conv)
        peers.soffice_in(t, ['--convert-to', 'xlsx:Calc MS Excel 2007 XML', '--outdir', conv, src])
        shutil.move(os.path.join(conv, 'libreoffice.xlsx'), os.path.join(out, 'libreoffice.xlsx'))
    print('openpyxl\nxlsxwriter\nlibreoffice')


def digest(data):
    return hashlib.sha1(data).hexdigest()[:12]


def read(path):
    import openpyxl
    wb = openpyxl.load_workbook(path)
    out = []
    for ws in wb.worksheets:
        pics = []
        for img in ws._images:
            f = img.anchor._from
            pics.append((f.col, f.row, digest(img._data())))
        out.append('sheet %s %s' % (ws.title, sorted(pics)))
    with zipfile.ZipFile(path) as z:
        media = sorted(digest(z.read(n)) for n in z.namelist() if n.startswith('xl/media/'))
    out.append('media %s' % media)
    print('\n'.join(out))


if __name__ == '__main__':
    if len(sys.argv) == 3 and sys.argv[1] == 'make':
        make(sys.argv[2])
    elif len(sys.argv) == 3 and sys.argv[1] == 'pngs':
        pngs(sys.argv[2])
    elif len(sys.argv) == 3 and sys.argv[1] == 'read':
        read(sys.argv[2])
    else:
        raise SystemExit(__doc__)
