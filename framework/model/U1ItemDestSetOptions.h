/*
 * Declares the destination side used when a conversion writes a single output, which covers both
 * the one-to-one and the many-to-one shape; having one output, it ignores the referable items it
 * is offered.
 */
#pragma once
#include "framework/model/UDestSetOptions.h"

// The destination side with one output.
class T1ItemDestSetOptions : public TDestSetOptions {
    QUORLANE_CLASS(T1ItemDestSetOptions)
public:
    using TDestSetOptions::TDestSetOptions;

    void SaveToFile(const QString& fileName, const QString& section) override;
    void LoadFromFile(const QString& fileName, const QString& section) override;
    bool Equals(const TDataConvertModel& other) const override;
    QList<TSessionKey> SessionKeys() const override;
    void SetReferableItems(const TReferableItems&) override {}
    QString GetDestText() const override;
};
