#!/usr/bin/python3
""".xls workbooks made by other programs, and what other programs read in them.

  make OUT            write OUT/source.xlsx (openpyxl) and from it OUT/libreoffice.xls,
                      OUT/gnumeric.xls, OUT/gnumeric-biff5.xls (Excel 5.0/95), OUT/date1904.xls, OUT/edges.xls (65,536 rows,
                      256 columns), OUT/encrypted.xls (LibreOffice, password "Secret 1"),
                      and OUT/xlwt.xls (xlwt); files already made are kept
                      OUT/names.xls and OUT/names-gnumeric.xls (defined names, print area and titles, filter),
                      OUT/styles.xls (LibreOffice) and OUT/styles-xlwt.xls (cell formats)
                      OUT/objects.xls (LibreOffice) and OUT/objects-gnumeric.xls: notes, a picture, a chart,
                      page breaks, rules, a validation, a hyperlink, a named style, a frozen pane
  dump FILE           JSON: every sheet's cells as xlrd reads them
  looks FILE OUT      JSON: every cell's number format, font and fill as xlrd reads them, the styles with
                      their XFs, and every cell's number format, font and fill as LibreOffice keeps them
                      (saved to .xlsx in OUT, read by openpyxl)
  names FILE          JSON: the defined names as xlrd reads them
  xfs FILE            JSON: the cell formats of the first sheet's cells as xlrd reads them
  loxfs FILE OUT      JSON: the same as LibreOffice keeps them (saved to .xlsx, read by openpyxl)
  lonames FILE OUT    JSON: the defined names of FILE as LibreOffice saves them to .xlsx (read by openpyxl)
  csv TOOL FILE OUT   the first sheet as CSV made by TOOL (libreoffice or gnumeric), values as shown
  csvpw FILE PW OUT   the first sheet of an encrypted FILE as LibreOffice reads it with password PW
  opens FILE PW OUT   "opens" when LibreOffice opens the encrypted FILE with password PW, else "refused"
  objects FILE OUT    JSON: the notes, pictures, charts, page breaks, conditional formats, validations,
                      hyperlinks, styles, palette and panes of FILE as LibreOffice keeps them (saved to .xlsx,
                      read by openpyxl), and whether xlrd opens FILE with formatting_info
"""
import datetime, json, os, shutil, subprocess, sys, tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'support'))
import peers  # noqa: E402

PASSWORD = 'Secret 1'


def table():
    """Rows of the main sheet: (value, number format or None)."""
    big = 1.7976931348623157e308
    rows = [
        [('Numbers', None), (0, None), (-1, None), (1.5, None), (1e-300, None), (big, None), (-big, None),
         (2 ** 53, None), (-2.5e-10, None), (123456789012, None), (0.1, '0.000')],
        [('Texts', None), ('Grüße', None), ('日本語', None), ('😀 non-BMP', None), (' lead and trail ', None),
         ('line\nbreak', None), ('x' * 32767, None)],
        [('Booleans', None), (True, None), (False, None)],
        [('Dates', None), (datetime.datetime(2024, 2, 29, 13, 45), 'yyyy-mm-dd hh:mm'),
         (datetime.datetime(1900, 3, 1), 'yyyy-mm-dd'), (datetime.datetime(9999, 12, 31), 'yyyy-mm-dd')],
        [('Formulas', None), ('=1+2', None), ('="a"&"b"', None), ('=1=1', None), ('=1/0', None)],
    ]
    # Enough distinct strings for the shared strings to go on in CONTINUE records.
    for i in range(600):
        rows.append([('row %d: %s' % (i, 'ä' if i % 7 == 0 else 'a') * 3, None), (i * 1.25, None)])
    return rows


def make_source(path):
    import openpyxl
    wb = openpyxl.Workbook()
    ws = wb.active
    ws.title = 'Main'
    for r, row in enumerate(table(), 1):
        for c, (v, fmt) in enumerate(row, 1):
            cell = ws.cell(row=r, column=c, value=v)
            if fmt:
                cell.number_format = fmt
    ws.merge_cells('H3:I4')
    ws.freeze_panes = 'B2'
    ws.column_dimensions['A'].width = 30
    second = wb.create_sheet('Second sheet')
    second['A1'] = 'only'
    second['B2'] = 42
    ws['L1'] = 'link'
    ws['L1'].hyperlink = 'https://example.org/a?b=c'
    hidden = wb.create_sheet('Hidden')
    hidden['A1'] = 'h'
    hidden.sheet_state = 'hidden'
    wb.save(path)


