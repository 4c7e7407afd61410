/*
 * Gathers system facts in two steps: uname gives the kernel name, machine and release numbers,
 * then an os-release text replaces the name when it yields one. A source that fails leaves the
 * default or earlier value standing. The user name and the rights check come from the process's
 * own ids.
 */
#include <pwd.h>
#include <unistd.h>

#include "platform/UOsInfo.h"

#include <sys/utsname.h>

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace OsInfo {

QString PrettyNameFromOsRelease(const QByteArray& text) {
    QString pretty, name;
    for (const QByteArray& raw : text.split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        const qsizetype eq = line.indexOf(u'=');
        if (eq <= 0)
            continue;
        QString value = line.mid(eq + 1).trimmed();
        // The length test keeps a lone quote, which is both first and last character, from passing
        // as a pair.
        if (value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'') && value.back() == value.front())
            value = value.mid(1, value.size() - 2);
        const QString key = line.left(eq);
        if (key == QLatin1String("PRETTY_NAME"))
            pretty = value;
        else if (key == QLatin1String("NAME"))
            name = value;
    }
    return pretty.isEmpty() ? name : pretty;
}

QString ExecutablePath() { return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath(); }

TOsFacts Facts() {
    TOsFacts f;
    struct utsname u {};
    if (::uname(&u) == 0) {
        f.Name = QString::fromUtf8(u.sysname);
        f.Machine = QString::fromUtf8(u.machine);
        // A release of "6.1.0-18-amd64" gives 6, 1 and 0; with "6.1" the third group is empty and
        // converts to 0.
        const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("^(\\d+)(?:\\.(\\d+))?(?:\\.(\\d+))?"))
                                              .match(QString::fromUtf8(u.release));
        if (m.hasMatch()) {
            f.Major = m.captured(1).toInt();
            f.Minor = m.captured(2).toInt();
            f.Build = m.captured(3).toInt();
        }
    }
    // s390x is a 64-bit machine without "64" in its name.
    f.Is64Bit = f.Machine.contains(QLatin1String("64")) || f.Machine == QLatin1String("s390x");
    // The second file counts only when the first cannot be opened or names nothing.
    for (const char* path : {"/etc/os-release", "/usr/lib/os-release"}) {
        QFile file(QString::fromLatin1(path));
        if (file.open(QIODevice::ReadOnly)) {
            const QString pretty = PrettyNameFromOsRelease(file.read(64 * 1024));
            if (!pretty.isEmpty()) {
                f.Name = pretty;
                break;
            }
        }
    }
    if (f.Name.isEmpty())
        f.Name = QStringLiteral("Linux");
    return f;
}

QString CurrentUserName() {
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_name && *pw->pw_name)
        return QString::fromLocal8Bit(pw->pw_name);
    QString name = qEnvironmentVariable("USER");
    return name.isEmpty() ? qEnvironmentVariable("LOGNAME") : name;
}

// The effective id counts, so a set-user-id root program passes while CurrentUserName still names
// the real user.
bool IsUserAnAdmin() { return geteuid() == 0; }

}  // namespace OsInfo
