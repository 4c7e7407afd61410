#pragma once
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include "common/src/base/UException.h"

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

// The bytes of a string literal, NUL bytes inside included.
template <size_t N>
QByteArray Bytes(const char (&text)[N]) {
    return QByteArray(text, qsizetype(N - 1));
}

QByteArray ReadBytes(const QString& path);
void WriteBytes(const QString& path, const QByteArray& bytes);
// Writes the bytes over the file in place and puts its modification time
// back: only its content and its change time tell that it changed.
void RewriteKeepingTime(const QString& path, const QByteArray& bytes);
// A file whose path is given as the bytes the system holds (a name that is
// not valid UTF-8, which Qt cannot write).
void WriteBytesAt(const QByteArray& nativePath, const QByteArray& bytes);
// The names of the files in a folder as the system holds them, sorted.
QList<QByteArray> NativeFileNames(const QString& folder);

// Reads a reader's rows to the end (HasMore, Next): their count, and those
// values of the column that are not the mark followed by the row's number.
template <class TReader>
QStringList ValuesNotMarked(TReader& r, int column, QChar mark, int& rows) {
    QStringList other;
    for (rows = 0; r.HasMore(); ++rows) {
        r.Next();
        if (r.GetColumnValue(column) != mark + QString::number(rows))
            other << r.GetColumnValue(column);
    }
    return other;
}

// Path of the built quorlane executable (set by CTest), empty when unknown.
QString QuorlaneBinary();

struct ProcessResult {
    int ExitCode = -1;
    QByteArray StdOut;
    QByteArray StdErr;
};
// The records of a delimited file as Python's csv module reads them: an
// independent reader to check ours against. Raises when python3 fails.
QList<QStringList> PythonCsvRecords(const QString& path, const QString& delimiter = QStringLiteral(","),
                                    const QString& quote = QStringLiteral("\""),
                                    const QString& encoding = QStringLiteral("utf-8-sig"));
// The same records with every line break inside a value written as CR LF.
QList<QStringList> WithCrLfBreaks(QList<QStringList> records);

// How long a run of the executable or of a peer may take before a test calls
// it hung: far beyond what a sanitized build takes on a busy two-core machine.
constexpr int kHangMs = 600000;

// How RunQuorlane runs the executable.
struct RunOptions {
    QString WorkDir;
    int TimeoutMs = kHangMs;
    // When set, the run's per-user folders lie below it: XDG_DATA_HOME is
    // Home/data and XDG_CONFIG_HOME Home/config.
    QString Home;
    // > 0: a write past this many 512-byte blocks fails as on a full disk.
    int FileLimitBlocks = 0;
    // Without QT_QPA_PLATFORM too, so that no window system could be reached.
    bool WithoutPlatform = false;
    // When set, the run is made by this user (runuser; HOME is then Home).
    QString User;
};

// The user that runs quorlane where a test needs the file modes to hold, which
// root passes by: as root, a second local user ("quorlaneother", made when
// missing, as scripts/start-test-databases.sh makes its own); otherwise this
// process's own user, named by an empty text. False when root has no such
// user and can make none, or when that user cannot run the program (a build
// folder closed to other users).
bool ModesUser(QString& user);
// Makes the user the owner of the folder and everything below it (nothing
// for an empty name); throws when that fails.
void GiveTo(const QString& folder, const QString& user);

// Runs the quorlane executable with the arguments, no display, a time limit.
ProcessResult RunQuorlane(const QStringList& args, const RunOptions& options);
ProcessResult RunQuorlane(const QStringList& args, const QString& workDir = QString(), int timeoutMs = kHangMs);

// The message of the Exception that f raises, or "(no exception)".
template <class F>
QString ExceptionMessage(F f) {
    try {
        f();
    } catch (const Exception& e) {
        return e.Message();
    }
    return QStringLiteral("(no exception)");
}

}  // namespace testsupport
