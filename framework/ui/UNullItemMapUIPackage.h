#pragma once
#include "framework/ui/UItemMapUIPackage.h"

// The item-map part of one-to-one and many-to-one conversions: their pages
// have no item-map grid, so it binds nothing.
class TNullItemMapUIPackage : public TItemMapUIPackage {
    QUORLANE_CLASS(TNullItemMapUIPackage)
public:
    void Bind(QWidget*) override {}
};
