#pragma once
#include <QHash>
#include <QString>
#include <vector>

#include "common/src/base/UObject.h"

class TDBConnection;

// Reads table metadata of a connection. Kinds and the fields of their rows:
// - "Columns": COLUMN_NAME, DATA_TYPE, DATA_LENGTH, DATA_PRECISION, DATA_SCALE,
//   NULLABLE ("1" or "0"), DEFAULT_VALUE, in column order;
// - "Indexes": INDEX_NAME, UNIQUE ("true" or "false");
// - "IndexColumns": INDEX_NAME, COLUMN_NAME, in index then key order.
// Restrictions "TABLE_SCHEMA" (empty: the connection's current schema) and
// "TABLE_NAME" select the table; names are passed as values, never spliced
// into the statement. Fields are read by name as text.
class TDBMetaData : public TObject {
    QUORLANE_CLASS(TDBMetaData)
public:
    explicit TDBMetaData(TDBConnection* connection = nullptr) : FConnection(connection) {}

    void SetConnection(TDBConnection* connection) { FConnection = connection; }
    QString MetaDataKind;
    void SetRestriction(const QString& name, const QString& value) { FRestrictions[name.toUpper()] = value; }
    void ClearRestrictions() { FRestrictions.clear(); }

    // Raises Exception with the database's message, or for an unknown kind.
    void Open();
    // Moves to the next row; false after the last one.
    bool Next();
    QString FieldByName(const QString& name) const;
    void Close();
    qsizetype RowCount() const { return qsizetype(FRows.size()); }

private:
    using TRow = QHash<QString, QString>;
    void Query(const QString& sql, const QStringList& values);

    TDBConnection* FConnection = nullptr;
    QHash<QString, QString> FRestrictions;
    std::vector<TRow> FRows;
    qsizetype FAt = -1;
};
