#!/usr/bin/python3
"""Workbooks for the element round trip, made by other programs.

  make OUT GROUP   write OUT/<name>.xlsx (GROUP fast: LibreOffice, Gnumeric, openpyxl,
                   xlsxwriter and feature workbooks; slow: exceljs and SheetJS)
  list GROUP       the names of the group's workbooks, one a line
"""
import datetime, hashlib, os, shutil, subprocess, sys, tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, '..', 'package'))
import peer_workbooks  # noqa: E402

FEATURES = ['openpyxl_views', 'openpyxl_print', 'openpyxl_filters', 'openpyxl_rules',
            'openpyxl_comments', 'openpyxl_protect', 'xlsxwriter_tables', 'xlsxwriter_rules',
            'xlsxwriter_views', 'xlsxwriter_rich', 'xlsxwriter_chartsheet']
# The feature workbooks saved again by LibreOffice and Gnumeric, in their own forms.
RESAVED = ['libreoffice_views', 'libreoffice_rules', 'libreoffice_filters', 'libreoffice_comments',
           'libreoffice_tables', 'libreoffice_print', 'gnumeric_views', 'gnumeric_rules', 'gnumeric_comments']
RESAVED_FROM = {'views': 'xlsxwriter_views', 'rules': 'openpyxl_rules', 'filters': 'openpyxl_filters',
                'comments': 'xlsxwriter_rich', 'tables': 'xlsxwriter_tables', 'print': 'openpyxl_print'}
FAST = ['openpyxl', 'xlsxwriter', 'gnumeric', 'libreoffice'] + FEATURES + RESAVED
SLOW = ['exceljs', 'sheetjs']


