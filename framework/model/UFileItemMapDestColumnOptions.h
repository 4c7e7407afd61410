#pragma once
#include "framework/model/UItemMapDestColumnOptions.h"

// The destination-item column of a file destination: each item is named
// after its source file.
class TFileItemMapDestColumnOptions : public TItemMapDestColumnOptions {
    QUORLANE_CLASS(TFileItemMapDestColumnOptions)
public:
    QString GetDestItem(int index) const override;
    // Without mapped columns the item writes every column of its own source.
    void ItemConfigured(const QString& sourceItemName) override;
};
