#pragma once
#include "sql/UDBHelper.h"

// Microsoft SQL Server: names in square brackets, "if not exists" upserts,
// Unicode literals as N'...'.
class TMsSqlDBHelper : public TDBHelper {
    QUORLANE_CLASS(TMsSqlDBHelper)
public:
    bool KeyComparedAsText() const override { return true; }
    QString QuoteName(const QString& name) const override {
        return QuoteWith(name, QLatin1Char('['), QLatin1Char(']'));
    }
    // A text with a character outside ASCII is written N'...', so that it does
    // not pass through the database's code page.
    QString StringLiteral(const QString& text) const override;
    int GetBatchRowCount() const override { return 100; }
    QString GetUpsertSql(const QString& schema, const QString& table, const QString& key, const QStringList& columns,
                         const QStringList& values) const override;
    QString GetParamExpr(const QString& paramName, const QString& columnType) const override;
    QString GetLobParamExpr(const QString& paramName, const QString& columnType) const override {
        return GetParamExpr(paramName, columnType);
    }
    bool UseStringToDateFunction() const override { return false; }
    int FractionDigits() const override { return 7; }  // datetime2
    // Forms that no DATEFORMAT or LANGUAGE setting reads otherwise: 'yyyymmdd'
    // for a date, 'yyyy-mm-ddThh:mi:ss.fff' (ISO 8601) for a date and time,
    // 'hh:mi:ss' for a time. A fraction of more than three digits, which
    // datetime refuses, goes through datetime2 (seven digits; a datetime
    // column rounds it).
    QString DateTimeLiteral(const QDate& date, const QTime& time, const QString& fraction, bool hasDate,
                            bool hasTime) const override;
    // The text of a datetimeoffset: the clock as written and its offset.
    QString InstantExpr(const TZonedTime& time) const override {
        return StringLiteral(time.ClockText(7) + QLatin1Char(' ') + time.OffsetText());
    }
    QString GetCurrentTimeSql() const override { return QStringLiteral("select getdate()"); }
    QString LimitRows(const QString& query, int count) const override { return SelectTop(query, count); }
    QString GetBlobTypeName() const override { return QStringLiteral("IMAGE, VARBINARY(MAX)"); }
    QString GetClobTypeName() const override { return QStringLiteral("[N]TEXT, [N]VARCHAR(MAX)"); }
    QString GetNClobTypeName() const override { return QStringLiteral("NVARCHAR(MAX)"); }
};
