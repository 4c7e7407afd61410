// The argument grammar of the command line and the exit status it ends with.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <cstdio>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "framework/app/UBatchOptions.h"
#include "platform/UFileNameBytes.h"
#include "support/E2ESupport.h"

using namespace e2e;
using testsupport::TempDir;
using testsupport::WriteBytes;

namespace {

// A folder with a good session "a.qlx" (its output "a.csv") in a sub-folder
// whose name has a blank.
struct Folders {
    TempDir Dir;
    QString Folder = Dir.File(QStringLiteral("my jobs"));
    QString Good = Folder + QStringLiteral("/a.qlx");
    QString Output = Folder + QStringLiteral("/a.csv");
    QString Log = Dir.File(QStringLiteral("run.log"));
    Folders() {
        QDir().mkpath(Folder);
        WriteBytes(Folder + QStringLiteral("/in.csv"), "x,y\r\n1,2\r\n");
        WriteSession(Good, CsvSessionKeys(QStringLiteral("in.csv"), QStringLiteral("a.csv")));
    }
    QString LogText() const { return Text(Log); }
};

}  // namespace

TEST(CommandLineArguments, GrammarCases) {
    struct Case {
        const char* Name;
        QStringList Args;  // %G the good session, %L the log, %D the folder
        int Exit;
        bool Converts;
        const char* LogHas;
    };
    const QList<Case> cases = {
        {"path with a blank", {"session=%G", "logfile=%L"}, 0, true, "] Total Convert Records: 1"},
        {"name in other case, value with blanks around", {"Session=  %G ", "LOGFILE=%L"}, 0, true, "End Convert"},
        {"blank before the equals sign", {"session =%G", "logfile=%L"}, 1, false, "Nothing to run"},
        {"two session arguments: the first wins",
         {"session=%G", "session=%D/none.qlx", "logfile=%L"},
         0,
         true,
         "End Convert"},
        {"missing session file",
         {"session=%D/none.qlx", "logfile=%L"},
         1,
         false,
         "session file: %D/none.qlx not exists."},
        {"extension in capitals", {"session=%D/A.QLX", "logfile=%L"}, 1, false, "invalid session file: %D/A.QLX"},
        {"sql script",
         {"sql=%D/x.sql", "logfile=%L"},
         1,
         false,
         "can not execute sql file, check your parameter sql/source_sql/dest_sql."},
        {"no name=value at all", {"hello"}, 1, false, ""},
        {"no log file", {"session=%G"}, 0, true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Folders s;
        WriteBytes(s.Folder + QStringLiteral("/A.QLX"), testsupport::ReadBytes(s.Good));
        QStringList args;
        for (QString a : c.Args)
            args << a.replace(QStringLiteral("%G"), s.Good)
                        .replace(QStringLiteral("%L"), s.Log)
                        .replace(QStringLiteral("%D"), s.Folder);
        const auto r = Quorlane(args);
        EXPECT_EQ(r.ExitCode, c.Exit) << r.StdErr.toStdString();
        EXPECT_EQ(QFile::exists(s.Output), c.Converts);
        QString expected = QString::fromUtf8(c.LogHas);
        expected.replace(QStringLiteral("%D"), s.Folder);
        if (!expected.isEmpty()) {
            EXPECT_TRUE(s.LogText().contains(expected)) << s.LogText().toStdString();
        }
        if (c.Exit != 0 && !expected.isEmpty()) {
            EXPECT_TRUE(QString::fromLocal8Bit(r.StdErr).contains(expected)) << r.StdErr.toStdString();
        }
        if (args.filter(QStringLiteral("logfile="), Qt::CaseInsensitive).isEmpty()) {
            EXPECT_FALSE(QFile::exists(s.Log));
        }
    }
}

TEST(CommandLineArguments, WorkspaceRunsEveryLineAndGoesOnAfterFailures) {
    Folders s;
    // A second good session writing b.csv; a broken one that fails to load.
    WriteSession(s.Folder + QStringLiteral("/b.qlx"),
                 CsvSessionKeys(QStringLiteral("in.csv"), QStringLiteral("b.csv")));
    WriteBytes(s.Folder + QStringLiteral("/broken.qlx"),
               "[Convert]\r\nConvertType=FileToFile\r\nSourceType=Nope\r\nDestType=Csv\r\n");
    const QString workspace = s.Folder + QStringLiteral("/all.txt");
    WriteBytes(workspace, "a.qlx\r\n\r\nbroken.qlx\r\n" + (s.Folder + QStringLiteral("/b.qlx")).toUtf8() + "\r\n");
    const auto r = Quorlane({QStringLiteral("workspace=") + workspace, QStringLiteral("session=") + s.Good,
                             QStringLiteral("logfile=") + s.Log});
    EXPECT_EQ(r.ExitCode, 1);
    EXPECT_TRUE(QFile::exists(s.Output));
    EXPECT_TRUE(QFile::exists(s.Folder + QStringLiteral("/b.csv")));
    const QString log = s.LogText();
    // The blank line is skipped, not run as a session without a name.
    EXPECT_FALSE(log.contains(QStringLiteral("session file:  not exists."))) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("[info]\tbroken.qlx"))) << log.toStdString();
    // The session argument is not run besides the workspace: a.qlx ran once.
    EXPECT_EQ(log.count(QStringLiteral("[info]\ta.qlx")), 1);
    EXPECT_EQ(log.count(QStringLiteral("] Start Convert")), 2) << log.toStdString();
}

