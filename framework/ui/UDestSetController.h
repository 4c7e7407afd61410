/*
 * Adds to the base controller what a set of destinations needs: a destination type given at
 * construction and typed pointers to the source and destination set options. Both pointers are
 * null until their setters run, and the class does not delete them. A concrete class supplies
 * SourceSetChanged and ViewOutput.
 */
#pragma once
#include <QString>

#include "framework/ui/UDataConvertController.h"

class TDestSetOptions;
class TSourceSetOptions;

// Base of the destination set area's controller.
class TDestSetController : public TDataConvertController {
    QUORLANE_CLASS(TDestSetController)
public:
    explicit TDestSetController(const QString& destType) : FDestType(destType) {}
    void SetOptions(TDataConvertModel* options) override;
    virtual void SetSourceSetOptions(TSourceSetOptions* options) { FSourceSetOptions = options; }
    virtual void SourceSetChanged(QObject* sender) = 0;
    virtual void ViewOutput() = 0;

    const QString& DestType() const { return FDestType; }
    TDestSetOptions* DestSetOptions() const { return FDestSetOptions; }
    TSourceSetOptions* SourceSetOptions() const { return FSourceSetOptions; }

protected:
    QString FDestType;
    TSourceSetOptions* FSourceSetOptions = nullptr;
    TDestSetOptions* FDestSetOptions = nullptr;
};
