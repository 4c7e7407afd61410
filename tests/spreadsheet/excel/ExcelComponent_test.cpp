// The workbook component: sheet list rules, cell access, format sniffing and
// saving .xls workbooks that xlrd opens.
#include "common/src/base/UException.h"
#include "spreadsheet/excel/XLSCompanion5.h"
#include "spreadsheet/excel/XLSComponent5.h"
#include "spreadsheet/model/Xc12DataSST.h"
#include "spreadsheet/package/XLSZip5.h"
#include "spreadsheet/xls/BIFF5.h"
#include "spreadsheet/xls/BIFF_Utils5.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <cstring>

#include <gtest/gtest.h>

namespace {

struct TWarnings {
    std::vector<int> Codes;
    void Attach(TXLSComponent5& c) {
        c.OnWarning = [this](int code, const QString&) { Codes.push_back(code); };
    }
};

void WriteBytes(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

QByteArray ReadBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The output of the system Python (xlrd, xlwt) running the script on path.
QString Python(const char* script, const QString& path) {
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromUtf8(script), path});
    if (!p.waitForFinished(60000) || p.exitCode() != 0) {
        ADD_FAILURE() << "python3 failed on " << path.toStdString() << ": " << p.readAllStandardError().toStdString();
        return {};
    }
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Sheet names and cells as xlrd reads them: "sheet|row|col|ctype|value" lines.
QString Xlrd(const QString& path) {
    return Python(R"(
import sys, xlrd
b = xlrd.open_workbook(sys.argv[1])
for s in b.sheets():
    print(s.name)
    for r in range(s.nrows):
        for c in range(s.ncols):
            cell = s.cell(r, c)
            if cell.ctype != 0:
                print('%s|%d|%d|%d|%s' % (s.name, r, c, cell.ctype, repr(cell.value)))
)",
                  path);
}

// Each sheet's view settings as xlrd reads them from its WINDOW2 record:
// "name formulas gridlines zeros frozen selected" lines.
QString XlrdViews(const QString& path) {
    return Python(R"(
import sys, xlrd
for s in xlrd.open_workbook(sys.argv[1]).sheets():
    print(s.name, s.show_formulas, s.show_grid_lines, s.show_zero_values, s.panes_are_frozen, s.sheet_selected)
)",
                  path);
}

// A zip of the given members, in their order.
QByteArray Zip(const std::vector<std::pair<QString, QByteArray>>& members) {
    QByteArray out;
    QBuffer b(&out);
    b.open(QIODevice::ReadWrite);
    TXLSZipArchive a;
    a.BeginWrite(b);
    for (const auto& [name, bytes] : members)
        a.AddBytes(name, bytes);
    a.Close();
    return out;
}

const QByteArray XlsbTypes =
    "<Types><Override PartName=\"/xl/workbook.bin\" "
    "ContentType=\"application/vnd.ms-excel.sheet.binary.macroEnabled.main\"/></Types>";

}  // namespace

TEST(ExcelComponent, NewWorkbookAndTemplate) {
    TXLSComponent5 c;
    TWarnings w;
    w.Attach(c);
    EXPECT_EQ(c.Version(), xvExcel2007);
    ASSERT_EQ(c.GetCount(), 1);
    EXPECT_EQ(c.GetItems(0).GetName(), QStringLiteral("Sheet1"));
    c.SetVersion(xvExcel97);
    EXPECT_EQ(c.Version(), xvExcel97);
    ASSERT_NE(c.Biff(), nullptr);
    ASSERT_EQ(c.GetCount(), 1);
    EXPECT_EQ(c.GetItems(0).GetName(), QStringLiteral("Sheet1"));
    EXPECT_GE(c.Manager().StyleSheet().XFs().Count(), 16);
    c.SetVersion(xvExcel97);
    EXPECT_TRUE(w.Codes.empty());

    // A workbook with data warns when it becomes an .xls workbook and loses the data.
    TXLSComponent5 d;
    w.Attach(d);
    d.SetVersion(xvExcel97);
    d.GetItems(0).SetAsString(0, 0, QStringLiteral("x"));
    d.SetVersion(xvExcel2007);
    d.SetVersion(xvExcel97);
    EXPECT_EQ(w.Codes, std::vector<int>{6003});
    EXPECT_TRUE(d.GetItems(0).IsEmpty());

    // Version 5 is taken as an .xlsx workbook.
    d.SetVersion(xvExcel50);
    EXPECT_EQ(d.Version(), xvExcel2007);
}

TEST(ExcelComponent, SheetListRules) {
    TXLSComponent5 c;
    TWarnings w;
    w.Attach(c);
    c.SetVersion(xvExcel97);
    c.Delete(0, 1);
    EXPECT_EQ(c.GetCount(), 0);
    c.Insert(0, 1);
    EXPECT_EQ(c.GetItems(0).GetName(), QStringLiteral("Sheet1"));
    c.Add();
    EXPECT_EQ(c.GetItems(1).GetName(), QStringLiteral("Sheet2"));
    EXPECT_EQ(c.Find(QStringLiteral("sheet1")), &c.GetItems(0));

    // Case is ignored for A to Z only.
    c.GetItems(1).SetName(QString::fromUtf8("\xC3\x84pfel"));
    EXPECT_EQ(c.Find(QString::fromUtf8("\xC3\xA4pfel")), nullptr);
    EXPECT_EQ(c.Find(QString::fromUtf8("\xC3\x84PFEL")), &c.GetItems(1));

    c.GetItems(0).SetName(QString(40, u'n'));
    EXPECT_EQ(c.GetItems(0).GetName(), QString(31, u'n'));
    EXPECT_EQ(c.Biff()->GetSheet(0).Name(), QString(31, u'n'));
    c.GetItems(0).SetName(QString(31, u'N'));
    EXPECT_EQ(c.GetItems(0).GetName(), QString(31, u'n'));
    EXPECT_EQ(w.Codes, std::vector<int>{3003});

    EXPECT_THROW(c.GetItems(2), Exception);
    EXPECT_THROW(c.Insert(5, 1), Exception);
    c.Delete(7, 1);
    c.Delete(0, 0);
    c.Insert(-1, 1);
    EXPECT_EQ(c.GetCount(), 2);

    c.Clear(300);
    EXPECT_EQ(c.GetCount(), 255);
    c.Clear(-1);
    EXPECT_EQ(c.GetCount(), 0);
}

