// Excel sources and destinations from the command line, checked with xlrd
// and xlwt (workbooks made and read by Python) and Python's csv module.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>

#include "support/E2ESupport.h"

using namespace e2e;

namespace {

// Sheet names and rows as xlrd reads them, as JSON.
QString XlrdSheets(const QString& path) {
    return DebianPython(
        QStringLiteral("import sys,json,xlrd\n"
                       "b=xlrd.open_workbook(sys.argv[1])\n"
                       "print(json.dumps([[s.name,[s.row_values(r) for r in range(s.nrows)]] for s in b.sheets()],"
                       "ensure_ascii=False))\n"),
        {path});
}

struct Job {
    testsupport::TempDir Dir;
    QString Session = Dir.File(QStringLiteral("job.qlx"));
    QString Log = Dir.File(QStringLiteral("job.log"));
    QList<QPair<QString, QString>> Keys;

    // CSV (header row) into a sheet of a workbook.
    void ToExcel(const QString& csv, const QString& xls, const QString& sheet) {
        Keys = CsvSessionKeys(csv, xls);
        Set(Keys, QStringLiteral("DestType"), QStringLiteral("Excel"));
        Set(Keys, QStringLiteral("SheetName"), sheet);
        Set(Keys, QStringLiteral("SaveType"), QStringLiteral("Replace"));
        Set(Keys, QStringLiteral("RecordLimit"), QStringLiteral("0"));
        Set(Keys, QStringLiteral("ReplaceExistFile"), QStringLiteral("0"));
    }
    // A sheet (or "ALL") of a workbook into CSV.
    void FromExcel(const QString& xls, const QString& sheet, bool header, const QString& csv) {
        Keys = CsvSessionKeys(xls, csv);
        Set(Keys, QStringLiteral("SourceType"), QStringLiteral("Excel"));
        Set(Keys, QStringLiteral("Sheet"), sheet);
        Set(Keys, QStringLiteral("Header"), header ? QStringLiteral("-1") : QStringLiteral("0"));
    }
    testsupport::ProcessResult Run() {
        WriteSession(Session, Keys);
        return Quorlane({QStringLiteral("session=") + Session, QStringLiteral("logfile=") + Log});
    }
};

}  // namespace

// CSV -> XLS -> CSV gives the same records; xlrd reads the values, numbers as numbers.
TEST(ExcelCommandLine, CsvToXlsToCsvKeepsTheRecords) {
    testsupport::TempDir dir;
    const QString csv = dir.File(QStringLiteral("in.csv"));
    const QString xls = dir.File(QStringLiteral("out.xls"));
    const QString back = dir.File(QStringLiteral("back.csv"));
    testsupport::WriteBytes(csv, QString::fromUtf8("id,name,amount\n"
                                                   "1,Zo\xC3\xAB,2.5\n"
                                                   "2,\"a, \"\"b\"\"\",\n"
                                                   "3,\xF0\x9F\x98\x80 smile,-1000.5\n"
                                                   "4,\"two\r\nlines\",0\n"
                                                   "5,,123456789012345\n")
                                     .toUtf8());
    Job to;
    to.ToExcel(csv, xls, QStringLiteral("Data"));
    Set(to.Keys, QStringLiteral("SourceMultiLine"), QStringLiteral("-1"));
    ASSERT_EQ(to.Run().ExitCode, 0) << Text(to.Log).toStdString();
    EXPECT_EQ(XlrdSheets(xls),
              QString::fromUtf8("[[\"Data\", [[\"id\", \"name\", \"amount\"], [1.0, \"Zo\xC3\xAB\", 2.5], "
                                "[2.0, \"a, \\\"b\\\"\", \"\"], [3.0, \"\xF0\x9F\x98\x80 smile\", -1000.5], "
                                "[4.0, \"two\\r\\nlines\", 0.0], [5.0, \"\", 123456789012345.0]]]]"))
        << XlrdSheets(xls).toStdString();

    Job from;
    from.FromExcel(xls, QStringLiteral("data"), true, back);
    Set(from.Keys, QStringLiteral("DestReplaceCRLF"), QStringLiteral("0"));
    ASSERT_EQ(from.Run().ExitCode, 0) << Text(from.Log).toStdString();
    EXPECT_EQ(CsvRecords(back), CsvRecords(csv));
}

