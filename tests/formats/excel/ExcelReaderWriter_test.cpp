// The Excel reader's positions and errors, and the writer's limits, over
// workbooks made with the workbook component.
#include <QFile>
#include <gtest/gtest.h>

#include "common/src/base/UException.h"
#include "formats/excel/UDirectExcelWriter.h"
#include "formats/excel/UExcelReader.h"
#include "formats/excel/UExcelSourceOptions.h"
#include "formats/excel/UNativeExcelObject.h"
#include "spreadsheet/excel/XLSComponent5.h"
#include "framework/core/UConfigIni.h"
#include "framework/core/ULog.h"
#include "spreadsheet/xls/BIFF_CompoundFile5.h"
#include "spreadsheet/xls/BIFF_Utils5.h"
#include "support/TestSupport.h"

namespace {

// Sheets "A" (header and 2 rows), "Blank" (no cell) and "B" (header and 3 rows, narrower).
QString MakeBook(const testsupport::TempDir& dir) {
    TXLSComponent5 c;
    c.SetVersion(xvExcel97);
    // A new component already holds one sheet, so the first name goes to item 0 and Add is called
    // just for the other two.
    c.GetItems(0).SetName(QStringLiteral("A"));
    c.Add().SetName(QStringLiteral("Blank"));
    c.Add().SetName(QStringLiteral("B"));
    TXLSWorksheet& a = c.GetItems(0);
    // Cell calls take the column first and then the row, both counted from 0: (1, 0) is the second
    // header cell, not the second row.
    a.SetAsString(0, 0, QStringLiteral("id"));
    a.SetAsString(1, 0, QStringLiteral("name"));
    for (int r = 1; r <= 2; ++r) {
        a.SetAsFloat(0, r, r);
        a.SetAsString(1, r, QStringLiteral("a%1").arg(r));
    }
    TXLSWorksheet& b = c.GetItems(2);
    b.SetAsString(0, 0, QStringLiteral("id"));
    // The ids of B start at 11, so a record read across the sheets shows by its value which sheet
    // it came from.
    for (int r = 1; r <= 3; ++r)
        b.SetAsFloat(0, r, 10 + r);
    const QString path = dir.File(QStringLiteral("book.xls"));
    c.SaveToFile(path);
    return path;
}

// The two lists run in parallel: entry i of both belongs to the i-th record read.
struct TRead {
    QStringList Positions;
    QStringList Values;
};

// Drains the reader with the sheet and header settings the caller has made before the call. Open
// comes first because those settings take effect there, and Close leaves the reader ready for the
// next sheet.
TRead ReadAll(TExcelReader& r) {
    TRead out;
    r.Open();
    // Index 0 places the reader before the first record, so Next has to run before the position
    // and the values are asked for.
    r.GotoIndex(0);
    while (r.HasMore()) {
        r.Next();
        out.Positions << r.GetPositionText();
        QStringList row;
        // The column count is the reader's, not the sheet's own: with all sheets chosen, a record
        // of the one-column sheet B gets an empty second value and joins to "11|".
        for (int i = 0; i < r.GetColumnCount(); ++i)
            row << r.GetColumnValue(i);
        out.Values << row.join(u'|');
    }
    r.Close();
    return out;
}

class TestExcelWriter : public TDirectExcelWriter {};

}  // namespace

