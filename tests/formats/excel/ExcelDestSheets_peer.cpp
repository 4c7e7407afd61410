// The sheet that the Excel destination writes into, in workbooks made by
// openpyxl, xlwt, LibreOffice and Gnumeric (dest_sheets.py): found by its
// whole name, a chart sheet of that name replaced or refused, a new sheet kept
// out of the ranges of sheets that formulas use, rows appended below a merged
// area, references to a table that went with its sheet made #REF!, an Excel
// 5.0/95 workbook's limits kept, a symbolic link written through, and rich
// text kept with its runs. Read back by openpyxl, xlrd and LibreOffice.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>

#include "support/E2ESupport.h"
#include "support/Peers.h"

using namespace e2e;

namespace {

const QString MadeDir = QStringLiteral(DEST_SHEETS_DIR);
const QString Script = QStringLiteral(DEST_SHEETS_SCRIPT);
const QString RewriteDir = MadeDir + QStringLiteral("/rewrite");
const QString LongName = QStringLiteral("Quarterly results by region 202");

struct Job {
    testsupport::TempDir Dir;
    QString Session = Dir.File(QStringLiteral("job.qlx"));
    QString Log = Dir.File(QStringLiteral("job.log"));
    QString Csv = Dir.File(QStringLiteral("in.csv"));
    QList<QPair<QString, QString>> Keys;

    // A copy of a made workbook, written from a CSV of these lines.
    QString Book(const QString& made, const QString& from = MadeDir) {
        const QString book = Dir.File(QFileInfo(made).fileName());
        QFile::remove(book);
        EXPECT_TRUE(QFile::copy(from + u'/' + made, book)) << made.toStdString();
        QFile::setPermissions(book, QFile::ReadOwner | QFile::WriteOwner);
        return book;
    }
    void ToExcel(const QByteArray& csv, const QString& book, const QString& sheet, const QString& saveType) {
        testsupport::WriteBytes(Csv, csv);
        Keys = CsvSessionKeys(Csv, book);
        Set(Keys, QStringLiteral("DestType"), QStringLiteral("Excel"));
        Set(Keys, QStringLiteral("SheetName"), sheet);
        Set(Keys, QStringLiteral("SaveType"), saveType);
        Set(Keys, QStringLiteral("RecordLimit"), QStringLiteral("0"));
        Set(Keys, QStringLiteral("ReplaceExistFile"), QStringLiteral("0"));
    }
    testsupport::ProcessResult Run() {
        WriteSession(Session, Keys);
        return Quorlane({QStringLiteral("session=") + Session, QStringLiteral("logfile=") + Log});
    }
    QString LogText() const { return Text(Log); }
};

// Every sheet as [name, kind, rows] (dest_sheets.py sheets).
QJsonArray Sheets(const QString& book) {
    return QJsonDocument::fromJson(testsupport::ScriptOutput(Script, {QStringLiteral("sheets"), book})).array();
}

QJsonArray Rows(const QJsonArray& sheets, const QString& name) {
    for (const QJsonValue& s : sheets)
        if (s.toArray().at(0).toString() == name)
            return s.toArray().at(2).toArray();
    return {};
}

QStringList Names(const QJsonArray& sheets) {
    QStringList names;
    for (const QJsonValue& s : sheets)
        names << s.toArray().at(0).toString() +
                     (s.toArray().at(1).toString() == QLatin1String("chart") ? QStringLiteral(" (chart)") : QString());
    return names;
}

QJsonObject Inspect(const QStringList& books) {
    SCOPED_TRACE("dest_sheets.py inspect needs LibreOffice with python3-uno");
    return testsupport::ScriptJson(Script, QStringList{QStringLiteral("inspect")} + books, 900000);
}

QJsonArray Row(std::initializer_list<QJsonValue> values) { return QJsonArray(values); }

}  // namespace

