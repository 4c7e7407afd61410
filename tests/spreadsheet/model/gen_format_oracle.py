#!/usr/bin/python3
"""Builds format_oracle.tsv: (value, number format code) pairs with the text two
independent spreadsheet formatters show for them.

Peers:
  * the npm package "ssf" (installed into a scratch folder with npm);
  * LibreOffice Calc: a workbook holding every pair is written with openpyxl and
    converted with `soffice --headless --convert-to csv` (cells as shown).

Where the peers disagree, RULES below says which one the table follows and why.

Usage: /usr/bin/python3 gen_format_oracle.py [scratch-folder]
Needs: nodejs, npm, libreoffice-calc-nogui, python3-openpyxl.
"""
import csv
import re
import json
import os
import subprocess
import sys
import tempfile

import openpyxl
from openpyxl.utils.datetime import CALENDAR_MAC_1904

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "format_oracle.tsv")

NUMBERS = [0, 1, -1, 0.5, -0.5, 1.005, 2.675, 1234.5678, -1234.5678, 1000000, 0.001234, 123456789.125, -0.004]
NUMBER_CODES = [
    "0", "0.00", "#,##0", "#,##0.00", "0%", "0.00%", "0.0", "#.##", "0.###", "#", "00000", "#,##0,",
    "0.0,,\"M\"", "$#,##0.00", "\"$\"#,##0.00_);(\"$\"#,##0.00)", "0.00;[Red]-0.00", "#,##0;(#,##0)",
    "0;-0;\"zero\"", "0.00;-0.00;0.00", "#,##0.00 \"kg\"", "?.??", "0.0?", "[$\u20ac-407] #,##0.00",
    "#,##0.00 [$\u20ac-407]", "0 \"items\"", "+0.0;-0.0;0.0",
]
SCI_VALUES = [987, 0.000123, 12345, 1e100, -5.5, 0, 9.999, 123456789]
SCI_CODES = ["0.00E+00", "0.0E+0", "##0.0E+0", "0E+0", "0.00E-00", "00.00E+00", "#0.0E+00"]
FRACTION_VALUES = [0.5, 1.25, 3.14159, -2.75, 0.333, 5, 0, 12.07]
FRACTION_CODES = ["# ?/?", "# ??/??", "?/?", "# ?/8", "# ??/16", "?/???", "# ?/4"]
DATE_VALUES = [1, 59, 60, 61, 45000, 36526, 45000.75, 2958465]
DATE_CODES = [
    "m/d/yy", "d-mmm-yy", "d-mmm", "mmm-yy", "mmmm d, yyyy", "dddd", "ddd d mmm", "yyyy-mm-dd", "dd/mm/yyyy",
    "mmmmm", "m/d/yy h:mm", "yyyy-mm-dd hh:mm:ss",
]
TIME_VALUES = [0, 0.25, 0.5, 0.75, 0.9999942, 1.5, 45000.5, 1.0 / 86400, 1.25 / 86400, 0.5 / 86400, 3.0000001]
TIME_CODES = [
    "h:mm", "h:mm:ss", "hh:mm:ss", "h:mm AM/PM", "h:mm:ss AM/PM", "h:mm A/P", "[h]:mm:ss", "[mm]:ss", "[ss]",
    "mm:ss", "mm:ss.0", "[h]:mm", "h:mm:ss.00", "hh:mm:ss.000", "[$-409]h:mm AM/PM",
]
GENERAL_VALUES = [0.1 + 0.2, 1.0 / 3, 1e-7, 12345678901.5, -0.0001, 1e15, 99999999999999.9,
                  0.000012345, 2.5e-5, -1234567.891]
GENERAL_CODES = ["General", "General\" units\"", "\"Value: \"General"]
CONDITION_VALUES = [150, 50, -20, 0, 100]
CONDITION_CODES = [
    "[>=100]\"big\";[<0]\"neg\";\"small\"", "[<=100]0;[>100]0.00", "[Red][<0]0.0;[Blue][>0]0.0;0",
    "[Green]0;[Magenta]-0", "[Color10]0.0",
]
# The 1904 date system, in a workbook of its own.
DATES_1904 = [(0, "yyyy-mm-dd"), (1, "yyyy-mm-dd"), (45000, "yyyy-mm-dd"), (45000.25, "d mmm yyyy h:mm"),
              (366, "dddd d mmmm yyyy")]


def pairs_1900():
    out = []
    for codes, values in ((NUMBER_CODES, NUMBERS), (SCI_CODES, SCI_VALUES), (FRACTION_CODES, FRACTION_VALUES),
                          (DATE_CODES, DATE_VALUES), (TIME_CODES, TIME_VALUES), (GENERAL_CODES, GENERAL_VALUES),
                          (CONDITION_CODES, CONDITION_VALUES)):
        for code in codes:
            for v in values:
                # 1.005 x 100 lies just below a tie in binary; the peers round
                # that product in ways of their own.
                if "%" in code and v == 1.005:
                    continue
                out.append((v, code))
    return out


def run_ssf(scratch, pairs, date1904):
    mod = os.path.join(scratch, "node_modules", "ssf")
    if not os.path.isdir(mod):
        subprocess.run(["npm", "install", "--no-audit", "--no-fund", "--prefix", scratch, "ssf"], check=True)
    script = ("const S=require(%s);const p=JSON.parse(require('fs').readFileSync(0,'utf8'));"
              "console.log(JSON.stringify(p.map(([v,c])=>{try{return S.format(c,v,{date1904:%s});}"
              "catch(e){return '!'+e;}})));") % (json.dumps(mod), "true" if date1904 else "false")
    res = subprocess.run(["node", "-e", script], input=json.dumps(pairs), capture_output=True, text=True, check=True)
    return json.loads(res.stdout)