def openpyxl_book(name, target):
    import openpyxl
    from openpyxl.comments import Comment
    from openpyxl.formatting.rule import CellIsRule, ColorScaleRule, DataBarRule, FormulaRule, IconSetRule
    from openpyxl.styles import Alignment, Border, Font, PatternFill, Protection, Side, GradientFill
    from openpyxl.worksheet.datavalidation import DataValidation
    wb = openpyxl.Workbook()
    ws = wb.active
    ws.title = 'First'
    for r in range(1, 21):
        ws.append([r, 'text %d' % r, r * 1.5, datetime.date(2024, 1, r), r % 2 == 0, '=A%d*2' % r])
    if name == 'openpyxl_views':
        ws.freeze_panes = 'B3'
        ws.sheet_view.zoomScale = 85
        ws.sheet_view.showGridLines = False
        ws.sheet_properties.tabColor = 'FF8800'
        ws.column_dimensions['B'].width = 30
        ws.column_dimensions['C'].hidden = True
        ws.row_dimensions[4].height = 33.5
        ws.row_dimensions[5].hidden = True
        ws.merge_cells('H1:J3')
        ws['B2'].font = Font(name='Arial', size=14, bold=True, italic=True, underline='double', color='FF0000')
        ws['B3'].fill = PatternFill('solid', fgColor='DDEEFF')
        ws['B4'].fill = GradientFill(stop=('000000', 'FFFFFF'), degree=45)
        ws['B5'].border = Border(left=Side('thin'), right=Side('dashed', color='00FF00'), diagonal=Side('thick'), diagonalUp=True)
        ws['B6'].alignment = Alignment(horizontal='center', vertical='top', wrap_text=True, text_rotation=45, indent=1)
        ws['C2'].number_format = '0.000%'
        ws['D2'].number_format = 'yyyy-mm-dd hh:mm'
        ws['B7'].hyperlink = 'https://example.org/x?a=1&b=2'
        ws['B8'].hyperlink = '#First!A1'
        s2 = wb.create_sheet('Second')
        s2.sheet_view.selection[0].activeCell = 'C4'
        s2.sheet_view.selection[0].sqref = 'C4:D6 F8'
        s2.sheet_state = 'hidden'
        s2['A1'] = 'x'
        s3 = wb.create_sheet('Split')
        s3.sheet_view.pane = None
        s3['A1'] = 1
        from openpyxl.worksheet.views import Pane
        s3.sheet_view.pane = Pane(xSplit=2000, ySplit=1500, topLeftCell='D5', activePane='bottomRight', state='split')
        from openpyxl.workbook.defined_name import DefinedName
        wb.defined_names.append(DefinedName('Total', attr_text='First!$A$1:$A$20'))
        wb.defined_names.append(DefinedName('Local', localSheetId=0, attr_text='First!$B$2'))
    elif name == 'openpyxl_print':
        ws.print_options.gridLines = True
        ws.print_options.horizontalCentered = True
        ws.page_setup.orientation = 'landscape'
        ws.page_setup.paperSize = ws.PAPERSIZE_A4
        ws.page_setup.fitToWidth = 1
        ws.sheet_properties.pageSetUpPr.fitToPage = True
        ws.page_margins.left = 0.25
        ws.page_margins.top = 1.1
        ws.oddHeader.left.text = 'Left & more'
        ws.oddHeader.center.text = '&[Page] of &N'
        ws.oddFooter.right.text = 'Footer'
        ws.print_title_rows = '1:2'
        ws.print_area = 'A1:F20'
        from openpyxl.worksheet.pagebreak import Break
        ws.row_breaks.append(Break(id=10))
        ws.col_breaks.append(Break(id=3))
    elif name == 'openpyxl_filters':
        ws.auto_filter.ref = 'A1:F20'
        ws.auto_filter.add_filter_column(1, ['text 1', 'text 2'])
        ws.auto_filter.add_sort_condition('C2:C20', descending=True)
        from openpyxl.worksheet.filters import CustomFilter, CustomFilters, FilterColumn, Top10, DynamicFilter
        ws.auto_filter.filterColumn.append(FilterColumn(colId=2, customFilters=CustomFilters(_and=True, customFilter=[
            CustomFilter(operator='greaterThan', val='3'), CustomFilter(operator='lessThan', val='20')])))
        ws.auto_filter.filterColumn.append(FilterColumn(colId=0, top10=Top10(top=True, percent=False, val=5)))
        ws.auto_filter.filterColumn.append(FilterColumn(colId=3, dynamicFilter=DynamicFilter(type='thisMonth')))
    elif name == 'openpyxl_rules':
        ws.conditional_formatting.add('A1:A20', CellIsRule(operator='between', formula=['2', '8'], fill=PatternFill('solid', bgColor='FFC7CE'), font=Font(color='9C0006')))
        ws.conditional_formatting.add('C1:C20', ColorScaleRule(start_type='min', start_color='F8696B', mid_type='percentile', mid_value=50, mid_color='FFEB84', end_type='max', end_color='63BE7B'))
        ws.conditional_formatting.add('A1:A20', DataBarRule(start_type='min', end_type='max', color='638EC6', showValue=True))
        ws.conditional_formatting.add('C1:C20', IconSetRule('3TrafficLights1', 'percent', [0, 33, 67]))
        ws.conditional_formatting.add('B1:B20', FormulaRule(formula=['LEN(B1)>6'], font=Font(bold=True), border=Border(bottom=Side('thin'))))
        dv = DataValidation(type='list', formula1='"Dog,Cat,Bat"', allow_blank=True, showErrorMessage=True, errorTitle='Bad', error='Pick one', promptTitle='Pick', prompt='A pet')
        ws.add_data_validation(dv)
        dv.add('G1:G10')
        dv2 = DataValidation(type='whole', operator='between', formula1='1', formula2='10', errorStyle='warning')
        ws.add_data_validation(dv2)
        dv2.add('H1:H10')
        dv2.add('J1:J3')
    elif name == 'openpyxl_comments':
        ws['A1'].comment = Comment('First note\nwith two lines', 'Ann')
        ws['B5'].comment = Comment('Second <note> & more', 'Bob')
        ws['C9'].comment = Comment('Third', 'Ann')
        s2 = wb.create_sheet('Notes2')
        s2['D4'] = 'y'
        s2['D4'].comment = Comment('Other sheet', 'Cy')
    elif name == 'openpyxl_protect':
        ws.protection.sheet = True
        ws.protection.password = 'secret'
        ws.protection.formatCells = False
        ws.protection.insertRows = False
        ws['A2'].protection = Protection(locked=False, hidden=True)
        wb.security.lockStructure = True
        wb.security.workbookPassword = 'book'
        wb.calculation.fullCalcOnLoad = True
    wb.save(target)