TEST(ExcelComponent, CellsAndDimensions) {
    TXLSComponent5 c;
    c.SetVersion(xvExcel97);
    TXLSWorksheet& s = c.GetItems(0);
    s.SetAsFloat(0, 0, 0.1);
    s.SetAsString(1, 0, QStringLiteral("text"));
    s.SetAsFloat(2, 3, 1e20);
    EXPECT_EQ(s.GetAsString(0, 0), QStringLiteral("0.1"));
    EXPECT_EQ(s.GetAsVariant(0, 0).toDouble(), 0.1);
    EXPECT_EQ(s.GetAsString(2, 3), QStringLiteral("1E20"));
    // The general number text, a table of values.
    const std::vector<std::pair<double, const char*>> general = {{-1.5e-7, "-1.5E-7"},
                                                                 {0.00001, "0.00001"},
                                                                 {123456789012345.0, "123456789012345"},
                                                                 {1e15, "1E15"},
                                                                 {1.0 / 3, "0.333333333333333"},
                                                                 {2.5, "2.5"},
                                                                 {-0.0, "0"},
                                                                 {1e-300, "1E-300"},
                                                                 {1.7976931348623157e308, "1.79769313486232E308"},
                                                                 {100, "100"},
                                                                 // 16 and 17 digits, subnormals, rounding up
                                                                 {0.1 + 0.2, "0.3"},
                                                                 {123456.7890123456, "123456.789012346"},
                                                                 {999999999999999.9, "1000000000000000"},
                                                                 {5e-324, "4.94065645841247E-324"},
                                                                 {7.3713030335399493e-311, "7.37130303353995E-311"},
                                                                 {2.2250738585072014e-308, "2.2250738585072E-308"},
                                                                 {-1234.5678, "-1234.5678"},
                                                                 {1e22, "1E22"}};
    for (const auto& [v, text] : general) {
        s.SetAsFloat(3, 3, v);
        EXPECT_EQ(s.GetAsString(3, 3), QString::fromLatin1(text)) << text;
    }
    EXPECT_EQ(s.GetAsString(1, 0), QStringLiteral("text"));
    EXPECT_EQ(s.GetAsString(5, 5), QString());
    EXPECT_EQ(s.GetAsVariant(5, 5).toInt(), 0);
    s.CalcDimensions();
    EXPECT_EQ(s.GetLastRow(), 3);
    EXPECT_EQ(s.GetLastCol(), 3);

    // Only blank styled cells: an empty used area, but not an empty sheet.
    TXLSWorksheet& b = c.Add();
    b.ModelSheet().Cells().SetBlank(1, 1, 0);
    b.CalcDimensions();
    EXPECT_EQ(b.GetLastRow(), -2147483646);
    EXPECT_EQ(b.GetLastCol(), -2147483646);
    EXPECT_FALSE(b.IsEmpty());
}

TEST(ExcelComponent, FormatIsSniffedNotTakenFromTheName) {
    QTemporaryDir dir;
    TXLSComponent5 c;
    c.SetVersion(xvExcel97);
    c.GetItems(0).SetAsString(0, 0, QStringLiteral("inside"));
    const QByteArray xls = c.SaveToBytes();

    struct Case {
        const char* Name;
        QByteArray Bytes;
        const char* Error;  // empty: reads as .xls
    };
    const QByteArray zip = QByteArray("PK\x03\x04", 4) + QByteArray(40, '\0') + "xl/workbook.xml";
    const QByteArray xlsb = Zip({{"[Content_Types].xml", XlsbTypes}, {"xl/workbook.bin", QByteArray(40, '\0')}});
    const std::vector<Case> cases = {
        {"book.xlsx", xls, ""},
        {"book.dat", xls, ""},
        {"real.xlsx", zip, "as an Excel 2007 workbook"},
        {"zip.xls", zip, "as an Excel 2007 workbook"},
        {"bin.xlsb", xlsb, ".xlsb) workbooks are not supported yet"},
        {"text.xls", QByteArray("a,b\n1,2\n"), "zz"},
        {"empty.xls", QByteArray(), "zz"},
        {"cut.xls", xls.left(700), "zz"},
    };
    for (const Case& k : cases) {
        const QString path = dir.filePath(QString::fromLatin1(k.Name));
        WriteBytes(path, k.Bytes);
        TXLSComponent5 r;
        if (!*k.Error) {
            r.SetFilename(path);
            ASSERT_NO_THROW(r.Read()) << k.Name;
            EXPECT_EQ(r.Version(), xvExcel97) << k.Name;
            EXPECT_EQ(r.GetItems(0).GetAsString(0, 0), QStringLiteral("inside")) << k.Name;
            continue;
        }
        try {
            r.LoadFromFile(path);
            ADD_FAILURE() << k.Name << " was read";
        } catch (const Exception& e) {
            if (std::string(k.Error) != "zz") {
                EXPECT_TRUE(e.Message().contains(QString::fromLatin1(k.Error)))
                    << k.Name << ": " << e.Message().toStdString();
            }
        }
    }
    TXLSComponent5 r;
    EXPECT_THROW(r.LoadFromFile(dir.filePath(QStringLiteral("missing.xls"))), Exception);
}

