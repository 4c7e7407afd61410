#pragma once

// Registers the database helpers and the date-format parsers of the database
// types (Access, DB2, DBF, MsSql, Mysql, Oracle, Postgres, Sqlite) by name.
void RegisterConvertClasses();

// Registers the database helpers, date-format parsers, logon options and
// dictionaries by name, the SQL destination options, and the database side
// that the application makes for its source and target types.
void RegisterSql();
