#pragma once
#include <QString>

#include "framework/ui/USourceController.h"

class TSourceSetOptions;

// Base of the source set area's controller (one item, or a set of files).
class TSourceSetController : public TDataConvertController {
    QUORLANE_CLASS(TSourceSetController)
public:
    explicit TSourceSetController(const QString& sourceType) : FSourceType(sourceType) {}
    void SetOptions(TDataConvertModel* options) override;
    // Hands a file (the one the Open-URL page downloaded) to the source controller.
    virtual void SetSourceFile(const QString& fileName);

    const QString& SourceType() const { return FSourceType; }
    TSourceSetOptions* SourceSetOptions() const { return FSourceSetOptions; }
    TSourceController* SourceController() const { return FSourceController; }

protected:
    QString FSourceType;
    TSourceSetOptions* FSourceSetOptions = nullptr;
    TSourceController* FSourceController = nullptr;  // set by subclasses
};
