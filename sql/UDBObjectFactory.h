#pragma once
#include <QString>
#include <memory>

#include "sql/UDBHelper.h"

// Creates the objects that are particular to one database type by the
// qualified class name built from the type ("SQL Server" and "MsSql" both give
// "UMsSqlDBHelper.TMsSqlDBHelper"). No connection, logon or dictionary exists
// on this system, so only the dialect helpers are made.
class TDBObjectFactory {
public:
    // Raises "Can not find class type: <name>" (also logged) for a type that
    // names no dialect, and the cast error for an object of another class.
    static std::unique_ptr<TDBHelper> CreateDBHelper(const QString& databaseType);
    static QString DBHelperClassName(const QString& databaseType);
};
