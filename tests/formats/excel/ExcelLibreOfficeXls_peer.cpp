// Excel 97-2003 workbooks as LibreOffice saves them (lo_xls.py), as sources
// and as destinations from the command line: conditional formats and charts
// that LibreOffice writes with records the reader does not know, rows kept as
// read, a replaced sheet without its filter's name, sheet states that follow
// their sheets, and long texts read whole. Read back by xlrd and LibreOffice.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

#include "support/E2ESupport.h"
#include "support/Peers.h"

using namespace e2e;

namespace {

const QString MadeDir = QStringLiteral(LO_XLS_DIR);
const QString Script = QStringLiteral(LO_XLS_SCRIPT);

struct Job {
    testsupport::TempDir Dir;
    QString Session = Dir.File(QStringLiteral("job.qlx"));
    QString Log = Dir.File(QStringLiteral("job.log"));
    QString Csv = Dir.File(QStringLiteral("in.csv"));
    QList<QPair<QString, QString>> Keys;

    // A writable copy of a made workbook.
    QString Book(const QString& made) {
        const QString book = Dir.File(made);
        QFile::remove(book);
        EXPECT_TRUE(QFile::copy(MadeDir + u'/' + made, book)) << made.toStdString();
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
    void FromExcel(const QString& book, const QString& sheet, const QString& csv) {
        Keys = CsvSessionKeys(book, csv);
        Set(Keys, QStringLiteral("SourceType"), QStringLiteral("Excel"));
        Set(Keys, QStringLiteral("Sheet"), sheet);
        Set(Keys, QStringLiteral("Header"), QStringLiteral("0"));
        Set(Keys, QStringLiteral("DestHeader"), QStringLiteral("0"));
        Set(Keys, QStringLiteral("DestReplaceCRLF"), QStringLiteral("0"));
    }
    testsupport::ProcessResult Run() {
        WriteSession(Session, Keys);
        return Quorlane({QStringLiteral("session=") + Session, QStringLiteral("logfile=") + Log});
    }
    std::string LogText() const { return Text(Log).toStdString(); }
};

QJsonObject Look(const QString& book) { return testsupport::ScriptJson(Script, {QStringLiteral("look"), book}); }

// What LibreOffice shows of each file, by file name.
QJsonObject LibreOffice(const QString& dir, const QStringList& books) {
    SCOPED_TRACE("lo_xls.py lo needs LibreOffice and python3-openpyxl");
    return testsupport::ScriptJson(Script, QStringList{QStringLiteral("lo"), dir} + books, 900000);
}

// A sheet's rows as xlrd reads them (xlrd "sheets": [name, visibility, rows]).
QJsonArray Rows(const QJsonObject& look, const QString& sheet) {
    for (const QJsonValue& s : look[QLatin1String("sheets")].toArray())
        if (s.toArray().at(0).toString() == sheet)
            return s.toArray().at(2).toArray();
    return {};
}

QStringList SheetNames(const QJsonObject& look) {
    QStringList names;
    for (const QJsonValue& s : look[QLatin1String("sheets")].toArray())
        names << s.toArray().at(0).toString();
    return names;
}

// Each value as text the way the delimited destination writes it.
QList<QStringList> AsTexts(const QJsonArray& rows) {
    QList<QStringList> out;
    for (const QJsonValue& r : rows) {
        QStringList row;
        for (const QJsonValue& v : r.toArray())
            row << (v.isDouble() ? QString::number(v.toDouble(), 'g', 15) : v.toString());
        while (!row.isEmpty() && row.last().isEmpty())
            row.removeLast();
        out << row;
    }
    return out;
}

QList<QStringList> CsvRows(const QString& csv) {
    QList<QStringList> out;
    for (const QString& line : CsvRecords(csv)) {
        QStringList row;
        for (const QJsonValue& v : QJsonDocument::fromJson(line.toUtf8()).array())
            row << v.toString();
        out << row;
    }
    return out;
}

QJsonObject Detail(const QJsonObject& lo, const QString& book, const QString& sheet) {
    return lo[book].toObject()[QLatin1String("detail")].toObject()[sheet].toObject();
}

}  // namespace

// LibreOffice writes a zero-length record 0xFFFF after a data bar, colour
// scale or icon set, and a line chart's marker format 0x1009: such workbooks
// read as sources and take a new sheet as destinations, every other sheet,
// record and chart kept (a column chart did already).
TEST(ExcelLibreOfficeXls, UnknownRecordsAndChartRecordsAreReadAndKept) {
    Job job;
    QStringList before, after;
    for (const char* made : {"cf.xls", "linechart.xls", "columnchart.xls"}) {
        SCOPED_TRACE(made);
        const QString name = QString::fromLatin1(made);
        const QString original = MadeDir + u'/' + name;
        const QJsonObject was = Look(original);
        const QString csv = job.Dir.File(name + QStringLiteral(".csv"));
        job.FromExcel(original, QStringLiteral("Data"), csv);
        ASSERT_EQ(job.Run().ExitCode, 0) << job.LogText();
        EXPECT_EQ(CsvRows(csv), AsTexts(Rows(was, QStringLiteral("Data"))));

        const QString book = job.Book(name);
        job.ToExcel("k,v\nnew,2\n", book, QStringLiteral("New"), QStringLiteral("Append"));
        ASSERT_EQ(job.Run().ExitCode, 0) << job.LogText();
        const QJsonObject is = Look(book);
        QStringList names = SheetNames(was);
        names.insert(names.size() - 1, QStringLiteral("New"));
        EXPECT_EQ(SheetNames(is), names);
        for (const QString& sheet : SheetNames(was)) {
            EXPECT_EQ(Rows(is, sheet), Rows(was, sheet)) << sheet.toStdString();
            EXPECT_EQ(is[QLatin1String("records")].toObject()[sheet], was[QLatin1String("records")].toObject()[sheet])
                << sheet.toStdString();
        }
        EXPECT_EQ(AsTexts(Rows(is, QStringLiteral("New"))), (QList<QStringList>{{"k", "v"}, {"new", "2"}}));
        before << original;
        after << book;
    }
    const QJsonObject lo = LibreOffice(job.Dir.Path(), before + after);
    for (qsizetype i = 0; i < before.size(); ++i) {
        SCOPED_TRACE(before[i].toStdString());
        EXPECT_EQ(Detail(lo, after[i], QStringLiteral("Data")), Detail(lo, before[i], QStringLiteral("Data")));
    }
    EXPECT_EQ(Detail(lo, after[1], QStringLiteral("Data"))[QLatin1String("charts")].toInt(), 1);
    EXPECT_EQ(Detail(lo, after[2], QStringLiteral("Data"))[QLatin1String("charts")].toInt(), 1);
}

// Rows LibreOffice saves at its default 15 pt (300 twips, no custom flag),
// custom, hidden and grouped rows without cells: every ROW record of every
// sheet stays as read after a sheet is added, and LibreOffice shows the same
// heights.
TEST(ExcelLibreOfficeXls, RowsKeepTheirRecordsOnEverySheet) {
    Job job;
    const QString original = MadeDir + QStringLiteral("/rows.xls");
    const QString book = job.Book(QStringLiteral("rows.xls"));
    job.ToExcel("k,v\nnew,2\n", book, QStringLiteral("New"), QStringLiteral("Append"));
    ASSERT_EQ(job.Run().ExitCode, 0) << job.LogText();
    const QJsonObject was = Look(original), is = Look(book);
    for (const QString& sheet : {QStringLiteral("Data"), QStringLiteral("Other")}) {
        SCOPED_TRACE(sheet.toStdString());
        const QJsonArray rows =
            was[QLatin1String("records")].toObject()[sheet].toObject()[QLatin1String("rows")].toArray();
        EXPECT_GE(rows.size(), 6);
        EXPECT_EQ(is[QLatin1String("records")].toObject()[sheet].toObject()[QLatin1String("rows")].toArray(), rows);
        EXPECT_EQ(Rows(is, sheet), Rows(was, sheet));
    }
    const QJsonObject lo = LibreOffice(job.Dir.Path(), {original, book});
    for (const QString& sheet : {QStringLiteral("Data"), QStringLiteral("Other")})
        EXPECT_EQ(Detail(lo, book, sheet), Detail(lo, original, sheet)) << sheet.toStdString();
}

// Data with an autofilter, a print area and print titles, replaced by a CSV:
// the new Data has no filter, and the filter's hidden name goes with it
// (LibreOffice would show a stray name for it); the print area and titles
// are settings of the sheet's name and stay. In .xls and .xlsx.
TEST(ExcelLibreOfficeXls, ReplacedSheetLeavesNoFilterName) {
    Job job;
    QStringList books;
    for (const char* made : {"filter.xls", "filter.xlsx"}) {
        SCOPED_TRACE(made);
        const QString name = QString::fromLatin1(made);
        const QJsonObject was = Look(MadeDir + u'/' + name);
        const QString book = job.Book(name);
        job.ToExcel("k,v\nnew,2\n", book, QStringLiteral("Data"), QStringLiteral("Replace"));
        ASSERT_EQ(job.Run().ExitCode, 0) << job.LogText();
        const QJsonObject is = Look(book);
        QStringList expected;
        bool filterNamed = false;
        for (const QJsonValue& n : was[QLatin1String("names")].toArray()) {
            if (n.toArray().at(0).toString().endsWith(QLatin1String("_FilterDatabase")))
                filterNamed = true;
            else
                expected << QString::fromStdString(testsupport::Json(n));
        }
        EXPECT_TRUE(filterNamed) << "the made workbook names its filter";
        QStringList names;
        for (const QJsonValue& n : is[QLatin1String("names")].toArray())
            names << QString::fromStdString(testsupport::Json(n));
        expected.sort();
        names.sort();
        EXPECT_EQ(names, expected);
        books << book;
    }
    const QJsonObject lo = LibreOffice(job.Dir.Path(), books);
    for (const QString& book : books) {
        SCOPED_TRACE(book.toStdString());
        const QJsonObject data = Detail(lo, book, QStringLiteral("Data"));
        EXPECT_TRUE(data[QLatin1String("filter")].isNull());
        EXPECT_EQ(data[QLatin1String("print_area")].toArray(), QJsonArray{QStringLiteral("$A$1:$B$6")});
        for (const QJsonValue& n : lo[book].toObject()[QLatin1String("names")].toArray())
            EXPECT_FALSE(n.toArray().at(0).toString().contains(QLatin1String("FilterDatabase")))
                << testsupport::Json(n.toArray());
    }
}

// Data, Secret (hidden) and VerySecret (very hidden): a sheet added in front
// of the last one is visible and the others keep their states; a replaced
// sheet keeps its own state.
TEST(ExcelLibreOfficeXls, SheetStatesFollowTheirSheets) {
    struct Case {
        const char* Sheet;
        const char* SaveType;
        QList<QPair<QString, int>> States;  // name and visibility as xlrd reads them
    };
    const Case cases[] = {
        {"New", "Append", {{"Data", 0}, {"Secret", 1}, {"New", 0}, {"VerySecret", 2}}},
        {"Secret", "Replace", {{"Data", 0}, {"Secret", 1}, {"VerySecret", 2}}},
        {"VerySecret", "Replace", {{"Data", 0}, {"Secret", 1}, {"VerySecret", 2}}},
        {"Data", "Replace", {{"Data", 0}, {"Secret", 1}, {"VerySecret", 2}}},
    };
    Job job;
    QString appended;
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.Sheet) + " " + k.SaveType);
        const QString book = job.Book(QStringLiteral("states.xls"));
        job.ToExcel("k,v\nnew,2\n", book, QString::fromLatin1(k.Sheet), QString::fromLatin1(k.SaveType));
        ASSERT_EQ(job.Run().ExitCode, 0) << job.LogText();
        QList<QPair<QString, int>> states;
        for (const QJsonValue& s : Look(book)[QLatin1String("sheets")].toArray())
            states.append({s.toArray().at(0).toString(), s.toArray().at(1).toInt()});
        EXPECT_EQ(states, k.States);
        if (appended.isEmpty()) {
            appended = job.Dir.File(QStringLiteral("appended.xls"));
            ASSERT_TRUE(QFile::copy(book, appended));
        }
    }
    const QJsonObject lo = LibreOffice(job.Dir.Path(), {appended});
    EXPECT_EQ(lo[appended].toObject()[QLatin1String("sheets")].toArray(),
              (QJsonArray{QJsonArray{"Data", "visible"}, QJsonArray{"Secret", "hidden"}, QJsonArray{"New", "visible"},
                          QJsonArray{"VerySecret", "hidden"}}));
}

