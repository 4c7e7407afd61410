#pragma once
#include "sql/UDBHelper.h"

// Oracle: double-quoted names, MERGE ... USING dual upserts, to_date and its
// kin by field type, sysdate.
class TOracleDBHelper : public TDBHelper {
    QUORLANE_CLASS(TOracleDBHelper)
public:
    bool KeyComparedAsText() const override { return true; }
    QString QuoteName(const QString& name) const override {
        return QuoteWith(name, QLatin1Char('"'), QLatin1Char('"'));
    }
    bool QuotedNamesKeepCase() const override { return true; }
    bool EmptyTextIsNull() const override { return true; }
    QString GetUpsertSql(const QString& schema, const QString& table, const QString& key, const QStringList& columns,
                         const QStringList& values) const override;
    QString GetCurrentDateKeyword() const override { return QStringLiteral("sysdate"); }
    bool UseStringToDateFunction() const override { return true; }
    int FractionDigits() const override { return 9; }
    QString GetStringToDateFunction(TFieldType fieldType) const override;
    // TO_TIMESTAMP_TZ with TZH:TZM, AT LOCAL: the session's time zone.
    QString InstantExpr(const TZonedTime& time) const override;
    QString GetCurrentTimeSql() const override { return QStringLiteral("select sysdate from dual"); }
    // A query with a "where" keeps it and gets the row condition through a sub-query.
    QString LimitRows(const QString& query, int count) const override;
    QString GetDateColumnExpr(const QString& column, const QString& format) const override;
    QString GetNumberColumnExpr(const QString& column, const QString& format) const override;
    // With the bulk loader present, unless the connection's "Direct" option is "false".
    bool UseDirectLoad(TObject* connection) const override;
    bool CanCountRecords(TObject* connection, const QString& query) const override;
    bool CapabilityB() const override { return true; }
    bool CapabilityC() const override { return true; }
    bool CapabilityD() const override { return true; }
};