soffice = peers.soffice_in


def Office(out):
    """A LibreOffice answering on a pipe, for loads and stores with properties (passwords)."""
    return peers.Office(os.path.join(os.path.abspath(out), 'lo-profile-uno'), 'quorlane_xls_%d' % os.getpid())


def encrypted(out, source, target):
    office = Office(out)
    try:
        office.convert(source, target, [], [office.prop('FilterName', 'MS Excel 97'),
                                            office.prop('Password', PASSWORD)])
    finally:
        office.close()


def csv_with_password(path, password, out):
    """The first sheet of an encrypted workbook as LibreOffice reads it with the password."""
    os.makedirs(out, exist_ok=True)
    target = os.path.join(out, os.path.splitext(os.path.basename(path))[0] + '.csv')
    office = Office(out)
    try:
        office.convert(path, target, [office.prop('Password', password)],
                       [office.prop('FilterName', 'Text - txt - csv (StarCalc)'),
                        office.prop('FilterOptions', '44,34,76,1')])
    finally:
        office.close()
    with open(target, encoding='utf-8') as f:
        sys.stdout.write(f.read())


def opens_with_password(path, password, out):
    try:
        with open(os.devnull, 'w') as null:
            stdout, sys.stdout = sys.stdout, null
            try:
                csv_with_password(path, password, out)
            finally:
                sys.stdout = stdout
        print('opens')
    except peers.PeerError:
        print('refused')


def make_xlwt(path):
    import xlwt
    wb = xlwt.Workbook(encoding='utf-8')
    ws = wb.add_sheet('Main')
    fmts = {}
    for r, row in enumerate(table()):
        for c, (v, fmt) in enumerate(row):
            if isinstance(v, str) and v.startswith('='):
                continue  # xlwt keeps no cached results
            if isinstance(v, str) and len(v) > 32767:
                v = v[:32767]
            if fmt:
                style = fmts.setdefault(fmt, xlwt.easyxf(num_format_str=fmt))
                ws.write(r, c, v, style)
            else:
                ws.write(r, c, v)
    ws.write(4, 5, xlwt.Formula('1/0'))
    wb.add_sheet('Second sheet').write(1, 1, 42)
    wb.save(path)


def make_names_source(path):
    import openpyxl
    from openpyxl.workbook.defined_name import DefinedName
    wb = openpyxl.Workbook()
    ws = wb.active
    ws.title = 'Main'
    for r in range(1, 8):
        for c in range(1, 5):
            ws.cell(row=r, column=c, value=r * 10 + c)
    second = wb.create_sheet('Second sheet')
    second['A1'] = 'x'
    wb.defined_names.append(DefinedName('Rates', attr_text="Main!$B$2:$C$5"))
    wb.defined_names.append(DefinedName('OneCell', attr_text="'Second sheet'!$A$1"))
    wb.defined_names.append(DefinedName('Local', localSheetId=1, attr_text="'Second sheet'!$B$2:$B$4"))
    wb.defined_names.append(DefinedName('Whole', attr_text="Main!$C:$D"))
    wb.defined_names.append(DefinedName('Answer', attr_text="42"))
    wb.defined_names.append(DefinedName('Table', attr_text='{1,2;3,"x"}'))
    ws.print_area = 'A1:D6'
    ws.print_title_rows = '1:1'
    ws.auto_filter.ref = 'A1:D7'
    wb.save(path)


STYLES = [
    # (alignment, protection, border, fill) as openpyxl arguments
    (dict(horizontal='center', vertical='top'), None, None, None),
    (dict(horizontal='right', wrap_text=True, indent=0), dict(locked=False), None, None),
    (dict(horizontal='left', indent=3), dict(locked=True, hidden=True), None, None),
    (dict(text_rotation=45, shrink_to_fit=True, vertical='center'), None, None, None),
    (dict(text_rotation=90, horizontal='justify'), None, None, 'FFFF00'),
    (None, None, dict(left=('thin', 'FF0000'), right=('medium', '0000FF'), top=('dashed', None), bottom=('double', None)), None),
    (None, None, dict(diagonal=('thin', '00FF00'), up=True, down=True), 'C0C0C0'),
    (dict(horizontal='distributed', vertical='justify', wrap_text=True), dict(locked=False, hidden=True),
     dict(bottom=('thick', '008000')), '00FFFF'),
]


