// Values of workbooks made by other programs (whole_values.py: openpyxl, xlwt)
// reach the destination as those programs and LibreOffice read them: long
// texts whole, a stored package as a workbook, each sheet's visibility kept,
// dates a spreadsheet has no date for as LibreOffice shows them.
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <gtest/gtest.h>

#include "support/E2ESupport.h"
#include "support/Peers.h"

using namespace e2e;

namespace {

const QString WholeScript = QStringLiteral(QUORLANE_SOURCE_DIR "/tests/formats/excel/whole_values.py");

QJsonArray WholeJson(const QStringList& args) {
    return QJsonDocument::fromJson(testsupport::ScriptOutput(WholeScript, args, 300000)).array();
}

// whole_values.py text(): the kind, a colon, digits and a closing "$".
QString WholeText(const QString& kind, int length) {
    QString body = kind + u':';
    while (body.size() < length)
        body += QStringLiteral("0123456789");
    return body.left(length - 1) + u'$';
}

struct WholeJob {
    testsupport::TempDir Dir;
    QString Session = Dir.File(QStringLiteral("job.qlx"));
    QString Log = Dir.File(QStringLiteral("job.log"));
    QList<QPair<QString, QString>> Keys;
    QString Made(const QString& command, const QString& name) {
        testsupport::ScriptOutput(WholeScript, {command, Dir.Path()});
        return Dir.File(name);
    }
    void FromExcel(const QString& book, const QString& dest, bool header = true) {
        Keys = CsvSessionKeys(book, dest);
        Set(Keys, QStringLiteral("SourceType"), QStringLiteral("Excel"));
        Set(Keys, QStringLiteral("Sheet"), QStringLiteral("Data"));
        Set(Keys, QStringLiteral("Header"), header ? QStringLiteral("-1") : QStringLiteral("0"));
        Set(Keys, QStringLiteral("DestReplaceCRLF"), QStringLiteral("0"));
    }
    void IntoExcel(const QString& sheet, const QString& saveType) {
        Set(Keys, QStringLiteral("DestType"), QStringLiteral("Excel"));
        Set(Keys, QStringLiteral("SheetName"), sheet);
        Set(Keys, QStringLiteral("SaveType"), saveType);
        Set(Keys, QStringLiteral("RecordLimit"), QStringLiteral("0"));
        Set(Keys, QStringLiteral("ReplaceExistFile"), QStringLiteral("0"));
    }
    int Run(const QString& directRead = QStringLiteral("1")) {
        QDir().mkpath(Dir.File(QStringLiteral("data/Quorlane")));
        testsupport::WriteBytes(Dir.File(QStringLiteral("data/Quorlane/config.ini")),
                                "[Excel]\r\nDirectRead=" + directRead.toUtf8() + "\r\n");
        WriteSession(Session, Keys);
        testsupport::RunOptions options;
        options.Home = Dir.Path();
        return testsupport::RunQuorlane({QStringLiteral("session=") + Session, QStringLiteral("logfile=") + Log},
                                        options)
            .ExitCode;
    }
    std::string LogText() const { return Text(Log).left(4000).toStdString(); }
};

QString WholeRow(const QString& a, const QString& b) {
    return QString::fromUtf8(QJsonDocument(QJsonArray{a, b}).toJson(QJsonDocument::Compact));
}

// CsvRecords() as compact JSON.
QStringList WholeRecords(const QString& csv) {
    QStringList records = CsvRecords(csv);
    for (QString& r : records)
        r = QString::fromUtf8(QJsonDocument::fromJson(r.toUtf8()).toJson(QJsonDocument::Compact));
    return records;
}

}  // namespace

