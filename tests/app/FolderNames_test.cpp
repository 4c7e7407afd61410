// Folder runs from the command line and the names they match: a destination
// named with date macros is never read back or converted onto itself, columns
// whose names differ only in case keep their own values, a later file's new
// column is not dropped, file lists are read as the README writes them, and
// hidden files and links to folders are passed over (links named in the log).
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include "support/E2ESupport.h"

using namespace e2e;
using testsupport::ReadBytes;
using testsupport::TempDir;
using testsupport::WriteBytes;

namespace {

struct NamesJob {
    TempDir Dir;
    QString In = Dir.File(QStringLiteral("in"));
    QString Out = Dir.File(QStringLiteral("out"));
    QString Session = Dir.File(QStringLiteral("job.qlx"));
    QString Log = Dir.File(QStringLiteral("job.log"));
    QList<QPair<QString, QString>> Keys;

    NamesJob() {
        QDir().mkpath(In);
        QDir().mkpath(Out);
    }
    // A folder source of CSV files; destType a one-file type ("Csv") or a folder one ("CsvSet").
    void FolderKeys(const QString& destType) {
        Keys = {{"ConvertType", "FileToFile"}, {"SourceType", "CsvSet"},
                {"DestType", destType},        {"DataFolder", In},
                {"Filter", "*.csv"},           {"SourceEncodingName", "UTF-8"},
                {"SourceDelimiter", ","},      {"SourceQuotedBy", "\""},
                {"SourceHeader", "-1"},        {"Encoding", "UTF-8"},
                {"DestDelimiter", ","},        {"DestQuotedBy", "\""},
                {"DestHeader", "-1"},          {"ErrorsToAllow", "50"}};
    }
    void Put(const QString& name, const QByteArray& bytes) const { WriteBytes(In + QLatin1Char('/') + name, bytes); }
    testsupport::ProcessResult Run() const {
        WriteSession(Session, Keys);
        QFile::remove(Log);
        return Quorlane({QStringLiteral("session=") + Session, QStringLiteral("logfile=") + Log});
    }
};

QString ThisYear() { return QString::number(QDate::currentDate().year()); }

}  // namespace

// Many into one, with the output (and its backup) among the files the Filter
// takes: every run reads the two sources alone, whatever the name's macros.
TEST(FolderNames, AnOutputNamedWithDateMacrosIsNeverReadAsASource) {
    for (const char* filter : {"*.csv", "*.*"}) {
        SCOPED_TRACE(filter);
        NamesJob job;
        job.FolderKeys(QStringLiteral("Csv"));
        Set(job.Keys, QStringLiteral("Filter"), QLatin1String(filter));
        Set(job.Keys, QStringLiteral("DestFile"), job.In + QStringLiteral("/all_#yyyy#.csv"));
        job.Put(QStringLiteral("a.csv"), "id,name\r\n1,Ann\r\n");
        job.Put(QStringLiteral("b.csv"), "id,name\r\n2,Bob\r\n");
        const QString out = job.In + QStringLiteral("/all_") + ThisYear() + QStringLiteral(".csv");
        for (int run = 1; run <= 3; ++run) {
            SCOPED_TRACE(run);
            const auto r = job.Run();
            EXPECT_EQ(r.ExitCode, 0) << Text(job.Log).toStdString();
            EXPECT_EQ(CsvRecords(out), (QStringList{R"(["id", "name"])", R"(["1", "Ann"])", R"(["2", "Bob"])"}));
            EXPECT_TRUE(Text(job.Log).contains(QStringLiteral("] Total 2 files\r\n"))) << Text(job.Log).toStdString();
            if (run > 1) {
                EXPECT_TRUE(Text(job.Log).contains(QStringLiteral("Not read as a source: ") + out))
                    << Text(job.Log).toStdString();
            }
        }
    }
}