// A workbook is saved into a stream in the format of its state and read back
// from the stream's position: a compound file through the BIFF reader unless
// the zip sniffing is off, which takes every stream for a package. The
// streams written open in xlrd and openpyxl.
TEST(ExcelComponent, StreamsSaveInTheStatesFormatAndReadFromTheirPosition) {
    QTemporaryDir dir;
    struct TCase {
        TExcelVersion Version;
        const char* Name;
        const char* Peer;
    };
    const TCase cases[] = {
        {xvExcel97, "book.xls",
         "import sys, xlrd\ns = xlrd.open_workbook(sys.argv[1]).sheet_by_index(0)\n"
         "print(s.name, s.cell_value(0, 0), s.cell_value(0, 1))"},
        {xvExcel2007, "book.xlsx",
         "import sys, openpyxl\ns = openpyxl.load_workbook(sys.argv[1]).worksheets[0]\n"
         "print(s.title, s['A1'].value, s['B1'].value)"},
    };
    for (const TCase& k : cases) {
        TXLSComponent5 c;
        c.SetVersion(k.Version);
        c.GetItems(0).SetName(QStringLiteral("Data"));
        c.GetItems(0).SetAsString(0, 0, QStringLiteral("inside"));
        c.GetItems(0).SetAsFloat(1, 0, 2.5);
        const QString path = dir.filePath(QString::fromLatin1(k.Name));
        {
            QFile out(path);
            ASSERT_TRUE(out.open(QIODevice::WriteOnly));
            c.SaveToStream(out);
        }
        EXPECT_EQ(Python(k.Peer, path).trimmed(), QStringLiteral("Data inside 2.5")) << k.Name;

        // The same bytes behind a prefix: read from where the stream stands.
        QByteArray held = "head!" + ReadBytes(path);
        QBuffer in(&held);
        ASSERT_TRUE(in.open(QIODevice::ReadOnly));
        in.seek(5);
        TXLSComponent5 r;
        r.LoadFromStream(in, true);
        EXPECT_EQ(r.Version(), k.Version) << k.Name;
        EXPECT_EQ(r.GetItems(0).GetName(), QStringLiteral("Data")) << k.Name;
        EXPECT_EQ(r.GetItems(0).GetAsString(0, 0), QStringLiteral("inside")) << k.Name;
        EXPECT_EQ(r.GetItems(0).GetAsVariant(1, 0).toDouble(), 2.5) << k.Name;
    }
    // Without sniffing a compound file is taken for a package, which it is not.
    QByteArray xls = ReadBytes(dir.filePath(QStringLiteral("book.xls")));
    QBuffer in(&xls);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    TXLSComponent5 r;
    EXPECT_THROW(r.LoadFromStream(in, false), Exception);
    in.seek(0);
    TXLSComponent5 biff;
    biff.LoadBiffFromStream(in);
    EXPECT_EQ(biff.Version(), xvExcel97);
    EXPECT_EQ(biff.GetItems(0).GetAsString(0, 0), QStringLiteral("inside"));
}

// A zip package is told by its member names and content types, wherever they
// stand in the file; the text its members hold does not count.
TEST(ExcelComponent, FileKindIsSniffedFromMembersAndContentTypes) {
    const QByteArray cfb("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
    const QByteArray big(200 * 1024, 'x');
    const QByteArray xlsxTypes =
        "<Types><Override PartName=\"/xl/workbook.xml\" ContentType=\"application/"
        "vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/></Types>";
    struct Case {
        const char* Name;
        QByteArray Bytes;
        TWorkbookFileKind Kind;
    };
    const std::vector<Case> cases = {
        {"xlsb part named after a large member", Zip({{"a.txt", big}, {"xl/workbook.bin", "b"}}),
         TWorkbookFileKind::wfkXlsb},
        {"xlsb part first", Zip({{"xl/workbook.bin", "b"}, {"a.txt", big}}), TWorkbookFileKind::wfkXlsb},
        {"xlsb by content type", Zip({{"[Content_Types].xml", XlsbTypes}, {"xl/book.bin", "b"}}),
         TWorkbookFileKind::wfkXlsb},
        {"xlsx", Zip({{"[Content_Types].xml", xlsxTypes}, {"xl/workbook.xml", big}}), TWorkbookFileKind::wfkXlsx},
        {"xlsx mapping the .bin extension to the binary type",
         Zip({{"[Content_Types].xml",
               "<Types><Default Extension=\"bin\" ContentType=\"application/"
               "vnd.ms-excel.sheet.binary.macroEnabled.main\"/>" +
                   xlsxTypes.mid(7)},
              {"xl/workbook.xml", big}}),
         TWorkbookFileKind::wfkXlsx},
        {"xlsx holding the binary part's name as text",
         Zip({{"[Content_Types].xml", xlsxTypes}, {"xl/sharedStrings.xml", big + "xl/workbook.bin"}}),
         TWorkbookFileKind::wfkXlsx},
        {"xls", cfb + QByteArray(100 * 1024, '\0') + "xl/workbook.bin", TWorkbookFileKind::wfkXls},
        {"text", QByteArray("a,b\n"), TWorkbookFileKind::wfkUnknown},
        {"empty", QByteArray(), TWorkbookFileKind::wfkUnknown},
    };
    for (const Case& c : cases) {
        QByteArray bytes = c.Bytes;
        QBuffer buffer(&bytes);
        ASSERT_TRUE(buffer.open(QIODevice::ReadOnly));
        EXPECT_EQ(SniffWorkbookFile(buffer), c.Kind) << c.Name;
        EXPECT_EQ(buffer.pos(), 0) << c.Name;
        EXPECT_EQ(SniffWorkbookBytes(bytes), c.Kind) << c.Name;
    }
}

// Each sheet of an openpyxl workbook keeps its visibility through sheets
// inserted, added, deleted and replaced around it; a replaced sheet keeps its
// own, new sheets are visible. openpyxl reads the states back.
TEST(ExcelComponent, SheetsKeepTheirVisibilityThroughSheetChanges) {
    QTemporaryDir dir;
    const QString in = dir.filePath(QStringLiteral("in.xlsx"));
    const QString out = dir.filePath(QStringLiteral("out.xlsx"));
    Python(R"(
import sys, openpyxl
b = openpyxl.Workbook()
b.active.title = 'Data'
b.active['A1'] = 'data'
for name, state in (('Secret', 'hidden'), ('Gone', 'visible'), ('VerySecret', 'veryHidden'),
                    ('Other', 'visible'), ('Last', 'hidden')):
    s = b.create_sheet(name)
    s['A1'] = name
    s.sheet_state = state
b.save(sys.argv[1])
)",
           in);
    TXLSComponent5 c;
    c.LoadFromFile(in);
    c.Insert(1, 1);
    c.GetItems(1).SetName(QStringLiteral("Inserted"));
    c.Delete(3, 1);
    c.Replace(3, QStringLiteral("VerySecret")).SetAsString(0, 0, QStringLiteral("new"));
    c.Add().SetName(QStringLiteral("Added"));
    c.SaveToFile(out);
    EXPECT_EQ(Python(R"(
import sys, openpyxl
b = openpyxl.load_workbook(sys.argv[1])
print(' '.join('%s:%s' % (s.title, s.sheet_state) for s in b.worksheets))
)",
                     out)
                  .trimmed(),
              QStringLiteral("Data:visible Inserted:visible Secret:hidden VerySecret:veryHidden Other:visible "
                             "Last:hidden Added:visible"));
}