// Cells of every sheet as openpyxl reads them, as JSON: [name, [[value, type], ...] per row].
// Texts pass openpyxl's own unescape of the _xHHHH_ form (a carriage return is
// written as _x000D_, which its reader leaves as it is).
static QString OpenpyxlSheets(const QString& path) {
    return DebianPython(
        QStringLiteral("import sys,json,openpyxl\n"
                       "from openpyxl.utils.escape import unescape\n"
                       "u=lambda v: unescape(v) if isinstance(v,str) else v\n"
                       "b=openpyxl.load_workbook(sys.argv[1])\n"
                       "print(json.dumps([[s.title,[[[u(c.value),c.data_type] for c in r] for r in s.iter_rows()]]"
                       " for s in b.worksheets],ensure_ascii=False,default=str))\n"),
        {path});
}

// CSV -> XLSX from the command line: openpyxl reads every record, numbers as
// numbers, and text in a numeric column that does not parse as text.
TEST(ExcelCommandLine, CsvToXlsxKeepsTheRecords) {
    testsupport::TempDir dir;
    const QString csv = dir.File(QStringLiteral("in.csv"));
    const QString xlsx = dir.File(QStringLiteral("out.xlsx"));
    QByteArray text = "id,name,amount\n";
    for (int i = 1; i <= 20; ++i)
        text += QByteArray::number(i) + ",n" + QByteArray::number(i) + "," + QByteArray::number(i) + ".5\n";
    text += QString::fromUtf8("21,\xF0\x9F\x98\x80 smile,n/a\n22,,\n23,\"two\nlines\",-0.001\n").toUtf8();
    testsupport::WriteBytes(csv, text);
    Job to;
    to.ToExcel(csv, xlsx, QStringLiteral("Data"));
    Set(to.Keys, QStringLiteral("SourceMultiLine"), QStringLiteral("-1"));
    ASSERT_EQ(to.Run().ExitCode, 0) << Text(to.Log).toStdString();
    const QString got = OpenpyxlSheets(xlsx);
    EXPECT_TRUE(
        got.startsWith(QStringLiteral("[[\"Data\", [[[\"id\", \"s\"], [\"name\", \"s\"], [\"amount\", \"s\"]], "
                                      "[[1, \"n\"], [\"n1\", \"s\"], [1.5, \"n\"]], ")))
        << got.toStdString();
    EXPECT_TRUE(
        got.endsWith(QString::fromUtf8("[[21, \"n\"], [\"\xF0\x9F\x98\x80 smile\", \"s\"], [\"n/a\", \"s\"]], "
                                       "[[22, \"n\"], [\"\", \"s\"], [null, \"n\"]], "
                                       "[[23, \"n\"], [\"two\\nlines\", \"s\"], [-0.001, \"n\"]]]]]")))
        << got.toStdString();
    EXPECT_TRUE(testsupport::ReadBytes(xlsx).startsWith("PK\x03\x04"));
}

// Three rows per sheet (header included), five records: each continuation
// sheet follows the sheet it continues.
TEST(ExcelCommandLine, ContinuationSheetsAtTheRecordLimit) {
    testsupport::TempDir dir;
    const QString csv = dir.File(QStringLiteral("in.csv"));
    const QString xls = dir.File(QStringLiteral("out.xls"));
    testsupport::WriteBytes(csv, "k\na\nb\nc\nd\ne\n");
    Job job;
    job.ToExcel(csv, xls, QStringLiteral("Data"));
    Set(job.Keys, QStringLiteral("RecordLimit"), QStringLiteral("3"));
    ASSERT_EQ(job.Run().ExitCode, 0) << Text(job.Log).toStdString();
    EXPECT_EQ(XlrdSheets(xls),
              QStringLiteral("[[\"Data\", [[\"k\"], [\"a\"], [\"b\"]]], [\"Data_2\", [[\"k\"], [\"c\"], [\"d\"]]], "
                             "[\"Data_3\", [[\"k\"], [\"e\"]]]]"));
}