// Texts longer than a workbook cell holds (a shared string, a formula's cached
// text, an inline string, a "d" cell's text), which openpyxl reads whole,
// reach a CSV whole, read through the cell store and sheet by sheet.
TEST(ExcelWholeValues, LongTextsReachATextDestinationWhole) {
    for (const QString direct : {QStringLiteral("0"), QStringLiteral("1")}) {
        SCOPED_TRACE("DirectRead=" + direct.toStdString());
        WholeJob job;
        const QString book = job.Made(QStringLiteral("long"), QStringLiteral("long.xlsx"));
        const QJsonArray read = WholeJson({QStringLiteral("read"), book});
        ASSERT_EQ(read.size(), 5);
        EXPECT_EQ(read.at(1).toArray().at(1).toString(), WholeText(QStringLiteral("s"), 70000));
        const QString csv = job.Dir.File(QStringLiteral("out.csv"));
        job.FromExcel(book, csv);
        if (direct == QLatin1String("0")) {
            // The cell store holds a formula's text result of 32,000 characters at most.
            EXPECT_EQ(job.Run(direct), 1);
            EXPECT_TRUE(Text(job.Log).contains(QStringLiteral(
                "Sheet \"Data\": Cell B4 holds a formula result of 40000 characters, more than the 32000")))
                << job.LogText();
        } else {
            ASSERT_EQ(job.Run(direct), 0) << job.LogText();
            EXPECT_EQ(WholeRecords(csv),
                      (QStringList{WholeRow(QStringLiteral("id"), QStringLiteral("text")),
                                   WholeRow(QStringLiteral("1"), WholeText(QStringLiteral("s"), 70000)),
                                   WholeRow(QStringLiteral("2"), QStringLiteral("short")),
                                   WholeRow(QStringLiteral("3"), WholeText(QStringLiteral("str"), 40000)),
                                   WholeRow(QStringLiteral("4"), WholeText(QStringLiteral("inline"), 70000))}));
        }

        WholeJob dated;
        const QString other = dated.Made(QStringLiteral("long"), QStringLiteral("long-d.xlsx"));
        const QString csvD = dated.Dir.File(QStringLiteral("out.csv"));
        dated.FromExcel(other, csvD);
        ASSERT_EQ(dated.Run(direct), 0) << dated.LogText();
        EXPECT_EQ(WholeRecords(csvD).value(1), WholeRow(QStringLiteral("5"), WholeText(QStringLiteral("d"), 66000)));
    }
}

// Into a workbook, each record whose text a cell can not hold goes to the
// bad-row file whole, the log naming the column; the others are written, as
// openpyxl reads them.
TEST(ExcelWholeValues, LongTextsGoToTheBadRowFileOfAWorkbook) {
    WholeJob job;
    const QString book = job.Made(QStringLiteral("long"), QStringLiteral("long.xlsx"));
    const QString out = job.Dir.File(QStringLiteral("out.xlsx"));
    job.FromExcel(book, out);
    job.IntoExcel(QStringLiteral("Data"), QStringLiteral("Replace"));
    EXPECT_EQ(job.Run(), 1) << job.LogText();
    const QString log = Text(job.Log);
    EXPECT_TRUE(
        log.contains(QStringLiteral("The value of column 1 [text] has 70000 characters, more than the 32767 "
                                    "a workbook cell holds.")))
        << job.LogText();
    EXPECT_TRUE(log.contains(QStringLiteral("The value of column 1 [text] has 40000 characters")));
    const QString bad = Text(job.Dir.File(QStringLiteral("long_bad.csv")));
    for (const QString& t : {WholeText(QStringLiteral("s"), 70000), WholeText(QStringLiteral("str"), 40000),
                             WholeText(QStringLiteral("inline"), 70000)})
        EXPECT_TRUE(bad.contains(t)) << t.left(10).toStdString();
    EXPECT_EQ(WholeJson({QStringLiteral("read"), out}),
              QJsonDocument::fromJson(R"([["id","text"],[2,"short"]])").array());
}

// A package whose members are stored, one of whose cells holds the binary
// workbook part's name, is a workbook: read as a source, and written into as a
// destination, as openpyxl reads it.
TEST(ExcelWholeValues, StoredPackageHoldingThePartNameOfABinaryWorkbookIsRead) {
    WholeJob job;
    const QString book = job.Made(QStringLiteral("stored"), QStringLiteral("stored.xlsx"));
    const QString csv = job.Dir.File(QStringLiteral("out.csv"));
    job.FromExcel(book, csv);
    ASSERT_EQ(job.Run(), 0) << job.LogText();
    EXPECT_EQ(CsvRecords(csv), (QStringList{R"(["k"])", R"(["xl/workbook.bin"])", R"(["x"])"}));

    WholeJob into;
    const QString in = into.Dir.File(QStringLiteral("in.csv"));
    testsupport::WriteBytes(in, "k\nnew\n");
    const QString target = into.Made(QStringLiteral("stored"), QStringLiteral("stored.xlsx"));
    into.Keys = CsvSessionKeys(in, target);
    into.IntoExcel(QStringLiteral("New"), QStringLiteral("Append"));
    ASSERT_EQ(into.Run(), 0) << into.LogText();
    EXPECT_EQ(WholeJson({QStringLiteral("read"), target}),
              QJsonDocument::fromJson(R"([["k"],["xl/workbook.bin"],["x"]])").array());
    EXPECT_EQ(WholeJson({QStringLiteral("states"), target}),
              QJsonDocument::fromJson(R"([["Data","visible"],["New","visible"]])").array());
}