// A text longer than the workbook model holds fails the read, naming the
// sheet, the cell and the length, as a shared string and as an inline one.
TEST(ExcelComponent, TextLongerThanTheModelHoldsFailsTheRead) {
    TXLSComponent5 made;
    made.SetVersion(xvExcel2007);
    made.GetItems(0).SetName(QStringLiteral("Data"));
    made.GetItems(0).SetAsString(1, 1, QStringLiteral("MARKER"));
    QByteArray saved = made.SaveToBytes();
    QBuffer in(&saved);
    in.open(QIODevice::ReadOnly);
    TXLSZipArchive zip;
    zip.LoadFromStream(in);
    const QByteArray longText(TXc12DataSST::MaxTextLength + 1, 'x');
    for (const bool inlined : {false, true}) {
        std::vector<std::pair<QString, QByteArray>> members;
        for (int i = 0; i < zip.Count(); ++i) {
            const QString name = zip.GetItems(i)->Name;
            QByteArray bytes = zip.ReadEntry(name);
            if (inlined && name == QLatin1String("xl/worksheets/sheet1.xml")) {
                bytes.replace("t=\"s\"", "t=\"inlineStr\"").replace("<v>0</v>", "<is><t>MARKER</t></is>");
                EXPECT_TRUE(bytes.contains("inlineStr")) << bytes.toStdString();
            }
            members.emplace_back(name, bytes.replace("MARKER", longText));
        }
        TXLSComponent5 r;
        QString message;
        try {
            r.LoadFromBytes(Zip(members));
        } catch (const Exception& e) {
            message = e.Message();
        }
        EXPECT_TRUE(message.contains(QStringLiteral("Data")) && message.contains(QStringLiteral("B2")) &&
                    message.contains(QString::number(longText.size())))
            << inlined << " " << message.left(300).toStdString();
    }
}

TEST(ExcelComponent, SaveKeepsBackupAndOpensInXlrd) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("out.xls"));
    {
        TXLSComponent5 c;
        c.SetVersion(xvExcel97);
        c.GetItems(0).SetAsString(0, 0, QStringLiteral("first"));
        c.SaveToFile(path);
    }
    EXPECT_FALSE(QFile::exists(path + QStringLiteral(".bak")));
    const QByteArray first = ReadBytes(path);

    // Reread, a sheet inserted in front of the data sheet, saved again.
    TXLSComponent5 c;
    c.LoadFromFile(path);
    c.Insert(0, 1);
    c.GetItems(0).SetName(QStringLiteral("Front"));
    c.GetItems(0).SetAsFloat(1, 2, 2.5);
    c.GetItems(1).SetAsString(0, 1, QString::fromUtf8("\xF0\x9F\x98\x80 second"));
    c.Write();
    EXPECT_EQ(ReadBytes(path + QStringLiteral(".bak")), first);
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).size() == 2)
        << QDir(dir.path()).entryList().join(u' ').toStdString();

    const QString got = Xlrd(path);
    EXPECT_EQ(got, QString::fromUtf8("Front\nFront|2|1|2|2.5\nSheet1\nSheet1|0|0|1|'first'\n"
                                     "Sheet1|1|0|1|'\xF0\x9F\x98\x80 second'\n"));

    // A save that can not be written leaves the file as it was.
    TXLSComponent5 d;
    d.SetVersion(xvExcel97);
    EXPECT_THROW(d.SaveToFile(dir.filePath(QStringLiteral("no/such/dir/x.xls"))), Exception);
}

// An .xls of xlwt whose sheets differ in their view settings: each sheet
// left after others are deleted keeps its own settings, the first one is
// the selected sheet, and the last sheet deleted takes its settings along.
TEST(ExcelComponent, DeletedSheetsTakeTheirViewSettingsAlong) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("views.xls"));
    Python(R"(
import sys, xlwt
b = xlwt.Workbook()
a = b.add_sheet('A')
a.show_formulas = True
a.show_grid = False
a.write(0, 0, 1)
b.add_sheet('B').write(0, 0, 2)
c = b.add_sheet('C')
c.show_zero_values = False
c.panes_frozen = True
c.horz_split_pos = 2
c.write(0, 0, 3)
b.save(sys.argv[1])
)",
           path);
    ASSERT_EQ(XlrdViews(path), QStringLiteral("A 1 0 1 0 1\nB 0 1 1 0 0\nC 0 1 0 1 0\n"));

    TXLSComponent5 c;
    c.LoadFromFile(path);
    c.Delete(0, 1);
    c.Write();
    EXPECT_EQ(XlrdViews(path), QStringLiteral("B 0 1 1 0 1\nC 0 1 0 1 0\n"));

    TXLSComponent5 d;
    d.LoadFromFile(path);
    d.Delete(1, 1);
    d.Write();
    EXPECT_EQ(XlrdViews(path), QStringLiteral("B 0 1 1 0 1\n"));
}

