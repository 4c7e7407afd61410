#pragma once
#include "framework/model/UDataConvertModel.h"

class TSourceSetOptions;
class TDestSetOptions;

// Base of the map from source items to destination items; the session sets
// both sets at construction (not owned).
class TItemMapOptions : public TDataConvertModel {
    QUORLANE_CLASS(TItemMapOptions)
public:
    virtual void SetSourceSet(TSourceSetOptions* set) { FSourceSet = set; }
    virtual void SetDestSet(TDestSetOptions* set) { FDestSet = set; }
    virtual int ItemCount() const;
    virtual void SelectItem(int n) = 0;
    virtual void AfterConvertOne(int n) { Q_UNUSED(n); }

    TSourceSetOptions* SourceSet() const { return FSourceSet; }
    TDestSetOptions* DestSet() const { return FDestSet; }

protected:
    TSourceSetOptions* FSourceSet = nullptr;
    TDestSetOptions* FDestSet = nullptr;
};
