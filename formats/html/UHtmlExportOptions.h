#pragma once
#include "framework/model/UFileExportOptions.h"

// The HTML destination: no settings of its own beyond the file destination's.
class THtmlExportOptions : public TFileExportOptions {
    QUORLANE_CLASS(THtmlExportOptions)
public:
    void SaveToFile(const QString&, const QString&) override {}
    void LoadFromFile(const QString&, const QString&) override {}
    bool Equals(const TDataConvertModel& other) const override;
    void Assign(const TFileExportOptions& other) override;
    void CreateWriter() override;
    void ApplyToWriter() override;
    QString GetDefaultExt() const override { return QStringLiteral("html"); }
};