// An existing workbook made by xlwt: the written sheet is replaced in its
// place (under the name given), the other stays, and the former file is kept
// as .bak; a second run with another save type appends to the sheet.
TEST(ExcelCommandLine, ExistingWorkbookKeepsOtherSheetsAndBackup) {
    testsupport::TempDir dir;
    const QString xls = dir.File(QStringLiteral("book.xls"));
    DebianPython(QStringLiteral("import sys,xlwt\n"
                                "b=xlwt.Workbook()\n"
                                "s=b.add_sheet('Summary'); s.write(0,0,'total'); s.write(0,1,42)\n"
                                "d=b.add_sheet('Data'); d.write(0,0,'old')\n"
                                "b.save(sys.argv[1])\n"),
                 {xls});
    const QByteArray before = testsupport::ReadBytes(xls);
    ASSERT_FALSE(before.isEmpty());
    const QString csv = dir.File(QStringLiteral("in.csv"));
    testsupport::WriteBytes(csv, "k,v\nx,1\n");
    Job job;
    job.ToExcel(csv, xls, QStringLiteral("data"));
    ASSERT_EQ(job.Run().ExitCode, 0) << Text(job.Log).toStdString();
    EXPECT_EQ(testsupport::ReadBytes(xls + QStringLiteral(".bak")), before);
    EXPECT_EQ(XlrdSheets(xls),
              QStringLiteral("[[\"Summary\", [[\"total\", 42.0]]], [\"data\", [[\"k\", \"v\"], [\"x\", 1.0]]]]"));

    Set(job.Keys, QStringLiteral("SaveType"), QStringLiteral("Append"));
    ASSERT_EQ(job.Run().ExitCode, 0) << Text(job.Log).toStdString();
    EXPECT_EQ(XlrdSheets(xls), QStringLiteral("[[\"Summary\", [[\"total\", 42.0]]], "
                                              "[\"data\", [[\"k\", \"v\"], [\"x\", 1.0], [\"x\", 1.0]]]]"));
}

// An Excel 5.0/95 workbook of Gnumeric takes the records in its own form: the
// sheet replaced, then appended to, the other sheet kept, the former file kept
// as .bak; a record with a text its code page can not hold goes to the
// bad-row file naming the column and the character, and no cell of it is
// written.
TEST(ExcelCommandLine, Excel95WorkbookTakesRecordsInItsOwnForm) {
    testsupport::TempDir dir;
    const QString xls = dir.File(QStringLiteral("book95.xls"));
    DebianPython(
        QStringLiteral(
            "import sys,subprocess,xlwt\n"
            "b=xlwt.Workbook()\n"
            "s=b.add_sheet('Summary'); s.write(0,0,'total'); s.write(0,1,42)\n"
            "d=b.add_sheet('Data'); d.write(0,0,'old')\n"
            "b.save(sys.argv[1]+'.src.xls')\n"
            "subprocess.run(['ssconvert','-T','Gnumeric_Excel:excel_biff7',sys.argv[1]+'.src.xls',sys.argv[1]],"
            "check=True,capture_output=True)\n"),
        {xls});
    // The stream "Book" and the BOF's version (0x0500): xlrd reads no Excel 5.0/95
    // file of Gnumeric, whose CODEPAGE says UTF-16.
    const QString version = QStringLiteral(
        "import sys,xlrd.compdoc\n"
        "s=xlrd.compdoc.CompDoc(open(sys.argv[1],'rb').read()).get_named_stream('Book')\n"
        "print(s[4:6].hex() if s else 'no Book')\n");
    ASSERT_EQ(DebianPython(version, {xls}), QStringLiteral("0005"));
    const QByteArray before = testsupport::ReadBytes(xls);
    const QString csv = dir.File(QStringLiteral("in.csv"));
    testsupport::WriteBytes(csv,
                            "k,v\nGr\xC3\xBC\xC3\x9F"
                            "e,1\n");
    Job job;
    job.ToExcel(csv, xls, QStringLiteral("data"));
    ASSERT_EQ(job.Run().ExitCode, 0) << Text(job.Log).toStdString();
    EXPECT_EQ(testsupport::ReadBytes(xls + QStringLiteral(".bak")), before);
    EXPECT_EQ(XlrdSheets(xls), QStringLiteral("[[\"Summary\", [[\"total\", 42.0]]], "
                                              "[\"data\", [[\"k\", \"v\"], [\"Grüße\", 1.0]]]]"));
    EXPECT_EQ(DebianPython(version, {xls}), QStringLiteral("0005"));
    Set(job.Keys, QStringLiteral("SaveType"), QStringLiteral("Append"));
    ASSERT_EQ(job.Run().ExitCode, 0) << Text(job.Log).toStdString();
    EXPECT_EQ(XlrdSheets(xls), QStringLiteral("[[\"Summary\", [[\"total\", 42.0]]], [\"data\", [[\"k\", \"v\"], "
                                              "[\"Grüße\", 1.0], [\"Grüße\", 1.0]]]]"));

    const QString appended = XlrdSheets(xls);
    testsupport::WriteBytes(csv, "k,v\n\xE4\xB8\xAD,2\n");
    EXPECT_NE(job.Run().ExitCode, 0);
    EXPECT_TRUE(Text(job.Log).contains(
        QStringLiteral("The value of column 0 [k] holds the character \"中\" (U+4E2D), which an Excel 5.0/95 "
                       "workbook in code page 1252 can not hold.")))
        << Text(job.Log).toStdString();
    EXPECT_EQ(CsvRecords(dir.File(QStringLiteral("in_bad.txt"))),
              (QStringList{R"(["k", "v"])", QString::fromUtf8(R"(["中", "2"])")}));
    EXPECT_EQ(XlrdSheets(xls), appended);
}

