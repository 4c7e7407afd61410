#pragma once
#include <QString>
#include <memory>

#include "common/src/base/UObject.h"

class TDBConnection;
class QSqlQuery;

// One statement on a connection: Execute runs it without reading a result;
// Open runs it and walks its rows, whose fields are read by name as text
// (on PostgreSQL and MySQL from the bytes the server sent: a leading U+FEFF
// stays). On SQLite the driver reads SQLite's UTF-16, which has U+FFFD for
// U+FFFE and U+FFFF.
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
    bool Next();
    QString FieldByName(const QString& name) const;
    // The field at a position of the row (from 0); raises outside the row.
    QString FieldByIndex(int index) const;
    void Close();

private:
    TDBConnection* FConnection = nullptr;
    std::unique_ptr<QSqlQuery> FQuery;
};

// Field index of the current row of query as text, as TDBQuery reads it.
QString QueryFieldText(const QSqlQuery& query, int index);
