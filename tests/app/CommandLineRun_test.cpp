// quorlane runs saved sessions from its command line: what it writes, what it
// logs and the exit status.
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include "support/E2ESupport.h"

using namespace e2e;
using testsupport::TempDir;
using testsupport::WriteBytes;

namespace {

// Between them the three records hold a delimiter inside quotes, a doubled quote, a negative
// number and an empty last value. The non-ASCII letters are spelled as UTF-8 bytes, so the
// encoding of this test source plays no part.
const QByteArray SmallCsv =
    "Id,Name,Amount\r\n"
    "1,\"M\xC3\xBCller, J\xC3\xBCrgen\",12.5\r\n"
    "2,\"O\"\"Brien\",-3\r\n"
    "3,Zo\xC3\xAB,\r\n";

// The files and session keys of one run, all in one folder. Members are initialised in the order
// they are declared, so Dir has to stay first and Keys after Source and Dest, whose values it
// takes.
struct Job {
    TempDir Dir;
    QString Session = Dir.File(QStringLiteral("job.qlx"));
    QString Log = Dir.File(QStringLiteral("job.log"));
    QString Source = Dir.File(QStringLiteral("in.csv"));
    QString Dest = Dir.File(QStringLiteral("out.csv"));
    // Filled once, at construction: a test that later assigns Dest must also set the DestFile key,
    // or the session still names out.csv.
    QList<QPair<QString, QString>> Keys = CsvSessionKeys(Source, Dest);

    // Writes the source and the session just before the run, so changes to Keys count up to this
    // call. The bytes go to Source whatever the SourceFile key says.
    testsupport::ProcessResult Run(const QByteArray& source) {
        WriteBytes(Source, source);
        WriteSession(Session, Keys);
        return Quorlane({QStringLiteral("session=") + Session, QStringLiteral("logfile=") + Log});
    }
    QString LogText() const { return Text(Log); }
};

}  // namespace

TEST(CommandLineRun, ConvertsCsvToCsvAndLogsTheRun) {
    Job job;
    const auto r = job.Run(SmallCsv);
    EXPECT_EQ(r.ExitCode, 0) << r.StdErr.toStdString();
    // With the default keys each value comes out quoted, the header, numbers and the empty value
    // included, although the source quotes only two values.
    EXPECT_EQ(testsupport::ReadBytes(job.Dest), QByteArray("\"Id\",\"Name\",\"Amount\"\r\n"
                                                           "\"1\",\"M\xC3\xBCller, J\xC3\xBCrgen\",\"12.5\"\r\n"
                                                           "\"2\",\"O\"\"Brien\",\"-3\"\r\n"
                                                           "\"3\",\"Zo\xC3\xAB\",\"\"\r\n"));
    // The two files differ in their quoting, yet read as CSV they must hold the same records.
    EXPECT_EQ(CsvRecords(job.Dest), CsvRecords(job.Source));
    const QString log = job.LogText();
    // The fragments looked for leave out the time stamp and the elapsed time, which change from
    // run to run.
    EXPECT_TRUE(log.contains(QStringLiteral("[info]\t") + job.Session)) << log.toStdString();
    for (const char* line :
         {"] Start Convert\r\n", "] 3 records    Elapsed: ", "] Total Convert Records: 3\r\n", "] End Convert\r\n"})
        EXPECT_TRUE(log.contains(QLatin1String(line))) << line << "\n" << log.toStdString();
    EXPECT_FALSE(log.contains(QStringLiteral("[debug]")));
    // The bad-row file takes its name from the source: in.csv gives in_bad.txt. It must not appear
    // when no record fails.
    EXPECT_FALSE(QFile::exists(job.Dir.File(QStringLiteral("in_bad.txt"))));
}

TEST(CommandLineRun, ConvertsToTabSeparatedWithChosenColumnsAndRowWindow) {
    Job job;
    // Dest is assigned for the later read and set in Keys for the program; one without the other
    // would make the test look at the wrong file.
    job.Dest = job.Dir.File(QStringLiteral("out.tsv"));
    Set(job.Keys, QStringLiteral("DestFile"), job.Dest);
    Set(job.Keys, QStringLiteral("DestType"), QStringLiteral("Tsv"));
    Set(job.Keys, QStringLiteral("DestDelimiter"), QStringLiteral("TAB"));
    Set(job.Keys, QStringLiteral("DestQuotedBy"), QStringLiteral("None"));
    // Columns are numbered from 1 and listed in output order: 3|1 puts Amount before Id.
    Set(job.Keys, QStringLiteral("Columns"), QStringLiteral("3|1"));
    Set(job.Keys, QStringLiteral("SelectedColumnNames"), QStringLiteral("Amount|Id"));
    Set(job.Keys, QStringLiteral("MapColumns"), QStringLiteral("1"));
    // Of the three records the window skips one and loads one, which leaves the record with Id 2
    // and Amount -3. The header does not count as a skipped row.
    Set(job.Keys, QStringLiteral("LoadRowsType"), QStringLiteral("Part"));
    Set(job.Keys, QStringLiteral("SkipRows"), QStringLiteral("1"));
    Set(job.Keys, QStringLiteral("LoadRows"), QStringLiteral("1"));
    const auto r = job.Run(SmallCsv);
    EXPECT_EQ(r.ExitCode, 0) << r.StdErr.toStdString() << job.LogText().toStdString();
    EXPECT_EQ(testsupport::ReadBytes(job.Dest), QByteArray("Amount\tId\r\n-3\t2\r\n"));
}