TEST(ExcelReader, OneSheetAndAllSheets) {
    testsupport::TempDir dir;
    const QString book = MakeBook(dir);
    TAdaptiveExcelReader r;
    r.InitFile(book);
    r.SetHeader(true);
    // The sheet is found although the case differs and a "$" follows the name.
    r.SetSheetName(QStringLiteral("a$"));
    TRead one = ReadAll(r);
    // The header row is not counted, and the total is still available after Close.
    EXPECT_EQ(r.GetTotalRows(), 2);
    // Positions count sheet rows from 1 with the header included, so the first record stands in
    // row 2.
    EXPECT_EQ(one.Positions, (QStringList{QStringLiteral(" Sheet A Row 2"), QStringLiteral(" Sheet A Row 3")}));
    EXPECT_EQ(one.Values, (QStringList{QStringLiteral("1|a1"), QStringLiteral("2|a2")}));
    // A sheet without cells is left out of the list.
    EXPECT_EQ(r.GetSheetNames(), (QStringList{QStringLiteral("A"), QStringLiteral("B")}));

    r.SetSheetName(QStringLiteral("ALL"));
    TRead all = ReadAll(r);
    // A gives 2 records and B gives 3; the blank sheet between them adds none.
    EXPECT_EQ(r.GetTotalRows(), 5);
    EXPECT_EQ(all.Values, (QStringList{QStringLiteral("1|a1"), QStringLiteral("2|a2"), QStringLiteral("11|"),
                                       QStringLiteral("12|"), QStringLiteral("13|")}));
    // Row numbers start again on the next sheet: the third record overall is row 2 of B.
    EXPECT_EQ(all.Positions.at(2), QStringLiteral(" Sheet B Row 2"));

    // From the first record of the second sheet on.
    r.SetSheetName(QStringLiteral("all"));
    r.Open();
    // Record indexes run on across the sheets. A holds 0 and 1, so 2 is the first record of B,
    // with that sheet's header row already passed over.
    r.GotoIndex(2);
    r.Next();
    EXPECT_EQ(r.GetColumnValue(0), QStringLiteral("11"));
    // With 5 records the last valid index is 4; an index equal to the total is refused.
    EXPECT_EQ(testsupport::ExceptionMessage([&] { r.GotoIndex(5); }),
              QStringLiteral("Index out range. Index: 5, Total: 5"));

    // The reader is still open on all sheets here; the Open inside ReadAll starts over with the
    // new header and sheet settings.
    r.SetHeader(false);
    r.SetSheetName(QStringLiteral("B"));
    TRead noHeader = ReadAll(r);
    EXPECT_EQ(noHeader.Values.first(), QStringLiteral("id"));
    // Without a header the "id" row is a record too, which makes 1 + 3 = 4.
    EXPECT_EQ(r.GetTotalRows(), 4);

    r.SetSheetName(QStringLiteral("Blank"));
    // Asking for the blank sheet by name fails just as a missing sheet would, in line with its
    // absence from the sheet list.
    EXPECT_EQ(testsupport::ExceptionMessage([&] { r.Open(); }), QStringLiteral("No Sheet \"Blank\" in ") + book);
}

TEST(ExcelReader, UnreadableFileNamesTheFile) {
    testsupport::TempDir dir;
    const QString path = dir.File(QStringLiteral("not.xls"));
    testsupport::WriteBytes(path, "id,name\n1,x\n");
    TAdaptiveExcelReader r;
    r.InitFile(path);
    const QString msg = testsupport::ExceptionMessage([&] { r.Open(); });
    // Just the start of the message is fixed; the reason after the colon comes from whatever
    // failed while reading.
    EXPECT_TRUE(msg.startsWith(QStringLiteral("Can not read file \"") + path + QStringLiteral("\" as Excel file: ")))
        << msg.toStdString();
}

// A password-protected .xlsx is a compound file holding the encryption
// header and the encrypted package: read as a source or as an existing
// destination, it is named as encrypted, not as something that is no workbook.
TEST(ExcelReader, EncryptedPackageIsNamedAsSuch) {
    testsupport::TempDir dir;
    struct Case {
        const char* Name;
        QByteArray Info;  // the EncryptionInfo stream's version and flags
    };
    // The cases vary the stream's content and the file extension: the last one shows that an .xls
    // name leads to the same message.
    const std::vector<Case> cases = {
        {"agile.xlsx",
         QByteArray("\x04\x00\x04\x00\x40\x00\x00\x00", 8) +
             "<?xml version=\"1.0\"?><encryption xmlns=\"http://schemas.microsoft.com/office/2006/encryption\"/>"},
        {"standard.xlsx", QByteArray("\x03\x00\x02\x00\x24\x00\x00\x00", 8) + QByteArray(32, '\0')},
        {"named.xls", QByteArray("\x04\x00\x04\x00\x40\x00\x00\x00", 8)},
    };
    for (const Case& k : cases) {
        TCompoundFile cfb;
        cfb.Root().AddStream(QStringLiteral("EncryptionInfo"), k.Info);
        // The package is filler, so the message has to follow from the streams themselves and not
        // from an attempt to decrypt them.
        cfb.Root().AddStream(QStringLiteral("EncryptedPackage"),
                             QByteArray("\x00\x10\x00\x00\x00\x00\x00\x00", 8) + QByteArray(4096, 'e'));
        const QString path = dir.File(QString::fromLatin1(k.Name));
        testsupport::WriteBytes(path, cfb.SaveToBytes());
        const QString expected = QStringLiteral("The workbook \"") + path +
                                 QStringLiteral(
                                     "\" is encrypted (a password-protected Excel 2007 or later workbook); "
                                     "this encryption is not supported.");
        TAdaptiveExcelReader r;
        r.InitFile(path);
        const QString read = testsupport::ExceptionMessage([&] { r.Open(); });
        // The text is searched for, not compared whole, since the reader may put its own words
        // around the component's message.
        EXPECT_TRUE(read.contains(expected)) << k.Name << ": " << read.toStdString();
        EXPECT_FALSE(read.contains(QStringLiteral("not an Excel workbook"))) << read.toStdString();
        // The same file goes through the workbook component directly, without the reader in
        // between.
        TXLSComponent5 c;
        c.SetFilename(path);
        const QString asBook = testsupport::ExceptionMessage([&] { c.Read(); });
        EXPECT_TRUE(asBook.contains(expected)) << k.Name << ": " << asBook.toStdString();
    }
}