// A sheet whose name is longer than the 28 characters a new name keeps is
// found by its whole name: replaced or appended to, no second sheet made.
TEST(ExcelDestSheets, ExistingSheetIsFoundByItsWholeName) {
    for (const char* made : {"longname.xlsx", "longname.xls", "longname95.xls"}) {
        for (const bool replace : {true, false}) {
            SCOPED_TRACE(std::string(made) + (replace ? " replace" : " append"));
            Job job;
            const QString book = job.Book(QString::fromLatin1(made));
            job.ToExcel("k,v\nnew,2\n", book, LongName, replace ? QStringLiteral("Replace") : QStringLiteral("Append"));
            ASSERT_EQ(job.Run().ExitCode, 0) << job.LogText().toStdString();
            const QJsonArray sheets = Sheets(book);
            EXPECT_EQ(Names(sheets), (QStringList{LongName, QStringLiteral("Other")}));
            QJsonArray rows{Row({"k", "v"})};
            if (!replace)
                rows.append(Row({"old", 1}));
            rows.append(Row({"new", 2}));
            EXPECT_EQ(Rows(sheets, LongName), rows) << testsupport::Json(sheets);
        }
    }
}

// A chart sheet holds no cells: appending to one is refused, naming it, and
// the workbook stays as it was; replacing it puts a worksheet of that name in
// its place. Never two sheets of one name.
TEST(ExcelDestSheets, ChartSheetIsReplacedInItsPlaceOrRefused) {
    struct Case {
        const char* Made;
        bool Rewrite;  // one of the rewrite cases, with the chart sheet Chart1
    };
    for (const Case& k : {Case{"charts.xlsx", false}, Case{"places.xls", true}, Case{"places95.xls", true}}) {
        const QString chart = k.Rewrite ? QStringLiteral("Chart1") : QStringLiteral("ChartA");
        const QString from = k.Rewrite ? RewriteDir : MadeDir;
        SCOPED_TRACE(k.Made);
        Job append;
        const QString appended = append.Book(QString::fromLatin1(k.Made), from);
        const QByteArray before = testsupport::ReadBytes(appended);
        const QStringList names{QStringLiteral("Data"), chart + QStringLiteral(" (chart)"), QStringLiteral("Other")};
        append.ToExcel("k,v\nnew,2\n", appended, chart, QStringLiteral("Append"));
        EXPECT_NE(append.Run().ExitCode, 0);
        EXPECT_TRUE(append.LogText().contains(QStringLiteral("The sheet \"") + chart +
                                              QStringLiteral("\" is a chart sheet and can hold no cells")))
            << append.LogText().toStdString();
        EXPECT_EQ(testsupport::ReadBytes(appended), before);

        Job replace;
        const QString replaced = replace.Book(QString::fromLatin1(k.Made), from);
        replace.ToExcel("k,v\nnew,2\n", replaced, chart, QStringLiteral("Replace"));
        ASSERT_EQ(replace.Run().ExitCode, 0) << replace.LogText().toStdString();
        const QJsonArray sheets = Sheets(replaced);
        EXPECT_EQ(Names(sheets), (QStringList{QStringLiteral("Data"), chart, QStringLiteral("Other")}));
        EXPECT_EQ(Rows(sheets, chart), QJsonArray({Row({"k", "v"}), Row({"new", 2})})) << testsupport::Json(sheets);
    }
}

// Appending a sheet in front of the last sheet would put it inside First:Last,
// and Summary's =SUM(First:Last!B2) would take in its cells: the sheet goes
// after the last one, and the log says why. LibreOffice recalculates the
// workbook to the values it holds.
TEST(ExcelDestSheets, NewSheetStaysOutOfARangeOfSheets) {
    std::vector<std::unique_ptr<Job>> jobs;
    QStringList books;
    for (const char* made : {"threed.xlsx", "threed.xls", "threed95.xls"}) {
        SCOPED_TRACE(made);
        auto job = std::make_unique<Job>();
        const QString book = job->Book(QString::fromLatin1(made));
        job->ToExcel("k,v\nx,1000\n", book, QStringLiteral("New"), QStringLiteral("Append"));
        ASSERT_EQ(job->Run().ExitCode, 0) << job->LogText().toStdString();
        EXPECT_TRUE(job->LogText().contains(QStringLiteral(
            "The sheet \"New\" is added after the last sheet: in front of \"Last\" it would fall inside the range "
            "of sheets First:Last that formulas use")))
            << job->LogText().toStdString();
        books << book;
        jobs.push_back(std::move(job));
    }
    const QJsonObject found = Inspect(books);
    for (const QString& book : books) {
        SCOPED_TRACE(book.toStdString());
        const QJsonObject after = found.value(book).toObject();
        EXPECT_EQ(after.value(QStringLiteral("sheets")).toArray(), QJsonArray({"Summary", "First", "Last", "New"}));
        EXPECT_EQ(after.value(QStringLiteral("stale")).toArray(), QJsonArray()) << testsupport::Json(after);
        EXPECT_TRUE(after.value(QStringLiteral("formulas"))
                        .toObject()
                        .value(QStringLiteral("Summary!A1"))
                        .toString()
                        .contains(QStringLiteral("First")))
            << testsupport::Json(after);
    }
}

