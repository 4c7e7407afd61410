#pragma once
#include <memory>

#include "framework/model/UDestOptions.h"
#include "framework/model/UReferableItems.h"

// The destination side of a session: owns one destination options object,
// made by the session object factory for the type in AfterConstruction().
class TDestSetOptions : public TDataConvertModel {
    QUORLANE_CLASS(TDestSetOptions)
public:
    explicit TDestSetOptions(QString destType) : FDestType(std::move(destType)) {}
    void AfterConstruction() override;

    const QString& DestType() const { return FDestType; }
    TDestOptions* DestOptions() const { return FDestOptions.get(); }

    virtual void SetReferableItems(const TReferableItems& items) = 0;
    virtual QString GetDestText() const = 0;

protected:
    QString FDestType;
    std::unique_ptr<TDestOptions> FDestOptions;
};
