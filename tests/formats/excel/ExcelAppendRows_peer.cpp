// Records written into workbooks made by openpyxl, xlsxwriter, xlwt,
// LibreOffice and Gnumeric (append_rows.py): appended rows start below the
// last value, not below cells that hold only formatting, and keep that
// formatting; a replaced sheet leaves no continuation sheet of an earlier run
// behind and never takes a sheet of the user's; values go under their names
// when the sheet's header holds them in another order; notes without an
// author are read and written back as they were. Read back by openpyxl,
// xlrd, LibreOffice and SheetJS.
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

const QString MadeDir = QStringLiteral(APPEND_ROWS_DIR);
const QString Script = QStringLiteral(APPEND_ROWS_SCRIPT);

struct Job {
    testsupport::TempDir Dir;
    QString Session = Dir.File(QStringLiteral("job.qlx"));
    QString Log = Dir.File(QStringLiteral("job.log"));
    QString Csv = Dir.File(QStringLiteral("in.csv"));
    QList<QPair<QString, QString>> Keys;

    // A copy of a made workbook.
    QString Book(const QString& made) {
        const QString book = Dir.File(made);
        QFile::remove(book);
        EXPECT_TRUE(QFile::copy(MadeDir + u'/' + made, book)) << made.toStdString();
        QFile::setPermissions(book, QFile::ReadOwner | QFile::WriteOwner);
        return book;
    }
    void ToExcel(const QByteArray& csv, const QString& book, const QString& saveType, int limit = 0,
                 const QString& sheet = QStringLiteral("Data")) {
        testsupport::WriteBytes(Csv, csv);
        Keys = CsvSessionKeys(Csv, book);
        Set(Keys, QStringLiteral("DestType"), QStringLiteral("Excel"));
        Set(Keys, QStringLiteral("SheetName"), sheet);
        Set(Keys, QStringLiteral("SaveType"), saveType);
        Set(Keys, QStringLiteral("RecordLimit"), QString::number(limit));
        Set(Keys, QStringLiteral("ReplaceExistFile"), QStringLiteral("0"));
    }
    testsupport::ProcessResult Run() {
        WriteSession(Session, Keys);
        return Quorlane({QStringLiteral("session=") + Session, QStringLiteral("logfile=") + Log});
    }
    QString LogText() const { return Text(Log); }
};

// The workbook as openpyxl or xlrd reads it (append_rows.py look).
QJsonObject Look(const QString& book) { return testsupport::ScriptJson(Script, {QStringLiteral("look"), book}); }

// Each workbook as LibreOffice reads it (append_rows.py lo).
QJsonObject LibreOffice(const QStringList& books) {
    SCOPED_TRACE("append_rows.py lo needs LibreOffice with python3-uno");
    return testsupport::ScriptJson(Script, QStringList{QStringLiteral("lo")} + books, 900000);
}

QJsonArray Rows(const QJsonObject& look, const QString& sheet) {
    return look.value(QStringLiteral("rows")).toObject().value(sheet).toArray();
}

QJsonArray Row(std::initializer_list<QJsonValue> values) { return QJsonArray(values); }

std::string Show(const QJsonObject& o) { return QJsonDocument(o).toJson(QJsonDocument::Compact).toStdString(); }

// The bytes of a part of a package, as Python's zipfile reads them (hex).
QString PartBytes(const QString& book, const QString& part) {
    return DebianPython(QStringLiteral("import sys,zipfile\n"
                                       "print(zipfile.ZipFile(sys.argv[1]).read(sys.argv[2]).hex())\n"),
                        {book, part});
}

}  // namespace

