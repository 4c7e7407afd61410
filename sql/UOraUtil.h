#pragma once
#include <QString>

// The Oracle client of this machine. Its settings come from the environment
// (where the client's own tools look for them) in place of a registry.
namespace OraUtil {

// The environment variable of that name; empty when unset.
QString ReadOracleRegistryValue(const QString& name);
// ORACLE_HOME.
QString GetOracleHome();
// The bulk loader of the Oracle home: home/bin/sqlldr when it is an executable file.
QString SqlLoaderPath();
bool HasSqlLoader();

}  // namespace OraUtil