// A window that skips every record, and fewer destination fields than chosen
// columns, fail the item before anything is written, saying why.
TEST(CommandLineRun, ImpossibleRowWindowOrFieldListFailsTheItem) {
    // Keys holds only what a case changes; the loop lays it over the defaults of a new Job.
    const struct {
        const char* Name;
        QList<QPair<QString, QString>> Keys;
        const char* Message;
    } cases[] = {
        {"skip every record",
         {{"LoadRowsType", "Part"}, {"SkipRows", "3"}, {"LoadRows", "1"}},
         "Error: Skip rows (3) >= Total rows (3)"},
        {"one field for two columns",
         {{"Columns", "3|1"}, {"SelectedColumnNames", "Amount|Id"}, {"MapColumns", "1"}, {"Fields", "Amount***"}},
         "ReadColumnCount: 2 > WriteColumnCount: 1, SourceOptions.SelectedColumnCount: 2, "
         "SourceOptions.OriginColumnCount: 3. The destination has 1 fields for 2 source columns"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // A new folder for each case, so the check that no destination exists cannot be upset by
        // an earlier case.
        Job job;
        for (const auto& [key, value] : c.Keys)
            Set(job.Keys, key, value);
        const auto r = job.Run(SmallCsv);
        EXPECT_EQ(r.ExitCode, 1);
        EXPECT_TRUE(job.LogText().contains(QLatin1String(c.Message))) << job.LogText().toStdString();
        EXPECT_FALSE(QFile::exists(job.Dest));
    }
    // One record left to read is a window.
    Job job;
    // Two of three records are skipped, which leaves one although five are asked for: a window
    // reaching past the end is cut short and is no error.
    Set(job.Keys, QStringLiteral("LoadRowsType"), QStringLiteral("Part"));
    Set(job.Keys, QStringLiteral("SkipRows"), QStringLiteral("2"));
    Set(job.Keys, QStringLiteral("LoadRows"), QStringLiteral("5"));
    const auto r = job.Run(SmallCsv);
    EXPECT_EQ(r.ExitCode, 0) << job.LogText().toStdString();
    // Two lines of output: the header and the third record.
    EXPECT_EQ(CsvRecords(job.Dest).size(), 2);
}

TEST(CommandLineRun, RelativePathsAreTakenFromTheSessionFolder) {
    Job job;
    QDir(job.Dir.Path()).mkdir(QStringLiteral("data"));
    // The source is written under data here and not through Job::Run, which would write in.csv
    // beside the session and pass full paths on the command line.
    WriteBytes(job.Dir.File(QStringLiteral("data/in.csv")), SmallCsv);
    Set(job.Keys, QStringLiteral("SourceFile"), QStringLiteral("data/in.csv"));
    Set(job.Keys, QStringLiteral("DestFile"), QStringLiteral("data/out.csv"));
    WriteSession(job.Session, job.Keys);
    TempDir elsewhere;
    // The session and log names are relative too, and are found because the run starts in the
    // session's own folder.
    const auto r = Quorlane({QStringLiteral("session=job.qlx"), QStringLiteral("logfile=run.log")}, job.Dir.Path());
    EXPECT_EQ(r.ExitCode, 0) << r.StdErr.toStdString();
    EXPECT_EQ(CsvRecords(job.Dir.File(QStringLiteral("data/out.csv"))).size(), 4);
    // From another folder, with the session named by its full path.
    const auto r2 = Quorlane({QStringLiteral("session=") + job.Session}, elsewhere.Path());
    // Started elsewhere, the run succeeds only if data/in.csv is looked up beside the session
    // file, since the other folder has no such file.
    EXPECT_EQ(r2.ExitCode, 0) << r2.StdErr.toStdString();
    EXPECT_FALSE(QFile::exists(elsewhere.File(QStringLiteral("data/out.csv"))));
    EXPECT_TRUE(QFile::exists(job.Dir.File(QStringLiteral("run.log"))));
}

TEST(CommandLineRun, EmptySourceFileFailsTheItem) {
    Job job;
    // Not even a header line: the source has no bytes at all, which is an error and not a
    // conversion of zero records.
    const auto r = job.Run(QByteArray());
    EXPECT_EQ(r.ExitCode, 1);
    EXPECT_TRUE(job.LogText().contains(QStringLiteral("The file is empty: "))) << job.LogText().toStdString();
    EXPECT_FALSE(QFile::exists(job.Dest));
}

TEST(CommandLineRun, LogFileNamingTheSourceFileFailsTheItem) {
    Job job;
    WriteBytes(job.Source, SmallCsv);
    WriteSession(job.Session, job.Keys);
    QDir(job.Dir.Path()).mkdir(QStringLiteral("sub"));
    // The same file under another spelling of its path.
    const QString sameFile = job.Dir.File(QStringLiteral("sub/../in.csv"));
    // Job::Run always passes its own log path, so the files are written by hand above and the
    // program is started directly.
    const auto r = Quorlane({QStringLiteral("session=") + job.Session, QStringLiteral("logfile=") + sameFile});
    EXPECT_EQ(r.ExitCode, 1);
    // Refused before anything is written: the source is as it was.
    EXPECT_EQ(testsupport::ReadBytes(job.Source), QByteArray(SmallCsv));
    // The reason is looked for on standard error, because the only log named is the source file,
    // which has to stay unchanged.
    EXPECT_TRUE(r.StdErr.contains("Log File can not set to Source Data File.")) << r.StdErr.toStdString();
    EXPECT_FALSE(QFile::exists(job.Dest));
}