// A template whose empty rows below the values hold borders or a height gets
// the appended rows right below its last value (rows 3 and 4), and the rows
// written into keep their borders and height; so it reads in openpyxl or
// xlrd, and in LibreOffice.
TEST(ExcelAppendRows, AppendedRowsStartBelowTheLastValue) {
    const QJsonArray expected{Row({"k", "v"}), Row({"a", 1}), Row({"c", 3}), Row({"d", 4})};
    const QStringList made{"borders.xlsx", "borders-lo.xlsx", "borders-xlsxwriter.xlsx",
                           "height.xlsx",  "borders.xls",     "borders-gnumeric.xls"};
    std::vector<std::unique_ptr<Job>> jobs;
    QStringList books, templates;
    for (const QString& name : made) {
        SCOPED_TRACE(name.toStdString());
        auto job = std::make_unique<Job>();
        const QString book = job->Book(name);
        const QJsonObject before = Look(book);
        job->ToExcel("k,v\nc,3\nd,4\n", book, QStringLiteral("Append"));
        ASSERT_EQ(job->Run().ExitCode, 0) << job->LogText().toStdString();
        const QJsonObject after = Look(book);
        EXPECT_EQ(Rows(after, QStringLiteral("Data")), expected) << Show(after);
        for (const char* kept : {"borders", "height40"})
            EXPECT_EQ(after.value(QLatin1String(kept)), before.value(QLatin1String(kept))) << kept << Show(after);
        books << book;
        templates << MadeDir + u'/' + name;
        jobs.push_back(std::move(job));
    }
    const QJsonObject lo = LibreOffice(templates + books);
    for (qsizetype i = 0; i < books.size(); ++i) {
        SCOPED_TRACE(made[i].toStdString());
        const QJsonObject before = lo.value(templates[i]).toObject(), after = lo.value(books[i]).toObject();
        EXPECT_EQ(Rows(after, QStringLiteral("Data")), expected) << Show(after);
        for (const char* kept : {"borders", "height40"})
            EXPECT_EQ(after.value(QLatin1String(kept)), before.value(QLatin1String(kept))) << kept << Show(after);
    }
}

// A run of 11 records at 5 rows per sheet writes Runs, Runs_2 and Runs_3;
// replacing them with 3 records leaves Runs with those 3 and removes the
// continuation sheets (the log names them); the workbook's own sheets and
// formulas stay, as LibreOffice reads them. A run of 6 keeps Runs_2.
TEST(ExcelAppendRows, ReplacedSheetLeavesNoContinuationOfAnEarlierRun) {
    auto records = [](int count, const char* text) {
        QByteArray csv = "n,t\n";
        for (int i = 1; i <= count; ++i)
            csv += QByteArray::number(i) + ',' + text + '\n';
        return csv;
    };
    const QByteArray eleven = records(11, "old"), three = records(3, "new"), six = records(6, "new");
    std::vector<std::unique_ptr<Job>> jobs;
    QStringList books;
    for (const char* made : {"order.xlsx", "order.xls"}) {
        SCOPED_TRACE(made);
        auto job = std::make_unique<Job>();
        const QString book = job->Book(QString::fromLatin1(made));
        job->ToExcel(eleven, book, QStringLiteral("Replace"), 5, QStringLiteral("Runs"));
        ASSERT_EQ(job->Run().ExitCode, 0) << job->LogText().toStdString();
        ASSERT_EQ(Look(book).value(QStringLiteral("sheets")).toArray().size(), 5) << Show(Look(book));

        job->ToExcel(three, book, QStringLiteral("Replace"), 5, QStringLiteral("Runs"));
        ASSERT_EQ(job->Run().ExitCode, 0) << job->LogText().toStdString();
        EXPECT_EQ(NumberAfter(job->LogText(), QStringLiteral("Total Convert Records: ")), 3);
        for (const char* gone : {"Runs_2", "Runs_3"})
            EXPECT_TRUE(job->LogText().contains(QStringLiteral(": the sheet \"%1\", which an earlier run continued "
                                                               "\"Runs\" in, is removed")
                                                    .arg(QLatin1String(gone))))
                << job->LogText().toStdString();
        const QJsonObject after = Look(book);
        const QJsonArray sheets = after.value(QStringLiteral("sheets")).toArray();
        EXPECT_EQ(sheets, QJsonArray({"Data", "Runs", "Summary"})) << Show(after);
        EXPECT_EQ(Rows(after, QStringLiteral("Runs")),
                  QJsonArray({Row({"n", "t"}), Row({1, "new"}), Row({2, "new"}), Row({3, "new"})}));
        EXPECT_EQ(Rows(after, QStringLiteral("Data")),
                  QJsonArray({Row({"amount", "customer", "id"}), Row({5, "ann", 1})}));
        books << book;

        auto again = std::make_unique<Job>();
        const QString twice = again->Book(QString::fromLatin1(made));
        again->ToExcel(eleven, twice, QStringLiteral("Replace"), 5, QStringLiteral("Runs"));
        ASSERT_EQ(again->Run().ExitCode, 0) << again->LogText().toStdString();
        again->ToExcel(six, twice, QStringLiteral("Replace"), 5, QStringLiteral("Runs"));
        ASSERT_EQ(again->Run().ExitCode, 0) << again->LogText().toStdString();
        const QJsonObject kept = Look(twice);
        EXPECT_EQ(kept.value(QStringLiteral("sheets")).toArray(), QJsonArray({"Data", "Runs", "Runs_2", "Summary"}));
        EXPECT_EQ(Rows(kept, QStringLiteral("Runs_2")),
                  QJsonArray({Row({"n", "t"}), Row({5, "new"}), Row({6, "new"})}));
        jobs.push_back(std::move(job));
        jobs.push_back(std::move(again));
    }
    const QJsonObject lo = LibreOffice(books);
    for (const QString& book : books) {
        SCOPED_TRACE(book.toStdString());
        const QJsonObject after = lo.value(book).toObject();
        EXPECT_EQ(after.value(QStringLiteral("sheets")).toArray(), QJsonArray({"Data", "Runs", "Summary"}))
            << Show(after);
        EXPECT_EQ(Rows(after, QStringLiteral("Summary")), QJsonArray({Row({5})})) << Show(after);
    }
}