// Formulas held as text and as tokens: their text, ShowFormulas, and a
// deleted sheet turning the references to it into #REF! in either form.
TEST(ExcelComponent, FormulaTextsAndDeletedSheets) {
    for (bool compiled : {false, true}) {
        SCOPED_TRACE(compiled ? "compiled" : "text");
        TXLSComponent5 c;
        c.Add();
        c.Add();
        TXLSWorksheet& last = c.GetItems(2);
        last.SetAsFormula(0, 0, QStringLiteral("=Sheet2!A1+Sheet1!A1"));
        last.SetAsFormula(0, 1, QStringLiteral("SUM(Sheet2!A1:B2)*2"));
        last.SetAsFormula(0, 2, QStringLiteral("Sheet3!A1&\"Sheet2!A1\""));
        last.SetAsFloat(1, 0, 4);
        // Over a string cell: the string loses its use.
        last.SetAsString(0, 3, QStringLiteral("only here"));
        last.SetAsFormula(0, 3, QStringLiteral("1+1"));
        EXPECT_EQ(last.GetAsFormula(0, 0), QStringLiteral("Sheet2!A1+Sheet1!A1"));
        EXPECT_EQ(last.GetAsString(0, 0), QString());
        c.ShowFormulas = true;
        EXPECT_EQ(last.GetAsString(0, 1), QStringLiteral("SUM(Sheet2!A1:B2)*2"));
        EXPECT_EQ(last.GetAsString(1, 0), QStringLiteral("4"));
        c.ShowFormulas = false;
        try {
            last.GetAsFormula(1, 0);
            ADD_FAILURE() << "a number cell has no formula";
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), QStringLiteral("Cell is missing/is of wrong type"));
        }
        EXPECT_THROW(last.GetAsFormula(5, 5), Exception);
        if (compiled) {
            c.CompileFormulas();
            EXPECT_TRUE(c.FormulasCompiled());
            TXLSCellItem item;
            ASSERT_TRUE(last.ModelSheet().Cells().FindCell(0, 0, item));
            EXPECT_TRUE(last.ModelSheet().Cells().IsFormulaCompiled(item));
        }
        c.Delete(1, 1);
        TXLSWorksheet& moved = c.GetItems(1);
        EXPECT_EQ(moved.GetAsFormula(0, 0), QStringLiteral("#REF!+Sheet1!A1"));
        EXPECT_EQ(moved.GetAsFormula(0, 1), QStringLiteral("SUM(#REF!)*2"));
        EXPECT_EQ(moved.GetAsFormula(0, 2), QStringLiteral("Sheet3!A1&\"Sheet2!A1\""));
        EXPECT_EQ(moved.GetAsFormula(0, 3), QStringLiteral("1+1"));
        TXLSComponent5 back;
        back.LoadFromBytes(c.SaveToBytes());
        ASSERT_EQ(back.GetCount(), 2);
        EXPECT_EQ(back.GetItems(1).GetAsFormula(0, 0), QStringLiteral("#REF!+Sheet1!A1"));
        EXPECT_EQ(back.GetItems(1).GetAsFormula(0, 3), QStringLiteral("1+1"));
    }
}

// A table that goes with its sheet (deleted or replaced) takes its
// structured references along: they read #REF!, as spreadsheet programs make
// them. Strings, sheet names, other tables and names of other kinds stay.
TEST(ExcelComponent, ReferencesToATableGoneWithItsSheetBecomeRefErrors) {
    const struct {
        const char* Formula;
        const char* After;
    } cases[] = {
        {"SUM(Sales[Total])", "SUM(#REF!)"},
        {"sales[[#This Row],[Total]]*2", "#REF!*2"},
        {"Sales[]+Sales[Col']x]", "#REF!+#REF!"},
        {"SUM(Sales)", "SUM(#REF!)"},
        {"\"a\"\"Sales[Total]\"&Sales!A1", "\"a\"\"Sales[Total]\"&Sales!A1"},
        {"'Sales'!A1+SalesTax[Total]+Kept[Sales]", "'Sales'!A1+SalesTax[Total]+Kept[Sales]"},
        {"[1]Sales!A1+Rate+Sales2", "[1]Sales!A1+Rate+Sales2"},
    };
    for (const bool replace : {false, true}) {
        SCOPED_TRACE(replace ? "replaced" : "deleted");
        TXLSComponent5 c;
        c.Add();
        c.Add().SetName(QStringLiteral("Sales"));
        c.GetItems(0).ModelSheet().Tables().Add()->DisplayName = QStringLiteral("Sales");
        c.GetItems(1).ModelSheet().Tables().Add()->DisplayName = QStringLiteral("Kept");
        TXLSWorksheet& other = c.GetItems(1);
        for (int i = 0; i < int(std::size(cases)); ++i)
            other.SetAsFormula(0, i, QString::fromUtf8(cases[i].Formula));
        c.Names().Add(QStringLiteral("Rate"), QStringLiteral("=Sales[Total]"));
        if (replace)
            c.Replace(0);
        else
            c.Delete(0, 1);
        TXLSWorksheet& after = c.GetItems(replace ? 1 : 0);
        for (int i = 0; i < int(std::size(cases)); ++i)
            EXPECT_EQ(after.GetAsFormula(0, i), QString::fromUtf8(cases[i].After)) << cases[i].Formula;
        EXPECT_EQ(c.Names().Find(QStringLiteral("Rate"))->Definition(), QStringLiteral("#REF!"));
    }
}

// Where a sheet inserted at an index would fall inside a range of sheets that
// a formula or defined name uses: only strictly after its first sheet and up
// to its last.
TEST(ExcelComponent, SheetRangeAroundAPlace) {
    TXLSComponent5 c;
    for (const char* name : {"B", "C", "D"})
        c.Add().SetName(QString::fromLatin1(name));
    c.GetItems(0).SetAsFormula(0, 0, QStringLiteral("SUM(B:C!A1)+Sheet1!A1"));
    c.Names().Add(QStringLiteral("Area"), QStringLiteral("=SUM('D:C'!A1)"));
    const QString ranges[] = {QString(), QString(), QStringLiteral("B:C"), QStringLiteral("C:D"), QString()};
    for (int index = 0; index <= 4; ++index)
        EXPECT_EQ(c.SheetRangeAround(index), ranges[index]) << index;
}