// Formulas whose text results are 32,767 characters (LibreOffice's most in
// .xls), one of them not Latin-1, reach a CSV whole, and stay whole in the
// workbook after a sheet is added.
TEST(ExcelLibreOfficeXls, LongFormulaTextsReachTheDestinationWhole) {
    Job job;
    const QString original = MadeDir + QStringLiteral("/longtext.xls");
    const QJsonObject was = Look(original);
    const QList<QStringList> rows = AsTexts(Rows(was, QStringLiteral("Data")));
    ASSERT_EQ(rows.size(), 4);
    EXPECT_EQ(rows[1].value(0).size(), 32767);
    EXPECT_TRUE(rows[2].value(0).contains(QChar(0x20AC)));
    const QString csv = job.Dir.File(QStringLiteral("long.csv"));
    job.FromExcel(original, QStringLiteral("Data"), csv);
    ASSERT_EQ(job.Run().ExitCode, 0) << job.LogText();
    EXPECT_EQ(CsvRows(csv), rows);

    const QString book = job.Book(QStringLiteral("longtext.xls"));
    job.ToExcel("k,v\nnew,2\n", book, QStringLiteral("New"), QStringLiteral("Append"));
    ASSERT_EQ(job.Run().ExitCode, 0) << job.LogText();
    EXPECT_EQ(AsTexts(Rows(Look(book), QStringLiteral("Data"))), rows);
}