// The user's own sheet Data_2 (its header is not Data's) is never written
// into nor removed: replacing Data fails naming it before anything is
// written, and so does an append that would continue in it; an append that
// fits in Data leaves it as it was.
TEST(ExcelAppendRows, UsersSheetOfAContinuationsNameIsNeverTaken) {
    struct Case {
        const char* SaveType;
        int Limit;
        bool Fails;
    };
    for (const char* made : {"mine.xlsx", "mine.xls"}) {
        for (const Case& k : {Case{"Replace", 0, true}, Case{"Append", 3, true}, Case{"Append", 0, false}}) {
            SCOPED_TRACE(std::string(made) + " " + k.SaveType + " " + std::to_string(k.Limit));
            Job job;
            const QString book = job.Book(QString::fromLatin1(made));
            const QByteArray before = testsupport::ReadBytes(book);
            job.ToExcel("k,v\nb,2\nc,3\n", book, QString::fromLatin1(k.SaveType), k.Limit);
            const auto r = job.Run();
            if (k.Fails) {
                EXPECT_NE(r.ExitCode, 0);
                EXPECT_TRUE(job.LogText().contains(QStringLiteral("The sheet \"Data_2\" in ") + book +
                                                   QStringLiteral(" has the name of a continuation of the sheet "
                                                                  "\"Data\" but does not hold its header row")))
                    << job.LogText().toStdString();
                EXPECT_EQ(testsupport::ReadBytes(book), before);
                EXPECT_FALSE(QFileInfo::exists(book + QStringLiteral(".bak")));
                continue;
            }
            ASSERT_EQ(r.ExitCode, 0) << job.LogText().toStdString();
            const QJsonObject after = Look(book);
            EXPECT_EQ(Rows(after, QStringLiteral("Data")),
                      QJsonArray({Row({"k", "v"}), Row({"a", 1}), Row({"b", 2}), Row({"c", 3})}));
            EXPECT_EQ(Rows(after, QStringLiteral("Data_2")), QJsonArray({Row({"name", "note"}), Row({"x", "y"})}));
        }
    }
}

// Appending id,customer,amount under the header amount,customer,id puts each
// value under its name; under other names the values go by position and
// the log names each column whose name differs.
TEST(ExcelAppendRows, ValuesGoUnderTheirNamesInAnotherOrder) {
    for (const char* made : {"order.xlsx", "order.xls"}) {
        SCOPED_TRACE(made);
        Job same;
        const QString book = same.Book(QString::fromLatin1(made));
        same.ToExcel("id,customer,amount\n2,bob,7\n", book, QStringLiteral("Append"));
        ASSERT_EQ(same.Run().ExitCode, 0) << same.LogText().toStdString();
        EXPECT_FALSE(same.LogText().contains(QStringLiteral("is appended under"))) << same.LogText().toStdString();
        EXPECT_EQ(Rows(Look(book), QStringLiteral("Data")),
                  QJsonArray({Row({"amount", "customer", "id"}), Row({5, "ann", 1}), Row({7, "bob", 2})}));

        Job other;
        const QString book2 = other.Book(QString::fromLatin1(made));
        other.ToExcel("id,client,amount\n2,bob,7\n", book2, QStringLiteral("Append"));
        ASSERT_EQ(other.Run().ExitCode, 0) << other.LogText().toStdString();
        EXPECT_EQ(Rows(Look(book2), QStringLiteral("Data")),
                  QJsonArray({Row({"amount", "customer", "id"}), Row({5, "ann", 1}), Row({2, "bob", 7})}));
        const QString log = other.LogText();
        for (const QString& line : {QStringLiteral("column 0 [id] is appended under \"amount\""),
                                    QStringLiteral("column 1 [client] is appended under \"customer\""),
                                    QStringLiteral("column 2 [amount] is appended under \"id\"")})
            EXPECT_TRUE(log.contains(book2 + QStringLiteral(": ") + line +
                                     QStringLiteral(" in the first row of the sheet \"Data\"")))
                << line.toStdString() << "\n"
                << log.toStdString();
    }
}