// Paths holding a byte that is not UTF-8 (a Latin-1 "é") are taken byte for
// byte: from the command line, from a batch file and from a workspace's lines.
TEST(CommandLineArguments, PathsThatAreNotUtf8AreTakenByteForByte) {
    Folders s;
    WriteBytes(s.Dir.File(QStringLiteral("list.txt")), "job/a.qlx\n");
    const QByteArray dir = QFile::encodeName(s.Dir.Path());
    // "my jobs" becomes "caf\xe9/job", the workspace "w\xe9.txt" beside it.
    ASSERT_EQ(::mkdir(dir + "/caf\xe9", 0700), 0);
    ASSERT_EQ(::rename(QFile::encodeName(s.Folder), dir + "/caf\xe9/job"), 0);
    ASSERT_EQ(::rename(QFile::encodeName(s.Dir.File(QStringLiteral("list.txt"))), dir + "/caf\xe9/w\xe9.txt"), 0);
    const QByteArray folder = dir + "/caf\xe9";
    auto bytesOf = [](const QByteArray& path) {
        QFile f(FileNameBytes::OpenablePath(FileNameBytes::Decode(path)));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    struct TCase {
        const char* Name;
        QByteArray Session;  // argument after "session=", or of "workspace=" when it ends in ".txt"
    };
    const QList<TCase> cases = {
        {"session", folder + "/job/a.qlx"},
        {"workspace", folder + "/w\xe9.txt"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const QByteArray log = folder + "/l\xf6g.log";
        ::unlink(folder + "/job/a.csv");
        ::unlink(log);
        TBatchOptions batch;
        batch.KeyWord = c.Session.endsWith(".txt") ? QStringLiteral("workspace") : QStringLiteral("session");
        batch.SessionFile = FileNameBytes::Decode(c.Session);
        batch.LogFile = FileNameBytes::Decode(log);
        batch.BatchFile = s.Dir.File(QStringLiteral("run.sh"));
        batch.ProgramFile = testsupport::QuorlaneBinary();
        batch.WriteBatchFile();
        QProcess p;
        p.start(batch.BatchFile, QStringList());
        ASSERT_TRUE(p.waitForFinished(120000));
        EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
        EXPECT_TRUE(bytesOf(folder + "/job/a.csv").contains("\"1\",\"2\""));
        EXPECT_TRUE(bytesOf(log).contains("] Total Convert Records: 1")) << bytesOf(log).toStdString();
    }
    // Qt cannot remove what it cannot name.
    QProcess::execute(QStringLiteral("/bin/sh"),
                      {QStringLiteral("-c"), QStringLiteral("rm -rf \"$0\"/caf*"), s.Dir.Path()});
}

// A session file whose own name is not UTF-8 ("caf\xe9.qlx"), named by a
// relative path on the command line or in a workspace's line: its relative
// paths are taken from its own folder (not from a stand-in's), and the
// recent-session list names the file itself.
TEST(CommandLineArguments, SessionNamedInBytesThatAreNotUtf8) {
    TempDir dir;
    const QByteArray root = QFile::encodeName(dir.Path());
    QDir().mkpath(dir.File(QStringLiteral("jobs")));
    QDir().mkpath(dir.File(QStringLiteral("home")));
    WriteBytes(dir.File(QStringLiteral("jobs/in.csv")), "x,y\r\n1,2\r\n");
    WriteSession(dir.File(QStringLiteral("jobs/s.qlx")),
                 CsvSessionKeys(QStringLiteral("in.csv"), QStringLiteral("out.csv")));
    ASSERT_EQ(::rename(root + "/jobs/s.qlx", root + "/jobs/caf\xe9.qlx"), 0);
    WriteBytes(dir.File(QStringLiteral("list.txt")), "jobs/caf\xe9.qlx\n");
    const QString settings = dir.File(QStringLiteral("home/config/Velmorra/Quorlane.ini"));
    const struct {
        const char* Name;
        const char* Argument;  // printf's format of the argument's bytes
    } cases[] = {
        {"session", "session=jobs/caf\\351.qlx"},
        {"workspace", "workspace=list.txt"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        QFile::remove(dir.File(QStringLiteral("jobs/out.csv")));
        QFile::remove(settings);
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.File(QStringLiteral("home/config")));
        env.insert(QStringLiteral("XDG_DATA_HOME"), dir.File(QStringLiteral("home/data")));
        p.setProcessEnvironment(env);
        p.setWorkingDirectory(dir.Path());
        p.start(QStringLiteral("/bin/sh"),
                {QStringLiteral("-c"), QStringLiteral("exec \"$0\" \"$(printf \"$1\")\" logfile=run.log"),
                 testsupport::QuorlaneBinary(), QLatin1String(c.Argument)});
        ASSERT_TRUE(p.waitForFinished(120000));
        const QString log = Text(dir.File(QStringLiteral("run.log")));
        EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString() << log.toStdString();
        EXPECT_EQ(CsvRecords(dir.File(QStringLiteral("jobs/out.csv"))),
                  (QStringList{R"(["x", "y"])", R"(["1", "2"])"}));
        EXPECT_TRUE(log.contains(QStringLiteral("] Total Convert Records: 1"))) << log.toStdString();
        QSettings store(settings, QSettings::IniFormat);
        EXPECT_EQ(store.value(QStringLiteral("SessionList/1")).toByteArray(), root + "/jobs/caf\xe9.qlx");
    }
    QProcess::execute(QStringLiteral("/bin/sh"),
                      {QStringLiteral("-c"), QStringLiteral("rm -rf \"$0\"/jobs"), dir.Path()});
}
