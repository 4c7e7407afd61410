// The Excel source read without the cell store, checked cell by cell against
// the cell-store access on workbooks of openpyxl, xlwt and LibreOffice made at
// test time (tests/spreadsheet/excel/direct_cases.py).
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "common/src/base/UException.h"
#include "support/E2ESupport.h"
#include "support/Peers.h"
#include "support/TestSupport.h"
#include "formats/excel/UDirectExcelObject.h"
#include "formats/excel/UExcelReader.h"
#include "formats/excel/UNativeExcelObject.h"
#include "formats/excel/UExcelSourceOptions.h"
#include "formats/excel/UWorkbookPasswords.h"
#include "framework/core/UConfigIni.h"
#include "framework/core/UCryptUtil.h"
#include "framework/core/ULog.h"
#include "framework/core/UMemoryLogAppender.h"
#include "framework/core/URttiUtil.h"
#include "platform/USettingsStore.h"

namespace {

QString Case(const char* name) { return QStringLiteral(DIRECT_CASES_DIR "/") + QString::fromLatin1(name); }

// Every sheet's table, and every cell of every listed sheet in the three
// forms the access gives, alike in both accesses.
void ExpectSameAccess(TExcelObject& direct, TExcelObject& stored, const QString& path) {
    stored.OpenFile(path);
    direct.OpenFile(path);
    ASSERT_EQ(direct.SheetNames(), stored.SheetNames());
    ASSERT_FALSE(direct.SheetNames().isEmpty());
    EXPECT_EQ(direct.RowCounts(), stored.RowCounts());
    EXPECT_EQ(direct.FirstRows(), stored.FirstRows());
    EXPECT_EQ(direct.TotalRows(), stored.TotalRows());
    for (int s = 0; s < stored.SheetNames().size(); ++s) {
        const QString name = stored.SheetNames()[s];
        // A sheet whose extent the file declares is not counted (-1).
        const qint64 counted = direct.StoredCellCount(name);
        EXPECT_TRUE(counted == stored.StoredCellCount(name) || counted == -1) << name.toStdString() << " " << counted;
        direct.SelectSheet(s);
        stored.SelectSheet(s);
        const int rows = stored.GetCurrentRowCount();
        const int cols = int(stored.GetCurrentFirstRow().size()) + 1;  // one past the last column
        for (int r = 1; r <= rows; ++r)
            for (int c = 1; c <= cols; ++c) {
                const std::string at = name.toStdString() + " R" + std::to_string(r) + "C" + std::to_string(c);
                ASSERT_EQ(direct.CellValue(r, c), stored.CellValue(r, c)) << at;
                ASSERT_EQ(direct.CellText(r, c), stored.CellText(r, c)) << at;
                ASSERT_EQ(direct.CellVariant(r, c), stored.CellVariant(r, c)) << at;
            }
    }
}

class ExcelDirectSource : public ::testing::TestWithParam<const char*> {};

TEST_P(ExcelDirectSource, AccessGivesTheCellStoresCells) {
    TDirectExcelObject direct;
    TNativeExcelObject stored;
    ExpectSameAccess(direct, stored, Case(GetParam()));
}

// The records a source reads from each sheet, with and without the header:
// through the direct access and with [Excel] DirectRead=0 through the cell store.
struct TRecords {
    QStringList Names;
    QList<QStringList> Rows;
    bool Direct = false;
    bool operator==(const TRecords& o) const { return Names == o.Names && Rows == o.Rows; }
};

TRecords ReadSheet(const QString& path, const QString& sheet, bool header, const QString& password = QString(),
                   std::function<bool(const QString&, QString&)> ask = nullptr) {
    TAdaptiveExcelReader reader;
    reader.SetPassword(password);
    reader.OnPassword = std::move(ask);
    reader.InitFile(path);
    reader.SetSheetName(sheet);
    reader.SetHeader(header);
    reader.Open();
    TRecords out;
    for (int i = 0; i < reader.GetColumnCount(); ++i)
        out.Names.append(reader.GetColumnName(i));
    if (reader.GetTotalRows() > 0)
        reader.GotoIndex(0);
    // As the conversion loop: onto the next record, then its values.
    while (reader.HasMore()) {
        reader.Next();
        QStringList row;
        for (int i = 0; i < out.Names.size(); ++i)
            row.append(reader.ColumnValueNoFileName(i));
        out.Rows.append(row);
    }
    out.Direct = reader.ReadsDirect();
    reader.Close();
    return out;
}

// The tests here run with [Excel] DirectRead=1 and a scope changes it.
QString DirectOnConfig() {
    static QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("config.ini"));
    if (!QFile::exists(path)) {
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[Excel]\nDirectRead=1\n");
    }
    return path;
}

