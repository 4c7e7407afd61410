/*
 * Declares the source side for a conversion that reads exactly one source. ItemCount is fixed at 1
 * and SelectItem does nothing, so code that walks items can treat it like a source set with many
 * items.
 */
#pragma once
#include "framework/model/USourceSetOptions.h"

// The source side of a one-to-one conversion: one source.
class T1ItemSourceSetOptions : public TSourceSetOptions {
    QUORLANE_CLASS(T1ItemSourceSetOptions)
public:
    using TSourceSetOptions::TSourceSetOptions;

    void SaveToFile(const QString& fileName, const QString& section) override;
    void LoadFromFile(const QString& fileName, const QString& section) override;
    bool Equals(const TDataConvertModel& other) const override;
    QList<TSessionKey> SessionKeys() const override;
    void SelectItem(int) override {}
    int ItemCount() const override { return 1; }
    QString GetSourceText() const override;
    QString GetShownSourceText() const override;
};