// Rows appended below a merged area (A4:B8, "note" in A4) start below it,
// where they are seen; the area stays (as openpyxl reads it).
TEST(ExcelDestSheets, AppendedRowsStartBelowAMergedArea) {
    for (const char* made : {"merged.xlsx", "merged.xls"}) {
        SCOPED_TRACE(made);
        Job job;
        const QString book = job.Book(QString::fromLatin1(made));
        job.ToExcel("k,v\nc,3\n", book, QStringLiteral("Data"), QStringLiteral("Append"));
        ASSERT_EQ(job.Run().ExitCode, 0) << job.LogText().toStdString();
        QJsonArray rows{Row({"k", "v"}), Row({"a", 1}), Row({"b", 2}), Row({"note"})};
        for (int r = 5; r <= 8; ++r)
            rows.append(QJsonArray());
        rows.append(Row({"c", 3}));
        EXPECT_EQ(Rows(Sheets(book), QStringLiteral("Data")), rows);
        if (book.endsWith(QLatin1String(".xlsx")))
            EXPECT_EQ(DebianPython(QStringLiteral("import sys,openpyxl\n"
                                                  "s=openpyxl.load_workbook(sys.argv[1])['Data']\n"
                                                  "print([str(r) for r in s.merged_cells.ranges])\n"),
                                   {book}),
                      QStringLiteral("['A4:B8']"));
    }
}

// Replacing the sheet of the table Sales: formulas elsewhere that name the
// table read #REF! (a text that only looks like a reference stays), as
// openpyxl and LibreOffice read them; no table part is left.
TEST(ExcelDestSheets, ReferencesToAReplacedTableBecomeRefErrors) {
    Job job;
    const QString book = job.Book(QStringLiteral("tables.xlsx"));
    job.ToExcel("Item,Total\nz,7\n", book, QStringLiteral("Data"), QStringLiteral("Replace"));
    ASSERT_EQ(job.Run().ExitCode, 0) << job.LogText().toStdString();
    EXPECT_EQ(DebianPython(QStringLiteral("import sys,openpyxl\n"
                                          "b=openpyxl.load_workbook(sys.argv[1])\n"
                                          "print('|'.join(str(b['Report'].cell(r,1).value) for r in range(1,5)),"
                                          " len(b['Data'].tables))\n"),
                           {book}),
              QStringLiteral("=SUM(#REF!)|=COUNTA(#REF!)+1|=\"Sales[Total]\"|=SUM(Data!B2:B3) 0"));
    const QJsonObject lo = Inspect({book}).value(book).toObject();
    const QJsonObject formulas = lo.value(QStringLiteral("formulas")).toObject();
    EXPECT_EQ(formulas.value(QStringLiteral("Report!A1")).toString(), QStringLiteral("=SUM(#REF!)"))
        << testsupport::Json(lo);
    EXPECT_EQ(formulas.value(QStringLiteral("Report!A4")).toString(), QStringLiteral("=SUM($Data.B2:B3)"))
        << testsupport::Json(lo);
}

