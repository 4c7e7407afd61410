#pragma once
#include "framework/model/UDataConvertModel.h"

// The row window: convert all records, or skip some and convert a number.
class TConvertRowsSelectOptions : public TDataConvertModel {
    QUORLANE_CLASS(TConvertRowsSelectOptions)
public:
    QString LoadRowsType;  // "All" or "Part"; only "part" in any case sets a window
    int LoadRows = 0;
    int SkipRows = 0;

    void SaveToFile(const QString& fileName, const QString& section) override;
    void LoadFromFile(const QString& fileName, const QString& section) override;
    bool Equals(const TDataConvertModel& other) const override;
    QList<TSessionKey> SessionKeys() const override;

    bool IsPartRows() const { return LoadRowsType.toLower() == QStringLiteral("part"); }
};