// A table of sheet choices over one workbook of xlwt: "ALL" reads every sheet
// with cells, narrower sheets included, each sheet's header passed over.
TEST(ExcelCommandLine, SheetChoices) {
    testsupport::TempDir dir;
    const QString xls = dir.File(QStringLiteral("book.xls"));
    DebianPython(QStringLiteral("import sys,xlwt\n"
                                "b=xlwt.Workbook()\n"
                                "a=b.add_sheet('Alpha')\n"
                                "for r,row in enumerate([['id','name'],[1,'x'],[2,'y']]):\n"
                                "    [a.write(r,c,v) for c,v in enumerate(row)]\n"
                                "b.add_sheet('Empty')\n"
                                "h=b.add_sheet('Only')\n"
                                "h.write(0,0,'id')\n"
                                "n=b.add_sheet('Narrow')\n"
                                "for r,row in enumerate([['id'],[3],[4]]):\n"
                                "    [n.write(r,c,v) for c,v in enumerate(row)]\n"
                                "b.save(sys.argv[1])\n"),
                 {xls});
    struct Case {
        const char* Sheet;
        bool Header;
        QStringList Records;
    };
    const std::vector<Case> cases = {
        {"Alpha", true, {R"(["id", "name"])", R"(["1", "x"])", R"(["2", "y"])"}},
        {"alpha$", true, {R"(["id", "name"])", R"(["1", "x"])", R"(["2", "y"])"}},
        {"", false, {R"(["id", "name"])", R"(["id", "name"])", R"(["1", "x"])", R"(["2", "y"])"}},
        {"all", true, {R"(["id", "name"])", R"(["1", "x"])", R"(["2", "y"])", R"(["3", ""])", R"(["4", ""])"}},
        {"Narrow", true, {R"(["id"])", R"(["3"])", R"(["4"])"}},
    };
    for (const Case& k : cases) {
        const QString out = dir.File(QStringLiteral("out.csv"));
        QFile::remove(out);
        Job job;
        job.FromExcel(xls, QString::fromLatin1(k.Sheet), k.Header, out);
        ASSERT_EQ(job.Run().ExitCode, 0) << k.Sheet << ": " << Text(job.Log).toStdString();
        EXPECT_EQ(CsvRecords(out), k.Records) << k.Sheet;
    }

    // A log file naming the workbook itself is refused, the workbook untouched.
    const QByteArray book = testsupport::ReadBytes(xls);
    Job onSource;
    onSource.FromExcel(xls, QStringLiteral("Alpha"), true, dir.File(QStringLiteral("log.csv")));
    onSource.Log = xls;
    const auto refused = onSource.Run();
    EXPECT_NE(refused.ExitCode, 0);
    EXPECT_TRUE(refused.StdErr.contains("Log File can not set to Source Data File.")) << refused.StdErr.toStdString();
    EXPECT_EQ(testsupport::ReadBytes(xls), book);
    EXPECT_FALSE(QFile::exists(dir.File(QStringLiteral("log.csv"))));

    Job missing;
    const QString out = dir.File(QStringLiteral("none.csv"));
    missing.FromExcel(xls, QStringLiteral("Nope"), true, out);
    EXPECT_NE(missing.Run().ExitCode, 0);
    EXPECT_TRUE(Text(missing.Log).contains(QStringLiteral("No Sheet \"Nope\" in "))) << Text(missing.Log).toStdString();
}

