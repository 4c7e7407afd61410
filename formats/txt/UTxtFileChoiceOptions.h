#pragma once
#include <QString>

#include "framework/model/UDataConvertModel.h"

// The source file of a one-to-one delimited text conversion.
class TTxtFileChoiceOptions : public TDataConvertModel {
    QUORLANE_CLASS(TTxtFileChoiceOptions)
public:
    QString SourceFile;

    // Key "SourceFile"; the legacy "DataFile" is read when it is empty.
    void SaveToFile(const QString& fileName, const QString& section) override;
    void LoadFromFile(const QString& fileName, const QString& section) override;
    bool Equals(const TDataConvertModel& other) const override;
    QList<TSessionKey> SessionKeys() const override;
};