// A formula held as text that begins with "[n]" shows the file name of
// external link n there; any other "[...]" stays as it is.
TEST(ExcelComponent, TextFormulaShowsTheFileOfItsLeadingLinkIndex) {
    TXLSComponent5 c;
    c.Add();
    c.AddExternalBook(QStringLiteral("file:///data/first.xlsx"), {QStringLiteral("Sheet1")});
    c.AddExternalBook(QStringLiteral("C:\\books\\a.xlsx"), {QStringLiteral("Sheet1")});
    const std::pair<const char*, const char*> cases[] = {
        {"[2]Sheet1!A1", "[a.xlsx]Sheet1!A1"}, {"=[1]Sheet1!A1+[2]Sheet1!A1", "[first.xlsx]Sheet1!A1+[2]Sheet1!A1"},
        {"[0]Sheet1!A1", "[0]Sheet1!A1"},      {"[x]A1", "[x]A1"},
        {"[3]Sheet1!A1", "[3]Sheet1!A1"},      {"[]Sheet1!A1", "[]Sheet1!A1"},
        {"[+1]Sheet1!A1", "[+1]Sheet1!A1"},    {"SUM([2]Sheet1!A1)", "SUM([2]Sheet1!A1)"},
    };
    TXLSWorksheet& ws = c.GetItems(0);
    for (int i = 0; i < int(std::size(cases)); ++i)
        ws.SetAsFormula(0, i, QString::fromUtf8(cases[i].first));
    for (int i = 0; i < int(std::size(cases)); ++i)
        EXPECT_EQ(ws.GetAsFormula(0, i), QString::fromUtf8(cases[i].second)) << cases[i].first;
}

// Renaming a sheet rewrites its references in formulas and defined names held
// as text, quoting the new name where it needs it; other sheets, look-alike
// names and string constants stay as they are.
TEST(ExcelComponent, RenamedSheetFollowedByTextFormulasAndNames) {
    TXLSComponent5 c;
    c.Add();
    c.Add().SetName(QStringLiteral("Sheet22"));
    TXLSWorksheet& first = c.GetItems(0);
    struct TCase {
        const char* Formula;
        const char* Renamed;
    } const cases[] = {
        {"Sheet2!A1+Sheet1!A1", "'Bob''s data'!A1+Sheet1!A1"},
        {"SUM(sheet2!A1:B2)*2", "SUM('Bob''s data'!A1:B2)*2"},
        {"SUM(Sheet1:Sheet2!C3)", "SUM('Sheet1:Bob''s data'!C3)"},
        {"Sheet22!A1&\"Sheet2!A1\"", "Sheet22!A1&\"Sheet2!A1\""},
        {"$A$1*2", "$A$1*2"},
    };
    for (int i = 0; i < int(std::size(cases)); ++i)
        first.SetAsFormula(0, i, QString::fromUtf8(cases[i].Formula));
    c.Names().Add(QStringLiteral("Area"), QStringLiteral("=Sheet2!$A$1:$B$4"));
    c.Names().Add(QStringLiteral("Local"), QStringLiteral("Sheet22!$B$2,Sheet2!$C$3"), 0);

    c.GetItems(1).SetName(QStringLiteral("Bob's data"));
    for (int i = 0; i < int(std::size(cases)); ++i)
        EXPECT_EQ(first.GetAsFormula(0, i), QString::fromUtf8(cases[i].Renamed)) << cases[i].Formula;
    EXPECT_EQ(c.Names().Find(QStringLiteral("Area"))->Definition(), QStringLiteral("'Bob''s data'!$A$1:$B$4"));
    EXPECT_EQ(c.Names().Find(QStringLiteral("Local"), 0)->Definition(),
              QStringLiteral("Sheet22!$B$2,'Bob''s data'!$C$3"));

    // The rewritten texts compile: the saved workbook reads back with them.
    TXLSComponent5 back;
    back.LoadFromBytes(c.SaveToBytes());
    ASSERT_EQ(back.GetCount(), 3);
    EXPECT_EQ(back.GetItems(1).GetName(), QStringLiteral("Bob's data"));
    for (int i = 0; i < int(std::size(cases)); ++i)
        EXPECT_EQ(back.GetItems(0).GetAsFormula(0, i), QString::fromUtf8(cases[i].Renamed)) << cases[i].Formula;

    // Renamed again from the quoted name: back to a plain one.
    c.GetItems(1).SetName(QStringLiteral("Plain"));
    EXPECT_EQ(first.GetAsFormula(0, 0), QStringLiteral("Plain!A1+Sheet1!A1"));
    EXPECT_EQ(c.Names().Find(QStringLiteral("Area"))->Definition(), QStringLiteral("Plain!$A$1:$B$4"));
}