// Not yet readable: a clear error, and nothing lost. A binary workbook is
// never a destination.
TEST(ExcelCommandLine, XlsxIsRefusedClearly) {
    testsupport::TempDir dir;
    const QString xlsx = dir.File(QStringLiteral("book.xlsx"));
    testsupport::WriteBytes(xlsx, QByteArray("PK\x03\x04", 4) + QByteArray(60, '\0') + "xl/workbook.xml");
    Job from;
    from.FromExcel(xlsx, QString(), true, dir.File(QStringLiteral("o.csv")));
    EXPECT_NE(from.Run().ExitCode, 0);
    EXPECT_TRUE(Text(from.Log).contains(QStringLiteral("book.xlsx"))) << Text(from.Log).toStdString();

    const QString csv = dir.File(QStringLiteral("in.csv"));
    testsupport::WriteBytes(csv, "k\na\n");
    Job to;
    to.ToExcel(csv, dir.File(QStringLiteral("new.xlsb")), QStringLiteral("Data"));
    EXPECT_NE(to.Run().ExitCode, 0);
    EXPECT_TRUE(Text(to.Log).contains(QStringLiteral("(.xlsb) workbooks can not be written")))
        << Text(to.Log).toStdString();
    EXPECT_FALSE(QFile::exists(dir.File(QStringLiteral("new.xlsb"))));
}

// Records appended to a sheet of an existing workbook of openpyxl (.xlsx) and
// xlwt (.xls): the other sheet keeps its cells, number format, bold font,
// column width (and in .xlsx its formula and print area), the appended rows follow the old
// ones, and the former file is the .bak.
TEST(ExcelCommandLine, AppendKeepsTheOtherSheetsAndFormats) {
    struct Case {
        const char* File;
        const char* Make;
        const char* Check;
        const char* Expected;
    };
    const std::vector<Case> cases = {
        {"book.xlsx",
         "import sys,openpyxl\n"
         "from openpyxl.styles import Font\n"
         "b=openpyxl.Workbook(); s=b.active; s.title='Summary'\n"
         "s['A1']=10; s['A1'].number_format='0.00'; s['A1'].font=Font(bold=True)\n"
         "s['A2']=20; s['A3']='=SUM(A1:A2)'; s.column_dimensions['A'].width=20; s.print_area='A1:A3'\n"
         "d=b.create_sheet('Data')\n"
         "for r in [['k','v'],['x',1],['y',2]]: d.append(r)\n"
         "b.save(sys.argv[1])\n",
         "import sys,json,openpyxl\n"
         "b=openpyxl.load_workbook(sys.argv[1]); s=b['Summary']\n"
         "print(json.dumps([b.sheetnames,s['A1'].value,s['A1'].number_format,s['A1'].font.b,s['A3'].value,"
         "s.column_dimensions['A'].width,s.print_area,[list(r) for r in b['Data'].iter_rows(values_only=True)]]))\n",
         R"x([["Summary", "Data"], 10, "0.00", true, "=SUM(A1:A2)", 20.0, ["$A$1:$A$3"], )x"
         R"([["k", "v"], ["x", 1], ["y", 2], ["z", 3], ["w", 4.5]]])"},
        {"book.xls",
         "import sys,xlwt\n"
         "b=xlwt.Workbook(); s=b.add_sheet('Summary')\n"
         "s.write(0,0,10,xlwt.easyxf('font: bold on',num_format_str='0.00')); s.write(1,0,20)\n"
         "s.write(2,0,xlwt.Formula('SUM(A1:A2)')); s.col(0).width=20*256\n"
         "d=b.add_sheet('Data')\n"
         "for i,r in enumerate([['k','v'],['x',1],['y',2]]):\n"
         "    [d.write(i,c,v) for c,v in enumerate(r)]\n"
         "b.save(sys.argv[1])\n",
         "import sys,json,xlrd\n"
         "b=xlrd.open_workbook(sys.argv[1],formatting_info=True); s=b.sheet_by_name('Summary')\n"
         "xf=b.xf_list[s.cell_xf_index(0,0)]\n"
         "d=b.sheet_by_name('Data')\n"
         "print(json.dumps([b.sheet_names(),s.cell_value(0,0),b.format_map[xf.format_key].format_str,"
         "b.font_list[xf.font_index].weight,s.colinfo_map[0].width,"
         "[d.row_values(r) for r in range(d.nrows)]]))\n",
         R"([["Summary", "Data"], 10.0, "0.00", 700, 5120, )"
         R"([["k", "v"], ["x", 1.0], ["y", 2.0], ["z", 3.0], ["w", 4.5]]])"},
    };
    for (const Case& k : cases) {
        testsupport::TempDir dir;
        const QString book = dir.File(QString::fromLatin1(k.File));
        DebianPython(QString::fromLatin1(k.Make), {book});
        const QByteArray before = testsupport::ReadBytes(book);
        ASSERT_FALSE(before.isEmpty()) << k.File;
        const QString csv = dir.File(QStringLiteral("in.csv"));
        testsupport::WriteBytes(csv, "k,v\nz,3\nw,4.5\n");
        Job job;
        job.ToExcel(csv, book, QStringLiteral("Data"));
        Set(job.Keys, QStringLiteral("SaveType"), QStringLiteral("Append"));
        ASSERT_EQ(job.Run().ExitCode, 0) << k.File << ": " << Text(job.Log).toStdString();
        EXPECT_EQ(DebianPython(QString::fromLatin1(k.Check), {book}), QString::fromLatin1(k.Expected)) << k.File;
        EXPECT_EQ(testsupport::ReadBytes(book + QStringLiteral(".bak")), before) << k.File;
    }
}

