// What a failed command-line run tells its caller on standard error, and runs
// that convert nothing.
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QStringDecoder>
#include <QFileInfo>
#include <gtest/gtest.h>

#include "support/E2ESupport.h"

using namespace e2e;
using testsupport::TempDir;
using testsupport::WriteBytes;

// One line per failed item with its reason, and the count of record errors
// (not each error) reach standard error as well as the log.
TEST(RunMessages, FailedItemsAndRecordErrorCountsReachStandardError) {
    // ErrHas and ErrLacks are pieces of text that standard error must hold or must not hold; %S in
    // ErrHas stands for the source path, known only once the case has its folder.
    struct Case {
        const char* Name;
        QByteArray Source;  // empty: no source file
        QStringList ErrHas;
        QStringList ErrLacks;
    } cases[] = {
        {"record errors",
         "Id,Name\r\n1,a\r\n2,b,X\r\n3,c,Y\r\n4,d\r\n",
         {"Failed: %S: ", "2 records not converted", "2 record errors;"},
         {"Line ", "record index"}},
        {"missing source", "", {"Can not find file: %S"}, {"record errors"}},
    };
    // In the first case the header names two columns, and records 2 and 3 carry a third value,
    // which makes the two failures that the expected counts name. Records 1 and 4 fit the header.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TempDir dir;
        const QString session = dir.File(QStringLiteral("job.qlx"));
        const QString log = dir.File(QStringLiteral("job.log"));
        const QString source = dir.File(QStringLiteral("in.csv"));
        // With no file written, the session still names in.csv, so the run meets a path that does
        // not exist.
        if (!c.Source.isEmpty())
            WriteBytes(source, c.Source);
        WriteSession(session, CsvSessionKeys(source, dir.File(QStringLiteral("out.csv"))));
        const auto r = Quorlane({QStringLiteral("session=") + session, QStringLiteral("logfile=") + log});
        EXPECT_EQ(r.ExitCode, 1);
        const QString err = QString::fromLocal8Bit(r.StdErr);
        // The loop takes a copy because replace changes the string in place and the case is const.
        for (QString has : c.ErrHas) {
            has.replace(QStringLiteral("%S"), source);
            EXPECT_TRUE(err.contains(has)) << has.toStdString() << "\n" << err.toStdString();
        }
        for (const QString& lacks : c.ErrLacks)
            EXPECT_FALSE(err.contains(lacks)) << lacks.toStdString() << "\n" << err.toStdString();
        // The limit keeps the output a summary: a line for each record error on top of the summary
        // would soon pass six line breaks.
        EXPECT_LE(err.count(QLatin1Char('\n')), 6) << err.toStdString();
    }
}

// A many-to-many session that selects no file converts nothing: the run says
// so and fails.
TEST(RunMessages, AFolderSessionWithNoFileSelectedFails) {
    // Both settings of IncludeAllSourceItems must end the same way while SelectedFiles is empty.
    for (const char* includeAll : {"0", "1"}) {
        SCOPED_TRACE(includeAll);
        TempDir dir;
        const QString in = dir.File(QStringLiteral("in"));
        const QString out = dir.File(QStringLiteral("out"));
        QDir().mkpath(in);
        QDir().mkpath(out);
        // The folder holds a file that the filter matches, so the failure comes from the empty
        // selection and not from an empty folder.
        WriteBytes(in + QStringLiteral("/a.csv"), "Id\r\n1\r\n");
        const QString session = dir.File(QStringLiteral("job.qlx"));
        const QString log = dir.File(QStringLiteral("job.log"));
        WriteSession(session, {{"ConvertType", "FileToFile"},
                               {"SourceType", "CsvSet"},
                               {"DestType", "CsvSet"},
                               {"DataFolder", in},
                               {"Filter", "*.csv"},
                               {"SourceHeader", "-1"},
                               {"DestFolder", out},
                               {"IncludeAllSourceItems", includeAll},
                               {"SelectedFiles", ""}});
        const auto r = Quorlane({QStringLiteral("session=") + session, QStringLiteral("logfile=") + log});
        EXPECT_EQ(r.ExitCode, 1);
        EXPECT_TRUE(QDir(out).entryList(QDir::Files).isEmpty());
        EXPECT_TRUE(Text(log).contains(QStringLiteral("No file selected"))) << Text(log).toStdString();
        EXPECT_TRUE(QString::fromLocal8Bit(r.StdErr).contains(QStringLiteral("No file selected")))
            << r.StdErr.toStdString();
    }
}