def make_styles(path):
    import openpyxl
    from openpyxl.styles import Alignment, Protection, Border, Side, PatternFill
    wb = openpyxl.Workbook()
    ws = wb.active
    ws.title = 'Styles'
    for r, (al, pr, bo, fi) in enumerate(STYLES, 1):
        cell = ws.cell(row=r, column=1, value='style %d' % r)
        ws.cell(row=r, column=2, value=r * 1.5)
        for c in (cell, ws.cell(row=r, column=2)):
            if al:
                c.alignment = Alignment(**al)
            if pr:
                c.protection = Protection(**pr)
            if bo:
                side = lambda k: Side(style=bo[k][0], color=bo[k][1]) if k in bo else Side()
                c.border = Border(left=side('left'), right=side('right'), top=side('top'), bottom=side('bottom'),
                                  diagonal=side('diagonal'), diagonalUp=bo.get('up', False),
                                  diagonalDown=bo.get('down', False))
            if fi:
                c.fill = PatternFill('solid', fgColor=fi)
    wb.save(path)


def make_xlwt_styles(path):
    import xlwt
    wb = xlwt.Workbook()
    ws = wb.add_sheet('Styles')
    specs = ['alignment: horizontal center, vertical top',
             'alignment: horizontal right, wrap on; protection: cell_locked false',
             'alignment: horizontal left, indent 3; protection: formula_hidden true',
             'alignment: rotation 45, shrink_to_fit on, vertical center',
             'alignment: rotation 90, horizontal justified; pattern: pattern solid, fore_colour yellow',
             'borders: left thin, right medium, top dashed, bottom double, left_colour red, right_colour blue',
             'borders: diag thin, need_diag1 true, need_diag2 true, diag_colour green; '
             'pattern: pattern solid, fore_colour gray25',
             'alignment: horizontal distributed, vertical justified, wrap on; borders: bottom thick, '
             'bottom_colour green; pattern: pattern fine_dots, fore_colour aqua, back_colour red']
    for r, spec in enumerate(specs):
        st = xlwt.easyxf(spec)
        ws.write(r, 0, 'style %d' % (r + 1), st)
        ws.write(r, 1, (r + 1) * 1.5, st)
    wb.save(path)


def xfs(path):
    import xlrd
    book = xlrd.open_workbook(path, formatting_info=True)
    s = book.sheet_by_index(0)
    rgb = lambda i: book.colour_map.get(i)
    out = []
    for r in range(s.nrows):
        for c in range(s.ncols):
            if s.cell_type(r, c) in (xlrd.XL_CELL_EMPTY, xlrd.XL_CELL_BLANK):
                continue
            xf = book.xf_list[s.cell_xf_index(r, c)]
            a, p, b, g = xf.alignment, xf.protection, xf.border, xf.background
            sides = {}
            for k in ('left', 'right', 'top', 'bottom'):
                style = getattr(b, k + '_line_style')
                sides[k] = [style, rgb(getattr(b, k + '_colour_index')) if style else None]
            diag = [b.diag_down, b.diag_up, b.diag_line_style,
                    rgb(b.diag_colour_index) if b.diag_line_style else None]
            fill = [g.fill_pattern, rgb(g.pattern_colour_index) if g.fill_pattern else None]
            out.append([r, c, {'locked': p.cell_locked, 'hidden': p.formula_hidden, 'hor': a.hor_align,
                               'vert': a.vert_align, 'rot': a.rotation, 'wrap': a.text_wrapped,
                               'indent': a.indent_level, 'shrink': a.shrink_to_fit, 'borders': sides,
                               'diag': diag, 'fill': fill}])
    json.dump(out, sys.stdout, ensure_ascii=True, sort_keys=True)


