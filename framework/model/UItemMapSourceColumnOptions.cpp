/*
 * Stores the source column's flag through a key table and converts between the map's shared entry
 * list and a plain list of names.
 */
#include "framework/model/UItemMapSourceColumnOptions.h"

#include "framework/model/USessionValues.h"

namespace {
// A file without the key includes every source item.
}  // namespace

const TOptionKeys<TItemMapSourceColumnOptions>& TItemMapSourceColumnOptions::KeyTable() {
    using T = TItemMapSourceColumnOptions;
    // The fall-back for loading is true, although a newly built object starts with false.
    static const TOptionKeys<T> keys = {
        BoolKey(QStringLiteral("IncludeAllSourceItems"), &T::IncludeAllSourceItems, true),
    };
    return keys;
}

QStringList TItemMapSourceColumnOptions::GetSelectedItems() const {
    QStringList names;
    if (Items)
        for (const auto& item : *Items)
            names.append(item->SourceItem);
    return names;
}

void TItemMapSourceColumnOptions::SetSelectedItems(const QStringList& names) {
    if (!Items)
        return;
    // This destroys the old entries along with their destination names and flags; a repeated name
    // then gives two entries.
    Items->clear();
    for (const QString& name : names)
        Items->push_back(std::make_unique<TItemMapItem>(true, name));
}
