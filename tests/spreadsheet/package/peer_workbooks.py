#!/usr/bin/python3
"""Workbooks made by other programs, and what other programs see in packages.

  make OUT GROUP          write OUT/<producer>.xlsx from the source CSV (GROUP: fast or slow);
                          files already made by this script version are kept
  dump FILE               JSON: zip entries, relationships, content types and the
                          element events of every XML part, as zipfile and xml.etree see them
  values PEER FILE...     JSON: the first sheet's cells of each file as PEER reads them
"""
import csv, hashlib, json, os, shutil, subprocess, sys, tempfile, zipfile
import xml.etree.ElementTree as ET

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, '..', '..', 'support'))
import peers  # noqa: E402

SOURCE = os.path.join(HERE, '..', '..', 'data', 'spreadsheet', 'peer_source.csv')
FAST = ['openpyxl', 'xlsxwriter', 'gnumeric', 'libreoffice']
SLOW = ['exceljs', 'sheetjs']


def rows():
    with open(SOURCE, newline='', encoding='utf-8') as f:
        out = []
        for r in csv.reader(f):
            cells = []
            for v in r:
                try:
                    cells.append(int(v))
                except ValueError:
                    try:
                        cells.append(float(v))
                    except ValueError:
                        cells.append(v if v != '' else None)
            out.append(cells)
        return out


def node(out, script, *args):
    return subprocess.run(['node', '-e', script, *args], check=True, env=peers.node_env(), capture_output=True,
                          text=True).stdout


soffice = peers.soffice_in