class TDirectOn : public ::testing::Environment {
public:
    void SetUp() override { TConfigIni::Reload(DirectOnConfig()); }
    void TearDown() override { TConfigIni::Reload(); }
};
const auto* const directOn = ::testing::AddGlobalTestEnvironment(new TDirectOn);

struct TConfigScope {
    QTemporaryDir Dir;
    explicit TConfigScope(const QByteArray& text) {
        QFile f(Dir.filePath(QStringLiteral("config.ini")));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
        f.close();
        TConfigIni::Reload(f.fileName());
    }
    ~TConfigScope() { TConfigIni::Reload(DirectOnConfig()); }
};

// Without a setting, every .xlsx and .xls is read sheet by sheet.
TEST(ExcelDirectSourceSetting, ChoosesTheDirectReadByFileKind) {
    struct TCase {
        const char* Setting;
        bool Xlsx;
        bool Direct;
    } cases[] = {{"", true, true},   {"", false, true},   {"auto", true, true}, {"1", false, true}, {" 1 ", true, true},
                 {"0", true, false}, {"0", false, false}, {"yes", false, true}, {"yes", true, true}};
    for (const TCase& c : cases)
        EXPECT_EQ(TDirectExcelObject::Enabled(QString::fromLatin1(c.Setting), c.Xlsx), c.Direct)
            << "'" << c.Setting << "' xlsx " << c.Xlsx;
    TConfigScope none("");
    EXPECT_TRUE(ReadSheet(Case("openpyxl-one.xlsx"), QStringLiteral("Data"), true).Direct);
    EXPECT_TRUE(ReadSheet(Case("xlwt-one.xls"), QStringLiteral("Data"), true).Direct);
}

TEST_P(ExcelDirectSource, RecordsAsFromTheCellStore) {
    const QString path = Case(GetParam());
    TNativeExcelObject sheets;
    sheets.OpenFile(path);
    for (const QString& sheet : sheets.SheetNames())
        for (const bool header : {false, true}) {
            const TRecords direct = ReadSheet(path, sheet, header);
            TRecords stored;
            {
                TConfigScope off("[Excel]\nDirectRead=0\n");
                stored = ReadSheet(path, sheet, header);
            }
            EXPECT_TRUE(direct.Direct);
            EXPECT_FALSE(stored.Direct);
            EXPECT_FALSE(stored.Rows.isEmpty() && stored.Names.isEmpty());
            EXPECT_EQ(direct.Names, stored.Names) << sheet.toStdString() << " header " << header;
            EXPECT_EQ(direct.Rows, stored.Rows) << sheet.toStdString() << " header " << header;
        }
}

INSTANTIATE_TEST_SUITE_P(Workbooks, ExcelDirectSource,
                         ::testing::Values("openpyxl-one.xlsx", "openpyxl-many.xlsx", "xlwt-one.xls", "xlwt-many.xls",
                                           "lo-many.xlsx", "lo-many.xls", "openpyxl-big.xlsx", "xlwt-big.xls",
                                           "lo-kinds.xls", "gnumeric-kinds.xls", "gnumeric-kinds95.xls", "lo-big.xls",
                                           "xlwt-numbers.xls", "lo-numbers.xls"),
                         [](const auto& info) {
                             QString n = QString::fromLatin1(info.param);
                             return n.replace(u'-', u'_').replace(u'.', u'_').toStdString();
                         });

// Each number of the RK, MULRK and NUMBER records xlwt and LibreOffice write
// (integers about 1E15 and 2^53, -0, the smallest and largest) reads as the
// general text of the value xlrd reads, whole and sheet by sheet.
TEST(ExcelDirectSourceNumbers, GeneralTextOfTheValuesXlrdReads) {
    for (const char* file : {"xlwt-numbers.xls", "lo-numbers.xls"}) {
        SCOPED_TRACE(file);
        const QString path = Case(file);
        const QStringList expected = QString::fromUtf8(testsupport::ScriptOutput(QStringLiteral(DIRECT_CASES_SCRIPT),
                                                                                 {QStringLiteral("numbers"), path}))
                                         .split(u'\n', Qt::SkipEmptyParts);
        ASSERT_GE(expected.size(), 40);
        const TRecords direct = ReadSheet(path, QStringLiteral("Numbers"), false);
        EXPECT_TRUE(direct.Direct);
        QStringList texts;
        for (const QStringList& row : direct.Rows)
            texts.append(row.value(0));
        EXPECT_EQ(texts, expected);
        TConfigScope off("[Excel]\nDirectRead=0\n");
        EXPECT_EQ(ReadSheet(path, QStringLiteral("Numbers"), false), direct);
    }
}