def lo_xfs(path, out):
    import openpyxl
    os.makedirs(out, exist_ok=True)
    target = os.path.join(out, os.path.splitext(os.path.basename(path))[0] + '.xlsx')
    if os.path.exists(target):
        os.remove(target)
    soffice(out, ['--convert-to', 'xlsx:Calc MS Excel 2007 XML', '--outdir', out, path])
    ws = openpyxl.load_workbook(target).worksheets[0]
    found = []
    for row in ws.iter_rows():
        for c in row:
            if c.value is None:
                continue
            a, p, b, f = c.alignment, c.protection, c.border, c.fill
            side = lambda x: [x.style, x.color.rgb if x.style and x.color is not None else None]
            found.append([c.coordinate, a.horizontal, a.vertical, a.wrap_text, a.indent, a.text_rotation,
                          a.shrink_to_fit, p.locked, p.hidden, side(b.left), side(b.right), side(b.top),
                          side(b.bottom), side(b.diagonal), b.diagonalUp, b.diagonalDown, f.fill_type,
                          f.fgColor.rgb if f.fill_type else None])
    json.dump(found, sys.stdout, ensure_ascii=True)


def looks(path, out):
    import openpyxl
    import xlrd
    book = xlrd.open_workbook(path, formatting_info=True)
    rgb = lambda i: book.colour_map.get(i)  # noqa: E731
    cells = []
    for s in book.sheets():
        for r in range(s.nrows):
            for c in range(s.ncols):
                if s.cell_type(r, c) == xlrd.XL_CELL_EMPTY:
                    continue
                xf = book.xf_list[s.cell_xf_index(r, c)]
                f = book.font_list[xf.font_index]
                g = xf.background
                cells.append([s.name, r, c, xf.is_style, book.format_map[xf.format_key].format_str,
                              [f.name, f.height, f.weight, f.italic, f.underline_type, rgb(f.colour_index)],
                              [g.fill_pattern, rgb(g.pattern_colour_index) if g.fill_pattern else None]])
    styles = sorted([name, built_in, book.xf_list[xfx].is_style] for name, (built_in, xfx) in book.style_name_map.items())
    os.makedirs(out, exist_ok=True)
    target = os.path.join(out, os.path.splitext(os.path.basename(path))[0] + '.xlsx')
    if os.path.exists(target):
        os.remove(target)
    soffice(out, ['--convert-to', 'xlsx:Calc MS Excel 2007 XML', '--outdir', out, path])
    shown = []
    for ws in openpyxl.load_workbook(target).worksheets:
        for row in ws.iter_rows():
            for c in row:
                if c.value is None:
                    continue
                f, fi = c.font, c.fill
                colour = lambda x: x.rgb if x is not None and isinstance(x.rgb, str) else None  # noqa: E731
                shown.append([ws.title, c.coordinate, c.number_format,
                              [f.name, f.sz, bool(f.b), bool(f.i), f.u, colour(f.color)],
                              [fi.fill_type, colour(fi.fgColor) if fi.fill_type else None]])
    json.dump({'xlrd': cells, 'styles': styles, 'libreoffice': shown}, sys.stdout, ensure_ascii=True)


def names(path):
    import xlrd
    from xlrd.formula import oREF, oREL
    book = xlrd.open_workbook(path, formatting_info=True)
    out = []
    for n in book.name_obj_list:
        res = n.result
        if res is None:
            value = None
        elif res.kind in (oREF, oREL):
            value = [[r.shtxlo, r.shtxhi, r.rowxlo, r.rowxhi, r.colxlo, r.colxhi] for r in res.value]
        else:
            value = repr(res.value)
        out.append([n.name, n.scope, n.hidden, n.builtin, value])
    json.dump(out, sys.stdout, ensure_ascii=True)


def lo_names(path, out):
    """The defined names as LibreOffice keeps them: saved to .xlsx and read there."""
    import openpyxl
    os.makedirs(out, exist_ok=True)
    target = os.path.join(out, os.path.splitext(os.path.basename(path))[0] + '.xlsx')
    if os.path.exists(target):
        os.remove(target)
    soffice(out, ['--convert-to', 'xlsx:Calc MS Excel 2007 XML', '--outdir', out, path])
    wb = openpyxl.load_workbook(target)
    found = [[d.name, d.localSheetId, d.attr_text] for d in wb.defined_names.definedName]
    for i, ws in enumerate(wb.worksheets):
        if ws.print_area:
            found.append(['Print_Area', i, ws.print_area])
        if ws.print_title_rows:
            found.append(['Print_Titles', i, ws.print_title_rows])
    json.dump(sorted(found, key=lambda x: (x[0], str(x[1]))), sys.stdout, ensure_ascii=True)


