#pragma once
#include <QString>

#include "common/src/base/UObject.h"

// One row of the many-to-many item map.
class TItemMapItem : public TObject {
    QUORLANE_CLASS(TItemMapItem)
public:
    TItemMapItem() = default;
    TItemMapItem(bool selected, QString sourceItem, QString destItem = QString())
        : Selected(selected), SourceItem(std::move(sourceItem)), DestItem(std::move(destItem)) {}

    bool Selected = false;
    QString SourceItem;
    QString DestItem;  // the name given at the item's last run

    bool Equals(const TItemMapItem& other) const {
        return Selected == other.Selected && SourceItem == other.SourceItem && DestItem == other.DestItem;
    }
};