// Rows asked out of order read the sheet again; a stream left half read ends
// with its access, on both kinds of file.
TEST(ExcelDirectSourceStream, GoingBackAndStoppingEarly) {
    for (const char* file : {"openpyxl-big.xlsx", "xlwt-big.xls"}) {
        const QString path = Case(file);
        TNativeExcelObject stored;
        stored.OpenFile(path);
        TDirectExcelObject direct;
        direct.OpenFile(path);
        ASSERT_EQ(direct.GetCurrentRowCount(), 3001) << file;
        for (const int row : {2500, 2501, 10, 11, 3001, 1}) {
            EXPECT_EQ(direct.CellValue(row, 2), stored.CellValue(row, 2)) << file << " row " << row;
            EXPECT_EQ(direct.CellValue(row, 3), stored.CellValue(row, 3)) << file << " row " << row;
        }
        EXPECT_EQ(direct.Streams(), 3) << file;
        // The next sheet starts a stream of its own; the half-read one ends.
        direct.SelectSheet(1);
        EXPECT_EQ(direct.CellValue(1, 1), QStringLiteral("x"));
        direct.SelectSheet(0);
        EXPECT_EQ(direct.CellValue(5, 1), QStringLiteral("4"));
        EXPECT_EQ(direct.Streams(), 5) << file;
    }
    TDirectExcelObject left;
    left.OpenFile(Case("xlwt-big.xls"));
    EXPECT_EQ(left.CellValue(3, 1), QStringLiteral("2"));
}

// A reader opened again and again on one file (the sample, the count, the
// read) opens the workbook once and streams the sheet from the package held
// open; the same file rewritten is opened again.
TEST(ExcelDirectSourceStream, OneOpenServesEveryReadOfTheFile) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("big.xlsx"));
    ASSERT_TRUE(QFile::copy(Case("openpyxl-big.xlsx"), path));
    TAdaptiveExcelReader reader;
    reader.InitFile(path);
    reader.SetSheetName(QStringLiteral("Big"));
    reader.SetHeader(true);
    QList<QStringList> first;
    for (int pass = 0; pass < 3; ++pass) {
        reader.Open();
        ASSERT_TRUE(reader.ReadsDirect());
        QList<QStringList> rows;
        while (reader.HasMore()) {
            reader.Next();
            rows.append({reader.ColumnValueNoFileName(0), reader.ColumnValueNoFileName(2)});
        }
        reader.Close();
        if (pass == 0)
            first = rows;
        EXPECT_EQ(rows, first) << pass;
    }
    EXPECT_EQ(first.size(), 3000);
    auto* direct = dynamic_cast<TDirectExcelObject*>(reader.ExcelObject());
    ASSERT_TRUE(direct);
    EXPECT_EQ(direct->Opens(), 1);
    EXPECT_EQ(direct->Streams(), 3);
    // Rewritten with other content (its size changes): opened again.
    QFile::remove(path);
    ASSERT_TRUE(QFile::copy(Case("openpyxl-one.xlsx"), path));
    EXPECT_FALSE(direct->Holds(path));
    reader.SetSheetName(QStringLiteral("Data"));
    reader.Open();
    EXPECT_EQ(direct->Opens(), 2);
    reader.Close();
}

// Rows out of order in the file: the direct access refuses the workbook
// naming the sheet, and the source reads it through the cell store, in row order.
TEST(ExcelDirectSourceStream, RowsOutOfOrderGoThroughTheCellStore) {
    const QString path = Case("unordered.xlsx");
    TDirectExcelObject direct;
    try {
        direct.OpenFile(path);
        FAIL() << "opened";
    } catch (const Exception& e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("\"Data\""))) << e.Message().toStdString();
        EXPECT_TRUE(e.Message().contains(path)) << e.Message().toStdString();
    }
    const TRecords records = ReadSheet(path, QStringLiteral("Data"), true);
    EXPECT_FALSE(records.Direct);
    ASSERT_GE(records.Rows.size(), 2);
    EXPECT_EQ(records.Rows[0].value(0), QStringLiteral("1"));
    EXPECT_EQ(records.Rows[1].value(0), QStringLiteral("2"));
}