// An Excel 5.0/95 cell holds 255 characters of its code page: a longer value,
// or one with a character the code page lacks (one of the five bytes that
// Windows-1252 leaves undefined among them), sends its record to the bad-row
// file naming the column and why; the others are written whole, and xlrd
// reads the workbook.
TEST(ExcelDestSheets, Excel95CellsHoldWhatTheFormatHolds) {
    // A value, and the end of the message refusing it (none: it is written);
    // the log shows a control character escaped.
    const QString over = QStringLiteral(" characters, more than the 255 an Excel 5.0/95 workbook cell holds.");
    const QString cp = QStringLiteral(", which an Excel 5.0/95 workbook in code page 1252 can not hold.");
    const std::vector<std::pair<QString, QString>> cases = {
        {QString(255, u'a'), QString()},
        {QStringLiteral("Grüße € ½"), QString()},
        {QString(256, u'b'), QStringLiteral("has 256") + over},
        {QString(2100, u'c'), QStringLiteral("has 2100") + over},
        {QString(5000, u'd'), QStringLiteral("has 5000") + over},
        {QString(32767, u'e'), QStringLiteral("has 32767") + over},
        {QStringLiteral("x\u0081"), QStringLiteral("holds the character \"\\x81\" (U+0081)") + cp},
        {QStringLiteral("x\u008D"), QStringLiteral("holds the character \"\\x8d\" (U+008D)") + cp},
        {QStringLiteral("x\u008F"), QStringLiteral("holds the character \"\\x8f\" (U+008F)") + cp},
        {QStringLiteral("x\u0090"), QStringLiteral("holds the character \"\\x90\" (U+0090)") + cp},
        {QStringLiteral("x\u009D"), QStringLiteral("holds the character \"\\x9d\" (U+009D)") + cp},
        {QStringLiteral("smile \U0001F600"), QStringLiteral("holds the character \"\U0001F600\" (U+1F600)") + cp},
        {QStringLiteral("中"), QStringLiteral("holds the character \"中\" (U+4E2D)") + cp},
    };
    Job job;
    const QString book = job.Book(QStringLiteral("book95.xls"));
    QByteArray csv = "id,text\n";
    for (size_t i = 0; i < cases.size(); ++i)
        csv += QByteArray::number(qsizetype(i)) + ",\"" + cases[i].first.toUtf8() + "\"\n";
    job.ToExcel(csv, book, QStringLiteral("Data"), QStringLiteral("Replace"));
    EXPECT_NE(job.Run().ExitCode, 0);
    const QString log = job.LogText();
    const QStringList bad = CsvRecords(job.Dir.File(QStringLiteral("in_bad.txt")));
    QJsonArray rows{Row({"id", "text"})};
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(i);
        const QString record =
            QJsonDocument(QJsonArray({QString::number(qsizetype(i)), cases[i].first})).toJson(QJsonDocument::Compact);
        if (cases[i].second.isEmpty()) {
            rows.append(Row({double(i), cases[i].first}));
            continue;
        }
        EXPECT_TRUE(log.contains(QStringLiteral("The value of column 1 [text] ") + cases[i].second))
            << log.left(4000).toStdString();
        EXPECT_TRUE(std::any_of(bad.begin(), bad.end(), [&](const QString& b) {
            return QJsonDocument::fromJson(b.toUtf8()).array() == QJsonDocument::fromJson(record.toUtf8()).array();
        }));
    }
    EXPECT_EQ(Rows(Sheets(book), QStringLiteral("Data")), rows);
}

// An Excel 5.0/95 sheet holds 16,384 rows: the records go on in a
// continuation sheet there, as at 65,536 rows in Excel 97-2003.
TEST(ExcelDestSheets, Excel95SheetContinuesAtItsRowLimit) {
    Job job;
    const QString book = job.Book(QStringLiteral("book95.xls"));
    QByteArray csv = "n\n";
    for (int i = 1; i <= 16390; ++i)
        csv += QByteArray::number(i) + '\n';
    job.ToExcel(csv, book, QStringLiteral("Big"), QStringLiteral("Replace"));
    ASSERT_EQ(job.Run().ExitCode, 0) << job.LogText().left(3000).toStdString();
    const QJsonArray sheets = Sheets(book);
    EXPECT_EQ(Names(sheets), (QStringList{"Summary", "Big", "Big_2", "Data"}));
    const QJsonArray big = Rows(sheets, QStringLiteral("Big")), next = Rows(sheets, QStringLiteral("Big_2"));
    ASSERT_EQ(big.size(), 16384);
    EXPECT_EQ(big.last(), Row({16383}));
    EXPECT_EQ(next, QJsonArray({Row({"n"}), Row({16384}), Row({16385}), Row({16386}), Row({16387}), Row({16388}),
                                Row({16389}), Row({16390})}));
}

