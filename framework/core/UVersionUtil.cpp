/*
 * Builds the four-part version text of the program or of another file; FileVersionMajorMinor then
 * keeps the first two parts of the text that FileVersionString picks.
 */
#include "framework/core/UVersionUtil.h"

#include <QFileInfo>
#include <QStringList>

#include "UVersionInfo.h"
#include "platform/UFileVersionInfo.h"
#include "platform/UOsInfo.h"

QString AppVersionString() {
    QStringList parts = QString::fromLatin1(QUORLANE_VERSION).split(u'.');
    while (parts.size() < 4)
        parts << QStringLiteral("0");
    return parts.mid(0, 4).join(u'.');
}

QString FileVersionString(const QString& fileName) {
    const QString self = OsInfo::ExecutablePath();
    // canonicalFilePath is empty for a file that does not exist, so an empty own path must stay
    // out of the comparison.
    if (!fileName.isEmpty() && !self.isEmpty() && QFileInfo(fileName).canonicalFilePath() == self)
        return AppVersionString();
    const FileVersionInfo::TResult info = FileVersionInfo::Read(fileName);
    if (!info.Found)
        return QStringLiteral("x.x.x.x");
    return QStringLiteral("%1.%2.%3.%4").arg(info.Parts[0]).arg(info.Parts[1]).arg(info.Parts[2]).arg(info.Parts[3]);
}

std::array<QString, 4> SplitVersion(const QString& version) {
    std::array<QString, 4> parts;
    QString rest = version;
    for (int i = 0; i < 3; ++i) {
        const qsizetype dot = rest.indexOf(u'.');
        if (dot < 0) {  // fewer dots: this part and the later ones are missing
            rest.clear();
            break;
        }
        parts[size_t(i)] = rest.left(dot);
        rest = rest.mid(dot + 1);
    }
    // The rest keeps its own dots: "1.2.3.4.5" ends in "4.5".
    parts[3] = rest;
    for (QString& p : parts)
        if (p.isEmpty())
            p = QStringLiteral("x");
    return parts;
}

QString FileVersionMajorMinor(const QString& fileName) {
    const auto parts = SplitVersion(FileVersionString(fileName));
    return parts[0] + u'.' + parts[1];
}
