#pragma once
#include <memory>

#include "framework/model/UDestSetContainOptions.h"
#include "framework/model/UDestSetOptions.h"

// The destination side of a many-to-many conversion: a container that gives
// each item its own output. Only the container's keys are stored.
class TNItemDestSetOptions : public TDestSetOptions {
    QUORLANE_CLASS(TNItemDestSetOptions)
public:
    using TDestSetOptions::TDestSetOptions;
    void AfterConstruction() override;

    TDestSetContainOptions* ContainOptions() const { return FContainOptions.get(); }

    void SaveToFile(const QString& fileName, const QString& section) override;
    void LoadFromFile(const QString& fileName, const QString& section) override;
    bool Equals(const TDataConvertModel& other) const override;
    QList<TSessionKey> SessionKeys() const override;
    void AfterLoad() override;
    void SetReferableItems(const TReferableItems& items) override;
    QString GetDestText() const override;

private:
    std::unique_ptr<TDestSetContainOptions> FContainOptions;
};