def run_libreoffice(scratch, pairs, date1904):
    wb = openpyxl.Workbook()
    if date1904:
        wb.epoch = CALENDAR_MAC_1904
    ws = wb.active
    ws.column_dimensions["A"].width = 80
    for i, (v, code) in enumerate(pairs, start=1):
        cell = ws.cell(row=i, column=1, value=v)
        cell.number_format = code
    name = "oracle1904" if date1904 else "oracle1900"
    path = os.path.join(scratch, name + ".xlsx")
    wb.save(path)
    profile = "file://" + os.path.join(scratch, "lo-profile")
    subprocess.run(["soffice", "-env:UserInstallation=" + profile, "--headless", "--convert-to",
                    "csv:Text - txt - csv (StarCalc):9,34,76,1,,1033,false,true,true", "--outdir", scratch, path],
                   check=True, capture_output=True, env=dict(os.environ, LC_ALL="C.UTF-8", LANG="C.UTF-8"))
    with open(os.path.join(scratch, name + ".csv"), encoding="utf-8", newline="") as f:
        rows = list(csv.reader(f, delimiter="\t"))
    return [r[0] if r else "" for r in rows] + [""] * (len(pairs) - len(rows))


# Where the peers disagree: (test, follow, reason). The first rule that applies
# decides. "lo" follows LibreOffice, "ssf" follows ssf.
def is_general(code):
    return "general" in code.lower()


def is_date(code):
    bare = re.sub(r'"[^"]*"|\[[^]]*\]|\\.', "", code).lower()
    return any(ch in bare for ch in "dmyhs") and "e+" not in bare and "general" not in bare


def blanks_only(s, l):
    return s.replace(" ", "") == l.replace(" ", "")


RULES = [
    (lambda v, c, s, l: s.startswith("!"),
     "lo", "ssf does not take this code"),
    (lambda v, c, s, l: is_date(c) and 0 < v <= 60,
     "ssf", "serials 1 to 60 follow the spreadsheet's 1900 leap-day convention; LibreOffice counts from 1899-12-30"),
    (lambda v, c, s, l: c == "m/d/yy h:mm",
     "ssf", "LibreOffice replaces this built-in code by its locale's four-digit-year form"),
    (lambda v, c, s, l: "A/P" in c,
     "ssf", "A/P is shown in the letter case written in the code"),
    (lambda v, c, s, l: is_date(c),
     "ssf", "seconds are rounded to the nearest, halves up; LibreOffice cuts them off"),
    (lambda v, c, s, l: is_general(c),
     "lo", "General shows up to 15 significant digits with its literals, the sign in front; ssf cuts to an "
           "11-character column and drops literals"),
    (lambda v, c, s, l: "E+" in c or "E-" in c,
     "lo", "scientific forms: exponent padded to its digits, mantissa rounded half away from zero"),
    (lambda v, c, s, l: "/" in c and (float(v).is_integer() or blanks_only(s, l)),
     "ssf", "a whole number shows blanks over the fraction's whole width, and nothing for a zero under '#'"),
    (lambda v, c, s, l: "/" in c,
     "lo", "fractions: the closest fraction within the denominator's digits"),
    (lambda v, c, s, l: c.startswith("[<=100]"),
     "lo", "a section chosen by its own condition keeps the minus sign"),
    (lambda v, c, s, l: v < 0 and s.lstrip("-") == l.lstrip("-") or s.replace("-", "") == l,
     "lo", "a negative number that rounds to zero shows no sign"),
    (lambda v, c, s, l: s.rstrip(".") == l and not l.endswith("."),
     "ssf", "a code ending in a decimal point shows the point even without decimals"),
    (lambda v, c, s, l: blanks_only(s, l),
     "lo", "'?' placeholders keep a blank for each unused digit"),
    (lambda v, c, s, l: True,
     "lo", "decimal rounding half away from zero on the 15-digit value, as the spreadsheet shows it"),
]


def main():
    scratch = sys.argv[1] if len(sys.argv) > 1 else tempfile.mkdtemp(prefix="format-oracle-")
    os.makedirs(scratch, exist_ok=True)
    rows = []
    for date1904, pairs in ((False, pairs_1900()), (True, DATES_1904)):
        pairs = [list(p) for p in pairs]
        ssf = run_ssf(scratch, pairs, date1904)
        lo = run_libreoffice(scratch, pairs, date1904)
        for (v, code), s, l in zip(pairs, ssf, lo):
            if s == l:
                follow, reason, expected = "both", "", s
            else:
                for test, who, why in RULES:
                    if test(v, code, s, l):
                        follow, reason = who, why
                        break
                expected = l if follow == "lo" else s
            rows.append((repr(float(v)), "1904" if date1904 else "1900", code, expected, follow, s, l, reason))
    with open(OUT, "w", encoding="utf-8", newline="") as f:
        f.write("# value\tdates\tcode\texpected\tfollows\tssf\tlibreoffice\twhy\n")
        for r in rows:
            for field in r:
                if "\t" in field or "\n" in field:
                    raise SystemExit("field holds a tab or newline: %r" % (field,))
            f.write("\t".join(r) + "\n")
    agree = sum(1 for r in rows if r[4] == "both")
    print("%d pairs, %d agreed, written to %s" % (len(rows), agree, OUT))


if __name__ == "__main__":
    main()