def xlsxwriter_book(name, target):
    import xlsxwriter
    wb = xlsxwriter.Workbook(target)
    ws = wb.add_worksheet('Main')
    bold = wb.add_format({'bold': True, 'font_color': 'red', 'bg_color': '#CCFFCC', 'border': 2, 'num_format': '#,##0.00'})
    for r in range(20):
        ws.write_row(r, 0, [r, 'name %d' % (r % 5), r * 2.25, r % 3 == 0])
        ws.write_formula(r, 4, '=A%d+C%d' % (r + 1, r + 1), None, r + r * 2.25)
    ws.write_datetime(21, 0, datetime.datetime(2023, 5, 6, 7, 8, 9), wb.add_format({'num_format': 'dd/mm/yy hh:mm'}))
    ws.write(22, 0, 'bold', bold)
    if name == 'xlsxwriter_tables':
        ws.add_table('G1:J6', {'name': 'People', 'style': 'Table Style Medium 9', 'total_row': True,
                               'columns': [{'header': 'Id', 'total_string': 'Sum'}, {'header': 'Name'},
                                           {'header': 'Score', 'total_function': 'sum'},
                                           {'header': 'Calc', 'formula': '=[@Score]*2'}]})
        ws.add_table('L2:M8', {'autofilter': False, 'banded_rows': False, 'first_column': True, 'header_row': True})
        ws2 = wb.add_worksheet('Other')
        ws2.add_table('B2:D5', {'name': 'Second', 'columns': [{'header': 'A'}, {'header': 'B & C'}, {'header': 'D'}]})
        ws.write_array_formula('O1:O3', '{=A1:A3*2}')
        ws.write_dynamic_array_formula('P1:P3', '=LEN(B1:B3)')
    elif name == 'xlsxwriter_rules':
        ws.conditional_format('A1:A20', {'type': 'cell', 'criteria': '>=', 'value': 5, 'format': bold})
        ws.conditional_format('C1:C20', {'type': '3_color_scale'})
        ws.conditional_format('C1:C20', {'type': 'data_bar', 'bar_color': '#63C384'})
        ws.conditional_format('A1:A20', {'type': 'icon_set', 'icon_style': '4_arrows'})
        ws.conditional_format('B1:B20', {'type': 'text', 'criteria': 'containing', 'value': 'name 1', 'format': bold})
        ws.conditional_format('A1:A20', {'type': 'top', 'value': 3, 'format': bold})
        ws.conditional_format('A1:A20', {'type': 'average', 'criteria': 'below', 'format': bold})
        ws.conditional_format('A1:A20', {'type': 'duplicate', 'format': bold})
        ws.conditional_format('B1:B20', {'type': 'blanks', 'format': bold})
        ws.conditional_format('A1:D20', {'type': 'formula', 'criteria': '=$A1>10', 'format': bold, 'stop_if_true': True})
        ws.conditional_format('F1:F20', {'type': 'time_period', 'criteria': 'yesterday', 'format': bold})
        ws.data_validation('G1:G10', {'validate': 'integer', 'criteria': '>', 'value': 3, 'input_title': 'In', 'input_message': 'More than 3'})
        ws.data_validation('H1', {'validate': 'list', 'source': ['a', 'b', 'c'], 'dropdown': False})
        ws.data_validation('I1:I4', {'validate': 'date', 'criteria': 'between', 'minimum': datetime.date(2020, 1, 1), 'maximum': datetime.date(2021, 1, 1), 'error_type': 'information'})
        ws.data_validation('J1', {'validate': 'length', 'criteria': '<', 'value': 10, 'ignore_blank': False})
        ws.data_validation('K1', {'validate': 'custom', 'value': '=ISTEXT(K1)'})
    elif name == 'xlsxwriter_views':
        ws.freeze_panes(2, 1)
        ws.set_zoom(120)
        ws.set_tab_color('#FF9900')
        ws.hide_gridlines(2)
        ws.set_column('B:C', 22, bold)
        ws.set_column('F:H', None, None, {'hidden': True, 'level': 1})
        ws.set_row(3, 30, None, {'level': 1, 'collapsed': False})
        ws.set_row(5, None, None, {'hidden': True})
        ws.outline_settings(True, False, True, False)
        ws.merge_range('G10:I12', 'Merged', bold)
        ws.write_url('A25', 'https://example.com/page?q=1', string='Link', tip='A tip')
        ws.write_url('A26', 'internal:Second!B2')
        ws.set_landscape()
        ws.set_paper(9)
        ws.set_margins(0.5, 0.5, 0.75, 0.75)
        ws.set_header('&L&"Arial,Bold"Left&CPage &P of &N', {'margin': 0.4})
        ws.set_footer('&RRight', {'align_with_margins': False})
        ws.repeat_rows(0)
        ws.print_area('A1:E20')
        ws.fit_to_pages(1, 0)
        ws.set_h_pagebreaks([10, 15])
        ws.set_v_pagebreaks([3])
        ws.print_row_col_headers()
        ws.set_selection('C4:D6')
        ws.protect('pw', {'sort': True, 'autofilter': True})
        ws.autofilter('A1:D20')
        ws.filter_column('A', 'x > 2 and x < 10')
        ws.filter_column_list('B', ['name 1', 'name 2'])
        second = wb.add_worksheet('Second')
        second.split_panes(30, 20)
        second.right_to_left()
        second.hide_zero()
        second.set_default_row(18, True)
        second.set_page_view()
        second.write('B2', 'hello')
        third = wb.add_worksheet('Third')
        third.hide()
        third.activate()
        wb.define_name('Rate', '=0.05')
        wb.define_name('Main!Local', '=Main!$A$1:$A$4')
        wb.set_properties({'title': 'Views', 'author': 'Tester'})
        wb.set_calc_mode('manual')
        wb.set_size(1200, 800)
    elif name == 'xlsxwriter_rich':
        red = wb.add_format({'color': 'red', 'underline': 1})
        ital = wb.add_format({'italic': True, 'font_name': 'Courier New', 'font_size': 9, 'font_script': 1})
        ws.write_rich_string('G1', 'plain ', red, 'red ', ital, 'italic', ' end')
        ws.write_rich_string('G2', ital, '  leading blanks', ' and trailing  ')
        ws.write('G3', 'line one\nline two')
        ws.write('G4', 'ctrl \x01 char _x0041_ kept')
        ws.write_comment('A1', 'A comment\nsecond line', {'author': 'Zed', 'visible': True})
        ws.write_comment('C3', 'Another', {'author': 'Ann'})
        fmt = wb.add_format({'font_strikeout': True, 'font_outline': True, 'font_shadow': True, 'align': 'justify', 'shrink': True, 'rotation': 90, 'locked': False, 'hidden': True, 'pattern': 5, 'fg_color': 'navy', 'bg_color': 'yellow', 'diag_type': 3, 'diag_border': 7, 'left': 5, 'left_color': 'purple'})
        ws.write('H5', 'styled', fmt)
    elif name == 'xlsxwriter_chartsheet':
        chart = wb.add_chart({'type': 'column'})
        chart.add_series({'values': '=Main!$A$1:$A$10'})
        cs = wb.add_chartsheet('Chart')
        cs.set_chart(chart)
        cs.set_zoom(90)
        cs.set_tab_color('green')
        cs.protect()
        cs.set_landscape()
        cs.set_header('&CHeader')
    wb.close()