// A file name holding a line break is written escaped: every line of the log
// is one entry that starts with its time stamp.
TEST(RunMessages, AFileNameCannotForgeALogLine) {
    TempDir dir;
    const QString in = dir.File(QStringLiteral("in"));
    QDir().mkpath(in);
    WriteBytes(in + QStringLiteral("/a.csv"), "Id\r\n1\r\n");
    // The name holds a real line feed and a real tab. Written raw, its second half would begin a
    // new line that reads like an error entry.
    WriteBytes(in + QStringLiteral("/b\n[error]\tforged.csv"), "Id\r\n2\r\n");
    const QString session = dir.File(QStringLiteral("job.qlx"));
    const QString log = dir.File(QStringLiteral("job.log"));
    WriteSession(session, {{"ConvertType", "FileToFile"},
                           {"SourceType", "CsvSet"},
                           {"DestType", "Csv"},
                           {"DataFolder", in},
                           {"Filter", "*.csv"},
                           {"SourceHeader", "-1"},
                           {"DestFile", dir.File(QStringLiteral("all.csv"))},
                           {"DestHeader", "-1"}});
    const auto r = Quorlane({QStringLiteral("session=") + session, QStringLiteral("logfile=") + log});
    const QString text = Text(log);
    // The expected text has a backslash and the letter n in place of the line feed, while the tab
    // stays as it is.
    EXPECT_TRUE(text.contains(QStringLiteral("b\\n[error]\tforged.csv"))) << text.toStdString();
    // Entries are split at CR LF, and "[2" is the bracket and first digit of the time stamp. A
    // bare line feed would stay inside its piece here, so it is the check above that notices an
    // unescaped name.
    for (const QString& line : text.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts))
        EXPECT_TRUE(line.startsWith(QStringLiteral("[2"))) << line.toStdString();
    EXPECT_FALSE(QString::fromLocal8Bit(r.StdErr).contains(QLatin1Char('\n') + QStringLiteral("[error]")));
}

