#pragma once
#include "framework/model/UDataConvertModel.h"

// The output file name and the writer's encoding name.
class TDestFileOptions : public TDataConvertModel {
    QUORLANE_CLASS(TDestFileOptions)
public:
    QString DestFile;
    QString Encoding;

    void SaveToFile(const QString& fileName, const QString& section) override;
    // DestFile, else the older DataFile; Encoding, else "Unicode" or "ANSI"
    // from the older Boolean UseUnicode.
    void LoadFromFile(const QString& fileName, const QString& section) override;
    bool Equals(const TDataConvertModel& other) const override;
    QList<TSessionKey> SessionKeys() const override;
};