// A sheet whose dimension element does not match its values: where the
// first rows show it (too narrow, or wider than the first row), or it is
// missing, the sheet is counted and read as the cell store reads it; a
// declared extent longer or shorter than the values ends where they end, and
// rows a little out of order are put in order; rows far out of order fail the
// read naming the file, the sheet and the place, and the cell store still
// reads the workbook.
TEST(ExcelDirectSourceStream, DeclaredExtentCheckedAsTheSheetStreams) {
    struct TCase {
        const char* File;
        const char* Failure;  // empty: read as the cell store reads it
    } cases[] = {{"dim-narrow.xlsx", ""}, {"dim-none.xlsx", ""},
                 {"dim-long.xlsx", ""},   {"dim-short.xlsx", ""},
                 {"dim-wide.xlsx", ""},   {"dim-far.xlsx", "row 2 stands in the file after rows already read"}};
    for (const TCase& c : cases) {
        const QString path = Case(c.File);
        TRecords stored;
        {
            TConfigScope off("[Excel]\nDirectRead=0\n");
            stored = ReadSheet(path, QStringLiteral("Big"), true);
        }
        ASSERT_EQ(stored.Rows.size(), 3000) << c.File;
        if (!*c.Failure) {
            const TRecords direct = ReadSheet(path, QStringLiteral("Big"), true);
            EXPECT_TRUE(direct.Direct) << c.File;
            EXPECT_EQ(direct.Names, stored.Names) << c.File;
            EXPECT_EQ(direct.Rows, stored.Rows) << c.File;
            continue;
        }
        try {
            ReadSheet(path, QStringLiteral("Big"), true);
            ADD_FAILURE() << c.File << " read";
        } catch (const Exception& e) {
            const QString m = e.Message();
            EXPECT_TRUE(m.contains(path)) << m.toStdString();
            EXPECT_TRUE(m.contains(QStringLiteral("\"Big\""))) << m.toStdString();
            EXPECT_TRUE(m.contains(QString::fromLatin1(c.Failure))) << m.toStdString();
            EXPECT_TRUE(m.contains(QStringLiteral("DirectRead=0"))) << m.toStdString();
        }
    }
}

// A hand-written sheet declaring A1:C2 that holds five rows is read whole,
// as the cell store reads it, though only its declared rows were counted. A
// value right of the declared columns would have no column in the header
// already given, and fails naming the cell; rows far past the declared ones
// are held to the empty-cell limit as a counted sheet is.
TEST(ExcelDirectSourceStream, RowsPastTheDeclaredOnesAreRead) {
    const QString five = Case("short-five.xlsx");
    TDirectExcelObject declared;
    declared.OpenFile(five);
    EXPECT_EQ(declared.GetCurrentRowCount(), 2);
    EXPECT_TRUE(declared.RowCountDeclared());
    const QList<QStringList> expected = {
        {QStringLiteral("1"), QStringLiteral("Zürich, \"old\""), QStringLiteral("0.1")},
        {QStringLiteral("2"), QStringLiteral("inline"), QStringLiteral("1E20")},
        {QStringLiteral("3"), QString(), QStringLiteral("TRUE")},
        {QStringLiteral("4"), QStringLiteral("Zürich, \"old\""), QStringLiteral("-2.5E-7")}};
    for (const char* file : {"short-five.xlsx", "short-gap.xlsx", "short-wide.xlsx"})
        for (const bool header : {true, false}) {
            SCOPED_TRACE(std::string(file) + (header ? " header" : ""));
            const QString path = Case(file);
            TRecords stored;
            {
                TConfigScope off("[Excel]\nDirectRead=0\n");
                stored = ReadSheet(path, QStringLiteral("Five"), header);
            }
            if (QLatin1String(file) == QLatin1String("short-five.xlsx")) {
                EXPECT_EQ(stored.Rows.mid(header ? 0 : 1), expected);
            }
            if (QLatin1String(file) == QLatin1String("short-wide.xlsx")) {
                ASSERT_EQ(stored.Rows.value(header ? 2 : 3).size(), 4);
                try {
                    ReadSheet(path, QStringLiteral("Five"), header);
                    ADD_FAILURE() << "read";
                } catch (const Exception& e) {
                    const QString m = e.Message();
                    EXPECT_TRUE(m.contains(path)) << m.toStdString();
                    EXPECT_TRUE(m.contains(QStringLiteral("\"Five\""))) << m.toStdString();
                    EXPECT_TRUE(m.contains(QStringLiteral("cell D4 holds a value beyond the last column (C2)")))
                        << m.toStdString();
                }
                continue;
            }
            const TRecords direct = ReadSheet(path, QStringLiteral("Five"), header);
            EXPECT_TRUE(direct.Direct);
            EXPECT_EQ(direct.Names, stored.Names);
            EXPECT_EQ(direct.Rows, stored.Rows);
        }
    TConfigScope limit("[Excel]\nDirectRead=1\nMaxEmptyCells=1000\n");
    try {
        ReadSheet(Case("short-gap.xlsx"), QStringLiteral("Five"), true);
        ADD_FAILURE() << "read";
    } catch (const Exception& e) {
        const QString m = e.Message();
        EXPECT_TRUE(m.contains(QStringLiteral("\"Five\""))) << m.toStdString();
        EXPECT_TRUE(m.contains(QStringLiteral("MaxEmptyCells=1000"))) << m.toStdString();
    }
}

