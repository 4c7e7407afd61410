#pragma once
#include "sql/UDBHelper.h"

// SQLite: names in square brackets, or in double quotes when they hold "]";
// upserts as an update and an insert where no row has the key; dates stay text.
class TSqliteDBHelper : public TDBHelper {
    QUORLANE_CLASS(TSqliteDBHelper)
public:
    QString QuoteName(const QString& name) const override;
    // A carriage return stays inside the literal, but one before a line feed:
    // the sqlite3 shell drops a CR that ends a line of its input, even inside
    // a literal, so a text holding CR LF is written replace('…',mark,char(13)).
    QString StringLiteral(const QString& text) const override;
    // SQLite reads an integer past 64 bits, or a decimal of more digits than a
    // double holds, as the nearest double.
    bool KeepsNumber(const QString& number) const override;
    bool KeepsNumber(QByteArrayView number) const override;
    QString GetUpsertSql(const QString& schema, const QString& table, const QString& key, const QStringList& columns,
                         const QStringList& values) const override;
    bool UseStringToDateFunction() const override { return false; }
    int FractionDigits() const override { return -1; }  // dates are text
    // The instant in UTC, which SQLite's date functions take a time without zone for.
    QString InstantExpr(const TZonedTime& time) const override {
        return StringLiteral(time.ToUtc().ClockText(int(time.Fraction.size())));
    }
    QString LimitRows(const QString& query, int count) const override {
        return query + QStringLiteral(" limit ") + QString::number(count);
    }
};