// Hidden and very hidden sheets stay so when a sheet is added or replaced.
TEST(ExcelWholeValues, SheetsKeepTheirVisibility) {
    for (const auto& [sheet, saveType, states] :
         {std::tuple{"New", "Append",
                     R"([["Data","visible"],["New","visible"],["Other","visible"],["Secret","hidden"],)"
                     R"(["VerySecret","veryHidden"]])"},
          std::tuple{"Data", "Replace",
                     R"([["Data","visible"],["Other","visible"],["Secret","hidden"],["VerySecret","veryHidden"]])"},
          std::tuple{"Other", "Append",
                     R"([["Data","visible"],["Other","visible"],["Secret","hidden"],["VerySecret","veryHidden"]])"}}) {
        SCOPED_TRACE(std::string(sheet) + " " + saveType);
        WholeJob job;
        const QString in = job.Dir.File(QStringLiteral("in.csv"));
        testsupport::WriteBytes(in, "k\nnew\n");
        const QString book = job.Made(QStringLiteral("sheets"), QStringLiteral("sheets.xlsx"));
        job.Keys = CsvSessionKeys(in, book);
        job.IntoExcel(QString::fromUtf8(sheet), QString::fromUtf8(saveType));
        ASSERT_EQ(job.Run(), 0) << job.LogText();
        EXPECT_EQ(WholeJson({QStringLiteral("states"), book}), QJsonDocument::fromJson(states).array());
    }
}

// Dates before 1900 or after 9999 and negative durations, from .xlsx
// (openpyxl) and .xls (xlwt), are written as LibreOffice shows them.
TEST(ExcelWholeValues, DatesASpreadsheetCanNotShowAreWrittenAsLibreOfficeShowsThem) {
    for (const char* ext : {"xlsx", "xls"}) {
        for (const QString direct : {QStringLiteral("0"), QStringLiteral("1")}) {
            SCOPED_TRACE(std::string(ext) + ", DirectRead=" + direct.toStdString());
            WholeJob job;
            const QString book = job.Made(QStringLiteral("dates"), QStringLiteral("dates.") + QLatin1String(ext));
            const QJsonArray shown = WholeJson({QStringLiteral("shown"), book, job.Dir.File(QStringLiteral("lo"))});
            ASSERT_EQ(shown.size(), 9);
            QStringList expected;
            for (const QJsonValue& r : shown)
                expected << QString::fromUtf8(QJsonDocument(r.toArray()).toJson(QJsonDocument::Compact));
            const QString csv = job.Dir.File(QStringLiteral("out.csv"));
            job.FromExcel(book, csv, false);
            Set(job.Keys, QStringLiteral("DestHeader"), QStringLiteral("0"));
            ASSERT_EQ(job.Run(direct), 0) << job.LogText();
            EXPECT_EQ(WholeRecords(csv), expected);
            EXPECT_FALSE(Text(csv).contains(QStringLiteral("###")));
        }
    }
}

// Numbers of the General format, from .xlsx (openpyxl) and .xls (xlwt), reach
// a workbook or a database as the doubles the source holds, read back by
// openpyxl, xlrd and SQLite; a text destination gets the fifteen digits a
// sheet shows.
TEST(ExcelWholeValues, NumbersReachWorkbooksAndDatabasesWithEveryDigit) {
    const QString shown =
        QStringLiteral(R"(["1E21", "0.333333333333333", "9.00719925474099E15", "0.3", "123456789.123457", )"
                       R"("3.33333333333333E-8", "-9.22337203685478E18", "0.5"])");
    for (const QString& source : {QStringLiteral("numbers.xlsx"), QStringLiteral("numbers.xls")}) {
        for (const QString& dest :
             {QStringLiteral("xlsx"), QStringLiteral("xls"), QStringLiteral("sql"), QStringLiteral("csv")}) {
            SCOPED_TRACE((source + " to " + dest).toStdString());
            WholeJob job;
            const QString out = job.Dir.File(QStringLiteral("out.") + dest);
            const QString book = job.Made(QStringLiteral("numbers"), source);
            // The doubles as openpyxl or xlrd read them from the source.
            const QString exact =
                QString::fromUtf8(testsupport::ScriptOutput(WholeScript, {QStringLiteral("column"), book})).trimmed();
            job.FromExcel(book, out);
            if (dest.startsWith(QLatin1String("xls")))
                job.IntoExcel(QStringLiteral("Data"), QStringLiteral("Replace"));
            if (dest == QLatin1String("sql"))
                SetSqliteDest(job.Keys, QStringLiteral("t"));
            for (const QString& directRead : {QStringLiteral("1"), QStringLiteral("0")}) {
                ASSERT_EQ(job.Run(directRead), 0) << job.LogText();
                const QString got =
                    QString::fromUtf8(testsupport::ScriptOutput(WholeScript, {QStringLiteral("column"), out}));
                EXPECT_EQ(got.trimmed().toStdString(), (dest == QLatin1String("csv") ? shown : exact).toStdString())
                    << "DirectRead=" << directRead.toStdString();
            }
        }
    }
}