// Every sheet of each .xls converted to CSV from the command line, read
// sheet by sheet and whole ([Excel] DirectRead=1 and 0): the same bytes.
TEST(ExcelDirectSourceCsv, XlsSheetsGiveTheBytesOfTheWholeRead) {
    testsupport::TempDir dir;
    const auto home = [&](const char* setting) {
        const QString h = dir.File(QStringLiteral("home-") + QLatin1String(setting));
        QDir().mkpath(h + QStringLiteral("/data/Quorlane"));
        testsupport::WriteBytes(h + QStringLiteral("/data/Quorlane/config.ini"),
                                QByteArray("[Excel]\nDirectRead=") + setting + "\n");
        return h;
    };
    const QString direct = home("1"), whole = home("0");
    const auto convert = [&](const QString& book, const QString& sheet, const QString& homeDir, const QString& csv) {
        const QString session = csv + QStringLiteral(".qlx");
        testsupport::WriteBytes(session, (QStringLiteral("[Convert]\nConvertType=FileToFile\nSourceType=Excel\n"
                                                         "SourceFile=%1\nSheet=%2\nHeader=-1\nDestType=Csv\n"
                                                         "DestFile=%3\nEncoding=UTF-8\nDestDelimiter=,\n"
                                                         "DestQuotedBy=\"\nDestHeader=-1\nLoadRowsType=All\n"
                                                         "ErrorsToAllow=0\n")
                                              .arg(book, sheet, csv))
                                             .toUtf8());
        testsupport::RunOptions options;
        options.Home = homeDir;
        const testsupport::ProcessResult r = testsupport::RunQuorlane(
            {QStringLiteral("session=") + session, QStringLiteral("logfile=") + csv + QStringLiteral(".log")}, options);
        return std::make_pair(r.ExitCode, QFile::exists(csv) ? testsupport::ReadBytes(csv) : QByteArray());
    };
    int n = 0;
    for (const char* file : {"xlwt-one.xls", "xlwt-many.xls", "xlwt-big.xls", "lo-many.xls", "lo-big.xls",
                             "lo-kinds.xls", "gnumeric-kinds.xls", "gnumeric-kinds95.xls"}) {
        const QString path = Case(file);
        TNativeExcelObject sheets;
        sheets.OpenFile(path);
        for (const QString& sheet : sheets.SheetNames()) {
            SCOPED_TRACE(std::string(file) + " " + sheet.toStdString());
            ++n;
            const auto a = convert(path, sheet, direct, dir.File(QStringLiteral("d%1.csv").arg(n)));
            const auto b = convert(path, sheet, whole, dir.File(QStringLiteral("w%1.csv").arg(n)));
            if (sheets.RowCounts().value(sheet) > 0) {
                EXPECT_EQ(b.first, 0);
                EXPECT_FALSE(b.second.isEmpty());
            }
            EXPECT_EQ(a.first, b.first);
            EXPECT_EQ(a.second, b.second);
        }
    }
}

