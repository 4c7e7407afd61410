// Unlucky inputs and settings never lose, damage or misplace a record: every
// source record ends up in the destination or in the bad-row file, or the run
// fails and says so.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QProcess>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "support/E2ESupport.h"

using namespace e2e;
using testsupport::TempDir;
using testsupport::WriteBytes;

namespace {

using TKeys = QList<QPair<QString, QString>>;

// Runs quorlane with the per-user folders in dir (no settings unless the
// test writes them) and, when fileLimitBlocks > 0, a file size limit that
// makes writes past it fail as on a full disk.
testsupport::ProcessResult RunIn(const TempDir& dir, const QStringList& args, int fileLimitBlocks = 0) {
    // Home puts the per-user folders under the job's own directory, so settings written by one
    // case cannot reach another, nor can those of the user who runs the tests. The block limit
    // applies to the started run only; the test itself writes its large inputs without it.
    testsupport::RunOptions options;
    options.Home = dir.Path();
    options.FileLimitBlocks = fileLimitBlocks;
    return testsupport::RunQuorlane(args, options);
}

// One isolated run: its folders, session, log and keys. Dir must stay the first member, because
// members are initialised in declaration order and each path below it is built from Dir. The
// session and the log lie beside In rather than inside it, so a run over the whole folder does not
// pick them up as sources. Fill Keys before calling Run.
struct Job {
    TempDir Dir;
    QString In = Dir.File(QStringLiteral("in"));
    QString Out = Dir.File(QStringLiteral("out"));
    QString Session = Dir.File(QStringLiteral("job.qlx"));
    QString Log = Dir.File(QStringLiteral("job.log"));
    TKeys Keys;

    // WriteBytes calls in the tests put files straight into In and Out, so both folders have to
    // exist before the test body goes on.
    Job() {
        QDir().mkpath(In);
        QDir().mkpath(Out);
    }
    // Call this before Run, since the setting is read from a file by the started process. The path
    // works only because RunIn makes Dir the home of the run. Tests that do not call it run with
    // no settings file of their own.
    void NotCreateEmptyExportFile() {
        QDir().mkpath(Dir.File(QStringLiteral("data/Quorlane")));
        WriteBytes(Dir.File(QStringLiteral("data/Quorlane/config.ini")),
                   "[DBExport]\r\nNotCreateEmptyExportFile=1\r\n");
    }
    // The session file is written anew from Keys on each call, so a test may change Keys or the
    // disk state and run again. Both runs then share one log path: copy LogText first if the first
    // run's text is still needed.
    testsupport::ProcessResult Run(int fileLimitBlocks = 0) {
        WriteSession(Session, Keys);
        return RunIn(Dir, {QStringLiteral("session=") + Session, QStringLiteral("logfile=") + Log}, fileLimitBlocks);
    }
    QString LogText() const { return Text(Log); }
};

// The keys shared by the folder runs, without any destination. The caller adds DestFile for a run
// into one file (DestType Csv), or DestFolder with SelectedFiles for one output per source
// (DestType CsvSet). Set then overrides a value given here, such as the delimiter or Recursive, or
// adds a new key.
TKeys FolderKeys(const QString& in, const QString& sourceType, const QString& destType) {
    return {
        {"ConvertType", "FileToFile"},
        {"SourceType", sourceType},
        {"DestType", destType},
        {"DataFolder", in},
        {"Filter", "*.*"},
        {"Recursive", "0"},
        {"SourceEncodingName", "UTF-8"},
        {"SourceDelimiter", ","},
        {"SourceQuotedBy", "\""},
        {"SourceHeader", "-1"},
        {"Encoding", "UTF-8"},
        {"DestDelimiter", ","},
        {"DestQuotedBy", "\""},
        {"DestHeader", "-1"},
        {"ErrorsToAllow", "50"},
    };
}

}  // namespace

