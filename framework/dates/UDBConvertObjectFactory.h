#pragma once
#include <memory>

#include "framework/dates/UDateFormatParser.h"

// Creates the date-format parser of a database type by name. The database
// connection of a side is held by the database layer (TDBObjectFactory).
class TDBConvertObjectFactory : public TObject {
    QUORLANE_CLASS(TDBConvertObjectFactory)
public:
    TDBConvertObjectFactory() = default;

    // The provider key of a database type name (ProviderFromText): "Postgres",
    // "MsSql", "Mysql", "Sqlite" or "DBF" when the lower-cased name contains
    // "postgres", "sql server", "mysql", "sqlite" or "dbf" (in that order);
    // else the name itself.
    static QString ProviderKey(const QString& databaseTypeName);
    // "U" + key + "DateFormatParser" + ".T" + key + "DateFormatParser".
    static QString DateFormatParserClassName(const QString& databaseTypeName);

    // The database's own parser; when its class is not registered, the
    // generic parser, with one warning in the log.
    static std::unique_ptr<TDateFormatParser> CreateDateFormatParser(const QString& databaseTypeName);
    // The creation step alone: no parser when no class has that name; the
    // cast error when the object is no TDateFormatParser.
    static std::unique_ptr<TDateFormatParser> CreateParserByClassName(const QString& qualifiedName);
};