// Messages a person can act on: the key to set, the system's reason once.
TEST(RunMessages, MessagesNameWhatToChange) {
    // Said may hold %L for the log path. Times is compared for equality, so a message that is
    // printed twice fails as surely as one that is missing.
    struct Case {
        const char* Name;
        QList<QPair<QString, QString>> Keys;
        bool LogInMissingFolder;
        QString Said;
        int Times;  // how often standard error holds it
    } cases[] = {
        {"Columns without Fields",
         {{"Columns", "2|1"}, {"Fields", ""}},
         false,
         QStringLiteral("source columns: set Fields to one destination field for each column that Columns selects"),
         1},
        {"log cannot be written", {}, true, QStringLiteral("cannot write log file %L: No such file or directory"), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TempDir dir;
        const QString session = dir.File(QStringLiteral("job.qlx"));
        // The folder "missing" is never created, so opening the log there fails with the system's
        // text for a path that does not exist.
        const QString log =
            c.LogInMissingFolder ? dir.File(QStringLiteral("missing/job.log")) : dir.File(QStringLiteral("job.log"));
        const QString source = dir.File(QStringLiteral("in.csv"));
        WriteBytes(source, "Id,Name\r\n1,a\r\n");
        auto keys = CsvSessionKeys(source, dir.File(QStringLiteral("out.csv")));
        // The keys of the case go in after the standard ones, so the session differs from a
        // working one only in what the case is about.
        for (const auto& kv : c.Keys)
            Set(keys, kv.first, kv.second);
        WriteSession(session, keys);
        const auto r = Quorlane({QStringLiteral("session=") + session, QStringLiteral("logfile=") + log});
        QString said = c.Said;
        said.replace(QStringLiteral("%L"), log);
        const QString err = QString::fromLocal8Bit(r.StdErr);
        EXPECT_EQ(err.count(said), c.Times) << err.toStdString();
        // A general phrase beside the system's own reason would tell the user nothing more, so it
        // must not appear.
        EXPECT_FALSE(err.contains(QStringLiteral("I/O error"))) << err.toStdString();
    }
}

// A record error names the first line of the failing record, also after a
// record that spans lines; the error text stays one log line.
TEST(RunMessages, ARecordErrorNamesTheFirstLineOfItsRecord) {
    struct Case {
        const char* Name;
        QByteArray Source;
        const char* Line;
    } cases[] = {
        {"one line each", "Id,Name\r\n1,a\r\n2,b,X\r\n3,c\r\n", "at:  Line 3"},
        {"after a multi-line record", "Id,Name\r\n1,\"a\r\nb\"\r\n2,b,X\r\n3,c\r\n", "at:  Line 4"},
        {"a multi-line record itself", "Id,Name\r\n1,a\r\n2,\"b\r\nc\",X\r\n3,c\r\n", "at:  Line 3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TempDir dir;
        const QString session = dir.File(QStringLiteral("job.qlx"));
        const QString log = dir.File(QStringLiteral("job.log"));
        const QString source = dir.File(QStringLiteral("in.csv"));
        WriteBytes(source, c.Source);
        auto keys = CsvSessionKeys(source, dir.File(QStringLiteral("out.csv")));
        // Without multi-line reading the quoted line breaks of the last two cases would not be
        // part of a field, and the expected line numbers rest on their being so.
        Set(keys, QStringLiteral("SourceMultiLine"), QStringLiteral("-1"));
        WriteSession(session, keys);
        const auto r = Quorlane({QStringLiteral("session=") + session, QStringLiteral("logfile=") + log});
        EXPECT_EQ(r.ExitCode, 1);
        const QString text = Text(log);
        EXPECT_TRUE(text.contains(QLatin1String(c.Line))) << text.toStdString();
        // The failing record of the third case holds a CR LF itself. If the log repeated it raw,
        // the split would give a piece without a time stamp.
        for (const QString& line : text.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts))
            EXPECT_TRUE(line.startsWith(QStringLiteral("[2"))) << line.toStdString();
    }
}

// The run log and the exception log are UTF-8: a name in any script is logged
// as it is, never as question marks of a code page.
TEST(RunMessages, LogsAreUtf8) {
    TempDir dir;
    // The literal is broken after \xA9 because a hex escape takes in every hex digit that follows:
    // the "e" of "es" would become part of the escape. Adjacent literals are joined only after
    // their escapes are read.
    const QString name = QString::fromUtf8(
        "donn\xC3\xA9"
        "es_\xE4\xB8\xAD\xE6\x96\x87");
    const QString source = dir.File(name + QStringLiteral(".csv"));
    WriteBytes(source, "Id,Name\r\n1,a\r\n");
    const QString session = dir.File(QStringLiteral("job.qlx"));
    const QString log = dir.File(QStringLiteral("job.log"));
    WriteSession(session, CsvSessionKeys(source, dir.File(QStringLiteral("out.csv"))));
    testsupport::RunOptions options;
    // Both runs share this home below the temporary folder, so the exception log found later can
    // only come from this test.
    options.Home = dir.File(QStringLiteral("home"));
    auto r =
        testsupport::RunQuorlane({QStringLiteral("session=") + session, QStringLiteral("logfile=") + log}, options);
    EXPECT_EQ(r.ExitCode, 0) << r.StdErr.toStdString();
    // A session that is not there is an error: the exception log has it too.
    const QString missing = dir.File(name + QStringLiteral(".qlx"));
    // This run gets no logfile argument; its error is looked for in the exception log alone.
    r = testsupport::RunQuorlane({QStringLiteral("session=") + missing}, options);
    EXPECT_EQ(r.ExitCode, 1);
    // The search goes through all subfolders, so the test does not depend on where below the home
    // the log is kept. The assertion must precede next(), which needs an entry to return.
    QDirIterator it(options.Home, {QStringLiteral("exception.log")}, QDir::Files, QDirIterator::Subdirectories);
    ASSERT_TRUE(it.hasNext());
    const QString exceptionLog = it.next();
    // Each log is paired with the path it must hold: the run log with the converted source, the
    // exception log with the session that was not found. Both paths contain the accented and the
    // Chinese characters.
    for (const auto& [file, text] : {std::pair{log, source}, std::pair{exceptionLog, missing}}) {
        const QByteArray bytes = testsupport::ReadBytes(file);
        QStringDecoder utf8(QStringDecoder::Utf8);
        const QString decoded = utf8(bytes);
        // Two checks are needed: hasError shows bytes that are not UTF-8, while a name already
        // turned into question marks would decode without error and is caught only by the search
        // for the path.
        EXPECT_FALSE(utf8.hasError()) << file.toStdString();
        EXPECT_TRUE(decoded.contains(text)) << file.toStdString() << "\n" << bytes.toStdString();
    }
}

// A message names what is wrong: the session, the key and its value, the
// folder and its filter.
TEST(RunMessages, MessagesNameTheSessionTheKeyTheValueOrTheFolder) {
    // In the Fields case the value "a***|b***|" ends with a bar, so splitting gives "a***", "b***"
    // and an empty third item, the one the message quotes. "a***" itself is complete: the name a,
    // then an empty date format and an empty null text between the asterisks.
    struct Case {
        const char* Name;
        QList<QPair<QString, QString>> Keys;  // none: a file without [Convert]
        bool ByWorkspace;                     // the session runs from a workspace that lists itself too
        const char* Says;                     // %S the session, %W the workspace, %I the folder
    } cases[] = {
        {"no [Convert] section", {}, false, "The session file \"%S\" has no [Convert] section"},
        {"a workspace that lists itself",
         {},
         true,
         "workspace file: %W lists itself as a session file; that line was not run."},
        {"a Fields value that cannot be read",
         {{"Fields", "a***|b***|"}},
         false,
         "TFileDestOptions.LoadFromFile, Parse Fields Error. Item 3 of Fields, \"\", is not name**dateformat*nullif, "
         "in session file \"%S\"."},
        {"a folder without a matching file",
         {{"SourceType", "CsvSet"}, {"DataFolder", "%I"}, {"Filter", "*.csv"}},
         false,
         "No file to convert: the folder \"%I\" holds no file that the Filter \"*.csv\" takes; nothing was "
         "converted."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TempDir dir;
        const QString session = dir.File(QStringLiteral("job.qlx"));
        const QString workspace = dir.File(QStringLiteral("all.qlx"));
        const QString in = dir.File(QStringLiteral("in"));
        QDir().mkpath(in);
        // The folder is not empty, but its one file does not match *.csv, so the message has to
        // speak of the filter as well as the folder.
        WriteBytes(in + QStringLiteral("/notes.txt"), "Id\r\n1\r\n");
        WriteBytes(dir.File(QStringLiteral("in.csv")), "Id\r\n1\r\n");
        // Taking the text by value leaves the table untouched. The same function fills the key
        // values and the expected message, so both name the same paths.
        const auto fill = [&](QString text) {
            return text.replace(QStringLiteral("%S"), session)
                .replace(QStringLiteral("%W"), workspace)
                .replace(QStringLiteral("%I"), in);
        };
        // Two cases have no keys. Their session file has a section, but not the one that a
        // conversion is read from; the workspace case does not run this file at all.
        if (c.Keys.isEmpty()) {
            WriteBytes(session, "[Other]\r\nSourceType=Csv\r\n");
        } else {
            auto keys = CsvSessionKeys(dir.File(QStringLiteral("in.csv")), dir.File(QStringLiteral("out.csv")));
            for (const auto& kv : c.Keys)
                Set(keys, kv.first, fill(kv.second));
            WriteSession(session, keys);
        }
        // The workspace is written for every case but used only where ByWorkspace is set. Its
        // single line is its own path, so with that line skipped there is nothing left to run.
        WriteBytes(workspace, (workspace + QStringLiteral("\r\n")).toUtf8());
        const QString run =
            c.ByWorkspace ? QStringLiteral("workspace=") + workspace : QStringLiteral("session=") + session;
        const auto r = Quorlane({run, QStringLiteral("logfile=") + dir.File(QStringLiteral("job.log"))});
        EXPECT_EQ(r.ExitCode, 1);
        const QString says = fill(QString::fromUtf8(c.Says));
        // The caller and the log must get the same full sentence, and no destination file may be
        // left behind by a run that failed before converting.
        EXPECT_TRUE(QString::fromUtf8(r.StdErr).contains(says)) << says.toStdString() << "\n" << r.StdErr.toStdString();
        EXPECT_TRUE(Text(dir.File(QStringLiteral("job.log"))).contains(says));
        EXPECT_FALSE(QFileInfo::exists(dir.File(QStringLiteral("out.csv"))));
    }
}