// A note without an author (Gnumeric writes no author id and no author;
// LibreOffice and openpyxl an empty one) does not stop a workbook from being
// read, nor from being written into: its comments part goes back as it was,
// and LibreOffice and SheetJS read the note. Read as a source, every sheet
// and, in a folder run, each workbook is converted.
TEST(ExcelAppendRows, NotesWithoutAnAuthorAreReadAndKept) {
    const QStringList made{"note-gnumeric.xlsx", "note-lo.xlsx", "note-openpyxl.xlsx"};
    std::vector<std::unique_ptr<Job>> jobs;
    QStringList books, templates;
    for (const QString& name : made) {
        SCOPED_TRACE(name.toStdString());
        auto job = std::make_unique<Job>();
        const QString book = job->Book(name);
        const QString part = name == QLatin1String("note-openpyxl.xlsx") ? QStringLiteral("xl/comments/comment1.xml")
                                                                         : QStringLiteral("xl/comments1.xml");
        const QString notes = PartBytes(book, part);
        job->ToExcel("k,v\nc,3\n", book, QStringLiteral("Append"));
        ASSERT_EQ(job->Run().ExitCode, 0) << job->LogText().toStdString();
        EXPECT_EQ(PartBytes(book, part), notes);
        EXPECT_EQ(testsupport::ScriptOutput(Script, {QStringLiteral("sheetjs"), book}).trimmed(),
                  QByteArray(R"({"Data":{"B2":["a note"]}})"));

        const QString csv = job->Dir.File(QStringLiteral("all.csv"));
        Job all;
        all.Keys = CsvSessionKeys(MadeDir + u'/' + name, csv);
        Set(all.Keys, QStringLiteral("SourceType"), QStringLiteral("Excel"));
        Set(all.Keys, QStringLiteral("Sheet"), QStringLiteral("ALL"));
        Set(all.Keys, QStringLiteral("Header"), QStringLiteral("-1"));
        ASSERT_EQ(all.Run().ExitCode, 0) << all.LogText().toStdString();
        EXPECT_EQ(CsvRecords(csv), (QStringList{R"(["k", "v"])", R"(["a", "1"])"}));
        books << book;
        templates << MadeDir + u'/' + name;
        jobs.push_back(std::move(job));
    }
    const QJsonObject lo = LibreOffice(templates + books);
    for (qsizetype i = 0; i < books.size(); ++i) {
        SCOPED_TRACE(made[i].toStdString());
        const QJsonObject before = lo.value(templates[i]).toObject(), after = lo.value(books[i]).toObject();
        EXPECT_EQ(after.value(QStringLiteral("notes")), before.value(QStringLiteral("notes"))) << Show(after);
        const QJsonObject notes = after.value(QStringLiteral("notes")).toObject();
        EXPECT_EQ(notes.value(QStringLiteral("Data")).toObject().value(QStringLiteral("B2")).toArray().last(),
                  QJsonValue(QStringLiteral("a note")));
        EXPECT_EQ(Rows(after, QStringLiteral("Data")), QJsonArray({Row({"k", "v"}), Row({"a", 1}), Row({"c", 3})}));
    }

    // A folder of them, each into its own CSV.
    testsupport::TempDir dir;
    const QString in = dir.File(QStringLiteral("in")), out = dir.File(QStringLiteral("out"));
    QDir().mkpath(in);
    QDir().mkpath(out);
    for (const QString& name : made)
        ASSERT_TRUE(QFile::copy(MadeDir + u'/' + name, in + u'/' + name));
    Job folder;
    folder.Keys = {{"ConvertType", "FileToFile"},
                   {"SourceType", "ExcelSet"},
                   {"DestType", "CsvSet"},
                   {"DataFolder", in},
                   {"Filter", "*.xlsx"},
                   {"Sheet", "Data"},
                   {"Header", "-1"},
                   {"MapColumns", "0"},
                   {"SelectedFiles", made.join(u',')},
                   {"DestFolder", out},
                   {"Encoding", "UTF-8"},
                   {"DestDelimiter", ","},
                   {"DestQuotedBy", "\""},
                   {"DestHeader", "-1"}};
    ASSERT_EQ(folder.Run().ExitCode, 0) << folder.LogText().toStdString();
    for (const QString& name : made)
        EXPECT_EQ(CsvRecords(out + u'/' + QFileInfo(name).completeBaseName() + QStringLiteral(".csv")),
                  (QStringList{R"(["k", "v"])", R"(["a", "1"])"}))
            << name.toStdString();
}