// Replacing an existing file: the work that fails (here the .xls column
// limit) leaves the destination and an older .bak as they were; the older
// .bak gives way only to the backup of a complete save, and the file written
// replaces the destination whole.
TEST(ExcelCommandLine, ReplacedFileAndBackupAreNeverLost) {
    testsupport::TempDir dir;
    const QString xls = dir.File(QStringLiteral("book.xls"));
    DebianPython(QStringLiteral("import sys,xlwt\n"
                                "b=xlwt.Workbook(); b.add_sheet('Old').write(0,0,'kept'); b.save(sys.argv[1])\n"),
                 {xls});
    const QByteArray before = testsupport::ReadBytes(xls);
    const QString bak = xls + QStringLiteral(".bak");
    testsupport::WriteBytes(bak, "older backup");
    const QString csv = dir.File(QStringLiteral("in.csv"));

    // A backup that can not be made keeps the older one and stops the work.
    QDir().mkpath(bak + QStringLiteral(".part/blocker"));
    testsupport::WriteBytes(csv, "k\na\n");
    Job job;
    job.ToExcel(csv, xls, QStringLiteral("Data"));
    Set(job.Keys, QStringLiteral("ReplaceExistFile"), QStringLiteral("-1"));
    EXPECT_NE(job.Run().ExitCode, 0);
    EXPECT_EQ(testsupport::ReadBytes(bak), QByteArray("older backup"));
    EXPECT_EQ(testsupport::ReadBytes(xls), before);
    QDir(bak + QStringLiteral(".part")).removeRecursively();

    // Too many columns for .xls: the work fails, the file and the older backup stay.
    QByteArray wide;
    for (int i = 0; i < 256; ++i)
        wide += (i ? "," : "") + QByteArray("c") + QByteArray::number(i);
    testsupport::WriteBytes(csv, wide + "\n" + QByteArray(255, ',') + "\n");
    EXPECT_NE(job.Run().ExitCode, 0);
    EXPECT_TRUE(Text(job.Log).contains(QStringLiteral("max column count 255"))) << Text(job.Log).toStdString();
    EXPECT_EQ(testsupport::ReadBytes(xls), before);
    EXPECT_EQ(testsupport::ReadBytes(bak), QByteArray("older backup"));

    // Success: only the written sheet, no temporary file left behind.
    testsupport::WriteBytes(csv, "k\na\n");
    ASSERT_EQ(job.Run().ExitCode, 0) << Text(job.Log).toStdString();
    EXPECT_EQ(XlrdSheets(xls), QStringLiteral("[[\"Data\", [[\"k\"], [\"a\"]]]]"));
    EXPECT_EQ(testsupport::ReadBytes(bak), before);
    EXPECT_EQ(QDir(dir.Path()).entryList(QDir::Files, QDir::Name),
              (QStringList{QStringLiteral("book.xls"), QStringLiteral("book.xls.bak"), QStringLiteral("in.csv")}));
}

