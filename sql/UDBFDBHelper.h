#pragma once
#include "sql/UDBHelper.h"

// dBASE files: names in square brackets, no upsert, no string-to-date function.
class TDBFDBHelper : public TDBHelper {
    QUORLANE_CLASS(TDBFDBHelper)
public:
    QString QuoteName(const QString& name) const override {
        return QuoteWith(name, QLatin1Char('['), QLatin1Char(']'));
    }
    bool UseStringToDateFunction() const override { return false; }
    QString GetBlobTypeName() const override { return QStringLiteral("General"); }
    QString GetClobTypeName() const override { return QStringLiteral("Memo"); }
    // Rewrites the types for the dBASE format of the current connection; with
    // no database connection (as on this system) nothing changes.
    void AdjustFieldTypes(QStringList& fieldTypes) const override;
    // The rewrite for a format other than Visual FoxPro.
    static void AdjustForPlainDbf(QStringList& fieldTypes);
};
