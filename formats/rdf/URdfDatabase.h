#pragma once
#include <QByteArrayView>
#include <QString>
#include <QStringList>

struct sqlite3;
struct sqlite3_stmt;

// One SQLite database of the RDF source: in memory, or in a temporary file
// that is removed when the database closes. Every statement text is fixed by
// the program; values from files only ever reach SQLite as bound parameters.
class TRdfDatabase {
public:
    explicit TRdfDatabase(bool inTemporaryFile = false);
    ~TRdfDatabase();
    TRdfDatabase(const TRdfDatabase&) = delete;
    TRdfDatabase& operator=(const TRdfDatabase&) = delete;

    void Execute(const char* sql);
    sqlite3* Handle() const { return FDb; }
    // Raises "SQLite error: " + the engine's message when code is an error.
    void Check(int code) const;

private:
    sqlite3* FDb = nullptr;
};

// A prepared statement: bind, then step through its rows.
class TRdfStatement {
public:
    TRdfStatement() = default;
    TRdfStatement(TRdfDatabase& db, const QString& sql) { Prepare(db, sql); }
    ~TRdfStatement();
    TRdfStatement(const TRdfStatement&) = delete;
    TRdfStatement& operator=(const TRdfStatement&) = delete;

    void Prepare(TRdfDatabase& db, const QString& sql);
    void Finalize();
    bool IsPrepared() const { return FStmt != nullptr; }
    // Back to before the first row, bindings kept.
    void Reset();
    // index from 1
    void Bind(int index, const QString& value);
    void BindInt(int index, qint64 value);
    // Steps to the next row; false at the end (the statement is then at its end).
    bool Step();
    bool AtEnd() const { return FAtEnd; }
    int ColumnCount() const;
    QString Text(int column) const;
    // The column's UTF-8 bytes, valid until the next step; empty for none.
    QByteArrayView Bytes(int column) const;
    qint64 Int(int column) const;
    void ReadRow(QStringList& values) const;

private:
    TRdfDatabase* FDb = nullptr;
    sqlite3_stmt* FStmt = nullptr;
    bool FAtEnd = true;
};

// Quotes an SQL identifier: the name between double quotes, inner quotes doubled.
QString QuoteSqlIdentifier(const QString& name);