namespace {

// A copy of a case with bytes replaced at each place the pattern stands
// (at offset from it); the number of places.
int PatchedCopy(const QString& from, const QString& to, const QByteArray& pattern, int offset,
                const QByteArray& bytes) {
    QByteArray data = testsupport::ReadBytes(from);
    int places = 0;
    for (qsizetype at = data.indexOf(pattern); at >= 0; at = data.indexOf(pattern, at + 1)) {
        data.replace(at + offset, bytes.size(), bytes);
        ++places;
    }
    testsupport::WriteBytes(to, data);
    return places;
}

QByteArray U16(int v) { return QByteArray(1, char(v & 0xFF)) + QByteArray(1, char((v >> 8) & 0xFF)); }

// The error a read of the sheet gives, from the reader's own words on.
QString ReadError(const QString& path, const QString& sheet) {
    try {
        ReadSheet(path, sheet, true);
    } catch (const Exception& e) {
        const QString m = e.Message();
        EXPECT_TRUE(m.contains(path)) << m.toStdString();
        const qsizetype at = m.indexOf(QStringLiteral("Error on reading record"));
        EXPECT_GE(at, 0) << m.toStdString();
        return m.mid(at);
    }
    ADD_FAILURE() << "read " << path.toStdString();
    return {};
}

}  // namespace

// Damaged .xls files, read sheet by sheet and whole: a cell deep in a sheet
// (past the rows the open reads) naming a shared string the table lacks, or
// a record running past the end of the stream, fail with the same words,
// naming the file, the record (its number in the stream) and its place; a sheet whose BOUNDSHEET
// position points outside the stream is found in order, as the whole read
// finds it.
TEST(ExcelDirectSourceStream, DamagedXlsFailsAsTheWholeRead) {
    testsupport::TempDir dir;
    // The LABELSST records of B2000 and B3000 in xlwt-big.xls: the first names
    // a string past the table's end, the second runs past the stream's end.
    const auto labelSst = [](int row) { return QByteArray("\xFD\x00\x0A\x00", 4) + U16(row) + U16(1); };
    const QString badIndex = dir.File(QStringLiteral("bad-index.xls"));
    ASSERT_EQ(PatchedCopy(Case("xlwt-big.xls"), badIndex, labelSst(1999), 10, QByteArray("\xF0\xFF\xFF\x0F", 4)), 1);
    const QString cut = dir.File(QStringLiteral("cut.xls"));
    ASSERT_EQ(PatchedCopy(Case("xlwt-big.xls"), cut, labelSst(2999), 2, QByteArray("\xFF\xFF", 2)), 1);
    for (const QString& path : {badIndex, cut}) {
        SCOPED_TRACE(path.toStdString());
        QString whole;
        {
            TConfigScope off("[Excel]\nDirectRead=0\n");
            whole = ReadError(path, QStringLiteral("Big"));
        }
        // The whole read goes on to say what else it tried.
        const QString direct = ReadError(path, QStringLiteral("Big"));
        EXPECT_TRUE(direct.contains(QStringLiteral("Sheet \"Big\"")) || direct.contains(QStringLiteral("ends early")))
            << direct.toStdString();
        EXPECT_EQ(whole.left(direct.size()).toStdString(), direct.toStdString());
    }
    EXPECT_TRUE(ReadError(badIndex, QStringLiteral("Big")).contains(QStringLiteral("shared string")));
    EXPECT_TRUE(ReadError(cut, QStringLiteral("Big")).contains(QStringLiteral("ends early")));

    // BOUNDSHEET of "Third" (BIFF8: 8-bit name of 5 characters) in xlwt-many.xls.
    const QString far = dir.File(QStringLiteral("far.xls"));
    ASSERT_EQ(
        PatchedCopy(Case("xlwt-many.xls"), far, QByteArray("\x05\x00Third", 7), -6, QByteArray("\x00\xFF\xFF\x7F", 4)),
        1);
    TRecords whole;
    {
        TConfigScope off("[Excel]\nDirectRead=0\n");
        whole = ReadSheet(far, QStringLiteral("Third"), true);
    }
    const TRecords direct = ReadSheet(far, QStringLiteral("Third"), true);
    EXPECT_TRUE(direct.Direct);
    EXPECT_FALSE(whole.Rows.isEmpty());
    EXPECT_EQ(direct.Names, whole.Names);
    EXPECT_EQ(direct.Rows, whole.Rows);
}

// A damaged workbook fails as it did before, naming the file.
TEST(ExcelDirectSourceStream, DamagedWorkbookFailsNamingTheFile) {
    QTemporaryDir dir;
    QFile in(Case("openpyxl-big.xlsx"));
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    const QString path = dir.filePath(QStringLiteral("cut.xlsx"));
    QFile out(path);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(in.readAll().left(20000));
    out.close();
    try {
        ReadSheet(path, QStringLiteral("Big"), true);
        FAIL() << "read";
    } catch (const Exception& e) {
        EXPECT_TRUE(e.Message().contains(path)) << e.Message().toStdString();
    }
}