def make_objects_source(path):
    """A workbook with what lives beside the cells: notes, a picture, a chart, page
    breaks, a conditional format, a validation, a hyperlink, a named style, a frozen pane."""
    import openpyxl
    from openpyxl.chart import BarChart, Reference
    from openpyxl.comments import Comment
    from openpyxl.drawing.image import Image
    from openpyxl.formatting.rule import CellIsRule
    from openpyxl.styles import Font, NamedStyle, PatternFill
    from openpyxl.worksheet.datavalidation import DataValidation
    from openpyxl.worksheet.pagebreak import Break
    from PIL import Image as PILImage
    wb = openpyxl.Workbook()
    ws = wb.active
    ws.title = 'Data'
    for r in range(1, 41):
        ws.cell(row=r, column=1, value='item %d' % r)
        ws.cell(row=r, column=2, value=r * 3)
    ws['A1'].comment = Comment('First note text', 'Ann Author')
    ws['B5'].comment = Comment('Second note, äöü', 'Bob Writer')
    ws.row_breaks.append(Break(id=10))
    ws.row_breaks.append(Break(id=25))
    ws.col_breaks.append(Break(id=1))
    ws.conditional_formatting.add('B1:B40', CellIsRule(operator='greaterThan', formula=['60'],
                                                       fill=PatternFill('solid', start_color='FFC7CE')))
    dv = DataValidation(type='whole', operator='between', formula1='1', formula2='200')
    dv.add('B1:B40')
    ws.add_data_validation(dv)
    ws['C1'] = 'link'
    ws['C1'].hyperlink = 'https://example.org/objects'
    ws.freeze_panes = 'B3'
    chart = BarChart()
    chart.add_data(Reference(ws, min_col=2, min_row=1, max_row=10))
    ws.add_chart(chart, 'E2')
    png = os.path.join(os.path.dirname(path), 'picture.png')
    PILImage.new('RGB', (40, 30), (200, 40, 40)).save(png)
    ws.add_image(Image(png), 'E20')
    style = NamedStyle(name='Quorlane Highlight', font=Font(bold=True, color='FF0000'))
    wb.add_named_style(style)
    ws['A2'].style = 'Quorlane Highlight'
    other = wb.create_sheet('Notes too')
    other['A1'] = 'x'
    other['B2'].comment = Comment('Note on the second sheet', 'Cy Third')
    wb.save(path)


def objects(path, out):
    import openpyxl
    import xlrd
    book = xlrd.open_workbook(path, formatting_info=True)
    os.makedirs(out, exist_ok=True)
    target = os.path.join(out, os.path.splitext(os.path.basename(path))[0] + '.xlsx')
    if os.path.exists(target):
        os.remove(target)
    soffice(out, ['--convert-to', 'xlsx:Calc MS Excel 2007 XML', '--outdir', out, path])
    wb = openpyxl.load_workbook(target)
    sheets = []
    for ws in wb.worksheets:
        notes = sorted([c.coordinate, c.comment.author, c.comment.text.strip()]
                       for row in ws.iter_rows() for c in row if c.comment)
        rules = sorted([str(cf.sqref), [r.type for r in cf.rules]] for cf in ws.conditional_formatting)
        dvs = sorted([str(d.sqref), d.type, d.formula1, d.formula2] for d in ws.data_validations.dataValidation)
        links = sorted([c.coordinate, c.hyperlink.target] for row in ws.iter_rows() for c in row if c.hyperlink)
        sheets.append({'name': ws.title, 'notes': notes, 'images': len(ws._images), 'charts': len(ws._charts),
                       'rowBreaks': [b.id for b in ws.row_breaks.brk], 'colBreaks': [b.id for b in ws.col_breaks.brk],
                       'cf': rules, 'dv': dvs, 'links': links, 'freeze': ws.freeze_panes})
    styles = sorted(n for n in wb.named_styles if not n.startswith('Excel') and n not in (
        'Normal', 'Comma', 'Currency', 'Percent', 'Comma [0]', 'Currency [0]'))
    palette = [book.colour_map.get(i) for i in range(8, 64)]
    # The notes as xlrd reads them from FILE itself, authors included.
    xlrd_notes = [sorted([r, c, n.author, n.text] for (r, c), n in book.sheet_by_index(i).cell_note_map.items())
                  for i in range(book.nsheets)]
    json.dump({'sheets': sheets, 'styles': styles, 'xlrdSheets': book.nsheets, 'palette': palette,
               'xlrdNotes': xlrd_notes}, sys.stdout,
              ensure_ascii=True, sort_keys=True)


