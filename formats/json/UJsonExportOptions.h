#pragma once
#include <QString>

#include "framework/model/UFileExportOptions.h"

class TJsonWriter;

// The export settings of a JSON destination: the layout and the array name.
class TJsonExportOptions : public TKeyedOptions<TJsonExportOptions, TFileExportOptions> {
    QUORLANE_CLASS(TJsonExportOptions)
public:
    // Only the layout is compared; the array name follows the source.
    static const TOptionKeys<TJsonExportOptions>& KeyTable();
    QString JsonFormat = QStringLiteral("Array With Name");
    QString ArrayName;

    void Assign(const TFileExportOptions& other) override;
    void CreateWriter() override;
    void ApplyToWriter() override;
    void SetItemName(const QString& name) override { ArrayName = name; }
    QString GetDefaultExt() const override { return QStringLiteral("json"); }
    bool NeedRefreshAfterNTo1First() const override { return true; }

    TJsonWriter* JsonWriter() const;
};
