#pragma once
#include "framework/model/UItemMapOptions.h"

// One to one: no keys, nothing to select.
class T1To1ItemMapOptions : public TItemMapOptions {
    QUORLANE_CLASS(T1To1ItemMapOptions)
public:
    void SaveToFile(const QString&, const QString&) override {}
    void LoadFromFile(const QString&, const QString&) override {}
    bool Equals(const TDataConvertModel&) const override { return true; }
    void SelectItem(int) override {}
};
