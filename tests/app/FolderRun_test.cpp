// quorlane converts the files of a folder from its command line: many files
// into one, and each file into its own output in a folder, moving the
// converted files away when asked.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include "support/E2ESupport.h"

using namespace e2e;
using testsupport::TempDir;
using testsupport::WriteBytes;

namespace {

// Copies a fixture folder (tests/data/folders/<name>) into the folder given.
void CopyFolder(const QString& from, const QString& to) {
    QDir().mkpath(to);
    const QDir dir(from);
    // Hidden entries are copied too. Leaving out "." and ".." is essential, since following them
    // would make the recursion endless.
    for (const QFileInfo& e : dir.entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden)) {
        // A failed copy ends only the current call, as ASSERT_TRUE returns from the function it
        // stands in; that is also why the function returns void.
        if (e.isDir())
            CopyFolder(e.filePath(), to + QLatin1Char('/') + e.fileName());
        else
            ASSERT_TRUE(QFile::copy(e.filePath(), to + QLatin1Char('/') + e.fileName()));
    }
}

// A job's folders, session and log under one temporary directory. A test builds it from a fixture,
// fills Keys and calls Run; Dir comes first because the paths are made from it.
struct FolderJob {
    TempDir Dir;
    QString In = Dir.File(QStringLiteral("in"));
    QString Out = Dir.File(QStringLiteral("out"));
    QString Done = Dir.File(QStringLiteral("done"));
    QString Session = Dir.File(QStringLiteral("job.qlx"));
    QString Log = Dir.File(QStringLiteral("job.log"));
    QList<QPair<QString, QString>> Keys;

    // In is not created here, since CopyFolder makes it. Out and Done are made empty up front, so
    // a test that wants a missing folder has to name another path.
    explicit FolderJob(const QString& fixture) {
        CopyFolder(testsupport::DataPath(QStringLiteral("folders/") + fixture), In);
        QDir().mkpath(Out);
        QDir().mkpath(Done);
    }
    // Writes the session from Keys at the time of the call, so changes made after construction
    // count. The result carries exit code and error output; the log is read from its file.
    testsupport::ProcessResult Run() {
        WriteSession(Session, Keys);
        return Quorlane({QStringLiteral("session=") + Session, QStringLiteral("logfile=") + Log});
    }
};

