/*
 * Checks the HTML table output at two levels. The first test drives THtmlWriter directly, row by
 * row, and compares the whole file byte for byte, so CRLF line ends and the spelling of entities
 * are fixed. The second runs a full CSV to HTML conversion through a session file and compares the
 * cells a parser gets back, so there the decoded values count and not the exact markup.
 */
#include <gtest/gtest.h>

#include "support/E2ESupport.h"
#include "formats/html/UHtmlWriter.h"
#include "support/TestSupport.h"

using testsupport::TempDir;

namespace {
const QByteArray kHead =
    "<html>\r\n<meta charset=\"utf-8\">\r\n<style type=\"text/css\">\r\n"
    "body { padding:0px; margin: 0px auto; text-align: center; background-color: #DEE3E7;}\r\n"
    "body,td { font-size: 12px; line-height:22px; color: #000000;}\r\n"
    "table { width: 90%; border-collapse: collapse; }\r\n"
    "td { border: 1px outset #D1D7DC;}\r\n"
    "</style>\r\n<body>\r\n<br />\r\n<table>\r\n";
// The page ends without a final line break, and the exact comparison would catch one.
const QByteArray kTail = "</table>\r\n</body>\r\n</html>";
}  // namespace

TEST(HtmlWriter, PageByteExact) {
    struct Case {
        QList<QStringList> Rows;
        QByteArray Body;
    } cases[] = {
        {{}, ""},
        {{{"1", ""}}, "<tr>\r\n<td>1</td>\r\n<td></td>\r\n</tr>\r\n"},
        {{{"<b>x</b>", "a&b \"q\" 'r'"}},
         "<tr>\r\n<td>&lt;b&gt;x&lt;/b&gt;</td>\r\n<td>a&amp;b &quot;q&quot; &#39;r&#39;</td>\r\n</tr>\r\n"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        THtmlWriter w;
        w.SetFileName(dir.File("t.html"));
        // The second column name holds angle brackets, so the title row is checked for escaping
        // too; it is expected even when there are no data rows.
        w.InitBySource("T", {"id", "<name>"}, {});
        w.BeforeWork();
        for (const QStringList& row : c.Rows) {
            w.BeginRow();
            for (int i = 0; i < row.size(); ++i)
                w.SetValue(i, row[i]);
            w.Write();
        }
        // The closing markup is part of the expected bytes, so the file is read only after this
        // call.
        w.AfterWork();
        EXPECT_EQ(testsupport::ReadBytes(dir.File("t.html")),
                  kHead + "<tr>\r\n<td>id</td>\r\n<td>&lt;name&gt;</td>\r\n</tr>\r\n" + c.Body + kTail);
    }
}

// Every cell of the table, read by Python's html.parser, equals the CSV value.
TEST(HtmlDestination, CommandLineCellsReadBackInPython) {
    TempDir dir;
    const QString csv = dir.File("in.csv");
    testsupport::WriteBytes(csv, QString::fromUtf8("id,<i>name</i>\r\n1,<script>alert(1)</script>\r\n"
                                                   "2,\"a & b \"\"q\"\" 'r' \U0001F600\"\r\n"
                                                   "3,\"cr\rcrlf\r\nlf\n\"\r\n")
                                     .toUtf8());
    const QString out = dir.File("out.html");
    auto keys = e2e::CsvSessionKeys(csv, out);
    e2e::Set(keys, "DestType", "Html");
    e2e::Set(keys, "Encoding", "UTF-8 + BOM");
    // Record 3 has line breaks inside a quoted field, so the source is read as multi-line.
    e2e::Set(keys, "SourceMultiLine", "-1");
    e2e::WriteSession(dir.File("s.qlx"), keys);
    const auto r = e2e::Quorlane({"session=" + dir.File("s.qlx")});
    ASSERT_EQ(r.ExitCode, 0) << r.StdErr.toStdString();
    EXPECT_TRUE(testsupport::ReadBytes(out).startsWith("\xEF\xBB\xBF<html>"));
    // Python's open() here turns a raw CR or CRLF into LF. The CRs expected in record 3 therefore
    // come through only if the page holds them as character references, which html.parser decodes
    // into the cell text.
    const QString rows = e2e::Python(
        "import sys,json\nfrom html.parser import HTMLParser\n"
        "class P(HTMLParser):\n"
        "    def __init__(s):\n        super().__init__(); s.rows=[]; s.cell=None\n"
        "    def handle_starttag(s,t,a):\n"
        "        if t=='tr': s.rows.append([])\n"
        "        elif t=='td': s.cell=''\n"
        "        elif s.cell is not None: raise SystemExit('markup in a cell: '+t)\n"
        "    def handle_endtag(s,t):\n"
        "        if t=='td': s.rows[-1].append(s.cell); s.cell=None\n"
        "    def handle_data(s,d):\n"
        "        if s.cell is not None: s.cell+=d\n"
        "p=P(); p.feed(open(sys.argv[1],encoding='utf-8-sig').read())\n"
        "for r in p.rows: print(json.dumps(r))\n",
        {out});
    // json.dumps writes non-ASCII characters as escapes, so U+1F600 appears as the pair d83d,
    // de00.
    EXPECT_EQ(rows, QString::fromUtf8("[\"id\", \"<i>name</i>\"]\n[\"1\", \"<script>alert(1)</script>\"]\n"
                                      "[\"2\", \"a & b \\\"q\\\" 'r' \\ud83d\\ude00\"]\n"
                                      "[\"3\", \"cr\\rcrlf\\r\\nlf\\n\"]"));
}
