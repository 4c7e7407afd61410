"""The defined names, merged cells, hyperlinks, validations, conditional
formats and filters of a workbook as JSON, read by openpyxl (or xlrd for
.xls), optionally after LibreOffice opened the workbook and saved it again.

  wrapper_check.py read FILE            openpyxl (.xlsx) or xlrd (.xls)
  wrapper_check.py lo FILE OUTDIR       LibreOffice converts FILE to .xlsx in OUTDIR first
  wrapper_check.py make OUTDIR          a workbook with such items from openpyxl (items.xlsx)
                                        and the same saved by LibreOffice (lo/items.xlsx)
"""
import json
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'support'))
import peers  # noqa: E402

color = peers.rgb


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
    for n in book.name_obj_list:
        key = n.name if n.scope < 0 else book.sheet_by_index(n.scope).name + '!' + n.name
        try:
            text = n.formula_text
        except Exception:
            text = None
        names[key] = text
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
    return {'names': names, 'sheets': sheets}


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
    peers.soffice_in(outdir, ['--convert-to', 'xlsx', '--outdir', sub, path])
    return path


def main(argv):
    if argv[1] == 'make':
        sys.stdout.write(make(argv[2]))
        return
    if argv[1] == 'read':
        path = argv[2]
    elif argv[1] == 'lo':
        path = peers.libreoffice_xlsx(argv[2], argv[3])
    else:
        raise SystemExit(__doc__)
    result = read_xls(path) if path.lower().endswith('.xls') else read_xlsx(path)
    json.dump(result, sys.stdout, default=str)


if __name__ == '__main__':
    main(sys.argv)