// A sheet filled to the limit by one run is continued in a new sheet by the
// next run at once; exactly full sheets never get an extra one, and an
// appending run keeps the continuation sheets it finds (filling them first).
TEST(ExcelCommandLine, ContinuationStartsWhenTheSheetIsFull) {
    testsupport::TempDir dir;
    const QString xlsx = dir.File(QStringLiteral("out.xlsx"));
    const QString csv = dir.File(QStringLiteral("in.csv"));
    testsupport::WriteBytes(csv, "k\na\nb\nc\nd\n");
    Job job;
    job.ToExcel(csv, xlsx, QStringLiteral("Data"));
    Set(job.Keys, QStringLiteral("RecordLimit"), QStringLiteral("3"));
    ASSERT_EQ(job.Run().ExitCode, 0) << Text(job.Log).toStdString();
    EXPECT_EQ(OpenpyxlSheets(xlsx),
              QStringLiteral("[[\"Data\", [[[\"k\", \"s\"]], [[\"a\", \"s\"]], [[\"b\", \"s\"]]]], "
                             "[\"Data_2\", [[[\"k\", \"s\"]], [[\"c\", \"s\"]], [[\"d\", \"s\"]]]]]"));

    testsupport::WriteBytes(csv, "k\ne\n");
    Set(job.Keys, QStringLiteral("SaveType"), QStringLiteral("Append"));
    ASSERT_EQ(job.Run().ExitCode, 0) << Text(job.Log).toStdString();
    EXPECT_EQ(OpenpyxlSheets(xlsx),
              QStringLiteral("[[\"Data\", [[[\"k\", \"s\"]], [[\"a\", \"s\"]], [[\"b\", \"s\"]]]], "
                             "[\"Data_2\", [[[\"k\", \"s\"]], [[\"c\", \"s\"]], [[\"d\", \"s\"]]]], "
                             "[\"Data_3\", [[[\"k\", \"s\"]], [[\"e\", \"s\"]]]]]"));
}

// Text after the end of a worksheet's document element fails the sheet,
// naming the part, read whole or sheet by sheet ([Excel] DirectRead); blanks
// and line ends there are read as ever. openpyxl made the workbook.
TEST(ExcelCommandLine, TextAfterTheEndOfAPartFailsIt) {
    const struct {
        const char* Name;
        QByteArray After;
        const char* Says;  // empty: read
    } cases[] = {
        {"text", "garbage text",
         "Syntax error in XML: can not find \"<\": text \"garbage text\" after the document element"},
        {"row", "\n<row r=\"9\"><c r=\"A9\"><v>9</v></c></row>",
         "Syntax error in XML: element <row> after the end of the document element"},
        {"text before a row", "\r\nx<row/>",
         "Syntax error in XML: can not find \"<\": text \"x\" after the document element"},
        {"blanks", " \r\n\t\n", ""},
    };
    for (const auto& c : cases)
        for (const char* direct : {"0", "1"}) {
            SCOPED_TRACE(std::string(c.Name) + ", DirectRead=" + direct);
            testsupport::TempDir dir;
            const QString xlsx = dir.File(QStringLiteral("in.xlsx"));
            DebianPython(QStringLiteral("import sys,zipfile,openpyxl\n"
                                        "b=openpyxl.Workbook(); s=b.active; s.title='Data'\n"
                                        "s.append(['k','v']); s.append(['x',1]); b.save(sys.argv[1]+'.tmp')\n"
                                        "z=zipfile.ZipFile(sys.argv[1]+'.tmp')\n"
                                        "with zipfile.ZipFile(sys.argv[1],'w') as o:\n"
                                        "    for n in z.namelist():\n"
                                        "        d=z.read(n)\n"
                                        "        if n=='xl/worksheets/sheet1.xml': d=d+sys.argv[2].encode()\n"
                                        "        o.writestr(n,d)\n"),
                         {xlsx, QString::fromUtf8(c.After)});
            QDir().mkpath(dir.File(QStringLiteral("data/Quorlane")));
            testsupport::WriteBytes(dir.File(QStringLiteral("data/Quorlane/config.ini")),
                                    QByteArray("[Excel]\r\nDirectRead=") + direct + "\r\n");
            const QString csv = dir.File(QStringLiteral("out.csv"));
            Job job;
            job.FromExcel(xlsx, QStringLiteral("Data"), true, csv);
            WriteSession(job.Session, job.Keys);
            testsupport::RunOptions options;
            options.Home = dir.Path();
            const int code =
                testsupport::RunQuorlane(
                    {QStringLiteral("session=") + job.Session, QStringLiteral("logfile=") + job.Log}, options)
                    .ExitCode;
            const QString log = Text(job.Log);
            if (!*c.Says) {
                EXPECT_EQ(code, 0) << log.toStdString();
                EXPECT_EQ(CsvRecords(csv), (QStringList{R"(["k", "v"])", R"(["x", "1"])"}));
                continue;
            }
            EXPECT_EQ(code, 1) << log.toStdString();
            EXPECT_TRUE(log.contains(QString::fromUtf8(c.Says) + QStringLiteral(" (at byte "))) << log.toStdString();
            EXPECT_TRUE(log.contains(QStringLiteral(") in the part \"xl/worksheets/sheet1.xml\" of \"") + xlsx))
                << log.toStdString();
        }
}

