#pragma once
#include "sql/UDBHelper.h"

// PostgreSQL: double-quoted names, a WITH ... UPDATE ... RETURNING upsert,
// to_timestamp, E'...' literals for texts with a backslash.
class TPostgresDBHelper : public TDBHelper {
    QUORLANE_CLASS(TPostgresDBHelper)
public:
    bool KeyComparedAsText() const override { return true; }
    QString QuoteName(const QString& name) const override {
        return QuoteWith(name, QLatin1Char('"'), QLatin1Char('"'));
    }
    bool QuotedNamesKeepCase() const override { return true; }
    // Plain '...' with quotes doubled; a text holding a backslash is written
    // E'...' with "\\" and "''", which reads the same whatever
    // standard_conforming_strings says.
    QString StringLiteral(const QString& text) const override;
    bool CapabilityA() const override { return false; }
    QString GetUpsertSql(const QString& schema, const QString& table, const QString& key, const QStringList& columns,
                         const QStringList& values) const override;
    bool UseStringToDateFunction() const override { return true; }
    QString GetStringToDateFunction(TFieldType) const override { return QStringLiteral("to_timestamp"); }
    // A time without zone: to_timestamp reads the clock at offset 0 ("+00"
    // after the value, TZH after the form) and AT TIME ZONE 'UTC' gives that
    // clock as a timestamp without time zone, whatever the session's zone.
    QString StringToDateExpr(const QString& function, const QString& value, const QString& form) const override;
    // to_timestamp with TZH:TZM: a timestamp with time zone.
    QString InstantExpr(const TZonedTime& time) const override;
    QString GetCurrentTimeSql() const override { return QStringLiteral("select now()"); }
    QString LimitRows(const QString& query, int count) const override {
        return query + QStringLiteral(" limit ") + QString::number(count);
    }
    QString GetBlobTypeName() const override { return QStringLiteral("BYTEA"); }
    QString GetClobTypeName() const override { return QStringLiteral("TEXT"); }
};