// The destination of a many-to-one run opens with the first item that runs and
// is completed after the last, whatever became of the first and last files;
// every item reports its own counts.
TEST(NothingLostOnBadLuck, FirstMiddleOrLastFileFailingOrSkipped) {
    // Files and Lines run in parallel: Lines[i] holds the output lines that Files[i] must produce,
    // already quoted as in the destination. When adding a file, extend both, and keep three of
    // each, because the loops below count to 3.
    struct Source {
        const char* Type;
        const char* Ext;
        QList<QByteArray> Files;   // three good files
        const char* Header;        // the output's header line
        QList<QStringList> Lines;  // the output lines of their records
        QByteArray Failing;        // a file that fails its item
        QByteArray Skipped;        // a file without records (skipped when asked)
    };
    // Both types write the same kind of CSV, so one set of checks serves both. An INI file gives
    // one record, made from its Shop section, with the key names as header. Its failing file has a
    // section of another name. "South, Ltd" holds the output delimiter, so it would split into two
    // values if the quotes were lost.
    const Source sources[] = {
        {"CsvSet",
         "csv",
         {"Id,Name\r\n1,Ann\r\n2,Bob\r\n", "Id,Name\r\n3,Cy\r\n", "Id,Name\r\n4,Dee\r\n5,Eve\r\n6,Fay\r\n"},
         R"("Id","Name")",
         {{R"("1","Ann")", R"("2","Bob")"}, {R"("3","Cy")"}, {R"("4","Dee")", R"("5","Eve")", R"("6","Fay")"}},
         "",
         "Id,Name\r\n"},
        {"IniSet",
         "ini",
         {"[Shop]\r\nName=North\r\nStaff=12\r\n", "[Shop]\r\nName=South, Ltd\r\nStaff=7\r\n",
          "[Shop]\r\nName=East\r\nStaff=3\r\n"},
         R"("Name","Staff")",
         {{R"("North","12")"}, {R"("South, Ltd","7")"}, {R"("East","3")"}},
         "[Other]\r\nName=West\r\n",
         ""},
    };
    // Each type runs into one file and into one file per source, with the odd file first, in the
    // middle and last. The first and last positions matter most for the single output, because
    // opening and completing it must not depend on those particular items succeeding.
    for (const Source& source : sources) {
        for (const bool manyToMany : {false, true}) {
            for (const bool skip : {false, true}) {
                // A type that has no Skipped text has no such case; going on would write an empty
                // file and expect the run to succeed with it.
                if (skip && source.Skipped.isEmpty())
                    continue;
                for (int position = 0; position < 3; ++position) {
                    SCOPED_TRACE(QStringLiteral("%1 %2 %3 at %4")
                                     .arg(QLatin1String(source.Type),
                                          manyToMany ? QStringLiteral("each") : QStringLiteral("into one"),
                                          skip ? QStringLiteral("skipped") : QStringLiteral("failing"))
                                     .arg(position)
                                     .toStdString());
                    Job job;
                    QStringList expected;
                    for (int i = 0; i < 3; ++i) {
                        const QString name =
                            job.In + QStringLiteral("/f%1.%2").arg(i + 1).arg(QLatin1String(source.Ext));
                        // Only the good files add to expected, in the order f1, f2, f3. With the
                        // CSV source and position 1, f2 is the odd one and the lines for records
                        // 1, 2, 4, 5 and 6 remain, so expected.size() is 5.
                        if (i == position) {
                            WriteBytes(name, skip ? source.Skipped : source.Failing);
                        } else {
                            WriteBytes(name, source.Files[i]);
                            expected << source.Lines[i];
                        }
                    }
                    if (skip)
                        job.NotCreateEmptyExportFile();
                    job.Keys =
                        FolderKeys(job.In, QLatin1String(source.Type), QLatin1String(manyToMany ? "CsvSet" : "Csv"));
                    // The INI reader needs this key to find its records. The CSV runs get it too
                    // and must convert just the same.
                    Set(job.Keys, QStringLiteral("DataSection"), QStringLiteral("Shop"));
                    // The run into one file names no files and relies on DataFolder and Filter, so
                    // the order check below also demands that the folder is read in name order.
                    // The other mode names its files, relative to DataFolder.
                    if (manyToMany) {
                        Set(job.Keys, QStringLiteral("DestFolder"), job.Out);
                        Set(job.Keys, QStringLiteral("MapColumns"), QStringLiteral("0"));
                        Set(job.Keys, QStringLiteral("SelectedFiles"),
                            QStringLiteral("f1.%1,f2.%1,f3.%1").arg(QLatin1String(source.Ext)));
                    } else {
                        Set(job.Keys, QStringLiteral("DestFile"), job.Out + QStringLiteral("/all.csv"));
                    }
                    const auto r = job.Run();
                    const QString log = job.LogText();
                    // One failed item makes the whole run exit with 1 although the other two were
                    // converted; a skipped item is no error.
                    EXPECT_EQ(r.ExitCode, skip ? 0 : 1) << log.toStdString();
                    const QString header = QLatin1String(source.Header);
                    QStringList written;
                    // Strips the frame of an output file and returns its records. "H\r\nR\r\n"
                    // splits into H, R and an empty string; takeFirst removes H and takeLast the
                    // empty end, leaving R. A file that lacks its last line break fails the second
                    // check. A header repeated in the middle of the single output stays in the
                    // list and fails the comparison with expected.
                    const auto lines = [&header](const QString& path) {
                        QStringList l = Text(path).split(QStringLiteral("\r\n"));
                        EXPECT_TRUE(!l.isEmpty() && l.takeFirst() == header) << path.toStdString();
                        EXPECT_TRUE(!l.isEmpty() && l.takeLast().isEmpty()) << path.toStdString();
                        return l;
                    };
                    if (manyToMany) {
                        // The odd source must leave no output at all, not even one with just a
                        // header, while its neighbours must both have theirs.
                        for (int i = 0; i < 3; ++i) {
                            const QString out = job.Out + QStringLiteral("/f%1.csv").arg(i + 1);
                            EXPECT_EQ(QFileInfo::exists(out), i != position) << out.toStdString();
                            if (i != position)
                                written << lines(out);
                        }
                    } else {
                        written = lines(job.Out + QStringLiteral("/all.csv"));
                    }
                    // Joined text keeps the order significant: a record that arrives from the
                    // wrong file position fails, even if nothing is missing.
                    EXPECT_EQ(written.join(u'\n').toStdString(), expected.join(u'\n').toStdString())
                        << log.toStdString();
                    // The total has to cover all items of the run, so a count reset by the failing
                    // or skipped item, or taken from the last item alone, would show here.
                    EXPECT_EQ(NumberAfter(log, QStringLiteral("Total Convert Records: ")), expected.size())
                        << log.toStdString();
                    // A skipped item counts as succeeded, hence 3; a failed one leaves 2.
                    EXPECT_TRUE(log.contains(QStringLiteral("Succeeded ") + QString::number(skip ? 3 : 2)))
                        << log.toStdString();
                    // The message must name the file that failed and not a neighbour: position 0
                    // is f1.ini, position 2 is f3.ini.
                    if (!skip && QLatin1String(source.Type) == QLatin1String("IniSet")) {
                        EXPECT_TRUE(
                            log.contains(QStringLiteral("/f%1.ini\" has no section \"Shop\"").arg(position + 1)))
                            << log.toStdString();
                    }
                    // A backup left in the output folder would mean that an item moved a file
                    // aside and never finished with it.
                    EXPECT_EQ(QDir(job.Out).entryList(QDir::Files).filter(QStringLiteral(".bak")).size(), 0);
                }
            }
        }
    }
}

