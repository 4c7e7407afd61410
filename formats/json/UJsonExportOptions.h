#pragma once
#include <QString>

#include "framework/model/UFileExportOptions.h"

class TJsonWriter;

// The export settings of a JSON destination: the layout and the array name.
class TJsonExportOptions : public TFileExportOptions {
    QUORLANE_CLASS(TJsonExportOptions)
public:
    QString JsonFormat = QStringLiteral("Array With Name");
    QString ArrayName;

    void SaveToFile(const QString& fileName, const QString& section) override;
    void LoadFromFile(const QString& fileName, const QString& section) override;
    // The layout only; the array name follows the source.
    bool Equals(const TDataConvertModel& other) const override;
    QList<TSessionKey> SessionKeys() const override;
    void Assign(const TFileExportOptions& other) override;
    void CreateWriter() override;
    void ApplyToWriter() override;
    void SetItemName(const QString& name) override { ArrayName = name; }
    QString GetDefaultExt() const override { return QStringLiteral("json"); }
    bool NeedRefreshAfterNTo1First() const override { return true; }

    TJsonWriter* JsonWriter() const;
};