namespace {
// A workbook stream built record by record: a sheet "Data" whose list
// validation takes its choices from the name Choices (on sheet "Lists") and
// whose second formula points at a cell of "Lists".
QByteArray ValidationWorkbook() {
    QByteArray s;
    auto rec = [&s](uint16_t id, const QByteArray& body) {
        Put16(s, id);
        Put16(s, uint16_t(body.size()));
        s.append(body);
    };
    auto bof = [&](uint16_t type) {
        QByteArray b;
        for (uint16_t w : {uint16_t(0x0600), type, uint16_t(6319), uint16_t(1997)})
            Put16(b, w);
        Put32(b, 0);
        Put32(b, 0x106);
        rec(0x0809, b);
    };
    std::vector<int> bound;
    bof(0x0005);
    for (const char* name : {"Data", "Lists"}) {
        bound.push_back(int(s.size()) + 4);
        QByteArray b;
        Put32(b, 0);
        Put16(b, 0);
        Put8(b, uint8_t(strlen(name)));
        Put8(b, 0);
        b.append(name);
        rec(0x0085, b);
    }
    rec(0x01AE, QByteArray::fromHex("02000104"));  // SUPBOOK: this workbook
    rec(0x0017, QByteArray::fromHex("0200"
                                    "000000000000"
                                    "000001000100"));  // EXTERNSHEET: Data, Lists
    QByteArray name = QByteArray::fromHex(
        "0000"
        "00"
        "07"
        "0b00"
        "0000"
        "0000"
        "00000000"
        "00");
    name.append("Choices");
    name.append(
        QByteArray::fromHex("3b"
                            "0100"
                            "0000"
                            "0200"
                            "0000"
                            "0000"));  // Lists!$A$1:$A$3
    rec(0x0018, name);
    rec(0x000A, {});
    auto start = [&](int i) {
        const uint32_t at = uint32_t(s.size());
        for (int k = 0; k < 4; ++k)
            s[bound[size_t(i)] + k] = char((at >> (8 * k)) & 0xFF);
        bof(0x0010);
    };
    start(0);
    rec(0x0203, QByteArray::fromHex("000000000f00") + QByteArray(8, '\0'));
    rec(0x01B2, QByteArray::fromHex("0000"
                                    "00000000"
                                    "00000000"
                                    "ffffffff"
                                    "01000000"));
    QByteArray dv = QByteArray::fromHex(
        "03000000"
        "010000"
        "00"
        "010000"
        "00"
        "010000"
        "00"
        "010000"
        "00");
    dv.append(
        QByteArray::fromHex("0500"
                            "0000"
                            "2301000000"));  // =Choices
    dv.append(
        QByteArray::fromHex("0700"
                            "0000"
                            "3a010001000000"));  // =Lists!A2
    dv.append(
        QByteArray::fromHex("0100"
                            "0000"
                            "0400"
                            "0100"
                            "0100"));
    rec(0x01BE, dv);
    rec(0x000A, {});
    start(1);
    rec(0x0203, QByteArray::fromHex("000000000f00") + QByteArray(8, '\0'));
    rec(0x000A, {});
    TCompoundFile f;
    f.Root().AddStream(QStringLiteral("Workbook"), s);
    return f.SaveToBytes();
}

// The written workbook: its NAME records' names, EXTERNSHEET sheet of each
// reference index, and the DV record bodies of each sheet.
struct TWritten {
    QStringList Names;
    std::vector<int> RefSheets;
    std::vector<std::vector<QByteArray>> Validations;
};

TWritten Parse(const QByteArray& file) {
    TWritten w;
    TXLSStream st;
    st.OpenBytes(file);
    uint16_t id = 0, length = 0;
    int bofs = 0;
    while (st.ReadHeader(id, length)) {
        const QByteArray b = st.Read(length, id);
        if (id == 0x0809 && ++bofs > 1)
            w.Validations.emplace_back();
        if (id == 0x0018 && b.size() > 15 && uint8_t(b[14]) == 1)
            w.Names << QString::fromUtf16(reinterpret_cast<const char16_t*>(b.constData() + 15), uint8_t(b[3]));
        else if (id == 0x0018 && b.size() > 15)
            w.Names << QString::fromLatin1(b.mid(15, uint8_t(b[3])));
        if (id == 0x0017)
            for (int i = 0; i < (uint8_t(b[0]) | (uint8_t(b[1]) << 8)); ++i)
                w.RefSheets.push_back(uint8_t(b[2 + 6 * i + 2]) | (uint8_t(b[2 + 6 * i + 3]) << 8));
        if (id == 0x01BE && !w.Validations.empty())
            w.Validations.back().push_back(b);
    }
    return w;
}
}  // namespace

TEST(ExcelComponent, ValidationFormulasFollowTheirSheetsAndNames) {
    TXLSComponent5 c;
    c.LoadFromBytes(ValidationWorkbook());
    const int nameAt = 4 + 4 * 4 + 4 + 1;  // ptgName's index, after the texts and the first formula's length
    const int refAt = nameAt + 4 + 4 + 1;  // ptgRef3d's reference index
    // The sheet's one validation, whose first formula names Choices.
    auto check = [](const TWritten& w, int sheet, const char* step) -> QByteArray {
        if (int(w.Validations.size()) <= sheet || w.Validations[size_t(sheet)].size() != 1) {
            ADD_FAILURE() << step << ": not one validation on sheet " << sheet;
            return QByteArray(64, '\0');
        }
        const QByteArray& dv = w.Validations[size_t(sheet)][0];
        const int name = uint8_t(dv[nameAt]) | (uint8_t(dv[nameAt + 1]) << 8);
        if (name < 1 || name > w.Names.size())
            ADD_FAILURE() << step << ": name index " << name;
        else
            EXPECT_EQ(w.Names[name - 1], QStringLiteral("Choices")) << step;
        return dv;
    };
    // Written as read.
    const QByteArray original = check(Parse(c.SaveToBytes()), 0, "as read");
    // A sheet in front: the reference follows "Lists" to the third sheet.
    c.Insert(0, 1);
    TWritten w = Parse(c.SaveToBytes());
    const QByteArray moved = check(w, 1, "inserted");
    const int ixti = uint8_t(moved[refAt]) | (uint8_t(moved[refAt + 1]) << 8);
    ASSERT_LT(ixti, int(w.RefSheets.size()));
    EXPECT_EQ(moved.mid(refAt + 2), original.mid(refAt + 2));
    EXPECT_EQ(w.RefSheets[size_t(ixti)], 2);
    EXPECT_EQ(uint8_t(moved[refAt - 1]), 0x3A);
    // Renamed: the same tokens. Deleted: the reference becomes #REF!.
    c.GetItems(2).SetName(QStringLiteral("Choices list"));
    EXPECT_EQ(check(Parse(c.SaveToBytes()), 1, "renamed"), moved);
    c.Delete(2, 1);
    const QByteArray gone = check(Parse(c.SaveToBytes()), 1, "deleted");
    EXPECT_EQ(gone.mid(refAt - 1, 2), QByteArray::fromHex("1c17"));
}

// An encrypted .xls opens with the password given; the password event is
// asked only when that one does not open it, and a wrong answer fails.
TEST(ExcelComponent, PasswordAskedOnlyWhenTheGivenOneFails) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("secret.xls"));
    {
        TXLSComponent5 c;
        c.SetVersion(xvExcel97);
        c.GetItems(0).SetAsString(0, 0, QStringLiteral("hidden"));
        c.Biff()->Password = QStringLiteral("Secret 1");
        c.SaveToFile(path);
    }
    struct TCase {
        const char* Name;
        QString Given;
        bool Handler;
        QString Answer;
        int Asked;
        QString Error;  // empty: the workbook opens
    };
    const QString wrong = QStringLiteral("File is encrypted, password is wrong.");
    const TCase cases[] = {
        {"given", QStringLiteral("Secret 1"), true, QString(), 0, QString()},
        {"asked", QString(), true, QStringLiteral("Secret 1"), 1, QString()},
        {"given wrong, asked", QStringLiteral("nope"), true, QStringLiteral("Secret 1"), 1, QString()},
        {"asked wrong", QString(), true, QStringLiteral("nope"), 1, wrong},
        {"no answer", QStringLiteral("nope"), true, QString(), 1, wrong},
        {"no handler", QString(), false, QString(), 0,
         QStringLiteral(
             "File is encrypted, password missing. If you think the file is unencrypted, try \"QuartzPivotMild\"")},
    };
    for (const TCase& tc : cases) {
        TXLSComponent5 c;
        c.Password = tc.Given;
        int asked = 0;
        if (tc.Handler) {
            c.OnPassword = [&](TXLSComponent5& sender, QString& password) {
                EXPECT_EQ(&sender, &c);
                EXPECT_EQ(password, tc.Given);
                ++asked;
                password = tc.Answer;
            };
        }
        QString error;
        try {
            c.LoadFromFile(path);
        } catch (const Exception& e) {
            error = e.Message();
        }
        // A failure names the record (the program's callers name the file).
        if (tc.Error.isEmpty()) {
            EXPECT_EQ(error, QString()) << tc.Name;
        } else {
            EXPECT_TRUE(error.startsWith(QStringLiteral("Error on reading record # ")))
                << tc.Name << ": " << error.toStdString();
            EXPECT_TRUE(error.endsWith(tc.Error)) << tc.Name << ": " << error.toStdString();
        }
        EXPECT_EQ(asked, tc.Asked) << tc.Name;
        if (tc.Error.isEmpty()) {
            EXPECT_EQ(c.GetItems(0).GetAsString(0, 0), QStringLiteral("hidden")) << tc.Name;
        }
    }
}

