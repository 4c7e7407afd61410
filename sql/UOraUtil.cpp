/*
 * Finds the Oracle client through the environment: each step builds on the one before, from
 * variable to home to loader path, and an unset ORACLE_HOME passes through as an empty path and
 * ends as false.
 */
#include "sql/UOraUtil.h"

#include <QDir>
#include <QFileInfo>

namespace OraUtil {

QString ReadOracleRegistryValue(const QString& name) { return qEnvironmentVariable(name.toLocal8Bit().constData()); }

QString GetOracleHome() { return ReadOracleRegistryValue(QStringLiteral("ORACLE_HOME")); }

QString SqlLoaderPath() {
    const QString home = GetOracleHome();
    if (home.isEmpty())
        return QString();
    return QDir(home).filePath(QStringLiteral("bin/sqlldr"));
}

bool HasSqlLoader() {
    const QString path = SqlLoaderPath();
    if (path.isEmpty())
        return false;
    const QFileInfo info(path);
    return info.isFile() && info.isExecutable();
}

}  // namespace OraUtil
