#pragma once
#include "sql/UDBHelper.h"

// Microsoft Access: names in square brackets (a name may hold neither bracket),
// no upsert, no string-to-date function.
class TAccessDBHelper : public TDBHelper {
    QUORLANE_CLASS(TAccessDBHelper)
public:
    QString QuoteName(const QString& name) const override;
    bool UseStringToDateFunction() const override { return false; }
    int FractionDigits() const override { return 7; }  // Date/Time Extended
    // #yyyy-mm-dd hh:nn:ss# (ISO, read so whatever the regional settings); a
    // value with a fraction, which no #...# literal holds, as the text
    // 'yyyy-mm-dd hh:nn:ss.fffffff' that Date/Time Extended reads.
    QString DateTimeLiteral(const QDate& date, const QTime& time, const QString& fraction, bool hasDate,
                            bool hasTime) const override;
    QString LimitRows(const QString& query, int count) const override { return SelectTop(query, count); }
    QString GetBlobTypeName() const override { return QStringLiteral("OLE Object"); }
    QString GetClobTypeName() const override { return QStringLiteral("Memo"); }
};
