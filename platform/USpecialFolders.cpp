#include "platform/USpecialFolders.h"

#include <QDir>
#include <QStandardPaths>

namespace {

QString Ensure(const QString& path) {
    if (path.isEmpty() || !QDir().mkpath(path))
        return QString();
    QString p = QDir::cleanPath(path);
    while (p.size() > 1 && p.endsWith(u'/'))
        p.chop(1);
    return p;
}

}  // namespace

namespace SpecialFolders {

QString AppData() { return Ensure(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)); }

QString Documents() { return Ensure(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)); }

}  // namespace SpecialFolders
