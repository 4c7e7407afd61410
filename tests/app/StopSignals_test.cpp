// A run stopped from outside, as a scheduler's time limit stops it (SIGTERM),
// Ctrl-C (SIGINT) or a closed terminal (SIGHUP), during a download or while it
// writes a big destination: the temporary files of the download and of the
// file it was writing are gone, the source, the destination and their ".bak"
// files are as they were, the log says that the run was stopped, and the exit
// status is 128 and the signal's number, as a shell tells it.
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>
#include <csignal>
#include <gtest/gtest.h>

#include "support/DownloadServerFixture.h"
#include "support/E2ESupport.h"

using namespace e2e;
using testsupport::ReadBytes;
using testsupport::TempDir;
using testsupport::WriteBytes;

namespace {

struct TStopped {
    bool SawTemporary = false;  // the signal went while the file was being written
    QProcess::ExitStatus Status = QProcess::NormalExit;
    int ExitCode = -1;
    QString StdErr;
};

// The hidden files of a folder: the temporary files the program writes
// (".<name>.XXXXXX").
QStringList HiddenFiles(const QString& folder) {
    QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden);
    names = names.filter(QRegularExpression(QStringLiteral("^\\.")));
    return names;
}

// Runs quorlane with the arguments, waits until the temporary file of
// target shows in its folder, then sends the signal (times times, at once).
TStopped RunAndStop(const QStringList& args, const QString& target, int signal, int times) {
    TStopped stopped;
    QProcess p;
    p.setStandardInputFile(QProcess::nullDevice());
    p.start(testsupport::QuorlaneBinary(), args);
    if (!p.waitForStarted(10000))
        throw std::runtime_error("cannot start quorlane");
    const QFileInfo info(target);
    const QRegularExpression temporary(QStringLiteral("^\\.") + QRegularExpression::escape(info.fileName()) +
                                       QStringLiteral("\\.\\w{6}$"));
    QElapsedTimer waited;
    waited.start();
    while (p.state() == QProcess::Running && waited.elapsed() < testsupport::kHangMs) {
        if (!HiddenFiles(info.absolutePath()).filter(temporary).isEmpty()) {
            stopped.SawTemporary = true;
            for (int i = 0; i < times; ++i)
                ::kill(pid_t(p.processId()), signal);
            break;
        }
        p.waitForFinished(5);
    }
    if (!p.waitForFinished(testsupport::kHangMs)) {
        p.kill();
        p.waitForFinished();
        throw std::runtime_error("quorlane did not end after the signal");
    }
    stopped.Status = p.exitStatus();
    stopped.ExitCode = p.exitCode();
    stopped.StdErr = QString::fromUtf8(p.readAllStandardError());
    return stopped;
}

class StopSignals : public TDownloadServerTest {
protected:
    TempDir Dir;
    QString Session = Dir.File(QStringLiteral("job.qlx"));
    QString Log = Dir.File(QStringLiteral("job.log"));
    QString Source = Dir.File(QStringLiteral("in.csv"));
    QString Dest = Dir.File(QStringLiteral("out.csv"));
};

struct TSignalCase {
    const char* Name;
    int Signal;
    int Times;  // a second signal ends the run at once
};
const TSignalCase kSignals[] = {
    {"SIGTERM", SIGTERM, 1}, {"SIGINT", SIGINT, 1}, {"SIGHUP", SIGHUP, 1}, {"SIGTERM twice", SIGTERM, 2}};

}  // namespace

TEST_F(StopSignals, ADownloadStoppedLeavesTheSourceFileAndItsBackupAsTheyWere) {
    const QByteArray held = "id,name\r\n7,kept\r\n", backup = "id,name\r\n6,older\r\n";
    auto keys = CsvSessionKeys(Source, Dest);
    Set(keys, QStringLiteral("SourceUrl"), Server->Url(QStringLiteral("/endless")));
    WriteSession(Session, keys);
    for (const TSignalCase& c : kSignals) {
        SCOPED_TRACE(c.Name);
        WriteBytes(Source, held);
        WriteBytes(Source + QStringLiteral(".bak"), backup);
        QFile::remove(Log);
        const TStopped r = RunAndStop({QStringLiteral("session=") + Session, QStringLiteral("logfile=") + Log}, Source,
                                      c.Signal, c.Times);
        ASSERT_TRUE(r.SawTemporary) << r.StdErr.toStdString();
        EXPECT_EQ(HiddenFiles(Dir.Path()), QStringList());
        EXPECT_EQ(ReadBytes(Source), held);
        EXPECT_EQ(ReadBytes(Source + QStringLiteral(".bak")), backup);
        EXPECT_FALSE(QFile::exists(Dest));
        if (c.Times == 1) {
            const QString says = QStringLiteral("The run was stopped by ") + QLatin1String(c.Name) + u'.';
            EXPECT_EQ(r.Status, QProcess::NormalExit);
            EXPECT_EQ(r.ExitCode, 128 + c.Signal);
            EXPECT_TRUE(r.StdErr.contains(says)) << r.StdErr.toStdString();
            EXPECT_TRUE(Text(Log).contains(says)) << Text(Log).toStdString();
            EXPECT_TRUE(Text(Log).contains(QStringLiteral("Download Stopped."))) << Text(Log).toStdString();
        } else {
            EXPECT_TRUE(r.Status == QProcess::CrashExit || r.ExitCode == 128 + c.Signal);
        }
    }
}

TEST_F(StopSignals, ABigWriteStoppedLeavesTheDestinationAndItsBackupAsTheyWere) {
    QByteArray big = "id,name,note\r\n";
    big.reserve(48 << 20);
    for (int i = 0; i < 2000000; ++i)
        big += QByteArray::number(i) + ",name " + QByteArray::number(i % 977) + ",a note\r\n";
    WriteBytes(Source, big);
    big.clear();
    const QByteArray held = "id,name,note\r\n7,kept,x\r\n", backup = "id,name,note\r\n6,older,y\r\n";
    WriteSession(Session, CsvSessionKeys(Source, Dest));
    for (const TSignalCase& c : kSignals) {
        SCOPED_TRACE(c.Name);
        WriteBytes(Dest, held);
        WriteBytes(Dest + QStringLiteral(".bak"), backup);
        QFile::remove(Log);
        const TStopped r = RunAndStop({QStringLiteral("session=") + Session, QStringLiteral("logfile=") + Log}, Dest,
                                      c.Signal, c.Times);
        ASSERT_TRUE(r.SawTemporary) << r.StdErr.toStdString();
        EXPECT_EQ(HiddenFiles(Dir.Path()), QStringList());
        EXPECT_EQ(ReadBytes(Dest), held);
        EXPECT_EQ(ReadBytes(Dest + QStringLiteral(".bak")), backup);
        if (c.Times == 1) {
            const QString says = QStringLiteral("The run was stopped by ") + QLatin1String(c.Name) + u'.';
            EXPECT_EQ(r.Status, QProcess::NormalExit);
            EXPECT_EQ(r.ExitCode, 128 + c.Signal);
            EXPECT_TRUE(r.StdErr.contains(says)) << r.StdErr.toStdString();
            EXPECT_TRUE(Text(Log).contains(says)) << Text(Log).toStdString();
        } else {
            EXPECT_TRUE(r.Status == QProcess::CrashExit || r.ExitCode == 128 + c.Signal);
        }
    }
}
