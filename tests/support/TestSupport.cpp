/*
 * Reads fixtures, writes scratch files, and runs the quorlane executable and Python's csv reader
 * as child processes for the tests. A file that cannot be read or written, or a quorlane run that
 * does not start or end in time, raises std::runtime_error, while quorlane's own non-zero exit
 * comes back in ProcessResult for the test to judge. To run where file modes count, call ModesUser
 * first, hand the folder over with GiveTo, then put the same name into RunOptions::User; an empty
 * name means the current user in all three.
 */
#include "support/TestSupport.h"

#include "support/Peers.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QProcessEnvironment>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <pwd.h>
#include <stdexcept>
#include <thread>
#include <unistd.h>

namespace testsupport {

QString DataPath(const QString& relative) {
    // An unset and an empty variable count the same: both fall back to the folder compiled in.
    QString base = qEnvironmentVariable("QUORLANE_TEST_DATA");
    if (base.isEmpty())
        base = QStringLiteral(QUORLANE_TEST_DATA_DIR);
    return QDir(base).filePath(relative);
}

TempDir::TempDir() {
    // QTemporaryDir reports a failure only through isValid(), so it is checked here, before Path()
    // or File() can be used.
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

void RewriteKeepingTime(const QString& path, const QByteArray& bytes) {
    // The time has to be read before WriteBytes, which changes it.
    const QDateTime modified = QFileInfo(path).lastModified();
    WriteBytes(path, bytes);
    QFile f(path);
    // ReadWrite opens without truncating; WriteOnly alone would empty the file just written.
    if (!f.open(QIODevice::ReadWrite) || !f.setFileTime(modified, QFileDevice::FileModificationTime))
        throw std::runtime_error(("cannot put the time of " + path + " back").toStdString());
}

void WriteBytesAt(const QByteArray& nativePath, const QByteArray& bytes) {
    FILE* f = std::fopen(nativePath.constData(), "wb");
    const bool ok = f && std::fwrite(bytes.constData(), 1, size_t(bytes.size()), f) == size_t(bytes.size());
    // fclose comes before the test of ok, so a short write still closes the file. Its own result
    // counts because buffered bytes may fail only when they are flushed.
    if (!f || std::fclose(f) != 0 || !ok)
        throw std::runtime_error("cannot write " + nativePath.toStdString());
}

QList<QByteArray> NativeFileNames(const QString& folder) {
    QList<QByteArray> names;
    std::error_code ec;
    // The error_code form yields an empty list for a folder that cannot be opened, instead of
    // throwing. Names stay bytes throughout, since a QString could not hold invalid UTF-8
    // unchanged.
    for (const auto& e : std::filesystem::directory_iterator(QFile::encodeName(folder).toStdString(), ec))
        if (e.is_regular_file(ec))
            names.append(QByteArray::fromStdString(e.path().filename().string()));
    // The directory iterator gives no fixed order.
    std::sort(names.begin(), names.end());
    return names;
}

QString QuorlaneBinary() {
    const QString path = qEnvironmentVariable("QUORLANE_BINARY");
    return path.isEmpty() ? QStringLiteral(QUORLANE_BINARY_PATH) : path;
}

QList<QStringList> PythonCsvRecords(const QString& path, const QString& delimiter, const QString& quote,
                                    const QString& encoding) {
    // newline='' keeps the line breaks inside values as the file has them, and the raised limit
    // admits fields longer than the csv module's default. json.dumps escapes non-ASCII characters,
    // so the output does not depend on the locale's encoding.
    const QString script = QStringLiteral(
        "import csv, json, sys\n"
        "csv.field_size_limit(sys.maxsize)\n"
        "with open(sys.argv[1], newline='', encoding=sys.argv[4]) as f:\n"
        "    print(json.dumps(list(csv.reader(f, delimiter=sys.argv[2], quotechar=sys.argv[3], doublequote=True))))\n");
    QProcess p;
    p.setStandardInputFile(QProcess::nullDevice());
    p.start(PeersProgram(), {QStringLiteral("-c"), script, path, delimiter, quote, encoding});
    if (!p.waitForFinished(30000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        throw std::runtime_error("python3 csv failed: " + p.readAllStandardError().toStdString());
    QList<QStringList> rows;
    for (const QJsonValue& row : QJsonDocument::fromJson(p.readAllStandardOutput()).array()) {
        QStringList values;
        for (const QJsonValue& v : row.toArray())
            values.append(v.toString());
        rows.append(values);
    }
    return rows;
}

QList<QStringList> WithCrLfBreaks(QList<QStringList> records) {
    // Going through LF first keeps an existing CR LF from becoming CR CR LF: "a\r\nb\nc" becomes
    // "a\nb\nc", then "a\r\nb\r\nc". A lone CR stays.
    for (QStringList& row : records)
        for (QString& v : row)
            v.replace(QStringLiteral("\r\n"), QStringLiteral("\n"))
                .replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
    return records;
}

ProcessResult RunQuorlane(const QStringList& args, const RunOptions& options) {
    ProcessResult r;
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    if (options.WithoutPlatform)
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    if (!options.Home.isEmpty()) {
        env.insert(QStringLiteral("XDG_DATA_HOME"), QDir(options.Home).filePath(QStringLiteral("data")));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), QDir(options.Home).filePath(QStringLiteral("config")));
    }
    p.setProcessEnvironment(env);
    if (!options.WorkDir.isEmpty())
        p.setWorkingDirectory(options.WorkDir);
    p.setStandardInputFile(QProcess::nullDevice());
    // User is tested first, so FileLimitBlocks has no effect together with it. The env program
    // takes HOME=... as an assignment and runs the rest. In the shell branch the binary becomes $0
    // and ARGS become $@, so no argument needs quoting; ignoring XFSZ turns a write past the limit
    // into an error instead of a fatal signal, and exec keeps both settings. A limit of 8 blocks
    // is 4096 bytes.
    if (!options.User.isEmpty()) {
        QStringList line = {QStringLiteral("-u"), options.User, QStringLiteral("--"), QStringLiteral("/usr/bin/env")};
        if (!options.Home.isEmpty())
            line << QStringLiteral("HOME=") + options.Home;
        p.start(QStringLiteral("runuser"), line + QStringList{QuorlaneBinary()} + args);
    } else if (options.FileLimitBlocks > 0)
        p.start(
            QStringLiteral("/bin/sh"),
            QStringList{QStringLiteral("-c"),
                        QStringLiteral("trap '' XFSZ; ulimit -f %1; exec \"$0\" \"$@\"").arg(options.FileLimitBlocks),
                        QuorlaneBinary()} +
                args);
    else
        p.start(QuorlaneBinary(), args);
    // In a wrapped run this proves only that runuser or sh started; a binary they cannot run shows
    // up as a non-zero exit code.
    if (!p.waitForStarted(10000))
        throw std::runtime_error("cannot start quorlane");
    if (!p.waitForFinished(options.TimeoutMs)) {
        p.kill();
        p.waitForFinished();
        throw std::runtime_error("quorlane did not finish in time");
    }
    // -1 marks a run ended by a crash or signal, which has no exit code of its own.
    r.ExitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.StdOut = p.readAllStandardOutput();
    r.StdErr = p.readAllStandardError();
    return r;
}

bool ModesUser(QString& user) {
    user.clear();
    if (::geteuid() != 0)
        return true;
    const char* name = "quorlaneother";
    // Tests that run at the same time may make it at the same time: one wins.
    for (int attempt = 0; attempt < 50; ++attempt) {
        if (::getpwnam(name)) {
            // The user must reach the program too (a build folder may be closed to others).
            const QString other = QString::fromLatin1(name);
            // Running test -x as that user also checks that each folder on the way to the binary
            // lets it through.
            if (QProcess::execute(QStringLiteral("runuser"),
                                  {QStringLiteral("-u"), other, QStringLiteral("--"), QStringLiteral("/usr/bin/test"),
                                   QStringLiteral("-x"), QuorlaneBinary()}) != 0)
                return false;
            user = other;
            return true;
        }
        QProcess add;
        add.start(QStringLiteral("/usr/sbin/useradd"),
                  {QStringLiteral("--system"), QStringLiteral("--no-create-home"), QStringLiteral("--shell"),
                   QStringLiteral("/usr/sbin/nologin"), QString::fromLatin1(name)});
        if (!add.waitForStarted(10000))
            return false;
        add.waitForFinished(60000);
        // Success goes straight back to the lookup, which then checks access. A failure may mean
        // that another test is adding the user, so it waits 100 ms first, at most 5 seconds of
        // pauses over 50 attempts.
        if (add.exitStatus() == QProcess::NormalExit && add.exitCode() == 0)
            continue;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
}

void GiveTo(const QString& folder, const QString& user) {
    if (user.isEmpty())
        return;
    // The colon with no group after it makes chown set the user's login group as well.
    if (QProcess::execute(QStringLiteral("chown"), {QStringLiteral("-R"), user + QLatin1Char(':'), folder}) != 0)
        throw std::runtime_error(("cannot give " + folder + " to " + user).toStdString());
}

ProcessResult RunQuorlane(const QStringList& args, const QString& workDir, int timeoutMs) {
    RunOptions options;
    options.WorkDir = workDir;
    options.TimeoutMs = timeoutMs;
    return RunQuorlane(args, options);
}

}  // namespace testsupport
