#pragma once
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace testsupport {

// Path of a fixture below tests/data.
QString DataPath(const QString& relative);

// A fresh temporary folder that is removed when the object goes.
class TempDir {
public:
    TempDir();
    QString Path() const { return Dir.path(); }
    QString File(const QString& name) const { return Dir.filePath(name); }
private:
    QTemporaryDir Dir;
};

QByteArray ReadBytes(const QString& path);
void WriteBytes(const QString& path, const QByteArray& bytes);

// Path of the built quorlane executable (set by CTest), empty when unknown.
QString QuorlaneBinary();

struct ProcessResult {
    int ExitCode = -1;
    QByteArray StdOut;
    QByteArray StdErr;
};
// Runs the quorlane executable with the arguments, no display, a time limit.
ProcessResult RunQuorlane(const QStringList& args, const QString& workDir = QString(), int timeoutMs = 60000);

}  // namespace testsupport