// The format keys of a many-to-many session count without MapColumns.
TEST(NothingLostOnBadLuck, ManyToManyWithoutMapColumnsReadsTheSourceFormat) {
    // The source delimiter is changed to a semicolon and the destination keeps the comma. Had the
    // run fallen back to a comma for reading, "Id;Name" would arrive as one column. The quoted
    // "B;b" shows that the quote key is taken from the session as well.
    Job job;
    WriteBytes(job.In + QStringLiteral("/a.csv"), "Id;Name\r\n1;Ann\r\n2;\"B;b\"\r\n");
    job.Keys = FolderKeys(job.In, QStringLiteral("CsvSet"), QStringLiteral("CsvSet"));
    Set(job.Keys, QStringLiteral("SourceDelimiter"), QStringLiteral(";"));
    Set(job.Keys, QStringLiteral("DestFolder"), job.Out);
    Set(job.Keys, QStringLiteral("SelectedFiles"), QStringLiteral("a.csv"));
    const auto r = job.Run();
    EXPECT_EQ(r.ExitCode, 0) << job.LogText().toStdString();
    EXPECT_EQ(CsvRecords(job.Out + QStringLiteral("/a.csv")),
              (QStringList{R"(["Id", "Name"])", R"(["1", "Ann"])", R"(["2", "B;b"])"}));
}

