#pragma once
#include <QString>
#include <memory>

#include "common/src/base/UObject.h"

class TDBConnection;
class TSqliteStatement;
class QSqlQuery;

// One statement on a connection: Execute runs it without reading a result;
// Open runs it and walks its rows, whose fields are read by name as text
// (on PostgreSQL and MySQL from the bytes the server sent: a leading U+FEFF
// stays; on SQLite through SQLite's C API, text as stored). Closing the
// connection closes the query.
class TDBQuery : public TObject {
    QUORLANE_CLASS(TDBQuery)
public:
    explicit TDBQuery(TDBConnection* connection = nullptr);
    ~TDBQuery() override;

    void SetConnection(TDBConnection* connection) { FConnection = connection; }
    QString SQL;

    // Raise Exception with the database's message when the statement fails.
    void Execute();
    void Open();
    // Raises Exception with the database's message when a step fails.
    bool Next();
    int FieldCount() const;
    QString FieldByName(const QString& name) const;
    // The field at a position of the row (from 0); raises outside the row.
    // On SQLite text that is not UTF-8 raises, naming the field and the row.
    QString FieldByIndex(int index) const;
    void Close();

private:
    TDBConnection* FConnection = nullptr;
    QString Field(int index) const;

    std::unique_ptr<QSqlQuery> FQuery;
    std::unique_ptr<TSqliteStatement> FSqlite;
    TDBConnection* FSqliteConnection = nullptr;  // holds the hook that ends FSqlite
};

// Field index of the current row of query as text, as TDBQuery reads it.
QString QueryFieldText(const QSqlQuery& query, int index);
