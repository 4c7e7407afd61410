#pragma once
#include "framework/model/UDataConvertModel.h"

// The number of bad records allowed and the run's log file.
class TConvertMiscOptions : public TDataConvertModel {
    QUORLANE_CLASS(TConvertMiscOptions)
public:
    // 0 in a new conversion; 50 when a loaded file has no ErrorsToAllow key.
    static constexpr int DefaultErrorsToAllow = 50;
    int ErrorsToAllow = 0;  // 0 or less: no limit
    QString LogFile;

    void SaveToFile(const QString& fileName, const QString& section) override;
    void LoadFromFile(const QString& fileName, const QString& section) override;
    bool Equals(const TDataConvertModel& other) const override;
    QList<TSessionKey> SessionKeys() const override;
};