// A destination that is a symbolic link is written through: the file it
// names gets the records (its former content kept as .bak beside it), and
// the link stays a link, with no backup of its own.
TEST(ExcelDestSheets, DestinationLinkIsWrittenThrough) {
    for (const char* kind : {"xlsx", "csv"}) {
        SCOPED_TRACE(kind);
        Job job;
        const QString ext = QString::fromLatin1(kind);
        QDir().mkpath(job.Dir.File(QStringLiteral("books")));
        const QString target = job.Dir.File(QStringLiteral("books/book.") + ext);
        const QString link = job.Dir.File(QStringLiteral("link.") + ext);
        if (ext == QLatin1String("xlsx"))
            QFile::copy(MadeDir + QStringLiteral("/merged.xlsx"), target);
        else
            testsupport::WriteBytes(target, "old\n");
        const QByteArray before = testsupport::ReadBytes(target);
        ASSERT_EQ(::symlink(QFile::encodeName(QStringLiteral("books/book.") + ext).constData(),
                            QFile::encodeName(link).constData()),
                  0);
        job.ToExcel("k,v\nc,3\n", link, QStringLiteral("Data"), QStringLiteral("Append"));
        if (ext == QLatin1String("csv"))
            Set(job.Keys, QStringLiteral("DestType"), QStringLiteral("Csv"));
        ASSERT_EQ(job.Run().ExitCode, 0) << job.LogText().toStdString();
        EXPECT_TRUE(QFileInfo(link).isSymLink());
        EXPECT_EQ(QFileInfo(link).symLinkTarget(), target);
        EXPECT_FALSE(QFileInfo(link + QStringLiteral(".bak")).exists() ||
                     QFileInfo(link + QStringLiteral(".bak")).isSymLink());
        EXPECT_EQ(testsupport::ReadBytes(target + QStringLiteral(".bak")), before);
        if (ext == QLatin1String("csv"))
            EXPECT_EQ(CsvRecords(target), (QStringList{R"(["k", "v"])", R"(["c", "3"])"}));
        else
            EXPECT_EQ(Rows(Sheets(target), QStringLiteral("Data")).last(), Row({"c", 3}));
    }
}

// A text cell with formatting runs (plain, bold red, plain, italic) in an .xls
// of LibreOffice or Gnumeric keeps its runs when rows go into its sheet or a
// new sheet goes beside it: xlrd reads the same runs with the same fonts, and
// LibreOffice shows the same bold, italic and colours.
TEST(ExcelDestSheets, RichTextKeepsItsRuns) {
    const QString shownDir = MadeDir + QStringLiteral("/loruns");
    for (const char* made : {"richtext-lo.xls", "richtext-gnumeric.xls"}) {
        const QString source = MadeDir + u'/' + QString::fromLatin1(made);
        const QByteArray runs = testsupport::ScriptOutput(Script, {QStringLiteral("runs"), source});
        ASSERT_TRUE(runs.contains("\"plain BOLDRED mid bigital\"") && runs.contains("[6, 700, 0, [255, 0, 0]]") &&
                    runs.contains("[18, 400, 1, "))
            << made << " " << runs.toStdString();
        const QByteArray shown = testsupport::ScriptOutput(Script, {QStringLiteral("loruns"), source, shownDir});
        ASSERT_TRUE(shown.contains(R"(["BOLDRED", true, false, "FFFF0000"], [" mid ", false, false)"))
            << made << " " << shown.toStdString();
        for (const QString& sheet : {QStringLiteral("Data"), QStringLiteral("New")}) {
            SCOPED_TRACE(std::string(made) + " into " + sheet.toStdString());
            Job job;
            const QString book = job.Book(QString::fromLatin1(made));
            job.ToExcel("k,v\nnew,2\n", book, sheet, QStringLiteral("Append"));
            ASSERT_EQ(job.Run().ExitCode, 0) << job.LogText().toStdString();
            EXPECT_EQ(Rows(Sheets(book), sheet).last(), Row({"new", 2}));
            EXPECT_EQ(testsupport::ScriptOutput(Script, {QStringLiteral("runs"), book}).toStdString(),
                      runs.toStdString());
            EXPECT_EQ(testsupport::ScriptOutput(Script, {QStringLiteral("loruns"), book, shownDir}).toStdString(),
                      shown.toStdString());
        }
    }
}