TEST(ExcelReader, IsXlsxFileName) {
    // The last extension decides, in any case: "e.xlsx.bak" is no match, while .xlsm and .xlsb
    // count like .xlsx.
    const std::vector<std::pair<const char*, bool>> cases = {{"a.xlsx", true}, {"A.XLSX", true}, {"b.Xlsm", true},
                                                             {"c.xlsb", true}, {"d.xls", false}, {"e.xlsx.bak", false},
                                                             {"noext", false}};
    for (const auto& [name, expected] : cases)
        EXPECT_EQ(IsXlsxFileName(QString::fromLatin1(name)), expected) << name;
}

TEST(ExcelSourceOptions, SheetSetsTheItemName) {
    TExcelSourceOptions o;
    o.SetSheet(QStringLiteral("Sheet1$"));
    EXPECT_EQ(o.ItemName, QStringLiteral("Sheet1"));
    // "All" stands for every sheet and names no single one, so the item name set before stays.
    o.SetSheet(QStringLiteral("All"));
    EXPECT_EQ(o.ItemName, QStringLiteral("Sheet1"));
}

// Logs and descriptions name a workbook source by its URL, else by its file
// and the chosen sheet.
TEST(ExcelSourceOptions, SourceTextNamesTheSheet) {
    const struct {
        const char *url, *sheet, *text;
    } cases[] = {
        {"", "", "/d/book.xls"},
        {"", "Alpha", "/d/book.xls sheet: Alpha"},
        {"", "ALL", "/d/book.xls sheet: ALL"},
        {"http://h/b.xls", "Alpha", "http://h/b.xls"},
    };
    for (const auto& c : cases) {
        TExcelSourceOptions o;
        o.AfterConstruction();
        o.FileName = QStringLiteral("/d/book.xls");
        o.SourceUrl = QString::fromLatin1(c.url);
        o.SetSheet(QString::fromLatin1(c.sheet));
        // With a URL set, neither the file name nor the sheet appears in the text, even though
        // both are given.
        EXPECT_EQ(o.GetSourceText(), QString::fromLatin1(c.text)) << c.sheet;
        EXPECT_TRUE(o.ToString().endsWith(QStringLiteral("\r\nSource:") + QString::fromLatin1(c.text))) << c.sheet;
    }
}

TEST(ExcelWriter, ColumnLimitAndSheetNameLength) {
    testsupport::TempDir dir;
    TestExcelWriter w;
    w.SetFileName(dir.File(QStringLiteral("wide.xls")));
    QStringList cols;
    // Names c0 to c255 make 256 columns, one more than the .xls limit of 255 that the writer
    // applies.
    for (int i = 0; i < 256; ++i)
        cols << QStringLiteral("c%1").arg(i);
    w.SetColumnNames(cols);
    w.SetSheetName(QString(40, u's'));
    // The 40 characters are cut to 28, which leaves room for a suffix of three, such as "_99",
    // within Excel's limit of 31.
    EXPECT_EQ(w.CurrentSheetName(), QString(28, u's'));
    EXPECT_EQ(
        testsupport::ExceptionMessage([&] { w.BeforeWork(); }),
        QStringLiteral("Field count is more then Xls file max column count 255, please try Xlsx (Excel 2007) format."));
    // The column check comes before any output, so a refused job leaves no file behind.
    EXPECT_FALSE(QFile::exists(dir.File(QStringLiteral("wide.xls"))));

    // 255 columns fit; a full sheet continues in "<28 characters>_2".
    cols.removeLast();
    TestExcelWriter ok;
    ok.SetFileName(dir.File(QStringLiteral("ok.xls")));
    ok.SetColumnNames(cols);
    ok.SetSheetName(QString(40, u's'));
    // The limit counts the header row: 2 means the header and one record per sheet, so the two
    // records below need two sheets.
    ok.SetRecordLimit(2);
    ok.BeforeWork();
    for (int r = 0; r < 2; ++r) {
        ok.SetValue(254, QStringLiteral("v"));
        ok.Write();
    }
    ok.AfterWork();
    TXLSComponent5 c;
    c.LoadFromFile(dir.File(QStringLiteral("ok.xls")));
    ASSERT_EQ(c.GetCount(), 2);
    EXPECT_EQ(c.GetItems(1).GetName(), QString(28, u's') + QStringLiteral("_2"));
    // Column 254 is the last of the 255, and row 1 is the first one under the header.
    EXPECT_EQ(c.GetItems(1).GetAsString(254, 1), QStringLiteral("v"));
    EXPECT_EQ(c.GetItems(0).GetAsString(254, 0), QStringLiteral("c254"));
}

