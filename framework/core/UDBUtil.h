#pragma once
#include <QString>

#include "framework/core/UFieldType.h"

// Database type names ("Access", "DB2", "DBF", "MsSql", "Mysql", "Oracle",
// "Postgres", "Sqlite") and field-type classes.

QString ProviderDisplayName(const QString& key);        // "MsSql" -> "SQL Server", ...
QString ProviderFromAbbreviation(const QString& text);  // "My" -> "Mysql", ...
QString ProviderFromText(const QString& text);          // "Microsoft SQL Server" -> "MsSql", ...
// "U<t><suffix>.T<t><suffix>" with t = ProviderFromText(text).
QString ProviderClassName(const QString& text, const QString& suffix);

bool IsBinaryFieldType(TFieldType type);
bool IsMemoFieldType(TFieldType type);
bool IsBlobFieldType(TFieldType type);
bool IsDateTimeFieldType(TFieldType type);
bool IsNumericFieldType(TFieldType type);

// A parameter name of at most 30 characters made from a column name:
// "p_" + the name with punctuation as "_", cut at a "/" and at 28 characters, + "_0".
QString ColumnToParamName(const QString& columnName);
// "user@server:port:database" with the empty parts (and a trailing ":") left out.
QString ConnectionDescription(const QString& userName, const QString& server, int port, const QString& database);
