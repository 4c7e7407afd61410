#pragma once
#include <QString>
#include <QStringList>
#include <QVariant>

struct sqlite3;
struct sqlite3_stmt;
class QSqlDatabase;

// The sqlite3 handle of an open connection of Qt's SQLite driver; null for
// any other connection.
sqlite3* SqliteHandleOf(const QSqlDatabase& db);

// One statement run on the handle of a Qt SQLite connection and read through
// SQLite's C API. Qt's driver reads text as UTF-16, which SQLite makes from
// UTF-8 with U+FFFD for U+FFFE and U+FFFF; here text comes as the database
// stores it. Other values are those the driver gives.
// The statement must end (destructor) before its connection closes.
class TSqliteStatement {
public:
    // Prepares sql, binds values to its parameters in order as text and runs
    // the first step, as Qt's driver does on exec. Raises Exception with the
    // database's message.
    TSqliteStatement(sqlite3* db, const QString& sql, const QStringList& values = {});
    ~TSqliteStatement();
    TSqliteStatement(const TSqliteStatement&) = delete;
    TSqliteStatement& operator=(const TSqliteStatement&) = delete;

    // Moves to the next row (the first one on the first call); false after
    // the last. A failing step raises Exception with the database's message.
    bool Next();

    int ColumnCount() const { return FColumns.size(); }
    QString ColumnName(int index) const { return FColumns.value(index); }
    // The first column of that name, compared without regard to case; -1 when none.
    int IndexOf(const QString& name) const;

    // The field of the current row: an integer as qlonglong, a real as
    // double, a blob as QByteArray, NULL as a null QString, text as stored.
    // Raises Exception, naming the column and the row, for text that is not
    // UTF-8; invalid outside a row.
    QVariant Value(int index) const;

private:
    void Step();
    bool Utf16() const;

    sqlite3* FDb = nullptr;
    sqlite3_stmt* FStmt = nullptr;
    QStringList FColumns;
    qint64 FRow = 0;           // rows stepped to, from 1
    bool FHasRow = false;      // a row is current
    bool FFirstTaken = false;  // Next() has handed out the first step
    mutable int FUtf16 = -1;   // the database keeps text as UTF-16; -1 not asked yet
};
