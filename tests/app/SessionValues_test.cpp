// Wrong values in a session file fail the run before anything is written, with
// a message that names the key, the value and the session file.
#include <QFile>
#include <gtest/gtest.h>

#include "support/E2ESupport.h"
#include "framework/model/UConvertTypeOptions.h"

using namespace e2e;
using testsupport::TempDir;
using testsupport::WriteBytes;

namespace {

// A header and three records of two columns, so a column number above 2 has nothing to point at,
// and a limit or a skip shows in which of the records 1, 2 and 3 come out.
const QByteArray ThreeRecords = "Id,Name\r\n1,a\r\n2,b\r\n3,c\r\n";

// The order of the fields matters: members are initialized from top to bottom, so Dir must come
// before the paths built from it, and Source and Dest before Keys. Each SessionRun has a folder of
// its own, so an output file found there comes from this run.
struct SessionRun {
    TempDir Dir;
    QString Session = Dir.File(QStringLiteral("job.qlx"));
    QString Log = Dir.File(QStringLiteral("job.log"));
    QString Source = Dir.File(QStringLiteral("in.csv"));
    QString Dest = Dir.File(QStringLiteral("out.csv"));
    QList<QPair<QString, QString>> Keys = CsvSessionKeys(Source, Dest);

    // Writes the source and the session only now, so a test changes Keys before this call; a later
    // change does not reach the program. The log path is passed along so that a test can compare
    // the log with standard error.
    testsupport::ProcessResult Go() {
        WriteBytes(Source, ThreeRecords);
        WriteSession(Session, Keys);
        return Quorlane({QStringLiteral("session=") + Session, QStringLiteral("logfile=") + Log});
    }
};

}  // namespace

// Each case puts one bad value into an otherwise ordinary CSV session. The values lie just past a
// limit (2147483648 is one more than the largest 32-bit int, 0 is one below the first column),
// overflow even 64 bits, or are not whole numbers. In "1|-2147483648" the first column is valid,
// so the second must be checked too.
TEST(SessionValues, AValueThatIsNoNumberInRangeFailsBeforeAnythingIsWritten) {
    struct Case {
        const char* Key;
        const char* Value;
        const char* Said;  // what the message holds besides the session file
    } cases[] = {
        {"LoadRows", "abc", "'abc' is not a valid integer value for LoadRows"},
        {"LoadRows", "2147483648", "LoadRows 2147483648 is not between 0 and 2147483647"},
        {"LoadRows", "-1", "LoadRows -1 is not between 0 and 2147483647"},
        {"SkipRows", "-1", "SkipRows -1 is not between 0 and 2147483647"},
        {"SkipRows", "99999999999999999999", "SkipRows 99999999999999999999 is not between 0 and 2147483647"},
        {"SkipRows", "1e3", "'1e3' is not a valid integer value for SkipRows"},
        {"ErrorsToAllow", "abc", "'abc' is not a valid integer value for ErrorsToAllow"},
        {"ErrorsToAllow", "-5", "ErrorsToAllow -5 is not between 0 and 2147483647"},
        {"ErrorsToAllow", "3.5", "'3.5' is not a valid integer value for ErrorsToAllow"},
        {"Columns", "abc", "'abc' is not a valid integer value for Columns"},
        {"Columns", "0", "Columns 0 is not between 1 and 2147483647"},
        {"Columns", "1|-2147483648", "Columns -2147483648 is not between 1 and 2147483647"},
        {"Columns", "99", "Columns: column 99 is not one of the 2 columns of the source"},
        {"SourceColumnCount", "x", "'x' is not a valid integer value for SourceColumnCount"},
        {"SourceColumnCount", "-1", "SourceColumnCount -1 is not between 0 and 1048576"},
        {"TxtStartRow", "one", "'one' is not a valid integer value for TxtStartRow"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.Key) + "=" + c.Value);
        SessionRun run;
        Set(run.Keys, QStringLiteral("LoadRowsType"), QStringLiteral("Part"));
        Set(run.Keys, QLatin1String(c.Key), QLatin1String(c.Value));
        const auto r = run.Go();
        EXPECT_EQ(r.ExitCode, 1);
        // The folder is new and nothing else creates Dest, so its absence shows that the run
        // failed before the output was put in place.
        EXPECT_FALSE(QFile::exists(run.Dest));
        const QString err = QString::fromLocal8Bit(r.StdErr);
        EXPECT_TRUE(err.contains(QLatin1String(c.Said))) << err.toStdString();
        // The key's own failure names the session file; a column the source
        // lacks is found with the source open and names the source.
        if (QLatin1String(c.Value) != QLatin1String("99")) {
            // The whole value is compared, so only Columns=99 is left out;
            // SkipRows=99999999999999999999 still has to name the session file.
            EXPECT_TRUE(err.contains(QStringLiteral(" in session file \"") + run.Session + QStringLiteral("\"")))
                << err.toStdString();
        }
        EXPECT_TRUE(Text(run.Log).contains(QLatin1String(c.Said))) << Text(run.Log).toStdString();
    }
}

