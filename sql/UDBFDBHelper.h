#pragma once
#include <optional>

#include "sql/UDBHelper.h"

// dBASE files: names in square brackets, no upsert, no string-to-date function.
class TDBFDBHelper : public TDBHelper {
    QUORLANE_CLASS(TDBFDBHelper)
public:
    QString QuoteName(const QString& name) const override {
        return QuoteWith(name, QLatin1Char('['), QLatin1Char(']'));
    }
    bool UseStringToDateFunction() const override { return false; }
    int FractionDigits() const override { return 9; }
    // 'yyyy-mm-dd hh:mi:ss.f…': year first with four digits, the fraction as written.
    QString DateTimeLiteral(const QDate& date, const QTime& time, const QString& fraction, bool hasDate,
                            bool hasTime) const override {
        return QLatin1Char('\'') + IsoDateTime(date, time, fraction, hasDate, hasTime, QStringLiteral(" "), 9) +
               QLatin1Char('\'');
    }
    QString GetBlobTypeName() const override { return QStringLiteral("General"); }
    QString GetClobTypeName() const override { return QStringLiteral("Memo"); }
    // Rewrites the lines column=type for the dBASE format named by the option
    // "DBFFormat" of the connection of the application's current database
    // (target, else source): for any format but Visual FoxPro ("dfAuto" counts
    // as one), varchar(n) becomes char(n) (varchar(255) char(254)), datetime
    // date, and integer, double and float numeric. Without a current database
    // nothing changes.
    void AdjustFieldTypes(QStringList& fieldTypes) const override;

private:
    // The "DBFFormat" option of the current database's connection; null when
    // there is no current database.
    static std::optional<QString> CurrentDbfFormat();
    static void AdjustForPlainDbf(QStringList& fieldTypes);
};