def make_one(producer, out, target):
    data = rows()
    if producer == 'openpyxl':
        import openpyxl
        wb = openpyxl.Workbook()
        ws = wb.active
        ws.title = 'Data'
        for r in data:
            ws.append(r)
        wb.save(target)
    elif producer == 'xlsxwriter':
        import xlsxwriter
        wb = xlsxwriter.Workbook(target)
        ws = wb.add_worksheet('Data')
        for i, r in enumerate(data):
            for j, v in enumerate(r):
                if v is not None:
                    ws.write(i, j, v)
        wb.close()
    elif producer == 'gnumeric':
        subprocess.run(['ssconvert', SOURCE, target], check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    elif producer == 'libreoffice':
        with tempfile.TemporaryDirectory() as t:
            shutil.copy(SOURCE, os.path.join(t, 'libreoffice.csv'))
            soffice(out, ['--convert-to', 'xlsx', '--outdir', t, os.path.join(t, 'libreoffice.csv')])
            shutil.move(os.path.join(t, 'libreoffice.xlsx'), target)
    elif producer == 'exceljs':
        node(out, """
const ExcelJS = require('exceljs');
const rows = JSON.parse(process.argv[1]);
const wb = new ExcelJS.Workbook();
const ws = wb.addWorksheet('Data');
for (const r of rows) ws.addRow(r);
wb.xlsx.writeFile(process.argv[2]).catch(e => { console.error(e); process.exit(1); });
""", json.dumps(data), target)
    elif producer == 'sheetjs':
        node(out, """
const XLSX = require('xlsx');
const rows = JSON.parse(process.argv[1]);
const wb = XLSX.utils.book_new();
XLSX.utils.book_append_sheet(wb, XLSX.utils.aoa_to_sheet(rows), 'Data');
XLSX.writeFile(wb, process.argv[2]);
""", json.dumps(data), target)
    else:
        raise SystemExit('unknown producer ' + producer)


def make(out, group):
    os.makedirs(out, exist_ok=True)
    stamp = hashlib.sha1(open(__file__, 'rb').read() + open(SOURCE, 'rb').read()).hexdigest()
    for p in FAST if group == 'fast' else SLOW:
        target = os.path.join(out, p + '.xlsx')
        mark = target + '.stamp'
        if os.path.exists(target) and os.path.exists(mark) and open(mark).read() == stamp:
            continue
        make_one(p, out, target)
        with open(mark, 'w') as f:
            f.write(stamp)


def esc(s):
    return s.replace('\\', '\\\\').replace('\n', '\\n').replace('\r', '\\r')


def events(elem, out):
    tag = elem.tag if elem.tag.startswith('{') else '{}' + elem.tag
    out.append('S ' + tag)
    for k in sorted(elem.attrib, key=lambda k: k if k.startswith('{') else '{}' + k):
        name = k if k.startswith('{') else '{}' + k
        out.append('A ' + name + '=' + esc(elem.attrib[k]))
    if elem.text:
        out.append('T ' + esc(elem.text))
    for c in elem:
        events(c, out)
    out.append('E')


def dump(path):
    z = zipfile.ZipFile(path)
    result = {'entries': {}, 'rels': {}, 'defaults': {}, 'overrides': {}, 'events': {}}
    for info in z.infolist():
        result['entries'][info.filename] = {'size': info.file_size, 'crc': info.CRC}
        data = z.read(info.filename)
        if info.filename.endswith('.xml') or info.filename.endswith('.rels'):
            root = ET.fromstring(data)
            ev = []
            events(root, ev)
            result['events'][info.filename] = '\n'.join(ev) + '\n'
        if info.filename.endswith('.rels'):
            rels = []
            for r in ET.fromstring(data):
                rels.append([r.get('Id'), r.get('Type'), r.get('Target'), r.get('TargetMode') or ''])
            result['rels'][info.filename] = rels
    ct = ET.fromstring(z.read('[Content_Types].xml'))
    for e in ct:
        if e.tag.endswith('Default'):
            result['defaults'][e.get('Extension')] = e.get('ContentType')
        else:
            result['overrides'][e.get('PartName')] = e.get('ContentType')
    json.dump(result, sys.stdout)


def norm(v):
    if v is None:
        return ''
    if isinstance(v, bool):
        return str(v)
    if isinstance(v, float) and v.is_integer():
        v = int(v)
    return str(v)


def values(peer, files):
    result = {}
    if peer == 'openpyxl':
        import openpyxl
        for f in files:
            ws = openpyxl.load_workbook(f, read_only=True).worksheets[0]
            result[f] = [[norm(c) for c in r] for r in ws.iter_rows(values_only=True)]
    elif peer in ('libreoffice', 'gnumeric'):
        with tempfile.TemporaryDirectory() as t:
            links = []
            for i, f in enumerate(files):
                link = os.path.join(t, 'book%d.xlsx' % i)
                shutil.copy(f, link)
                links.append(link)
            if peer == 'libreoffice':
                soffice(os.path.dirname(os.path.abspath(files[0])), ['--convert-to', 'csv', '--outdir', t, *links])
            else:
                for link in links:
                    subprocess.run(['ssconvert', link, link[:-5] + '.csv'], check=True,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            for f, link in zip(files, links):
                with open(link[:-5] + '.csv', newline='', encoding='utf-8', errors='replace') as c:
                    result[f] = [r for r in csv.reader(c)]
    elif peer in ('exceljs', 'sheetjs'):
        out = os.path.dirname(os.path.abspath(files[0]))
        if peer == 'exceljs':
            script = """
const ExcelJS = require('exceljs');
(async () => { const res = {};
 for (const f of process.argv.slice(1)) { const wb = new ExcelJS.Workbook(); await wb.xlsx.readFile(f);
   const rows = []; wb.worksheets[0].eachRow({includeEmpty: true}, r => { const v = r.values.slice(1);
     rows.push(v.map(x => x === null || x === undefined ? '' : (typeof x === 'object' ? JSON.stringify(x) : String(x)))); });
   res[f] = rows; }
 console.log(JSON.stringify(res)); })().catch(e => { console.error(e); process.exit(1); });
"""
        else:
            script = """
const XLSX = require('xlsx'); const res = {};
for (const f of process.argv.slice(1)) { const wb = XLSX.readFile(f);
  res[f] = XLSX.utils.sheet_to_json(wb.Sheets[wb.SheetNames[0]], {header: 1, raw: true, defval: ''}).map(r => r.map(String)); }
console.log(JSON.stringify(res));
"""
        result = json.loads(node(out, script, *files))
    else:
        raise SystemExit('unknown peer ' + peer)
    json.dump(result, sys.stdout)


if __name__ == '__main__':
    cmd = sys.argv[1]
    if cmd == 'make':
        make(sys.argv[2], sys.argv[3])
    elif cmd == 'dump':
        dump(sys.argv[2])
    elif cmd == 'values':
        values(sys.argv[2], sys.argv[3:])
    else:
        raise SystemExit(__doc__)