// A workbook LibreOffice saved with a password: read with it (given, or
// answered when asked, the question naming the file), through the direct
// access as through the cell store; without it or with a wrong one the read
// fails naming the file.
TEST(ExcelDirectSourcePassword, EncryptedXlsFromLibreOffice) {
    const QString path = Case("encrypted.xls");
    const QString password = QStringLiteral("Secret 1");
    const TRecords plain = ReadSheet(Case("openpyxl-one.xlsx"), QStringLiteral("Data"), true);
    const TRecords given = ReadSheet(path, QStringLiteral("Data"), true, password);
    EXPECT_TRUE(given.Direct);
    EXPECT_EQ(given.Names, plain.Names);
    ASSERT_EQ(given.Rows.size(), plain.Rows.size());
    // LibreOffice gives the formulas their results: the values before them compare.
    EXPECT_EQ(given.Rows.first().mid(0, 6), plain.Rows.first().mid(0, 6));
    {
        TConfigScope off("[Excel]\nDirectRead=0\n");
        const TRecords stored = ReadSheet(path, QStringLiteral("Data"), true, password);
        EXPECT_FALSE(stored.Direct);
        EXPECT_EQ(stored.Rows, given.Rows);
    }
    QStringList asked;
    const TRecords answered =
        ReadSheet(path, QStringLiteral("Data"), true, QStringLiteral("wrong"), [&](const QString& file, QString& pw) {
            asked << file;
            pw = password;
            return true;
        });
    EXPECT_EQ(answered.Rows, given.Rows);
    ASSERT_FALSE(asked.isEmpty());
    EXPECT_EQ(asked.first(), path);

    struct TBad {
        const char* Given;
        bool Ask;
        const char* Says;
    };
    for (const TBad& bad : {TBad{"", false, "password missing"}, TBad{"wrong", false, "password is wrong"},
                            TBad{"wrong", true, "password is wrong"}}) {
        SCOPED_TRACE(bad.Says);
        try {
            ReadSheet(path, QStringLiteral("Data"), true, QString::fromLatin1(bad.Given),
                      bad.Ask ? std::function<bool(const QString&, QString&)>([](const QString&, QString& pw) {
                          pw = QStringLiteral("still wrong");
                          return true;
                      })
                              : nullptr);
            ADD_FAILURE() << "read";
        } catch (const Exception& e) {
            EXPECT_TRUE(e.Message().contains(path)) << e.Message().toStdString();
            EXPECT_TRUE(e.Message().contains(QLatin1String(bad.Says))) << e.Message().toStdString();
        }
    }
}

// The password never goes into a session file: saving writes none, and
// saving over an older session that held one takes it out. Such a session
// (the password encrypted, or typed by hand) is still read, with a warning.
TEST(ExcelDirectSourcePassword, SessionFilesHoldNoPassword) {
    QTemporaryDir dir;
    const QString password = QStringLiteral("Secret 1");
    const auto make = [] {
        return TRttiUtil::CreateObjectAs<TExcelSourceOptions>(
            QStringLiteral("UExcelSourceOptions.TExcelSourceOptions"));
    };
    auto options = make();
    options->SetFileName(Case("encrypted.xls"));
    options->SetSheet(QStringLiteral("Data"));
    options->Header = true;
    options->Password = password;
    const QString saved = dir.filePath(QStringLiteral("saved.qlx"));
    options->SaveToFile(saved, QStringLiteral("Convert"));
    const QString text = QString::fromUtf8(testsupport::ReadBytes(saved));
    EXPECT_FALSE(text.contains(QStringLiteral("Password"), Qt::CaseInsensitive)) << text.toStdString();
    auto back = make();
    back->LoadFromFile(saved, QStringLiteral("Convert"));
    EXPECT_TRUE(back->Password.isEmpty());
    EXPECT_EQ(back->Sheet(), QStringLiteral("Data"));

    const struct {
        const char* Name;
        QString Keys;
    } older[] = {
        {"encrypted", QStringLiteral("SourcePasswordEncrypted=1\r\nSourcePassword=") + EncryptPassword(password)},
        {"typed", QStringLiteral("SourcePassword=") + password}};
    for (const auto& o : older) {
        SCOPED_TRACE(o.Name);
        const QString session = dir.filePath(QString::fromLatin1(o.Name) + QStringLiteral(".qlx"));
        testsupport::WriteBytes(session, ("[Convert]\r\nSheet=Data\r\n" + o.Keys + "\r\nOther=1\r\n").toUtf8());
        TMemoryLogAppender log;
        log.SetLevel(llWarn);
        TLog::GetLogger(QStringLiteral("cmdline"))->AddAppender(&log);
        auto read = make();
        read->LoadFromFile(session, QStringLiteral("Convert"));
        TLog::GetLogger(QStringLiteral("cmdline"))->DetachAppender(&log);
        EXPECT_EQ(read->Password, password);
        const QString warning = log.GetText();
        EXPECT_TRUE(warning.contains(session) && warning.contains(QStringLiteral("SourcePassword")) &&
                    warning.contains(QStringLiteral("no longer written")))
            << warning.toStdString();
        read->SaveToFile(session, QStringLiteral("Convert"));
        const QString after = QString::fromUtf8(testsupport::ReadBytes(session));
        EXPECT_FALSE(after.contains(QStringLiteral("Password"), Qt::CaseInsensitive)) << after.toStdString();
        EXPECT_TRUE(after.contains(QStringLiteral("Other=1"))) << after.toStdString();
    }
}

