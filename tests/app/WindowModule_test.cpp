// The executable without arguments opens the window through the window module
// beside it; the command line loads neither the module nor Qt's window libraries.
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QThread>
#include <gtest/gtest.h>

#include "support/TestSupport.h"

using testsupport::TempDir;

namespace {

// An offscreen environment with the per-user folders below home.
QProcessEnvironment WindowEnvironment(const QString& home) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), QDir(home).filePath(QStringLiteral("data")));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), QDir(home).filePath(QStringLiteral("config")));
    return env;
}

QByteArray MapsOf(qint64 pid) {
    QFile maps(QStringLiteral("/proc/%1/maps").arg(pid));
    return maps.open(QIODevice::ReadOnly) ? maps.readAll() : QByteArray();
}

}  // namespace

// Started without arguments, offscreen, the program loads the module and the
// window system and stays in the window's event loop until it is closed.
TEST(WindowModule, NoArgumentsOpensTheWindow) {
    TempDir home;
    QProcess p;
    p.setProcessEnvironment(WindowEnvironment(home.Path()));
    p.setStandardInputFile(QProcess::nullDevice());
    p.start(testsupport::QuorlaneBinary(), {});
    ASSERT_TRUE(p.waitForStarted(10000));
    // The platform plugin is loaded when the window's application object is made.
    QElapsedTimer clock;
    clock.start();
    QByteArray maps;
    while (!maps.contains("libqoffscreen") && clock.elapsed() < 60000) {
        if (p.waitForFinished(200))
            break;
        maps = MapsOf(p.processId());
    }
    ASSERT_EQ(p.state(), QProcess::Running)
        << "exit " << p.exitCode() << ": " << p.readAllStandardError().toStdString();
    EXPECT_TRUE(maps.contains("/quorlane-window.so"));
    EXPECT_TRUE(maps.contains("libQt6Widgets"));
    // Still running a moment later: the window's event loop, not a failure on its way out.
    EXPECT_FALSE(p.waitForFinished(2000)) << "exit " << p.exitCode() << ": " << p.readAllStandardError().toStdString();
    p.terminate();
    if (!p.waitForFinished(10000)) {
        p.kill();
        p.waitForFinished();
    }
}

// A copy of the executable without the module beside it says what is missing
// and fails instead of showing nothing.
TEST(WindowModule, MissingModuleFailsWithItsName) {
    TempDir dir;
    TempDir home;
    const QString binary = dir.File(QStringLiteral("quorlane"));
    ASSERT_TRUE(QFile::copy(testsupport::QuorlaneBinary(), binary));
    QProcess p;
    p.setProcessEnvironment(WindowEnvironment(home.Path()));
    p.setStandardInputFile(QProcess::nullDevice());
    p.start(binary, {});
    ASSERT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 1);
    const QString err = QString::fromLocal8Bit(p.readAllStandardError());
    EXPECT_TRUE(err.contains(QStringLiteral("Cannot open the window")) &&
                err.contains(QFileInfo(dir.Path()).canonicalFilePath() + QStringLiteral("/quorlane-window.so")))
        << err.toStdString();
}

// The executable's own libraries hold no part of Qt's window system: the
// command line starts without loading it.
TEST(WindowModule, CommandLineLoadsNoWindowLibraries) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The dynamic loader lists what it would load and runs nothing.
    env.insert(QStringLiteral("LD_TRACE_LOADED_OBJECTS"), QStringLiteral("1"));
    p.setProcessEnvironment(env);
    p.start(testsupport::QuorlaneBinary(), {QStringLiteral("session=none.qlx")});
    ASSERT_TRUE(p.waitForFinished(30000));
    const QByteArray loaded = p.readAllStandardOutput();
    EXPECT_TRUE(loaded.contains("libQt6Core")) << loaded.toStdString();
    for (const char* library : {"libQt6Gui", "libQt6Widgets", "libxcb", "libfontconfig", "libfreetype", "libGL"})
        EXPECT_FALSE(loaded.contains(library)) << library;
}

// Nor the libraries that only some jobs use (HTTP, SSH tunnels, SQLite,
// workbook encryption): those are opened when first needed.
TEST(WindowModule, CommandLineLoadsNoOnDemandLibraries) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LD_TRACE_LOADED_OBJECTS"), QStringLiteral("1"));
    p.setProcessEnvironment(env);
    p.start(testsupport::QuorlaneBinary(), {QStringLiteral("session=none.qlx")});
    ASSERT_TRUE(p.waitForFinished(30000));
    const QByteArray loaded = p.readAllStandardOutput();
    EXPECT_TRUE(loaded.contains("libQt6Core")) << loaded.toStdString();
    for (const char* library :
         {"libcurl", "libssh", "libsqlite3", "libgnutls", "libkrb5", "libldap", "libcrypto", "libssl"})
        EXPECT_FALSE(loaded.contains(library)) << library;
}

// A plain conversion, CSV to XLSX, opens none of them on its way either.
TEST(WindowModule, PlainConversionOpensNoOnDemandLibraries) {
    TempDir dir;
    testsupport::WriteBytes(dir.File(QStringLiteral("two.csv")), "id,name\n1,one\n2,two\n");
    const QString session = dir.File(QStringLiteral("to-xlsx.qlx"));
    testsupport::WriteBytes(session, QStringLiteral("[Convert]\nConvertType=FileToFile\n"
                                                    "SourceType=Csv\nSourceFile=%1\nSourceEncodingName=UTF-8\n"
                                                    "TxtStartRow=1\nSourceDelimiter=,\nSourceHeader=-1\n"
                                                    "DestType=Excel\nDestFile=%2\nSheetName=Data\n"
                                                    "SaveType=Replace\nLoadRowsType=All\nErrorsToAllow=0\n")
                                         .arg(dir.File(QStringLiteral("two.csv")), dir.File(QStringLiteral("two.xlsx")))
                                         .toUtf8());
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The dynamic loader names every library it opens, at start or later.
    env.insert(QStringLiteral("LD_DEBUG"), QStringLiteral("libs"));
    p.setProcessEnvironment(env);
    p.setStandardInputFile(QProcess::nullDevice());
    p.start(testsupport::QuorlaneBinary(),
            {QStringLiteral("session=") + session, QStringLiteral("logfile=") + dir.File(QStringLiteral("run.log"))});
    ASSERT_TRUE(p.waitForFinished(60000));
    const QByteArray trace = p.readAllStandardError();
    ASSERT_EQ(p.exitCode(), 0) << testsupport::ReadBytes(dir.File(QStringLiteral("run.log"))).toStdString();
    ASSERT_TRUE(QFileInfo(dir.File(QStringLiteral("two.xlsx"))).size() > 0);
    EXPECT_TRUE(trace.contains("libQt6Core")) << trace.left(2000).toStdString();
    for (const char* library : {"libcurl", "libssh", "libsqlite3", "libcrypto", "libssl"})
        EXPECT_FALSE(trace.contains(library)) << library;
}