// Keys shared by the CSV folder tests. No destination is set: the caller adds DestFile for a
// one-file type or DestFolder for a folder type, and changes single keys with Set.
QList<QPair<QString, QString>> CsvFolderKeys(const QString& in, const QString& destType) {
    return {
        {"ConvertType", "FileToFile"},
        {"SourceType", "CsvSet"},
        {"DestType", destType},
        {"DataFolder", in},
        {"Filter", "*.csv"},
        {"Recursive", "1"},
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

TEST(FolderRun, ManyCsvFilesIntoOne) {
    FolderJob job(QStringLiteral("csv"));
    job.Keys = CsvFolderKeys(job.In, QStringLiteral("Csv"));
    Set(job.Keys, QStringLiteral("DestFile"), job.Out + QStringLiteral("/all.csv"));
    const auto r = job.Run();
    // The empty file fails its item; the others are converted in folder order.
    EXPECT_NE(r.ExitCode, 0);
    // Two records from a.csv, one from B.CSV and three from sub/c.csv, under a single header.
    // B.CSV shows that the filter "*.csv" ignores case, and sub/c.csv that the scan goes into
    // subfolders.
    EXPECT_EQ(CsvRecords(job.Out + QStringLiteral("/all.csv")),
              (QStringList{R"(["Id", "Name"])", R"(["1", "Ann"])", R"(["2", "Bob"])", R"(["3", "Cruz, C"])",
                           R"(["4", "Dee"])", R"(["5", "Eve"])", R"(["6", "Fay"])"}));
    const QString log = Text(job.Log);
    // The empty file counts as an item but not as a success, hence 4 files in total and 3
    // succeeded. Each text begins with the bracket that closes the line's prefix, so it must open
    // the message.
    for (const QString& line :
         {QStringLiteral("] From File: ") + job.In + QStringLiteral("/a.csv\r\n"), QStringLiteral("] 2 records "),
          QStringLiteral("] From File: ") + job.In + QStringLiteral("/B.CSV\r\n"),
          QStringLiteral("] The file is empty: ") + job.In + QStringLiteral("/empty.csv\r\n"),
          QStringLiteral("] From File: ") + job.In + QStringLiteral("/sub/c.csv\r\n"), QStringLiteral("] 3 records "),
          QStringLiteral("] Total Convert Records: 6\r\n"), QStringLiteral("] Total 4 files\r\n"),
          QStringLiteral("] Succeeded 3 files\r\n")})
        EXPECT_TRUE(log.contains(line)) << line.toStdString() << "\n" << log.toStdString();
    // The filter "*.csv" does not take this name, so it must not turn up in the log at all.
    EXPECT_FALSE(log.contains(QStringLiteral("notes.txt")));
    EXPECT_TRUE(QFileInfo::exists(job.In + QStringLiteral("/a.csv")));  // moving was not asked
}

TEST(FolderRun, EachCsvFileIntoItsOwnFileAndConvertedFilesMovedWithoutOverwriting) {
    FolderJob job(QStringLiteral("csv"));
    job.Keys = CsvFolderKeys(job.In, QStringLiteral("TsvSet"));
    Set(job.Keys, QStringLiteral("DestFolder"), job.Out);
    Set(job.Keys, QStringLiteral("DestDelimiter"), QStringLiteral("TAB"));
    Set(job.Keys, QStringLiteral("DestQuotedBy"), QStringLiteral("None"));
    Set(job.Keys, QStringLiteral("MapColumns"), QStringLiteral("0"));
    Set(job.Keys, QStringLiteral("SelectedFiles"), QStringLiteral("a.csv,B.CSV,empty.csv,sub/c.csv"));
    Set(job.Keys, QStringLiteral("MoveFiles"), QStringLiteral("1"));
    Set(job.Keys, QStringLiteral("MoveToFolder"), job.Done);
    // Placed before the run, so that moving B.CSV meets a file of the same name; its content
    // differs from the source, which would betray an overwrite.
    WriteBytes(job.Done + QStringLiteral("/B.CSV"), "old\n");
    const auto r = job.Run();
    EXPECT_NE(r.ExitCode, 0);  // the empty file

    EXPECT_EQ(CsvRecords(job.Out + QStringLiteral("/a.tsv"), QStringLiteral("\t")),
              (QStringList{R"(["Id", "Name"])", R"(["1", "Ann"])", R"(["2", "Bob"])"}));
    // The value "Cruz, C" needs no quotes here: with a tab as delimiter its comma is plain text.
    EXPECT_EQ(CsvRecords(job.Out + QStringLiteral("/B.tsv"), QStringLiteral("\t")),
              (QStringList{R"(["Id", "Name"])", R"(["3", "Cruz, C"])"}));
    // A nested item's output stays in the output folder, one name.
    EXPECT_EQ(CsvRecords(job.Out + QStringLiteral("/sub_c.tsv"), QStringLiteral("\t")).size(), 4);
    // One output for each of a.csv, B.CSV and sub/c.csv. The empty file must not leave one behind.
    EXPECT_EQ(QDir(job.Out).entryList(QDir::Files).size(), 3);

    // Converted files moved; the one already present in the target stays put,
    // and so does the target; the failed empty file is not moved.
    EXPECT_TRUE(QFileInfo::exists(job.Done + QStringLiteral("/a.csv")));
    // The file came from sub/c.csv: it is moved under its bare name, without its subfolder, while
    // its output is named sub_c.
    EXPECT_TRUE(QFileInfo::exists(job.Done + QStringLiteral("/c.csv")));
    EXPECT_FALSE(QFileInfo::exists(job.In + QStringLiteral("/a.csv")));
    // The old bytes prove that the target was not replaced, and the next check that the source was
    // not lost either.
    EXPECT_EQ(testsupport::ReadBytes(job.Done + QStringLiteral("/B.CSV")), QByteArray("old\n"));
    EXPECT_TRUE(QFileInfo::exists(job.In + QStringLiteral("/B.CSV")));
    EXPECT_TRUE(QFileInfo::exists(job.In + QStringLiteral("/empty.csv")));
    const QString log = Text(job.Log);
    // A move that cannot be made is logged as a warning with both paths; the conversion of B.CSV
    // still stands, as its output above shows.
    EXPECT_TRUE(log.contains(QStringLiteral("[warn]\tCan not move file ") + job.In + QStringLiteral("/B.CSV to ") +
                             job.Done + QStringLiteral("/B.CSV: the target file exists")))
        << log.toStdString();
}

// Workbooks read at a chosen sheet are moved as files once converted: the
// item's text, which names the sheet too, is no file name.
TEST(FolderRun, ConvertedWorkbooksReadAtASheetAreMoved) {
    TempDir dir;
    const QString in = dir.File(QStringLiteral("in")), out = dir.File(QStringLiteral("out")),
                  done = dir.File(QStringLiteral("done"));
    for (const QString& folder : {in, out, done})
        QDir().mkpath(folder);
    // Each workbook gets a sheet "Data" with one record, 1 and the workbook's own name, so that an
    // output made from the wrong file would show.
    for (const char* name : {"north", "south"})
        DebianPython(QStringLiteral("import sys,xlwt\n"
                                    "b=xlwt.Workbook()\n"
                                    "s=b.add_sheet('Data')\n"
                                    "for r,row in enumerate([['Id','Name'],[1,sys.argv[2]]]):\n"
                                    "    [s.write(r,c,v) for c,v in enumerate(row)]\n"
                                    "b.save(sys.argv[1])\n"),
                     {in + QLatin1Char('/') + QLatin1String(name) + QStringLiteral(".xls"), QLatin1String(name)});
    const QString session = dir.File(QStringLiteral("job.qlx")), log = dir.File(QStringLiteral("job.log"));
    WriteSession(session, {
                              {"ConvertType", "FileToFile"},
                              {"SourceType", "ExcelSet"},
                              {"DestType", "CsvSet"},
                              {"DataFolder", in},
                              {"Filter", "*.xls"},
                              {"Sheet", "Data"},
                              {"Header", "-1"},
                              {"MapColumns", "0"},
                              {"SelectedFiles", "north.xls,south.xls"},
                              {"MoveFiles", "1"},
                              {"MoveToFolder", done},
                              {"DestFolder", out},
                              {"Encoding", "UTF-8"},
                              {"DestDelimiter", ","},
                              {"DestQuotedBy", "\""},
                              {"DestHeader", "-1"},
                          });
    const auto r = Quorlane({QStringLiteral("session=") + session, QStringLiteral("logfile=") + log});
    // Fatal, since outputs and moved files mean nothing unless both items were converted.
    ASSERT_EQ(r.ExitCode, 0) << Text(log).toStdString();
    EXPECT_EQ(CsvRecords(out + QStringLiteral("/south.csv")), (QStringList{R"(["Id", "Name"])", R"(["1", "south"])"}));
    // Both halves are needed: the file is in the target folder and gone from the source, so it was
    // moved and not copied.
    for (const char* name : {"north.xls", "south.xls"}) {
        EXPECT_TRUE(QFileInfo::exists(done + QLatin1Char('/') + QLatin1String(name))) << name;
        EXPECT_FALSE(QFileInfo::exists(in + QLatin1Char('/') + QLatin1String(name))) << name;
    }
    EXPECT_FALSE(Text(log).contains(QStringLiteral("Can not move file"))) << Text(log).toStdString();
}

TEST(FolderRun, AMissingOutputFolderOrOneThatWouldReplaceSourcesFailsTheItem) {
    // No DestFolder: the older key DataFolder, the source folder, is the output folder.
    for (const bool missing : {true, false}) {
        FolderJob job(QStringLiteral("csv"));
        job.Keys = CsvFolderKeys(job.In, QStringLiteral("CsvSet"));
        const QString folder = job.Dir.File(QStringLiteral("missing"));
        if (missing)
            Set(job.Keys, QStringLiteral("DestFolder"), folder);
        Set(job.Keys, QStringLiteral("SelectedFiles"), QStringLiteral("a.csv"));
        // Taken before the run, to show afterwards that the source is unchanged byte for byte.
        const QByteArray source = testsupport::ReadBytes(job.In + QStringLiteral("/a.csv"));
        const auto r = job.Run();
        EXPECT_NE(r.ExitCode, 0);
        const QString log = Text(job.Log);
        // With DestFolder the message names the missing folder. Without it the output of a.csv
        // would be in/a.csv, the source itself, and the message names that file.
        EXPECT_TRUE(log.contains(missing ? QStringLiteral("] The output folder \"") + folder +
                                               QStringLiteral("\" does not exist.")
                                         : QStringLiteral("] The output file \"") + job.In +
                                               QStringLiteral("/a.csv\" would replace a file of the source folder")))
            << log.toStdString();
        EXPECT_EQ(testsupport::ReadBytes(job.In + QStringLiteral("/a.csv")), source);
        // A backup here would mean that the run had already begun to replace the source before it
        // refused.
        EXPECT_FALSE(QFileInfo::exists(job.In + QStringLiteral("/a.csv.bak")));
        // The run must report the missing folder, not create it. In the other case nothing names
        // this path, so the check holds trivially.
        EXPECT_FALSE(QFileInfo::exists(folder));
    }
}

TEST(FolderRun, IniFilesOfAFolderEachIntoItsOwnCsv) {
    FolderJob job(QStringLiteral("ini"));
    // Only the section "Shop" is read: its keys become the columns and each file gives one record,
    // so north.ini yields the header Name, Staff and the row North, 12.
    job.Keys = {
        {"ConvertType", "FileToFile"},
        {"SourceType", "IniSet"},
        {"DestType", "CsvSet"},
        {"DataFolder", job.In},
        {"Filter", "*.ini;*.properties"},
        {"DataSection", "Shop"},
        {"MapColumns", "0"},
        {"SelectedFiles", "north.ini,south.ini"},
        {"DestFolder", job.Out},
        {"Encoding", "UTF-8"},
        {"DestDelimiter", ","},
        {"DestQuotedBy", "\""},
        {"DestHeader", "-1"},
    };
    const auto r = job.Run();
    EXPECT_EQ(r.ExitCode, 0) << Text(job.Log).toStdString();
    EXPECT_EQ(CsvRecords(job.Out + QStringLiteral("/north.csv")),
              (QStringList{R"(["Name", "Staff"])", R"(["North", "12"])"}));
    // The comma within "South, Ltd" stays inside one field because the output is quoted.
    EXPECT_EQ(CsvRecords(job.Out + QStringLiteral("/south.csv")),
              (QStringList{R"(["Name", "Staff"])", R"(["South, Ltd", "7"])"}));
}

// A folder holding a file whose name is not UTF-8, the output of an earlier
// run with its backup and bad-row file, the session and the log: many to one
// and many to many convert exactly the source files, all of them.
TEST(FolderRun, ExactlyTheSourceFilesAreConvertedAlsoANameThatIsNotUtf8) {
    struct Case {
        const char* Name;
        bool ManyToMany;
    } cases[] = {{"many to one", false}, {"many to many", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TempDir dir;
        const QString in = dir.File(QStringLiteral("in"));
        // Many to one writes straight into the source folder, many to many into a subfolder of it,
        // so in both cases earlier output lies where a recursive scan would find it.
        const QString out = c.ManyToMany ? in + QStringLiteral("/out") : in;
        QDir().mkpath(out);
        WriteBytes(in + QStringLiteral("/a.csv"), "Id,Name\r\n1,Ann\r\n");
        // The byte e9 followed by "t" is not valid UTF-8, so the path is passed as raw bytes:
        // encodeName converts the folder part and the name is appended as it is.
        testsupport::WriteBytesAt(QFile::encodeName(in) + "/\xe9t\xe9.csv", "Id,Name\r\n2,Zo\xc3\xab\r\n");
        // What an earlier run left: its output and backup, a bad-row file.
        const QString previous = out + (c.ManyToMany ? QStringLiteral("/a.csv") : QStringLiteral("/all.csv"));
        WriteBytes(previous, "Id,Name\r\n9,Old\r\n");
        WriteBytes(previous + QStringLiteral(".bak"), "Id,Name\r\n8,Older\r\n");
        WriteBytes(in + QStringLiteral("/a_bad.txt"), "\"Id\",\"Name\"\r\n\"7\",\"Bad\"\r\n");
        // Session and log lie in the source folder on purpose: the filter "*.*" set below matches
        // them, and the run has to leave them out by itself.
        const QString session = in + QStringLiteral("/job.qlx");
        const QString log = in + QStringLiteral("/job.log");
        auto keys = CsvFolderKeys(in, c.ManyToMany ? QStringLiteral("CsvSet") : QStringLiteral("Csv"));
        Set(keys, QStringLiteral("Filter"), QStringLiteral("*.*"));
        if (c.ManyToMany) {
            Set(keys, QStringLiteral("DestFolder"), out);
            Set(keys, QStringLiteral("MapColumns"), QStringLiteral("0"));
            // The doubled backslashes give the text \xe9t\xe9.csv, the escaped form in which a
            // session names a file whose bytes are not UTF-8.
            Set(keys, QStringLiteral("SelectedFiles"), QStringLiteral("a.csv,\\xe9t\\xe9.csv"));
        } else {
            Set(keys, QStringLiteral("DestFile"), previous);
        }
        WriteSession(session, keys);
        const auto r = Quorlane({QStringLiteral("session=") + session, QStringLiteral("logfile=") + log});
        const QString text = Text(log);
        EXPECT_EQ(r.ExitCode, 0) << text.toStdString();
        if (c.ManyToMany) {
            EXPECT_EQ(CsvRecords(out + QStringLiteral("/a.csv")),
                      (QStringList{R"(["Id", "Name"])", R"(["1", "Ann"])"}));
            // In the output name an underscore takes the place of each backslash of the escaped
            // form.
            EXPECT_EQ(CsvRecords(out + QStringLiteral("/_xe9t_xe9.csv")),
                      (QStringList{R"(["Id", "Name"])", R"(["2", "Zoë"])"}));
        } else {
            // The rows 9, Old and 8, Older are absent, so neither the former output nor its backup
            // was read, though both match the filter.
            EXPECT_EQ(CsvRecords(previous), (QStringList{R"(["Id", "Name"])", R"(["1", "Ann"])", R"(["2", "Zoë"])"}));
            EXPECT_TRUE(text.contains(QStringLiteral("] Total 2 files\r\n"))) << text.toStdString();
            // Five files match "*.*" without being sources, and the log must name each of them as
            // passed over.
            for (const QString& own :
                 {previous, previous + QStringLiteral(".bak"), in + QStringLiteral("/a_bad.txt"), session, log})
                EXPECT_TRUE(text.contains(QStringLiteral("Not read as a source: ") + own)) << own.toStdString();
        }
        // The name is shown escaped in the log, and the file is where it was.
        EXPECT_TRUE(text.contains(QStringLiteral("] From File: ") + in + QStringLiteral("/\\xe9t\\xe9.csv\r\n")))
            << text.toStdString();
        // Compares native bytes, which shows that the file was not renamed to its escaped form
        // along the way.
        EXPECT_TRUE(testsupport::NativeFileNames(in).contains("\xe9t\xe9.csv"));
        // a.csv converted without a rejected record: the earlier bad-row file
        // is set aside, whole.
        EXPECT_FALSE(QFileInfo::exists(in + QStringLiteral("/a_bad.txt")));
        EXPECT_EQ(testsupport::ReadBytes(in + QStringLiteral("/a_bad.txt.bak")),
                  QByteArray("\"Id\",\"Name\"\r\n\"7\",\"Bad\"\r\n"));
    }
}

// A destination that is the session, the source file or (folder to folder)
// the source folder is refused before anything is written, naming both.
TEST(FolderRun, ADestinationThatIsTheSessionTheSourceOrTheSourceFolderIsRefused) {
    // Name also selects the keys built in the loop, so a changed name has to be changed in the
    // comparisons there too.
    struct Case {
        const char* Name;
        const char* Says;  // %D the destination, %S the session, %F the source file, %I the source folder
    } cases[] = {
        {"the source file", "The destination file \"%F\" is the source file \"%F\": choose another file"},
        {"the session", "The destination file \"%S\" is the session file \"%S\": choose another file"},
        {"the source folder", "The destination folder \"%I\" is the source folder \"%I\": choose another folder"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        FolderJob job(QStringLiteral("csv"));
        const QString source = job.In + QStringLiteral("/a.csv");
        if (QLatin1String(c.Name) == QLatin1String("the source folder")) {
            job.Keys = CsvFolderKeys(job.In, QStringLiteral("CsvSet"));
            Set(job.Keys, QStringLiteral("DestFolder"), job.In);
            Set(job.Keys, QStringLiteral("SelectedFiles"), QStringLiteral("a.csv,B.CSV"));
        } else {
            // Source and destination are the same path in the first case; in the second the
            // destination is the very session file that the run is started with.
            job.Keys = CsvSessionKeys(source,
                                      QLatin1String(c.Name) == QLatin1String("the source file") ? source : job.Session);
        }
        // Written here and not through job.Run, so that the session's bytes can be read before the
        // program starts and compared afterwards.
        WriteSession(job.Session, job.Keys);
        const QByteArray session = testsupport::ReadBytes(job.Session);
        const QByteArray data = testsupport::ReadBytes(source);
        const QStringList files = QDir(job.In).entryList(QDir::Files);
        const auto r = Quorlane({QStringLiteral("session=") + job.Session, QStringLiteral("logfile=") + job.Log});
        EXPECT_EQ(r.ExitCode, 1);
        // Fills in the real paths. Each message names the same path twice, as the destination and
        // as what it collides with, and replace changes both.
        const QString says = QString::fromUtf8(c.Says)
                                 .replace(QStringLiteral("%S"), job.Session)
                                 .replace(QStringLiteral("%F"), source)
                                 .replace(QStringLiteral("%I"), job.In);
        // The refusal is looked for in the error output, not in the log.
        EXPECT_TRUE(QString::fromUtf8(r.StdErr).contains(says)) << says.toStdString() << "\n" << r.StdErr.toStdString();
        EXPECT_EQ(testsupport::ReadBytes(job.Session), session);
        EXPECT_EQ(testsupport::ReadBytes(source), data);
        // The same list of names means that no output, backup or bad-row file was added to the
        // source folder.
        EXPECT_EQ(QDir(job.In).entryList(QDir::Files), files);
        EXPECT_FALSE(QFileInfo::exists(job.Session + QStringLiteral(".bak")));
    }
}
