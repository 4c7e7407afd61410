#pragma once
#include "framework/ui/UConvertUIPackage.h"

// The convert UI package of many-to-many conversions: the execute part writes
// each item's result into the columns of the "Map Items" grid, whose column
// positions it shares with the item-map part.
class TBatchConvertUIPackage : public TConvertUIPackage {
    QUORLANE_CLASS(TBatchConvertUIPackage)
public:
    using TConvertUIPackage::TConvertUIPackage;
    void AfterConstruction() override;
};
