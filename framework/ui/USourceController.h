#pragma once
#include <QString>

#include "framework/ui/UDataConvertController.h"

// Base of every source format's controller.
class TSourceController : public TDataConvertController {
    QUORLANE_CLASS(TSourceController)
public:
    // "SetType1To1", "SetTypeNTo1" or "SetTypeNToN".
    virtual void SetSetType(const QString& setType) { FSetType = setType; }
    virtual void SetSourceFile(const QString& fileName) = 0;
    const QString& SetType() const { return FSetType; }

protected:
    QString FSetType = QStringLiteral("SetType1To1");
};
