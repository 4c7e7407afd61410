#pragma once
#include <QString>
#include <QStringList>
#include <memory>

#include "common/src/base/UObject.h"
#include "sql/UTableInfo.h"

class TDBConnection;
class TDBHelper;

// Reads a table's columns and indexes through a connection it does not own.
// Schema and table names are passed to the metadata reader as values.
class TDBDictionary : public TObject {
    QUORLANE_CLASS(TDBDictionary)
public:
    TDBDictionary();
    ~TDBDictionary() override;

    // Keeps the connection and creates the dialect helper of its provider.
    void SetConnection(TDBConnection* connection);
    TDBConnection* Connection() const { return FConnection; }

    virtual void LoadColumns(const QString& schema, const QString& table, TTableInfo& info);
    virtual void LoadIndexes(const QString& schema, const QString& table, TTableInfo& info);
    virtual void LoadExtra(const QString& schema, const QString& table, TTableInfo& info);
    virtual QString NormalizeName(const QString& name) const { return name; }

    // "name=type" per column.
    virtual QStringList GetDBFieldTypes(const QString& schema, const QString& table);
    virtual std::unique_ptr<TTableInfo> GetTableInfo(const QString& schema, const QString& table);
    // The columns that alone form a unique index.
    virtual QStringList GetUniqueColumns(const QString& schema, const QString& table);
    virtual QString GetDropTableSql(const QString& schema, const QString& table);

    // The type text of a column from its metadata fields: the form of the
    // table info (tableInfo) or of GetDBFieldTypes.
    static QString ColumnTypeText(const QString& dataType, const QString& precision, const QString& scale,
                                  const QString& length, bool tableInfo);
    // Sets, replaces or (for an empty value) removes a "name=value" entry.
    static void SetValue(QStringList& list, const QString& name, const QString& value);
    static QString Value(const QStringList& list, const QString& name);

private:
    TDBConnection* FConnection = nullptr;
    std::unique_ptr<TDBHelper> FHelper;
};

// Quoted names ("x" in PostgreSQL and SQLite, `x` in MySQL) are looked up as written.
class TPostgresDBDictionary : public TDBDictionary {
    QUORLANE_CLASS(TPostgresDBDictionary)
public:
    QString NormalizeName(const QString& name) const override;
};

class TMysqlDBDictionary : public TDBDictionary {
    QUORLANE_CLASS(TMysqlDBDictionary)
public:
    QString NormalizeName(const QString& name) const override;
};

class TSqliteDBDictionary : public TDBDictionary {
    QUORLANE_CLASS(TSqliteDBDictionary)
public:
    QString NormalizeName(const QString& name) const override;
};