// The chosen sheet "Data", which south.xlsx lacks (it has Totals alone):
// south's item fails naming the sheet and the file in every shape (one file,
// a folder into one file, a folder file by file), and nothing of Totals is
// written; north.xlsx, which has it, is converted. Without a chosen sheet, a
// folder file by file reads each file's first sheet.
TEST(ExcelCommandLine, AChosenSheetTheFileLacksFailsItsItemInEveryShape) {
    testsupport::TempDir dir;
    const QString in = dir.File(QStringLiteral("in"));
    QDir().mkpath(in);
    DebianPython(QStringLiteral("import sys,openpyxl\n"
                                "for name,sheet,rows in [('north','Data',[['Id','Name'],[1,'north']]),"
                                "('south','Totals',[['Sum'],[9]])]:\n"
                                "    b=openpyxl.Workbook(); s=b.active; s.title=sheet\n"
                                "    for r in rows: s.append(r)\n"
                                "    b.save(sys.argv[1]+'/'+name+'.xlsx')\n"),
                 {in});
    const QString south = in + QStringLiteral("/south.xlsx");
    struct Case {
        const char* Shape;
        const char* DestType;
        const char* Sheet;
    };
    for (const Case& k : {Case{"one file", "Csv", "Data"}, Case{"folder into one file", "Csv", "Data"},
                          Case{"folder file by file", "CsvSet", "Data"}, Case{"folder file by file", "CsvSet", ""}}) {
        SCOPED_TRACE(std::string(k.Shape) + ", sheet \"" + k.Sheet + "\"");
        const QString out = dir.File(QStringLiteral("out"));
        QDir(out).removeRecursively();
        QDir().mkpath(out);
        Job job;
        const QString csv = out + QStringLiteral("/all.csv");
        job.FromExcel(south, QString::fromLatin1(k.Sheet), true, csv);
        if (std::string(k.Shape) != "one file") {
            Set(job.Keys, QStringLiteral("SourceType"), QStringLiteral("ExcelSet"));
            Set(job.Keys, QStringLiteral("DestType"), QString::fromLatin1(k.DestType));
            Set(job.Keys, QStringLiteral("DataFolder"), in);
            Set(job.Keys, QStringLiteral("Filter"), QStringLiteral("*.xlsx"));
            Set(job.Keys, QStringLiteral("MapColumns"), QStringLiteral("0"));
            Set(job.Keys, QStringLiteral("SelectedFiles"), QStringLiteral("north.xlsx,south.xlsx"));
            Set(job.Keys, QStringLiteral("DestFolder"), out);
        }
        const int code = job.Run().ExitCode;
        const QString log = Text(job.Log);
        if (!*k.Sheet) {
            EXPECT_EQ(code, 0) << log.toStdString();
            EXPECT_EQ(CsvRecords(out + QStringLiteral("/south.csv")), (QStringList{R"(["Sum"])", R"(["9"])"}));
            EXPECT_EQ(CsvRecords(out + QStringLiteral("/north.csv")),
                      (QStringList{R"(["Id", "Name"])", R"(["1", "north"])"}));
            continue;
        }
        EXPECT_NE(code, 0);
        EXPECT_TRUE(log.contains(QStringLiteral("No Sheet \"Data\" in ") + south)) << log.toStdString();
        const QStringList written = QDir(out).entryList(QDir::Files);
        if (std::string(k.Shape) == "folder file by file") {
            EXPECT_EQ(written, QStringList{QStringLiteral("north.csv")});
            EXPECT_EQ(CsvRecords(out + QStringLiteral("/north.csv")),
                      (QStringList{R"(["Id", "Name"])", R"(["1", "north"])"}));
        }
        for (const QString& file : written)
            EXPECT_FALSE(testsupport::ReadBytes(out + u'/' + file).contains("Sum")) << file.toStdString();
    }
}