// From the command line the workbook's password comes from the environment,
// or from the settings store where the window saved it for that workbook;
// without either the run fails naming the file.
TEST(ExcelDirectSourcePassword, CommandLineTakesTheEnvironmentOrTheStore) {
    testsupport::TempDir dir;
    const QString book = dir.File(QStringLiteral("book.xls"));
    ASSERT_TRUE(QFile::copy(Case("encrypted.xls"), book));
    const QString out = dir.File(QStringLiteral("out.csv"));
    const QString session = dir.File(QStringLiteral("s.qlx"));
    const QString log = dir.File(QStringLiteral("s.log"));
    auto keys = e2e::CsvSessionKeys(book, out);
    e2e::Set(keys, QStringLiteral("SourceType"), QStringLiteral("Excel"));
    e2e::Set(keys, QStringLiteral("Sheet"), QStringLiteral("Data"));
    e2e::Set(keys, QStringLiteral("Header"), QStringLiteral("-1"));
    e2e::WriteSession(session, keys);
    testsupport::RunOptions run;
    run.Home = dir.File(QStringLiteral("home"));
    const QString store = QDir(run.Home).filePath(QStringLiteral("config/Velmorra/Quorlane.ini"));
    const auto convert = [&](const QByteArray& environment) {
        QFile::remove(out);
        if (environment.isEmpty())
            qunsetenv("QUORLANE_XLS_PASSWORD");
        else
            qputenv("QUORLANE_XLS_PASSWORD", environment);
        const auto result =
            testsupport::RunQuorlane({QStringLiteral("session=") + session, QStringLiteral("logfile=") + log}, run);
        qunsetenv("QUORLANE_XLS_PASSWORD");
        return result;
    };
    const auto missing = convert(QByteArray());
    EXPECT_EQ(missing.ExitCode, 1);
    EXPECT_TRUE(e2e::Text(log).contains(book)) << e2e::Text(log).toStdString();
    EXPECT_TRUE(e2e::Text(log).contains(QLatin1String("password missing"))) << e2e::Text(log).toStdString();

    const auto given = convert("Secret 1");
    ASSERT_EQ(given.ExitCode, 0) << e2e::Text(log).toStdString();
    const QStringList records = e2e::CsvRecords(out);
    ASSERT_GT(records.size(), 1);
    const TRecords plain = ReadSheet(book, QStringLiteral("Data"), true, QStringLiteral("Secret 1"));
    EXPECT_EQ(records.size(), plain.Rows.size() + 1);

    SettingsStore::SetFileName(store);
    WorkbookPasswords::Save(book, QStringLiteral("Secret 1"));
    SettingsStore::SetFileName(QString());
    const auto stored = convert(QByteArray());
    EXPECT_EQ(stored.ExitCode, 0) << e2e::Text(log).toStdString();
    EXPECT_EQ(e2e::CsvRecords(out), records);
    EXPECT_EQ(convert("wrong").ExitCode, 1);
    EXPECT_FALSE(QString::fromUtf8(testsupport::ReadBytes(session)).contains(QLatin1String("Secret")));
}

}  // namespace