// From the 100th continuation on the counter needs three digits: the base
// name gives way so that every name stays within 31 characters and distinct.
TEST(ExcelWriter, ContinuationNamesStayWithin31Characters) {
    testsupport::TempDir dir;
    const QString path = dir.File(QStringLiteral("many.xlsx"));
    TestExcelWriter w;
    w.SetFileName(path);
    w.SetColumnNames({QStringLiteral("k")});
    w.SetSheetName(QString(40, u's'));
    w.SetRecordLimit(2);
    w.BeforeWork();
    // With one record per sheet, 101 records make 101 sheets, enough to pass from two-digit to
    // three-digit counters.
    for (int r = 1; r <= 101; ++r) {
        w.SetValue(0, QString::number(r));
        w.Write();
    }
    w.AfterWork();
    TXLSComponent5 c;
    c.LoadFromFile(path);
    ASSERT_EQ(c.GetCount(), 101);
    QStringList names;
    for (int i = 0; i < c.GetCount(); ++i)
        names << c.GetItems(i).GetName();
    EXPECT_EQ(names.first(), QString(28, u's'));
    EXPECT_EQ(names.at(1), QString(28, u's') + QStringLiteral("_2"));
    // Index 98 is the 99th sheet: 28 characters and "_99" make exactly 31.
    EXPECT_EQ(names.at(98), QString(28, u's') + QStringLiteral("_99"));
    // "_100" takes four characters, and 28 + 4 would be 32, so the base name shrinks to 27.
    EXPECT_EQ(names.at(99), QString(27, u's') + QStringLiteral("_100"));
    EXPECT_EQ(names.last(), QString(27, u's') + QStringLiteral("_101"));
    TXLSWorksheet* last = c.Find(QString(27, u's') + QStringLiteral("_101"));
    ASSERT_NE(last, nullptr);
    // The header is repeated on a continuation sheet, with its record in row 1 below.
    EXPECT_EQ(last->GetAsString(0, 0), QStringLiteral("k"));
    EXPECT_EQ(last->GetAsString(0, 1), QStringLiteral("101"));
}

// The workbook is read once for the sheet list, the sheet tests and any
// number of opens; a file changed on disk is read again.
TEST(ExcelReader, ReadsTheWorkbookOnce) {
    testsupport::TempDir dir;
    const QString book = MakeBook(dir);
    // A small workbook is read sheet by sheet only when the settings say so.
    {
        QFile config(dir.File(QStringLiteral("config.ini")));
        ASSERT_TRUE(config.open(QIODevice::WriteOnly));
        config.write("[Excel]\nDirectRead=1\n");
    }
    // The file object above has gone out of scope by now, so its text is on disk before the
    // settings are loaded from it.
    TConfigIni::Reload(dir.File(QStringLiteral("config.ini")));
    // The settings are shared by the whole process. The destructor brings the defaults back even
    // when an ASSERT leaves the test early, and it runs before the temporary directory is removed,
    // as dir was declared first.
    struct TDefaultConfig {
        ~TDefaultConfig() { TConfigIni::Reload(); }
    } restore;
    TAdaptiveExcelReader r;
    r.InitFile(book);
    r.SetHeader(true);
    r.OpenWorkbook(book);
    EXPECT_TRUE(r.HasSheet(QStringLiteral("b")));
    r.UseFirstSheet();
    r.SetSheetName(QStringLiteral("B"));
    EXPECT_EQ(ReadAll(r).Values, (QStringList{QStringLiteral("11"), QStringLiteral("12"), QStringLiteral("13")}));
    r.SetSheetName(QStringLiteral("ALL"));
    EXPECT_EQ(ReadAll(r).Values.size(), 5);
    auto* native = dynamic_cast<TNativeExcelObject*>(r.ExcelObject());
    ASSERT_NE(native, nullptr);
    // The sheet test and two full passes with Open and Close in between have all used a single
    // read.
    EXPECT_EQ(native->Reads(), 1);

    // Writes a different workbook to the same path while the reader object lives on: one sheet B,
    // whose single record cannot be mistaken for the old 11 to 13.
    TXLSComponent5 c;
    c.SetVersion(xvExcel97);
    c.GetItems(0).SetName(QStringLiteral("B"));
    c.GetItems(0).SetAsString(0, 0, QStringLiteral("id"));
    c.GetItems(0).SetAsString(0, 1, QStringLiteral("new"));
    c.SaveToFile(book);
    r.SetSheetName(QStringLiteral("B"));
    EXPECT_EQ(ReadAll(r).Values, QStringList{QStringLiteral("new")});
    // The changed file is read again, one sheet without the cell store.
    EXPECT_TRUE(r.ReadsDirect());
    EXPECT_TRUE(r.HasSheet(QStringLiteral("B")));
    // The count goes from 1 to 2 and no further, so the sheet test after the change used the fresh
    // read. The pointer taken earlier is still used here, which relies on the reader keeping the
    // same object across the change.
    EXPECT_EQ(native->Reads(), 2);
}

