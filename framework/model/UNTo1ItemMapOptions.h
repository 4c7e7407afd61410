#pragma once
#include "framework/model/UItemMapOptions.h"

// Many to one: every item of the source set goes into the one destination.
class TNTo1ItemMapOptions : public TItemMapOptions {
    QUORLANE_CLASS(TNTo1ItemMapOptions)
public:
    void SaveToFile(const QString&, const QString&) override {}
    void LoadFromFile(const QString&, const QString&) override {}
    bool Equals(const TDataConvertModel&) const override { return true; }
    void SelectItem(int n) override;
};