def resave(names, out):
    """Saves feature workbooks again with LibreOffice (one run for all) and Gnumeric."""
    with tempfile.TemporaryDirectory() as t:
        outdir = os.path.join(t, 'out')
        os.makedirs(outdir)
        lo = []
        for name in names:
            producer, feature = name.split('_', 1)
            copy = os.path.join(t, name + '.xlsx')
            shutil.copy(os.path.join(out, RESAVED_FROM[feature] + '.xlsx'), copy)
            if producer == 'libreoffice':
                lo.append(copy)
            else:
                subprocess.run(['ssconvert', copy, os.path.join(out, name + '.xlsx')], check=True,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        if lo:
            peer_workbooks.soffice(out, ['--convert-to', 'xlsx:Calc MS Excel 2007 XML', '--outdir', outdir, *lo])
            for copy in lo:
                shutil.move(os.path.join(outdir, os.path.basename(copy)), os.path.join(out, os.path.basename(copy)))


def make(out, group):
    os.makedirs(out, exist_ok=True)
    stamp = hashlib.sha1(open(__file__, 'rb').read() + open(peer_workbooks.__file__, 'rb').read()).hexdigest()
    todo = []
    for p in FAST if group == 'fast' else SLOW:
        target = os.path.join(out, p + '.xlsx')
        mark = target + '.stamp'
        if not (os.path.exists(target) and os.path.exists(mark) and open(mark).read() == stamp):
            todo.append(p)
    # The resaved workbooks come last: they start from the feature workbooks.
    for p in [p for p in todo if p not in RESAVED] + [None] + [p for p in todo if p in RESAVED]:
        if p is None:
            resave([p for p in todo if p in RESAVED], out)
            continue
        target = os.path.join(out, p + '.xlsx')
        if p in RESAVED:
            pass
        elif p.startswith('openpyxl_'):
            openpyxl_book(p, target)
        elif p.startswith('xlsxwriter_'):
            xlsxwriter_book(p, target)
        else:
            peer_workbooks.make_one(p, out, target)
        with open(target + '.stamp', 'w') as f:
            f.write(stamp)


if __name__ == '__main__':
    if len(sys.argv) == 4 and sys.argv[1] == 'make':
        make(sys.argv[2], sys.argv[3])
    elif len(sys.argv) == 3 and sys.argv[1] == 'list':
        print('\n'.join(FAST if sys.argv[2] == 'fast' else SLOW))
    else:
        raise SystemExit(__doc__)
