#pragma once
#include "sql/UDBHelper.h"

// Microsoft Access: names in square brackets (a name may hold neither bracket),
// no upsert, no string-to-date function.
class TAccessDBHelper : public TDBHelper {
    QUORLANE_CLASS(TAccessDBHelper)
public:
    QString QuoteName(const QString& name) const override;
    bool UseStringToDateFunction() const override { return false; }
    QString LimitRows(const QString& query, int count) const override { return SelectTop(query, count); }
    QString GetBlobTypeName() const override { return QStringLiteral("OLE Object"); }
    QString GetClobTypeName() const override { return QStringLiteral("Memo"); }
};