// The factory makes the workbook layer's object of each kind (kind k is the
// variant's alternative k + 1), binds a hyperlink to its list and a filter to
// its sheet, and makes nothing for any other kind.
TEST(ExcelComponent, ClassFactoryMakesEachKindByNumber) {
    TXLSComponent5 book;
    TXc12DataWorksheet& sheet = book.GetItems(0).ModelSheet();
    TXLSHyperlinks& links = book.GetItems(0).Hyperlinks();
    for (int kind = 0; kind <= 255; ++kind) {
        SCOPED_TRACE(kind);
        TXLSFactoryParam owner;
        if (kind == TXLSClassFactory::ckHyperlink)
            owner = static_cast<TXc12Hyperlinks*>(&links);
        if (kind == TXLSClassFactory::ckAutofilter)
            owner = &sheet;
        const TXLSFactoryObject made = book.ClassFactory().CreateObject(uint8_t(kind), owner);
        EXPECT_EQ(made.index(), kind <= TXLSClassFactory::ckDrawing ? size_t(kind) + 1 : 0u);
        if (auto* link = std::get_if<std::unique_ptr<TXLSHyperlink>>(&made))
            EXPECT_EQ((*link)->Owner, &links);
        if (auto* filter = std::get_if<std::unique_ptr<TXLSAutofilter>>(&made))
            EXPECT_EQ((*filter)->Sheet(), &sheet);
        if (auto* name = std::get_if<std::unique_ptr<TXLSName>>(&made))
            EXPECT_EQ((*name)->Owner(), &book.Names());
    }
}

// A worksheet is an index object: its Index follows its place in the list,
// and asked through the base for a class it answers its part of that class.
TEST(ExcelComponent, WorksheetAnswersItsPartsThroughItsIndexObject) {
    TXLSComponent5 book;
    book.Add();
    book.Insert(0, 2);
    book.Delete(1, 1);
    for (int i = 0; i < book.GetCount(); ++i)
        EXPECT_EQ(static_cast<TIndexObject&>(book.GetItems(i)).Index, i);
    TXLSWorksheet& ws = book.GetItems(2);
    TIndexObject& object = ws;
    EXPECT_EQ(object.ObjectOfClass(typeid(TXc12DataWorksheet)), &ws.ModelSheet());
    EXPECT_EQ(object.ObjectOfClass(typeid(TXLSRows)), &ws.Rows());
    EXPECT_EQ(object.ObjectOfClass<TXLSColumns>(), &ws.Columns());
    EXPECT_EQ(object.ObjectOfClass<TCellAreas>(), static_cast<TCellAreas*>(&ws.SelectedAreas()));
    EXPECT_EQ(object.ObjectOfClass<TXLSWorksheet>(), nullptr);
    // The model sheet answers nothing.
    EXPECT_EQ(ws.ModelSheet().ObjectOfClass(typeid(TXc12DataWorksheet)), nullptr);
}

// Names read from an .xls are held as tokens: their definitions follow their
// sheets when a sheet is renamed, moved by an inserted sheet or deleted.
TEST(ExcelComponent, NamesReadFromXlsFollowTheirSheets) {
    TXLSComponent5 made;
    made.SetVersion(xvExcel97);
    made.Add();
    made.Names().Add(QStringLiteral("Area"), QStringLiteral("=Sheet2!$A$1:$B$4"));
    made.Names().Add(QStringLiteral("Cell"), QStringLiteral("Sheet2!C3"));
    made.Names().Add(QStringLiteral("Both"), QStringLiteral("Sheet2!$C$3,Sheet1!$B$2"));
    made.Names().Add(QStringLiteral("Number"), QStringLiteral("42"));
    TXLSComponent5 c;
    c.LoadFromBytes(made.SaveToBytes());
    auto definition = [&c](const char* name) { return c.Names().Find(QString::fromUtf8(name))->Definition(); };
    ASSERT_EQ(definition("Area"), QStringLiteral("Sheet2!$A$1:$B$4"));

    c.GetItems(1).SetName(QStringLiteral("Bob's data"));
    c.Insert(0, 1);
    EXPECT_EQ(definition("Area"), QStringLiteral("'Bob''s data'!$A$1:$B$4"));
    EXPECT_EQ(definition("Cell"), QStringLiteral("'Bob''s data'!C3"));
    EXPECT_EQ(definition("Both"), QStringLiteral("'Bob''s data'!$C$3,Sheet1!$B$2"));
    EXPECT_EQ(definition("Number"), QStringLiteral("42"));

    TXLSComponent5 back;
    back.LoadFromBytes(c.SaveToBytes());
    EXPECT_EQ(back.Names().Find(QStringLiteral("Area"))->Definition(), QStringLiteral("'Bob''s data'!$A$1:$B$4"));

    c.Delete(2, 1);
    EXPECT_EQ(definition("Area"), QStringLiteral("#REF!"));
    EXPECT_EQ(definition("Both"), QStringLiteral("#REF!,Sheet1!$B$2"));
}
