#pragma once
#include "sql/UDBHelper.h"

// IBM DB2: double-quoted names, MERGE for upserts, TIMESTAMP_FORMAT for dates.
class TDB2DBHelper : public TDBHelper {
    QUORLANE_CLASS(TDB2DBHelper)
public:
    QString QuoteName(const QString& name) const override {
        return QuoteWith(name, QLatin1Char('"'), QLatin1Char('"'));
    }
    bool QuotedNamesKeepCase() const override { return true; }
    QString GetUpsertSql(const QString& schema, const QString& table, const QString& key, const QStringList& columns,
                         const QStringList& values) const override;
    // The VALUES row of the upsert types its columns from its values: a null
    // is CAST(NULL AS the column's type), or of a type that holds its kind.
    QString UpsertNull(const QString& columnType, TFieldType kind) const override;
    bool UseStringToDateFunction() const override { return true; }
    int FractionDigits() const override { return 12; }
    QString GetStringToDateFunction(TFieldType) const override { return QStringLiteral("TIMESTAMP_FORMAT"); }
    QString GetCurrentTimeSql() const override { return QStringLiteral("select current time from (values 1) as test"); }
    // Yes unless the server on the connection is version 6.
    bool CanCountRecords(TObject* connection, const QString& query) const override;
    QString LimitRows(const QString& query, int count) const override {
        return query + QStringLiteral(" fetch first ") + QString::number(count) + QStringLiteral(" rows only");
    }
};
