#pragma once
#include "sql/UDBHelper.h"

// MySQL and MariaDB: names in backquotes, upserts as an update and an insert
// where no row has the key (ON DUPLICATE KEY would go by any unique index,
// and by none for a key without one), str_to_date.
class TMysqlDBHelper : public TDBHelper {
    QUORLANE_CLASS(TMysqlDBHelper)
public:
    bool KeyComparedAsText() const override { return true; }
    QString QuoteName(const QString& name) const override {
        return QuoteWith(name, QLatin1Char('`'), QLatin1Char('`'));
    }
    // "'" doubled, "\" as "\\", NUL as "\0" (for a server reading backslash escapes).
    QString EscapeString(const QString& text) const override;
    // Quotes doubled, which reads the same with and without NO_BACKSLASH_ESCAPES;
    // a backslash is written outside the quotes as CHAR(92 USING utf8mb4), joined
    // with CONCAT, so no setting of the server changes the text. A carriage
    // return goes the same way (CHAR(13 ...)): the mysql client drops a CR that
    // ends a line of its input, even inside a literal.
    QString StringLiteral(const QString& text) const override;
    // A number with an exponent is read as a double: it goes as a plain
    // decimal of every digit (an exact value) where that has at most 65
    // digits and 30 after the point, DECIMAL's limits.
    bool KeepsNumber(const QString& number) const override {
        return !number.contains(QLatin1Char('e'), Qt::CaseInsensitive);
    }
    bool KeepsNumber(QByteArrayView number) const override { return !number.contains('e') && !number.contains('E'); }
    QString NumberLiteral(const QString& number) const override;
    int GetBatchRowCount() const override { return 50; }
    QString GetUpsertSql(const QString& schema, const QString& table, const QString& key, const QStringList& columns,
                         const QStringList& values) const override;
    bool UseStringToDateFunction() const override { return true; }
    QString GetStringToDateFunction(TFieldType) const override { return QStringLiteral("str_to_date"); }
    // The clock as written, CONVERT_TZ from its offset to the session's time
    // zone. Raises outside the range of TIMESTAMP, where CONVERT_TZ converts nothing.
    QString InstantExpr(const TZonedTime& time) const override;
    QString GetCurrentTimeSql() const override { return QStringLiteral("select now()"); }
    QString LimitRows(const QString& query, int count) const override {
        return query + QStringLiteral(" limit ") + QString::number(count);
    }
    QString GetClobTypeName() const override { return QStringLiteral("TEXT"); }
    bool CanCountRecords(TObject* connection, const QString& query) const override;
    void AdjustFieldTypes(QStringList& fieldTypes) const override;
};