namespace {
class TLogLines : public TLogAppender {
public:
    void Append(const QString& text) override { Lines.append(text); }
    QStringList Lines;
};
}  // namespace

TEST(ExcelReader, ReaderWarningsReachTheRunLog) {
    // A sheet whose second cell lies beyond column IV: skipped, and the log says so.
    QByteArray stream;
    // Appends one BIFF record to the stream: a 16-bit id, the 16-bit length of the body, then the
    // body.
    auto record = [&](uint16_t id, const QByteArray& body) {
        Put16(stream, id);
        Put16(stream, uint16_t(body.size()));
        stream.append(body);
    };
    auto bof = [&](uint16_t type) {
        QByteArray b;
        for (int v : {0x0600, int(type), 6319, 1997})
            Put16(b, uint16_t(v));
        Put32(b, 0);
        Put32(b, 0x106);
        record(0x0809, b);
    };
    // Here the row comes before the column, as the record stores them, the reverse of the workbook
    // component's cell calls.
    auto number = [&](int row, int col, double v) {
        QByteArray b;
        for (int w : {row, col, 0})
            Put16(b, uint16_t(w));
        PutF64(b, v);
        record(0x0203, b);
    };
    bof(0x0005);
    QByteArray sheet;
    // Holds the place of the sheet's stream offset, which is not known until the records before
    // the sheet have been written.
    Put32(sheet, 0);
    Put16(sheet, 0);
    // The length of the name, which has to match the four characters of "Data" appended below.
    Put8(sheet, 4);
    Put8(sheet, 0);
    sheet.append("Data");
    // The offset field opens the record's body, 4 bytes past the current end because id and length
    // come first. It has to be worked out before the record is appended.
    const qsizetype boundAt = stream.size() + 4;
    record(0x0085, sheet);
    record(0x000A, {});
    // The sheet starts here. The records so far take 20 + 16 + 4 bytes, so the offset is 40, and
    // the loop writes it low byte first over the placeholder at 24.
    const uint32_t at = uint32_t(stream.size());
    for (int i = 0; i < 4; ++i)
        stream[boundAt + i] = char((at >> (8 * i)) & 0xFF);
    bof(0x0010);
    number(0, 0, 1);
    // Column 300 counted from 0 is the "column 301" of the log line; column IV, the last one, has
    // index 255.
    number(0, 300, 2);
    record(0x000A, {});
    TCompoundFile f;
    f.Root().AddStream(QStringLiteral("Workbook"), stream);
    testsupport::TempDir dir;
    const QString path = dir.File(QStringLiteral("wide.xls"));
    QFile out(path);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(f.SaveToBytes());
    out.close();

    TLogLines log;
    // The appender is registered before the workbook is opened, so that warnings from any stage of
    // reading are caught. It lives on the stack: an ASSERT added before the detach below could
    // return with the log still pointing at it.
    TLog::Global()->AddAppender(&log);
    TAdaptiveExcelReader r;
    r.InitFile(path);
    r.SetHeader(false);
    r.OpenWorkbook(path);
    r.UseFirstSheet();
    // The skipped cell does not widen the sheet; otherwise the record would read "1|" and more
    // separators.
    EXPECT_EQ(ReadAll(r).Values, QStringList{QStringLiteral("1")});
    TLog::Global()->DetachAppender(&log);
    const QStringList hits = log.Lines.filter(QStringLiteral("column 301"));
    // Opening the workbook and then reading its sheet must give the warning once, not once per
    // step.
    ASSERT_EQ(hits.size(), 1) << log.Lines.join(u'\n').toStdString();
    EXPECT_TRUE(hits[0].contains(path)) << hits[0].toStdString();
}