def make(out):
    os.makedirs(out, exist_ok=True)
    obj = os.path.join(out, 'objects.xls')
    src = os.path.join(out, 'objects.xlsx')
    if not os.path.exists(src):
        make_objects_source(src)
    if not os.path.exists(obj):
        with tempfile.TemporaryDirectory() as d:
            soffice(out, ['--convert-to', 'xls:MS Excel 97', '--outdir', d, src])
            shutil.move(os.path.join(d, 'objects.xls'), obj)
    gobj = os.path.join(out, 'objects-gnumeric.xls')
    if not os.path.exists(gobj):
        subprocess.run(['ssconvert', '-T', 'Gnumeric_Excel:excel_biff8', os.path.join(out, 'objects.xlsx'), gobj],
                       check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=300)
    source = os.path.join(out, 'source.xlsx')
    if not os.path.exists(source):
        make_source(source)
    lo = os.path.join(out, 'libreoffice.xls')
    if not os.path.exists(lo):
        with tempfile.TemporaryDirectory() as d:
            soffice(out, ['--convert-to', 'xls:MS Excel 97', '--outdir', d, source])
            shutil.move(os.path.join(d, 'source.xls'), lo)
    gn = os.path.join(out, 'gnumeric.xls')
    if not os.path.exists(gn):
        subprocess.run(['ssconvert', '-T', 'Gnumeric_Excel:excel_biff8', source, gn], check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=300)
    g5 = os.path.join(out, 'gnumeric-biff5.xls')
    if not os.path.exists(g5):
        subprocess.run(['ssconvert', '-T', 'Gnumeric_Excel:excel_biff7', source, g5], check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=300)
    edges = os.path.join(out, 'edges.xls')
    if not os.path.exists(edges):
        import openpyxl
        wb = openpyxl.Workbook()
        ws = wb.active
        ws.title = 'Edges'
        for r in range(1, 65537):
            ws.cell(row=r, column=1, value=r)
        for c in range(2, 257):
            ws.cell(row=1, column=c, value='c%d' % c)
        src = os.path.join(out, 'edges.xlsx')
        wb.save(src)
        with tempfile.TemporaryDirectory() as d:
            soffice(out, ['--convert-to', 'xls:MS Excel 97', '--outdir', d, src])
            shutil.move(os.path.join(d, 'edges.xls'), edges)
    d1904 = os.path.join(out, 'date1904.xls')
    if not os.path.exists(d1904):
        import openpyxl
        from openpyxl.utils.datetime import CALENDAR_MAC_1904
        wb = openpyxl.Workbook()
        wb.epoch = CALENDAR_MAC_1904
        ws = wb.active
        ws.title = '1904'
        ws['A1'] = datetime.datetime(2024, 2, 29, 13, 45)
        ws['A1'].number_format = 'yyyy-mm-dd hh:mm'
        ws['A2'] = datetime.datetime(1904, 1, 2)
        ws['A2'].number_format = 'yyyy-mm-dd'
        src = os.path.join(out, 'date1904.xlsx')
        wb.save(src)
        with tempfile.TemporaryDirectory() as d:
            soffice(out, ['--convert-to', 'xls:MS Excel 97', '--outdir', d, src])
            shutil.move(os.path.join(d, 'date1904.xls'), d1904)
    xw = os.path.join(out, 'xlwt.xls')
    if not os.path.exists(xw):
        make_xlwt(xw)
    names_src = os.path.join(out, 'names.xlsx')
    if not os.path.exists(names_src):
        make_names_source(names_src)
    nx = os.path.join(out, 'names.xls')
    if not os.path.exists(nx):
        with tempfile.TemporaryDirectory() as d:
            soffice(out, ['--convert-to', 'xls:MS Excel 97', '--outdir', d, names_src])
            shutil.move(os.path.join(d, 'names.xls'), nx)
    ng = os.path.join(out, 'names-gnumeric.xls')
    if not os.path.exists(ng):
        subprocess.run(['ssconvert', '-T', 'Gnumeric_Excel:excel_biff8', names_src, ng], check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=300)
    styles_src = os.path.join(out, 'styles.xlsx')
    if not os.path.exists(styles_src):
        make_styles(styles_src)
    sx = os.path.join(out, 'styles.xls')
    if not os.path.exists(sx):
        with tempfile.TemporaryDirectory() as d:
            soffice(out, ['--convert-to', 'xls:MS Excel 97', '--outdir', d, styles_src])
            shutil.move(os.path.join(d, 'styles.xls'), sx)
    sw = os.path.join(out, 'styles-xlwt.xls')
    if not os.path.exists(sw):
        make_xlwt_styles(sw)
    enc = os.path.join(out, 'encrypted.xls')
    if not os.path.exists(enc):
        encrypted(out, source, enc)


