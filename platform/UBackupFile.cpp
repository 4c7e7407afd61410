/*
 * Makes the backup in two stages, a copy under a temporary name and then a rename beside it.
 */
#include "platform/UBackupFile.h"

#include <QFile>
#include <QFileInfo>
#include <filesystem>
#include <system_error>

#include "common/src/base/UException.h"

void CopyToBackup(const QString& fileName) {
    if (!QFileInfo::exists(fileName))
        return;
    const QString bak = fileName + QStringLiteral(".bak");
    const QString part = bak + QStringLiteral(".part");
    const auto fail = [&] {
        return Exception(QStringLiteral("Can not make the backup \"%1\" of \"%2\"").arg(bak, fileName));
    };
    // QFile::copy does not overwrite, so a leftover from an interrupted run has to go first.
    QFile::remove(part);
    if (!QFile::copy(fileName, part))
        throw fail();
    std::error_code ec;
    // Replaces an existing target, which QFile::rename would refuse.
    std::filesystem::rename(QFile::encodeName(part).toStdString(), QFile::encodeName(bak).toStdString(), ec);
    if (ec) {
        QFile::remove(part);
        throw fail();
    }
}
