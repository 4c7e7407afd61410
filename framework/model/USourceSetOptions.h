#pragma once
#include <QStringList>
#include <memory>

#include "framework/model/UDataConvertModel.h"
#include "framework/model/USourceOptions.h"

// The source side of a session: owns one source options object, made by the
// session object factory for the type in AfterConstruction().
class TSourceSetOptions : public TDataConvertModel {
    QUORLANE_CLASS(TSourceSetOptions)
public:
    explicit TSourceSetOptions(QString sourceType) : FSourceType(std::move(sourceType)) {}
    void AfterConstruction() override;

    const QString& SourceType() const { return FSourceType; }
    TSourceOptions* SourceOptions() const { return FSourceOptions.get(); }

    // After a run, with the texts of the items that converted without fault.
    virtual void AfterConvert(const QStringList& convertedItems) { Q_UNUSED(convertedItems); }
    virtual void SelectItem(int n) = 0;
    virtual int ItemCount() const = 0;
    virtual QString GetSourceText() const = 0;
    // The source as the window shows it: an address without its secrets.
    virtual QString GetShownSourceText() const { return GetSourceText(); }

protected:
    QString FSourceType;
    std::unique_ptr<TSourceOptions> FSourceOptions;
};