// A source, a download or a folder that the expanded name of the destination
// is: refused before anything is written, or left out of the sources.
TEST(FolderNames, TheExpandedDestinationIsCheckedAgainstTheSourceOnEveryShape) {
    // One to one: the source file is the destination of this year.
    {
        NamesJob job;
        const QString source = job.Dir.File(QStringLiteral("report_") + ThisYear() + QStringLiteral(".csv"));
        WriteBytes(source, "id\r\n1\r\n");
        job.Keys = CsvSessionKeys(source, job.Dir.File(QStringLiteral("report_#yyyy#.csv")));
        const auto r = job.Run();
        EXPECT_EQ(r.ExitCode, 1);
        const QString says = QStringLiteral("The destination file \"") + source +
                             QStringLiteral("\" is the source file \"") + source + QLatin1Char('"');
        EXPECT_TRUE(QString::fromUtf8(r.StdErr).contains(says)) << r.StdErr.toStdString();
        EXPECT_EQ(ReadBytes(source), QByteArray("id\r\n1\r\n"));
    }
    // Folder to folder: the output folder of this year is the source folder.
    {
        NamesJob job;
        job.In = job.Dir.File(QStringLiteral("in_") + ThisYear());
        QDir().mkpath(job.In);
        job.FolderKeys(QStringLiteral("CsvSet"));
        Set(job.Keys, QStringLiteral("DestFolder"), job.Dir.File(QStringLiteral("in_#yyyy#")));
        Set(job.Keys, QStringLiteral("SelectedFiles"), QStringLiteral("a.csv"));
        job.Put(QStringLiteral("a.csv"), "id,name\r\n1,Ann\r\n");
        const auto r = job.Run();
        EXPECT_EQ(r.ExitCode, 1);
        const QString says = QStringLiteral("The destination folder \"") + job.In +
                             QStringLiteral("\" is the source folder \"") + job.In + QLatin1Char('"');
        EXPECT_TRUE(QString::fromUtf8(r.StdErr).contains(says)) << r.StdErr.toStdString();
        EXPECT_EQ(ReadBytes(job.In + QStringLiteral("/a.csv")), QByteArray("id,name\r\n1,Ann\r\n"));
    }
}

// Columns whose names differ only in case: each value stays under its own
// name, for the chosen columns of one file and for a later file of many.
TEST(FolderNames, ColumnsWhoseNamesDifferOnlyInCaseKeepTheirValues) {
    {
        NamesJob job;
        const QString source = job.In + QStringLiteral("/one.csv"), dest = job.Out + QStringLiteral("/one.csv");
        job.Put(QStringLiteral("one.csv"), "id,Name,name\r\n1,UPPER,lower\r\n");
        job.Keys = CsvSessionKeys(source, dest);
        Set(job.Keys, QStringLiteral("Columns"), QStringLiteral("2|3"));
        Set(job.Keys, QStringLiteral("SelectedColumnNames"), QStringLiteral("name|Name"));
        Set(job.Keys, QStringLiteral("MapColumns"), QStringLiteral("1"));
        const auto r = job.Run();
        EXPECT_EQ(r.ExitCode, 0) << Text(job.Log).toStdString();
        EXPECT_EQ(CsvRecords(dest), (QStringList{R"(["name", "Name"])", R"(["lower", "UPPER"])"}));
    }
    {
        NamesJob job;
        job.FolderKeys(QStringLiteral("Csv"));
        const QString dest = job.Out + QStringLiteral("/all.csv");
        Set(job.Keys, QStringLiteral("DestFile"), dest);
        job.Put(QStringLiteral("1.csv"), "id,name,Name\r\n1,lower1,UPPER1\r\n");
        job.Put(QStringLiteral("2.csv"), "id,Name,name\r\n2,UPPER2,lower2\r\n");
        const auto r = job.Run();
        EXPECT_EQ(r.ExitCode, 0) << Text(job.Log).toStdString();
        EXPECT_EQ(CsvRecords(dest), (QStringList{R"(["id", "name", "Name"])", R"(["1", "lower1", "UPPER1"])",
                                                 R"(["2", "lower2", "UPPER2"])"}));
    }
}

// Each file into its own output through the first file's column map: a later
// file with a column the first lacks fails its item, naming the column; a
// column the map left out of the first file stays out without a word.
TEST(FolderNames, ALaterFilesNewColumnFailsItsItemUnderTheFirstFilesMap) {
    NamesJob job;
    job.FolderKeys(QStringLiteral("CsvSet"));
    Set(job.Keys, QStringLiteral("DestFolder"), job.Out);
    Set(job.Keys, QStringLiteral("MapColumns"), QStringLiteral("1"));
    Set(job.Keys, QStringLiteral("Columns"), QStringLiteral("1|2"));
    Set(job.Keys, QStringLiteral("SelectedColumnNames"), QStringLiteral("id|name"));
    Set(job.Keys, QStringLiteral("SelectedFiles"), QStringLiteral("1.csv,2.csv,3.csv"));
    job.Put(QStringLiteral("1.csv"), "id,name,qty\r\n1,Ann,5\r\n");
    job.Put(QStringLiteral("2.csv"), "id,name,qty\r\n2,Bob,6\r\n");
    job.Put(QStringLiteral("3.csv"), "id,name,qty,extra\r\n3,Cy,7,x\r\n");
    const auto r = job.Run();
    EXPECT_NE(r.ExitCode, 0);
    const QString log = Text(job.Log);
    EXPECT_TRUE(
        log.contains(QStringLiteral("\" holds the column \"extra\", which the column map of the first file "
                                    "has no place for")))
        << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("] Succeeded 2 files\r\n"))) << log.toStdString();
    EXPECT_EQ(CsvRecords(job.Out + QStringLiteral("/2.csv")), (QStringList{R"(["id", "name"])", R"(["2", "Bob"])"}));
    EXPECT_FALSE(QFileInfo::exists(job.Out + QStringLiteral("/3.csv")));
}