// Blanks around a number, a hexadecimal 0x1 and a leading plus are accepted spellings, which the
// range checks must not refuse.
TEST(SessionValues, ValidNumbersStillConvert) {
    struct Case {
        const char* LoadRows;
        const char* SkipRows;
        QStringList Records;
    } cases[] = {
        {" 2 ", "0", {R"(["Id", "Name"])", R"(["1", "a"])", R"(["2", "b"])"}},
        {"0x1", "+1", {R"(["Id", "Name"])", R"(["2", "b"])"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.LoadRows);
        SessionRun run;
        Set(run.Keys, QStringLiteral("LoadRowsType"), QStringLiteral("Part"));
        Set(run.Keys, QStringLiteral("LoadRows"), QLatin1String(c.LoadRows));
        // Skipping comes before the limit: with SkipRows=+1 and LoadRows=0x1, record 1 is passed
        // over and one record is taken, which leaves record 2.
        Set(run.Keys, QStringLiteral("SkipRows"), QLatin1String(c.SkipRows));
        const auto r = run.Go();
        EXPECT_EQ(r.ExitCode, 0) << r.StdErr.toStdString();
        // The whole list is compared, header included, so a record too many fails as well as one
        // missing.
        EXPECT_EQ(CsvRecords(run.Dest), c.Records);
    }
}

TEST(SessionValues, AMissingTypeKeyIsNamed) {
    for (const char* key : {"DestType", "SourceType"}) {
        SCOPED_TRACE(key);
        SessionRun run;
        QList<QPair<QString, QString>> keys;
        // ConvertType is dropped in both rounds along with the key under test, while the other
        // type key is kept, so the message has to name the one that is absent.
        for (const auto& kv : run.Keys)
            if (kv.first != QLatin1String(key) && kv.first != QLatin1String("ConvertType"))
                keys.append(kv);
        // Assigned only after the loop, which is still walking run.Keys.
        run.Keys = keys;
        const auto r = run.Go();
        EXPECT_EQ(r.ExitCode, 1);
        EXPECT_FALSE(QFile::exists(run.Dest));
        const QString err = QString::fromLocal8Bit(r.StdErr);
        EXPECT_TRUE(err.contains(QStringLiteral("has no ") + QLatin1String(key) + QStringLiteral(" key in [Convert]")))
            << err.toStdString();
        EXPECT_FALSE(err.contains(QStringLiteral("ClassType"))) << err.toStdString();
    }
}

// Calls the reader directly, without running the program. FileType is csv in every case, yet the
// three values that give Txt do so regardless of it, and Xml is returned as it stands.
TEST(SessionValues, LegacyUnloadDestTypesTakeTheFileType) {
    struct Case {
        const char* DestType;
        const char* Expected;
    } cases[] = {{"SelectFile", "Txt"}, {"SelectFileSet", "Txt"}, {"", "Txt"}, {"Xml", "Xml"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.DestType);
        TempDir dir;
        const QString file = dir.File(QStringLiteral("legacy.qlx"));
        WriteBytes(file, QByteArray("[Unload]\r\nDestType=") + c.DestType + "\r\nFileType=csv\r\n");
        EXPECT_EQ(TConvertTypeOptions::ReadLegacyDestType(file), QLatin1String(c.Expected));
    }
}

// The program is started here with workspace= in place of session=, so the files are written by
// hand instead of through Go.
TEST(SessionValues, WorkspaceLinesAreTrimmedAndAnEmptyWorkspaceFails) {
    struct Case {
        const char* Name;
        QByteArray Lines;  // "%S" is the session file's name
        // When true, the workspace's own path is also passed as the log file, which must be
        // refused before a log line can overwrite the list.
        bool LogIsWorkspace;
        int Exit;
        bool Converts;
        const char* Said;
    } cases[] = {
        {"blank lines and blanks around a name", "\r\n  \r\n \t job.qlx  \r\n\r\n", false, 0, true, ""},
        {"only blank lines", "\r\n   \r\n", false, 1, false, "names no session file; nothing was run."},
        {"empty file", "", false, 1, false, "names no session file; nothing was run."},
        {"log is the workspace", "job.qlx\r\n", true, 1, false, "Log File can not set to the workspace file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        SessionRun run;
        WriteBytes(run.Source, ThreeRecords);
        WriteSession(run.Session, run.Keys);
        // Lies in the same folder as the session, which the workspace lines give by its bare name,
        // job.qlx.
        const QString workspace = run.Dir.File(QStringLiteral("all.txt"));
        WriteBytes(workspace, c.Lines);
        const QString log = c.LogIsWorkspace ? workspace : run.Log;
        const auto r = Quorlane({QStringLiteral("workspace=") + workspace, QStringLiteral("logfile=") + log});
        EXPECT_EQ(r.ExitCode, c.Exit) << r.StdErr.toStdString();
        EXPECT_EQ(QFile::exists(run.Dest), c.Converts);
        EXPECT_TRUE(QString::fromLocal8Bit(r.StdErr).contains(QLatin1String(c.Said))) << r.StdErr.toStdString();
        if (c.LogIsWorkspace) {
            EXPECT_EQ(testsupport::ReadBytes(workspace), c.Lines);  // the workspace is left as it was
        }
    }
}
