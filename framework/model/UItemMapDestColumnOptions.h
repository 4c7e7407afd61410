/*
 * Gives the destination column of a many-to-many map empty defaults for storage and the run hooks,
 * and leaves GetDestItem to the subclass.
 */
#pragma once
#include "framework/model/UItemMapSourceColumnOptions.h"

// The options of the item map's destination-item column.
class TItemMapDestColumnOptions : public TDataConvertModel {
    QUORLANE_CLASS(TItemMapDestColumnOptions)
public:
    TItemMapItems* Items = nullptr;
    TSourceSetOptions* SourceSet = nullptr;
    TDestSetOptions* DestSet = nullptr;

    void SaveToFile(const QString&, const QString&) override {}
    void LoadFromFile(const QString&, const QString&) override {}
    bool Equals(const TDataConvertModel&) const override { return true; }
    virtual void ItemConfigured(const QString& sourceItemName) { Q_UNUSED(sourceItemName); }
    // The base returns the name unchanged; the map stores the result as the entry's destination
    // item.
    virtual QString AdjustDestItem(const QString& name) { return name; }
    virtual void AfterConvertOne() {}
    virtual QString GetDestItem(int index) const = 0;
};