// SelectedFiles as a person writes it: names with blanks quoted, one alone or
// several; what the program saves of such a list reads back the same.
TEST(FolderNames, FileListsAreReadAsWritten) {
    struct Case {
        const char* Value;
        QStringList Read;  // the names converted, in order
    } cases[] = {
        {R"("Sales 2019.csv","Sales 2020.csv")", {"Sales 2019", "Sales 2020"}},
        {R"("Sales 2020.csv")", {"Sales 2020"}},
        {R"("Sales 2019.csv", plain.csv, "Sales 2020.csv")", {"Sales 2019", "plain", "Sales 2020"}},
        {R"(plain.csv,"Sales 2019.csv")", {"plain", "Sales 2019"}},
        // as the program writes the list of the first case
        {R"(""Sales 2019.csv","Sales 2020.csv"")", {"Sales 2019", "Sales 2020"}},
        {R"(""Sales 2020.csv"")", {"Sales 2020"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Value);
        NamesJob job;
        job.FolderKeys(QStringLiteral("CsvSet"));
        Set(job.Keys, QStringLiteral("DestFolder"), job.Out);
        Set(job.Keys, QStringLiteral("SelectedFiles"), QString::fromUtf8(c.Value));
        for (const char* name : {"Sales 2019.csv", "Sales 2020.csv", "plain.csv", "other.csv"})
            job.Put(QLatin1String(name), "id\r\n1\r\n");
        const auto r = job.Run();
        EXPECT_EQ(r.ExitCode, 0) << Text(job.Log).toStdString() << r.StdErr.toStdString();
        QStringList written = QDir(job.Out).entryList(QDir::Files, QDir::Name);
        QStringList expected;
        for (const QString& name : c.Read)
            expected << name + QStringLiteral(".csv");
        expected.sort();
        EXPECT_EQ(written, expected);
    }
}

// A wildcard takes no hidden file unless it begins with a dot; a recursive
// scan passes over links to folders and names them in the log.
TEST(FolderNames, HiddenFilesAndLinksToFoldersArePassedOver) {
    struct Case {
        const char* Filter;
        QStringList Read;  // the sources, in order
    } cases[] = {
        {"*.csv", {"a.csv", "sub/b.csv"}},
        {"*.*", {"a.csv", "sub/b.csv"}},
        {".*.csv", {"._a.csv", "sub/.hidden.csv"}},
        {"._a.csv", {"._a.csv"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Filter);
        NamesJob job;
        job.FolderKeys(QStringLiteral("Csv"));
        Set(job.Keys, QStringLiteral("Filter"), QLatin1String(c.Filter));
        Set(job.Keys, QStringLiteral("Recursive"), QStringLiteral("1"));
        const QString dest = job.Out + QStringLiteral("/all.csv");
        Set(job.Keys, QStringLiteral("DestFile"), dest);
        QDir().mkpath(job.In + QStringLiteral("/sub"));
        job.Put(QStringLiteral("a.csv"), "id\r\na\r\n");
        job.Put(QStringLiteral("._a.csv"), "id\r\nmac\r\n");
        job.Put(QStringLiteral("sub/b.csv"), "id\r\nb\r\n");
        job.Put(QStringLiteral("sub/.hidden.csv"), "id\r\nhidden\r\n");
        const QString elsewhere = job.Dir.File(QStringLiteral("elsewhere"));
        QDir().mkpath(elsewhere);
        WriteBytes(elsewhere + QStringLiteral("/c.csv"), "id\r\nc\r\n");
        ASSERT_TRUE(QFile::link(elsewhere, job.In + QStringLiteral("/linked")));
        job.Run();
        const QString log = Text(job.Log);
        QStringList read;
        for (const QString& line : log.split(QStringLiteral("\r\n")))
            if (const qsizetype at = line.indexOf(QStringLiteral("] From File: ") + job.In + QLatin1Char('/')); at >= 0)
                read << line.mid(at + 13 + job.In.size() + 1);
        EXPECT_EQ(read, c.Read) << log.toStdString();
        EXPECT_TRUE(
            log.contains(QStringLiteral("Not followed: ") + job.In + QStringLiteral("/linked, a link to a folder")))
            << log.toStdString();
    }
}
