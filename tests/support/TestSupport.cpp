#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <stdexcept>

namespace testsupport {

QString DataPath(const QString& relative) {
    QString base = qEnvironmentVariable("QUORLANE_TEST_DATA");
    if (base.isEmpty())
        base = QStringLiteral(QUORLANE_TEST_DATA_DIR);
    return QDir(base).filePath(relative);
}

TempDir::TempDir() {
    if (!Dir.isValid())
        throw std::runtime_error("cannot create a temporary folder");
}

QByteArray ReadBytes(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw std::runtime_error(("cannot read " + path).toStdString());
    return f.readAll();
}

void WriteBytes(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        throw std::runtime_error(("cannot write " + path).toStdString());
}

QString QuorlaneBinary() {
    const QString path = qEnvironmentVariable("QUORLANE_BINARY");
    return path.isEmpty() ? QStringLiteral(QUORLANE_BINARY_PATH) : path;
}

ProcessResult RunQuorlane(const QStringList& args, const QString& workDir, int timeoutMs) {
    ProcessResult r;
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    p.setProcessEnvironment(env);
    if (!workDir.isEmpty())
        p.setWorkingDirectory(workDir);
    p.setStandardInputFile(QProcess::nullDevice());
    p.start(QuorlaneBinary(), args);
    if (!p.waitForStarted(10000))
        throw std::runtime_error("cannot start quorlane");
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished();
        throw std::runtime_error("quorlane did not finish in time");
    }
    r.ExitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.StdOut = p.readAllStandardOutput();
    r.StdErr = p.readAllStandardError();
    return r;
}

}  // namespace testsupport
