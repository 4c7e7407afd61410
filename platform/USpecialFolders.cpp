/*
 * Passes on the folders that QStandardPaths names: the Location functions leave the disk alone,
 * while AppData and Documents go through Ensure, which creates the folder.
 */
#include "platform/USpecialFolders.h"

#include <QDir>
#include <QStandardPaths>

namespace {

QString Ensure(const QString& path) {
    if (path.isEmpty() || !QDir().mkpath(path))
        return QString();
    QString p = QDir::cleanPath(path);
    // The loop stops at one character, so the root "/" keeps its slash.
    while (p.size() > 1 && p.endsWith(u'/'))
        p.chop(1);
    return p;
}

}  // namespace

namespace SpecialFolders {

QString AppDataLocation() { return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation); }

QString DocumentsLocation() { return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation); }

QString ConfigLocation() { return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation); }

QString AppData() { return Ensure(AppDataLocation()); }

QString Documents() { return Ensure(DocumentsLocation()); }

}  // namespace SpecialFolders
