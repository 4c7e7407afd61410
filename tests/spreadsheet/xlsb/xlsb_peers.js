// Writes binary workbooks with the npm "xlsx" package (SheetJS) into the
// folder argv[2] and, beside each NAME.xlsb, NAME.json: the workbook as SheetJS
// reads it back. Date cells carry "d", their text in the fixed forms the
// reader gives the short date, time and date-time formats ("yyyy-mm-dd",
// "hh:mm:ss", "yyyy-mm-dd hh:mm:ss", a whole date-time as a date), else as the
// cell's own format shows it.
const fs = require('fs');
const path = require('path');
const X = require('xlsx');
const out = process.argv[2];
fs.mkdirSync(out, {recursive: true});

const day = (y, m, d) => new Date(Date.UTC(y, m - 1, d));
const longText = 'Long ' + 'abcdefghij'.repeat(3276);  // 32765 characters
const nonBmp = '\u{1F600} smile \u{1D11E} clef \u00E9\u00E8 \u4E2D\u6587';

function data() {
  const ws = X.utils.aoa_to_sheet([
    ['id', 'name', 'amount', 'when', 'flag', 'note'],
    [1, 'plain', 0.1, day(2024, 1, 15), true, 'a, "quoted" text'],
    [2, nonBmp, 1 / 3, day(1900, 3, 1), false, 'two\nlines'],
    [3, longText, -1e-7, day(2099, 12, 31), true, ''],
    [],
    [5, null, 1e21, null, null, 'after an empty row'],
    [6, 'big', 123456789012345680, day(1999, 12, 31), false, null],
    [7, 'exact', 9007199254740993, null, null, 'x'],
    [8, 'neg', -1234.5678, null, true, null],
    [9, 'tiny', 1.5e-300, null, null, null],
    [10, 'ints', 1e15, null, null, null],
  ], {cellDates: true});
  // Errors by their codes: #DIV/0!, #N/A, #REF!, #VALUE!, #NAME?, #NUM!, #NULL!.
  const errors = [0x07, 0x2A, 0x17, 0x0F, 0x1D, 0x24, 0x00];
  errors.forEach((e, i) => { ws[X.utils.encode_cell({r: 12 + i, c: 2})] = {t: 'e', v: e}; });
  // Date and time formats of their own.
  const own = [
    ['yyyy-mm-dd hh:mm', 45306.5], ['hh:mm:ss', 0.75], ['d-mmm-yyyy', 45306], ['h:mm', 0.25],
    ['m/d/yy h:mm', 45306.25], ['m/d/yy h:mm', 45307], ['[h]:mm:ss', 1.5], ['0.00%', 0.125], ['#,##0.00', 1234567.891],
  ];
  own.forEach(([z, v], i) => { ws[X.utils.encode_cell({r: 12 + i, c: 3})] = {t: 'n', v, z}; });
  ws['!ref'] = 'A1:F21';
  return ws;
}

function book() {
  const wb = X.utils.book_new();
  X.utils.book_append_sheet(wb, data(), 'Data');
  X.utils.book_append_sheet(wb, X.utils.aoa_to_sheet([
    ['c1', 'c2', 'c3', 'c4', 'c5', 'c6', 'c7', 'c8', 'c9', 'c10'],
    [1, 2, 3, 4, 5, 6, 7, 8, 9, 10],
    ['x', null, null, null, null, null, null, null, null, 'end'],
  ]), 'Wide Sheet');
  X.utils.book_append_sheet(wb, X.utils.aoa_to_sheet([['only'], [42]]), 'Narrow');
  X.utils.book_append_sheet(wb, {'!ref': 'A1:A1'}, 'Empty');
  const lower = {};
  lower['C3'] = {t: 's', v: 'starts at C3'};
  lower['D4'] = {t: 'n', v: 7};
  lower['!ref'] = 'C3:D4';
  X.utils.book_append_sheet(wb, lower, 'Lower');
  return wb;
}

// Only strings, whole numbers and booleans: shown alike by every reader.
function simple() {
  const wb = X.utils.book_new();
  X.utils.book_append_sheet(wb, X.utils.aoa_to_sheet([
    ['id', 'name', 'flag'], [1, 'one', true], [2, nonBmp, false], [3, 'a, "b"', true], [], [5, 'after gap', false],
  ]), 'First');
  X.utils.book_append_sheet(wb, X.utils.aoa_to_sheet([['k', 'v', 'w', 'x'], [10, 'ten', 'more', -4]]), 'Second');
  return wb;
}

function fixedDate(z, v) {
  if (z === 'm/d/yy' || z === 14) return X.SSF.format('yyyy-mm-dd', v);
  if (z === 'h:mm' || z === 20) return X.SSF.format('hh:mm:ss', v);
  if (z === 'm/d/yy h:mm' || z === 22)
    return X.SSF.format(v === Math.floor(v) ? 'yyyy-mm-dd' : 'yyyy-mm-dd hh:mm:ss', v);
  return X.SSF.format(z, v);
}

function dump(file) {
  const b = X.readFile(file, {cellNF: true});
  const sheets = b.SheetNames.map((name) => {
    const s = b.Sheets[name];
    const cells = Object.keys(s).filter((k) => k[0] !== '!').map((k) => {
      const c = s[k];
      const a = X.utils.decode_cell(k);
      const cell = {r: a.r, c: a.c, t: c.t, v: c.v, w: c.w};
      if (c.t === 'n' && c.z && X.SSF.is_date(c.z)) cell.d = fixedDate(c.z, c.v);
      return cell;
    });
    return {name, cells, csv: X.utils.sheet_to_csv(s)};
  });
  fs.writeFileSync(file.replace(/\.xlsb$/, '.json'), JSON.stringify({sheets}));
}

const books = [
  ['inline', book(), {}],
  ['shared', book(), {bookSST: true}],
  ['simple', simple(), {}],
];
for (const [name, wb, opts] of books) {
  const file = path.join(out, name + '.xlsb');
  X.writeFile(wb, file, Object.assign({bookType: 'xlsb'}, opts));
  dump(file);
  if (name === 'simple') X.writeFile(wb, path.join(out, name + '.xlsx'), {bookType: 'xlsx'});
}