def dump(path):
    import xlrd
    book = xlrd.open_workbook(path, formatting_info=True)
    sheets = []
    for s in book.sheets():
        cells = []
        for r in range(s.nrows):
            for c in range(s.ncols):
                cell = s.cell(r, c)
                if cell.ctype in (xlrd.XL_CELL_EMPTY, xlrd.XL_CELL_BLANK):
                    continue
                fmt = book.format_map[book.xf_list[cell.xf_index].format_key]
                value = repr(cell.value) if cell.ctype in (xlrd.XL_CELL_NUMBER, xlrd.XL_CELL_DATE) else cell.value
                kind = {1: 'text', 2: 'number', 3: 'number', 4: 'boolean', 5: 'error'}[cell.ctype]
                if kind == 'boolean':
                    value = bool(cell.value)
                cells.append([r, c, kind, value, fmt.format_str if fmt.format_key >= 164 else ''])
        links = ['%d,%d %s' % (h.frowx, h.fcolx, h.url_or_path) for h in s.hyperlink_list]
        sheets.append({'name': s.name, 'visibility': s.visibility, 'cells': cells, 'hyperlinks': links,
                       'merged': [list(m) for m in s.merged_cells]})
    json.dump({'datemode': book.datemode, 'sheets': sheets}, sys.stdout, ensure_ascii=True)


def to_csv(tool, path, out):
    os.makedirs(out, exist_ok=True)
    target = os.path.join(out, os.path.splitext(os.path.basename(path))[0] + '.csv')
    if os.path.exists(target):
        os.remove(target)
    if tool == 'libreoffice':
        soffice(out, ['--convert-to', 'csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,true,false',
                      '--outdir', out, path])
    else:
        subprocess.run(['ssconvert', '-T', 'Gnumeric_stf:stf_assistant', '-O', 'separator=, format=preserve',
                        path, target], check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=300)
    with open(target, encoding='utf-8') as f:
        sys.stdout.write(f.read())


if __name__ == '__main__':
    cmd = sys.argv[1]
    if cmd == 'make':
        make(sys.argv[2])
    elif cmd == 'dump':
        dump(sys.argv[2])
    elif cmd == 'objects':
        objects(sys.argv[2], sys.argv[3])
    elif cmd == 'loxfs':
        lo_xfs(sys.argv[2], sys.argv[3])
    elif cmd == 'looks':
        looks(sys.argv[2], sys.argv[3])
    elif cmd == 'xfs':
        xfs(sys.argv[2])
    elif cmd == 'names':
        names(sys.argv[2])
    elif cmd == 'lonames':
        lo_names(sys.argv[2], sys.argv[3])
    elif cmd == 'csvpw':
        csv_with_password(sys.argv[2], sys.argv[3], sys.argv[4])
    elif cmd == 'opens':
        opens_with_password(sys.argv[2], sys.argv[3], sys.argv[4])
    elif cmd == 'csv':
        to_csv(sys.argv[2], sys.argv[3], sys.argv[4])
    else:
        raise SystemExit(__doc__)
