#include "framework/model/UItemMapSourceColumnOptions.h"

#include "framework/model/USessionValues.h"

namespace {
// A file without the key includes every source item.
const TOptionKeys<TItemMapSourceColumnOptions>& Keys() {
    using T = TItemMapSourceColumnOptions;
    static const TOptionKeys<T> keys = {
        BoolKey(QStringLiteral("IncludeAllSourceItems"), &T::IncludeAllSourceItems, true),
    };
    return keys;
}
}  // namespace

void TItemMapSourceColumnOptions::SaveToFile(const QString& fileName, const QString& section) {
    Keys().Save(*this, fileName, section);
}

void TItemMapSourceColumnOptions::LoadFromFile(const QString& fileName, const QString& section) {
    Keys().Load(*this, fileName, section);
}

bool TItemMapSourceColumnOptions::Equals(const TDataConvertModel& other) const {
    return Keys().Same(*this, ModelCast<TItemMapSourceColumnOptions>(other));
}

QList<TSessionKey> TItemMapSourceColumnOptions::SessionKeys() const { return Keys().Keys(*this); }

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
    Items->clear();
    for (const QString& name : names)
        Items->push_back(std::make_unique<TItemMapItem>(true, name));
}
