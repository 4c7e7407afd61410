#include "framework/model/UItemMapSourceColumnOptions.h"

#include "framework/model/USessionValues.h"

void TItemMapSourceColumnOptions::SaveToFile(const QString& fileName, const QString& section) {
    TSessionWriter(fileName).WriteBool(section, QStringLiteral("IncludeAllSourceItems"), IncludeAllSourceItems);
}

void TItemMapSourceColumnOptions::LoadFromFile(const QString& fileName, const QString& section) {
    IncludeAllSourceItems = TSessionReader(fileName).ReadBool(section, QStringLiteral("IncludeAllSourceItems"), true);
}

bool TItemMapSourceColumnOptions::Equals(const TDataConvertModel& other) const {
    return IncludeAllSourceItems == ModelCast<TItemMapSourceColumnOptions>(other).IncludeAllSourceItems;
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
    Items->clear();
    for (const QString& name : names)
        Items->push_back(std::make_unique<TItemMapItem>(true, name));
}