// A selection of columns moves the values with their names.
TEST(NothingLostOnBadLuck, ReorderedOrChosenColumnsKeepTheirValues) {
    // Columns holds source positions counted from 1, and Fields the matching names, each followed
    // by three asterisks; both are separated by bars and must list the same columns in the same
    // order.
    struct Case {
        const char* Columns;
        const char* Fields;
        QStringList Records;
    };
    // The third case is the telling one. 3|2|1 undoes itself, so a mapping applied backwards would
    // still pass it. 2|3|1 applied backwards gives City, Id, Name in place of Name, City, Id. The
    // second case leaves out a column in the middle, which catches values taken by output
    // position.
    const Case cases[] = {
        {"3|2|1", "City***|Name***|Id***", {R"(["City", "Name", "Id"])", R"(["Oslo", "Ann", "1"])"}},
        {"3|1", "City***|Id***", {R"(["City", "Id"])", R"(["Oslo", "1"])"}},
        {"2|3|1", "Name***|City***|Id***", {R"(["Name", "City", "Id"])", R"(["Ann", "Oslo", "1"])"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Columns);
        Job job;
        const QString source = job.In + QStringLiteral("/in.csv");
        const QString dest = job.Out + QStringLiteral("/out.csv");
        WriteBytes(source, "Id,Name,City\r\n1,Ann,Oslo\r\n");
        job.Keys = CsvSessionKeys(source, dest);
        Set(job.Keys, QStringLiteral("Columns"), QLatin1String(c.Columns));
        Set(job.Keys, QStringLiteral("Fields"), QLatin1String(c.Fields));
        const auto r = job.Run();
        EXPECT_EQ(r.ExitCode, 0) << job.LogText().toStdString();
        EXPECT_EQ(CsvRecords(dest), c.Records);
    }
}

// Files that are not regular files are never replaced; the output is never the
// log, nor the bad-row file of the source.
TEST(NothingLostOnBadLuck, OutputsThatWouldReplaceOtherFilesAreRefused) {
    // The record for Bob has one value more than the header, so the run has something to put in
    // the bad-row file. Without it, the case where that file is a pipe would have nothing to
    // refuse.
    const QByteArray source = "Id,Name\r\n1,Ann\r\n2,Bob,extra\r\n";
    struct Case {
        const char* Name;
        const char* Dest;     // in the job folder
        const char* Log;      // in the job folder; empty: job.log
        const char* Message;  // in the log or on the standard error stream
    };
    const Case cases[] = {
        {"destination is a folder", "outdir", "", "exists and is not a regular file."},
        {"destination is a pipe", "pipe", "", "exists and is not a regular file."},
        {"bad-row file is a pipe", "out.csv", "", "exists and is not a regular file."},
        {"log is a folder", "out.csv", "logdir", "exists and is not a regular file."},
        {"log is the destination", "out.csv", "out.csv", "Log File can not set to Destination Data File."},
        {"destination is the bad-row file", "in_bad.csv", "", "is the Bad File of the source"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Job job;
        const QString in = job.Dir.File(QStringLiteral("in.txt"));
        WriteBytes(in, source);
        QDir().mkpath(job.Dir.File(QStringLiteral("outdir")));
        QDir().mkpath(job.Dir.File(QStringLiteral("logdir")));
        // Opening a pipe for writing normally waits until someone reads it. Nobody does here, so a
        // run that opened the pipe before checking its type could hang instead of failing.
        ASSERT_EQ(::mkfifo(QFile::encodeName(job.Dir.File(QStringLiteral("pipe"))).constData(), 0600), 0);
        // Made for this case only: the last case uses the same name as its destination and must be
        // refused for the name itself, not because a pipe is already there.
        if (QLatin1String(c.Name) == QLatin1String("bad-row file is a pipe")) {
            ASSERT_EQ(::mkfifo(QFile::encodeName(job.Dir.File(QStringLiteral("in_bad.csv"))).constData(), 0600), 0);
        }
        const QString dest = job.Dir.File(QLatin1String(c.Dest));
        const QString log = QLatin1String(c.Log).isEmpty() ? job.Log : job.Dir.File(QLatin1String(c.Log));
        job.Keys = CsvSessionKeys(in, dest);
        WriteSession(job.Session, job.Keys);
        // Calls RunIn directly, because Job::Run would always log to job.Log and some cases need
        // another log path.
        const auto r = RunIn(job.Dir, {QStringLiteral("session=") + job.Session, QStringLiteral("logfile=") + log});
        EXPECT_EQ(r.ExitCode, 1);
        // A refused log cannot carry its own refusal, so the message is looked for on standard
        // error as well as in the usual log.
        const QString said = QString::fromUtf8(r.StdErr) + job.LogText();
        EXPECT_TRUE(said.contains(QLatin1String(c.Message))) << said.toStdString();
        EXPECT_EQ(testsupport::ReadBytes(in), source);
        // Refusal has to come before the step that moves an old destination aside; a backup here
        // would mean the folder, pipe or file had been renamed first.
        EXPECT_FALSE(QFileInfo::exists(dest + QStringLiteral(".bak")));
        EXPECT_TRUE(QFileInfo(job.Dir.File(QStringLiteral("outdir"))).isDir());
        // A regular file put in place of the pipe would make isFile true.
        EXPECT_FALSE(QFileInfo(job.Dir.File(QStringLiteral("pipe"))).isFile());
        // Holds for the case where log and destination are one path: neither of the two writers
        // may have created it.
        if (QLatin1String(c.Dest) == QLatin1String("out.csv") && QLatin1String(c.Log) == QLatin1String("out.csv")) {
            EXPECT_FALSE(QFileInfo::exists(dest));
        }
    }
}

// Outputs and bad-row files of one run never replace each other.
TEST(NothingLostOnBadLuck, FilesOfOneRunNeverCollide) {
    {
        // Three sources with one base name: three bad-row files.
        Job job;
        // All three sources would give the same bad-row name if only the base name counted. Each
        // puts its own extension in the surplus value, so the rejected record tells which source
        // it came from.
        for (const char* ext : {"csv", "dat", "tsv"})
            WriteBytes(job.In + QStringLiteral("/x.") + QLatin1String(ext),
                       QByteArray("Id,Name\r\n1,ok\r\n2,bad,") + ext + "\r\n");
        job.Keys = FolderKeys(job.In, QStringLiteral("CsvSet"), QStringLiteral("Csv"));
        Set(job.Keys, QStringLiteral("DestFile"), job.Out + QStringLiteral("/all.csv"));
        const auto r = job.Run();
        EXPECT_EQ(r.ExitCode, 1);
        // One header and the record "1,ok" from each of the three sources.
        EXPECT_EQ(CsvRecords(job.Out + QStringLiteral("/all.csv")).size(), 4) << job.LogText().toStdString();
        QStringList rejected;
        // Finds the files by pattern, since the test demands that they are distinct and complete
        // but not how they are named. Sorting afterwards takes the directory order out of the
        // comparison.
        for (const QString& name : QDir(job.In).entryList({QStringLiteral("*_bad*")}, QDir::Files))
            rejected << CsvRecords(job.In + QLatin1Char('/') + name).mid(1);
        rejected.sort();
        EXPECT_EQ(rejected, (QStringList{R"(["2", "bad", "csv"])", R"(["2", "bad", "dat"])", R"(["2", "bad", "tsv"])"}))
            << job.LogText().toStdString();
    }
    {
        // Two sources that map to one output name: the second item fails.
        Job job;
        // The output name of a file in a subfolder joins the folder and the file with an
        // underscore, so sub/s.csv becomes sub_s.csv, the very name that the second source already
        // has.
        QDir().mkpath(job.In + QStringLiteral("/sub"));
        WriteBytes(job.In + QStringLiteral("/sub/s.csv"), "Id\r\n1\r\n");
        WriteBytes(job.In + QStringLiteral("/sub_s.csv"), "Id\r\n2\r\n");
        job.Keys = FolderKeys(job.In, QStringLiteral("CsvSet"), QStringLiteral("CsvSet"));
        Set(job.Keys, QStringLiteral("Recursive"), QStringLiteral("1"));
        Set(job.Keys, QStringLiteral("DestFolder"), job.Out);
        Set(job.Keys, QStringLiteral("MapColumns"), QStringLiteral("0"));
        Set(job.Keys, QStringLiteral("SelectedFiles"), QStringLiteral("sub/s.csv,sub_s.csv"));
        const auto r = job.Run();
        EXPECT_EQ(r.ExitCode, 1);
        const QString log = job.LogText();
        EXPECT_TRUE(log.contains(QStringLiteral("was already written by this run; it is not replaced.")))
            << log.toStdString();
        // Header and one record: the output of the first item stands, with nothing appended. The
        // missing backup below shows that the second item did not move it aside either.
        EXPECT_EQ(CsvRecords(job.Out + QStringLiteral("/sub_s.csv")).size(), 2);
        EXPECT_FALSE(QFileInfo::exists(job.Out + QStringLiteral("/sub_s.csv.bak")));
    }
}

// A rejected record is kept whole: every value, in source order, line breaks kept.
TEST(NothingLostOnBadLuck, TheBadFileHoldsTheSourceRecordAsRead) {
    // Keys are set on top of the plain CSV session, so a case lists just what differs from it.
    struct Case {
        const char* Name;
        QByteArray Source;
        TKeys Keys;
        QStringList Converted;
        QStringList Rejected;  // header included
    };
    // In the first case the destination gets D and A only, yet the bad-row file shows all four
    // source columns and the surplus X, so a rejected record cannot be built from the chosen
    // columns. In the second, DestReplaceCRLF is 0 so that the line break inside the quoted value
    // stays as it was read.
    const Case cases[] = {
        {"chosen columns",
         "A,B,C,D\r\n1,2,3,4\r\n5,6,7,8,X\r\n",
         {{"Columns", "4|1"}, {"Fields", "D***|A***"}},
         {R"(["D", "A"])", R"(["4", "1"])"},
         {R"(["A", "B", "C", "D"])", R"(["5", "6", "7", "8", "X"])"}},
        {"multi-line record",
         "A,B,C\r\n1,\"a\r\nb\",3,X\r\n2,c,d\r\n",
         {{"SourceMultiLine", "-1"}, {"DestReplaceCRLF", "0"}},
         {R"(["A", "B", "C"])", R"(["2", "c", "d"])"},
         {R"(["A", "B", "C"])", R"(["1", "a\r\nb", "3", "X"])"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Job job;
        const QString source = job.Dir.File(QStringLiteral("in.txt"));
        const QString dest = job.Out + QStringLiteral("/out.csv");
        WriteBytes(source, c.Source);
        job.Keys = CsvSessionKeys(source, dest);
        for (const auto& kv : c.Keys)
            Set(job.Keys, kv.first, kv.second);
        const auto r = job.Run();
        EXPECT_EQ(r.ExitCode, 1);
        EXPECT_EQ(CsvRecords(dest), c.Converted) << job.LogText().toStdString();
        EXPECT_EQ(CsvRecords(job.Dir.File(QStringLiteral("in_bad.csv"))), c.Rejected);
    }
}

// Without a quote character, a value that could not be read back is rejected
// with its column named; an empty delimiter is refused before anything is written.
TEST(NothingLostOnBadLuck, UnquotedOutputThatCannotBeReadBack) {
    {
        // With TAB as delimiter and no quotes, "x<tab>y" would read back as two values, so record
        // 2 is rejected. The comma in "South, Ltd" is harmless here and record 3 must pass: the
        // check has to use the output delimiter, not the source's.
        Job job;
        const QString source = job.Dir.File(QStringLiteral("in.txt"));
        const QString dest = job.Out + QStringLiteral("/out.tsv");
        WriteBytes(source, "Id,Note\r\n1,plain\r\n2,\"x\ty\"\r\n3,\"South, Ltd\"\r\n");
        job.Keys = CsvSessionKeys(source, dest);
        Set(job.Keys, QStringLiteral("DestDelimiter"), QStringLiteral("TAB"));
        Set(job.Keys, QStringLiteral("DestQuotedBy"), QStringLiteral("None"));
        const auto r = job.Run();
        EXPECT_EQ(r.ExitCode, 1);
        EXPECT_EQ(CsvRecords(dest, QStringLiteral("\t")),
                  (QStringList{R"(["Id", "Note"])", R"(["1", "plain"])", R"(["3", "South, Ltd"])"}));
        EXPECT_EQ(CsvRecords(job.Dir.File(QStringLiteral("in_bad.csv"))).mid(1), QStringList{R"(["2", "x\ty"])"});
        // The column number in the message counts from 0: Id is 0 and Note is 1.
        EXPECT_TRUE(job.LogText().contains(QStringLiteral("The value of column 1 [Note] holds the delimiter")))
            << job.LogText().toStdString();
    }
    {
        Job job;
        const QString source = job.Dir.File(QStringLiteral("in.txt"));
        const QString dest = job.Out + QStringLiteral("/out.csv");
        WriteBytes(source, "Id,Note\r\n1,a\r\n");
        // An old destination is put there first, so that the byte comparison at the end proves the
        // refusal came before the file was opened or emptied.
        WriteBytes(dest, "old\r\n");
        job.Keys = CsvSessionKeys(source, dest);
        Set(job.Keys, QStringLiteral("DestDelimiter"), QString());
        const auto r = job.Run();
        EXPECT_EQ(r.ExitCode, 1);
        EXPECT_TRUE(job.LogText().contains(QStringLiteral("is empty: the values would run together.")))
            << job.LogText().toStdString();
        EXPECT_EQ(testsupport::ReadBytes(dest), QByteArray("old\r\n"));
    }
}

// Characters 0, byte-order marks, unknown encodings and quotes that do not close.
TEST(NothingLostOnBadLuck, SourceTextReadAsItIs) {
    struct Case {
        const char* Name;
        QByteArray Source;
        TKeys Keys;
        int Exit;
        QStringList Converted;  // header included; empty: no destination
        QStringList Rejected;   // without header; as wide as the header at least
        const char* Message;
    };
    // Builds the bytes by hand, low byte first, so the result does not depend on the machine's
    // byte order. The mark FF FE comes first, and U+00C5 is written as C5 00. The case then
    // declares the opposite order, and the mark has to win.
    const QByteArray utf16 = [] {
        const QString text = QStringLiteral("Id,Name\r\n1,\u00c5sa\r\n2,Bo\r\n");
        QByteArray b("\xFF\xFE");
        for (QChar ch : text)
            b.append(char(ch.unicode() & 0xFF)).append(char(ch.unicode() >> 8));
        return b;
    }();
    // The two unclosed-quote cases show what the reading mode changes. Line by line, the open
    // value ends with its line. In multi-line mode it swallows everything that follows, so "3,z,w"
    // lands inside record 2 and must be found in the bad-row file. Both rejected records are
    // filled up with an empty value to the three columns of the header. A quote in the middle of
    // an unquoted value opens nothing.
    const Case cases[] = {
        {"NUL inside a value",
         QByteArray("Id,V,W\r\n1,x\0y,3\r\n", 18),
         {},
         0,
         {R"(["Id", "V", "W"])", R"(["1", "x\u0000y", "3"])"},
         {},
         ""},
        {"UTF-16LE with a mark declared big-endian",
         utf16,
         {{"SourceEncodingName", "Unicode Big Endian"}},
         0,
         {R"(["Id", "Name"])", R"(["1", "Åsa"])", R"(["2", "Bo"])"},
         {},
         ""},
        {"unknown encoding",
         "Id\r\n1\r\n",
         {{"SourceEncodingName", "latin-9"}},
         1,
         {},
         {},
         "Unknown source encoding \"latin-9\""},
        {"quoted line break, one record per line",
         "Id,Name,Note\r\n1,\"a\r\nb\",x\r\n2,ok,y\r\n",
         {},
         1,
         {R"(["Id", "Name", "Note"])", R"(["2", "ok", "y"])"},
         {R"(["1", "a\r\nb", "x"])"},
         "holds a line break, and the file is read one record per line."},
        {"quote never closed",
         "Id,Name,Note\r\n1,ok,x\r\n2,\"open,y\r\n",
         {},
         1,
         {R"(["Id", "Name", "Note"])", R"(["1", "ok", "x"])"},
         {R"(["2", "open,y", ""])"},
         "its quote is not closed."},
        {"quote never closed, multi-line",
         "Id,Name,Note\r\n1,ok,x\r\n2,\"open,y\r\n3,z,w\r\n",
         {{"SourceMultiLine", "-1"}},
         1,
         {R"(["Id", "Name", "Note"])", R"(["1", "ok", "x"])"},
         {R"(["2", "open,y\r\n3,z,w", ""])"},
         "its quote is not closed."},
        {"stray quote inside a value, multi-line",
         "Id,Name,Note\r\n1,ab\"c,x\r\n2,ok,y\r\n",
         {{"SourceMultiLine", "-1"}},
         0,
         {R"(["Id", "Name", "Note"])", R"(["1", "ab\"c", "x"])", R"(["2", "ok", "y"])"},
         {},
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Job job;
        const QString source = job.Dir.File(QStringLiteral("in.txt"));
        const QString dest = job.Out + QStringLiteral("/out.csv");
        WriteBytes(source, c.Source);
        job.Keys = CsvSessionKeys(source, dest);
        // Set before the case's own keys, so a case may still override it. With 0, line breaks
        // within values are compared as read.
        Set(job.Keys, QStringLiteral("DestReplaceCRLF"), QStringLiteral("0"));
        for (const auto& kv : c.Keys)
            Set(job.Keys, kv.first, kv.second);
        const auto r = job.Run();
        const QString log = job.LogText();
        EXPECT_EQ(r.ExitCode, c.Exit) << log.toStdString();
        EXPECT_EQ(CsvRecords(dest).join(u'\n').toStdString(), c.Converted.join(u'\n').toStdString())
            << log.toStdString();
        EXPECT_EQ(CsvRecords(job.Dir.File(QStringLiteral("in_bad.csv"))).mid(1).join(u'\n').toStdString(),
                  c.Rejected.join(u'\n').toStdString());
        EXPECT_TRUE(log.contains(QLatin1String(c.Message))) << log.toStdString();
    }
}

// An INI source needs its data section.
TEST(NothingLostOnBadLuck, IniSourceWithoutItsSectionFails) {
    for (const char* section : {"", "Missing"}) {
        SCOPED_TRACE(section);
        Job job;
        const QString source = job.Dir.File(QStringLiteral("shop.ini"));
        const QString dest = job.Out + QStringLiteral("/out.csv");
        WriteBytes(source, "[Shop]\r\nName=North\r\n");
        // Written out in full because an INI source has no delimiter, quote or header keys of its
        // own; the format keys here describe the destination only.
        job.Keys = {{"ConvertType", "FileToFile"},
                    {"SourceType", "Ini"},
                    {"DestType", "Csv"},
                    {"SourceFile", source},
                    {"DataSection", QLatin1String(section)},
                    {"DestFile", dest},
                    {"Encoding", "UTF-8"},
                    {"DestDelimiter", ","},
                    {"DestQuotedBy", "\""},
                    {"DestHeader", "-1"}};
        const auto r = job.Run();
        EXPECT_EQ(r.ExitCode, 1);
        // With no section given, the run looks for one called Default, and the message must name
        // that one. Neither Default nor Missing exists in the file, so both cases fail in the same
        // way.
        const QString expected = QLatin1String(section).isEmpty() ? QStringLiteral("Default") : QLatin1String(section);
        EXPECT_TRUE(job.LogText().contains(QStringLiteral("The file \"") + source +
                                           QStringLiteral("\" has no section \"") + expected + QStringLiteral("\"")))
            << job.LogText().toStdString();
        EXPECT_FALSE(QFileInfo::exists(dest));
    }
}

// A full disk: a bad-row file that cannot be written fails the item; a
// destination that cannot be written ends the item at once, with one message,
// and the old destination back in its place.
TEST(NothingLostOnBadLuck, FullDiskFailsTheItemLoudlyAndKeepsTheOldFiles) {
    {
        // The bad-row file is what outgrows the limit here. Records 2 to 59 each carry a surplus
        // value of 4000 bytes, about 232 KB in all, while the single good record keeps the
        // destination tiny. ErrorsToAllow is raised to 1000 so that 58 rejections do not end the
        // loop before the disk does.
        Job job;
        const QString source = job.Dir.File(QStringLiteral("in.txt"));
        const QString dest = job.Out + QStringLiteral("/out.csv");
        QByteArray text = "Id,Name\r\n1,ok\r\n";
        for (int i = 2; i < 60; ++i)
            text += QByteArray::number(i) + ",x," + QByteArray(4000, 'r') + "\r\n";
        WriteBytes(source, text);
        job.Keys = CsvSessionKeys(source, dest);
        Set(job.Keys, QStringLiteral("ErrorsToAllow"), QStringLiteral("1000"));
        const auto r = job.Run(128);
        EXPECT_EQ(r.ExitCode, 1);
        const QString log = job.LogText();
        EXPECT_TRUE(log.contains(QStringLiteral("Cannot write file \"") + job.Dir.File(QStringLiteral("in_bad.csv"))))
            << log.toStdString();
        // The usual pointer to the bad-row file would now send the user to a file that does not
        // exist, so it must be absent.
        EXPECT_FALSE(log.contains(QStringLiteral("Please see the Bad File"))) << log.toStdString();
        // Record 1 could be converted, yet no destination is left: an item whose rejected records
        // could not be saved must not look finished.
        EXPECT_FALSE(QFileInfo::exists(dest));
        // Neither the log nor standard error says the records are in that file.
        EXPECT_FALSE(QFileInfo::exists(job.Dir.File(QStringLiteral("in_bad.csv"))));
        EXPECT_TRUE(log.contains(QStringLiteral("could not be written and holds no record of this item")))
            << log.toStdString();
        EXPECT_FALSE(log.contains(QStringLiteral("records are in the Bad File"))) << log.toStdString();
        // Standard error has its own wording, separate from the log's, so both the true message
        // and the absence of the false one are checked again.
        const QString err = QString::fromUtf8(r.StdErr);
        EXPECT_TRUE(err.contains(QStringLiteral("the bad-row file could not be written"))) << err.toStdString();
        EXPECT_FALSE(err.contains(QStringLiteral("the records are in the bad-row file"))) << err.toStdString();
    }
    {
        // Now the destination outgrows the limit: 3000 good records of more than 100 bytes each
        // make over 300 KB, and none is rejected, which is why the summary below speaks of 0
        // records in the Bad File.
        Job job;
        const QString source = job.Dir.File(QStringLiteral("in.txt"));
        const QString dest = job.Out + QStringLiteral("/out.csv");
        QByteArray text = "Id,Name\r\n";
        for (int i = 1; i <= 3000; ++i)
            text += QByteArray::number(i) + "," + QByteArray(100, 'v') + "\r\n";
        WriteBytes(source, text);
        WriteBytes(dest, "old\r\n");
        job.Keys = CsvSessionKeys(source, dest);
        const auto r = job.Run(128);
        EXPECT_EQ(r.ExitCode, 1);
        const QString log = job.LogText();
        EXPECT_EQ(testsupport::ReadBytes(dest), QByteArray("old\r\n"));
        // The old content has to be back under its own name, with no second copy left beside it.
        EXPECT_FALSE(QFileInfo::exists(dest + QStringLiteral(".bak")));
        // Counts the message instead of just looking for it: 3000 records were waiting, and an
        // item that went on after the first failed write would repeat it. "File too large" is the
        // system's text for a write past a file size limit.
        EXPECT_EQ(log.count(QStringLiteral("Cannot write file \"") + dest + QStringLiteral("\": File too large")), 1)
            << log.toStdString();
        EXPECT_FALSE(log.contains(QStringLiteral("Write Data Error"))) << log.toStdString();
        EXPECT_TRUE(log.contains(QStringLiteral("The destination \"") + dest +
                                 QStringLiteral("\" was left as it was, 0 records are in the Bad File, the other "
                                                "records of this item were not converted.")))
            << log.toStdString();
        // A bound on the whole log catches any other message repeated for each record: 3000 lines
        // of even 7 characters would exceed it.
        EXPECT_LT(log.size(), 20000);
    }
}

// The recent-session list is a convenience: when the settings cannot be
// written, the conversion still runs.
TEST(NothingLostOnBadLuck, UnwritableSettingsDoNotStopTheRun) {
    Job job;
    const QString source = job.Dir.File(QStringLiteral("in.txt"));
    const QString dest = job.Out + QStringLiteral("/out.csv");
    WriteBytes(source, "Id,Name\r\n1,Ann\r\n");
    // The settings folder is a file.
    QDir().mkpath(job.Dir.File(QStringLiteral("config")));
    // A regular file where a folder is expected makes every attempt to create or write the
    // settings below it fail, without depending on permissions, which would not stop a superuser.
    WriteBytes(job.Dir.File(QStringLiteral("config/Velmorra")), "not a folder");
    job.Keys = CsvSessionKeys(source, dest);
    WriteSession(job.Session, job.Keys);
    const auto r = RunIn(job.Dir, {QStringLiteral("session=") + job.Session, QStringLiteral("logfile=") + job.Log});
    EXPECT_EQ(r.ExitCode, 0) << job.LogText().toStdString() << r.StdErr.toStdString();
    EXPECT_EQ(CsvRecords(dest), (QStringList{R"(["Id", "Name"])", R"(["1", "Ann"])"}));
}

// Two runs never write one destination at once: the second is refused.
TEST(NothingLostOnBadLuck, ADestinationBeingWrittenByAnotherRunIsRefused) {
    Job job;
    const QString source = job.Dir.File(QStringLiteral("in.txt"));
    const QString dest = job.Out + QStringLiteral("/out.csv");
    WriteBytes(source, "Id,Name\r\n1,Ann\r\n");
    WriteBytes(dest, "the other run's\r\n");
    // The test plays the other run by holding the lock file that belongs to this destination.
    // tryLock(0) does not wait; if the lock could not be had, the rest of the test would prove
    // nothing, hence the ASSERT.
    QLockFile other(dest + QStringLiteral(".lock"));
    ASSERT_TRUE(other.tryLock(0));
    job.Keys = CsvSessionKeys(source, dest);
    auto r = job.Run();
    EXPECT_EQ(r.ExitCode, 1);
    const QString log = job.LogText();
    EXPECT_TRUE(log.contains(QStringLiteral("Please close data file if it is opened in other application.")))
        << log.toStdString();
    EXPECT_EQ(testsupport::ReadBytes(dest), QByteArray("the other run's\r\n"));
    EXPECT_FALSE(QFileInfo::exists(dest + QStringLiteral(".bak")));
    // The second run differs from the first only in the released lock, which shows that the lock
    // was the reason for the refusal. The run must then replace the old content and remove its own
    // lock file.
    other.unlock();
    r = job.Run();
    EXPECT_EQ(r.ExitCode, 0);
    EXPECT_EQ(CsvRecords(dest).size(), 2);
    EXPECT_FALSE(QFileInfo::exists(dest + QStringLiteral(".lock")));
}

// Counts from a session are capped at what the format allows; a very wide
// header is looked up by name without a quadratic search.
TEST(NothingLostOnBadLuck, HugeCountsAreRefusedAndWideHeadersConvert) {
    {
        Job job;
        const QString source = job.Dir.File(QStringLiteral("in.txt"));
        const QString dest = job.Out + QStringLiteral("/out.csv");
        WriteBytes(source, "Id\r\n1\r\n");
        job.Keys = CsvSessionKeys(source, dest);
        // The largest 32-bit signed value, far above the limit of 1048576. It has to be refused by
        // its number, before any memory is reserved for that many columns.
        Set(job.Keys, QStringLiteral("SourceColumnCount"), QStringLiteral("2147483647"));
        const auto r = job.Run();
        EXPECT_EQ(r.ExitCode, 1);
        const QString said = job.LogText() + QString::fromUtf8(r.StdErr);
        EXPECT_TRUE(said.contains(QStringLiteral("SourceColumnCount 2147483647 is not between 0 and 1048576")))
            << said.toStdString();
        EXPECT_FALSE(QFileInfo::exists(dest));
    }
    {
        Job job;
        const QString source = job.Dir.File(QStringLiteral("in.txt"));
        const QString dest = job.Out + QStringLiteral("/out.csv");
        // Builds 100000 columns named c0 to c99999 in one header line and one record, each value
        // being the last digit of its column number. Searching the header from the start for each
        // name would take about 5 billion comparisons.
        QByteArray header, record;
        for (int i = 0; i < 100000; ++i) {
            header += (i ? "," : "") + QByteArray("c") + QByteArray::number(i);
            record += (i ? "," : "") + QByteArray::number(i % 10);
        }
        WriteBytes(source, header + "\r\n" + record + "\r\n");
        job.Keys = CsvSessionKeys(source, dest);
        const auto r = job.Run();
        EXPECT_EQ(r.ExitCode, 0) << job.LogText().toStdString();
        const QStringList lines = Text(dest).split(QStringLiteral("\r\n"));
        // Header, record and the empty string after the last line break. The checks below index
        // lines[1], so the size is asserted first.
        ASSERT_EQ(lines.size(), 3);
        // 100000 values have 99999 delimiters between them, and no value holds a comma itself. The
        // last value is 99999 % 10, which is 9, so a shifted or cut record fails the next check.
        EXPECT_EQ(lines[1].count(QLatin1Char(',')), 99999);
        EXPECT_TRUE(lines[1].endsWith(QStringLiteral(",\"9\"")));
    }
}
