/*
 * Drives a many-to-many conversion from one list of entries that both column objects point to.
 * ItemCount gives the number of selected entries, and SelectItem turns a run number into a list
 * position, finds that entry's source item in the source set, settles the output name and passes
 * it to the destination set. Both sets must be assigned before SelectItem is called, and the
 * source set has to be a TNItemSourceSetOptions.
 */
#include "framework/model/UNToNItemMapOptions.h"

#include "framework/core/ULog.h"
#include "framework/model/UConvertSessionObjectFactory.h"
#include "framework/model/UConvertTypeOptions.h"
#include "framework/model/UDestSetOptions.h"
#include "framework/model/UNItemSourceSetOptions.h"

TNToNItemMapOptions::TNToNItemMapOptions(const TConvertTypeOptions& options) {
    TConvertSessionObjectFactory& factory = ConvertFactory();
    FSourceColumnOptions = factory.NewItemMapSourceColumnOptions(options.SourceType);
    FDestColumnOptions = factory.NewItemMapDestColumnOptions(options.DestType);
    // Both columns get a plain pointer to the map's own list, so a change made through one is seen
    // by the other and by the map.
    FSourceColumnOptions->Items = &FItems;
    DestColumnOptions()->Items = &FItems;
}

TNToNItemMapOptions::~TNToNItemMapOptions() {
    // The columns point to FItems, so they are destroyed while the list still exists.
    FSourceColumnOptions.reset();
    FDestColumnOptions.reset();
}

void TNToNItemMapOptions::SaveToFile(const QString& fileName, const QString& section) {
    FSourceColumnOptions->SaveToFile(fileName, section);
    DestColumnOptions()->SaveToFile(fileName, section);
}

void TNToNItemMapOptions::LoadFromFile(const QString& fileName, const QString& section) {
    FSourceColumnOptions->LoadFromFile(fileName, section);
    DestColumnOptions()->LoadFromFile(fileName, section);
}

bool TNToNItemMapOptions::Equals(const TDataConvertModel& other) const {
    const auto& o = ModelCast<TNToNItemMapOptions>(other);
    // The loop below indexes both lists by the same position, so the sizes must agree first. The
    // order of entries counts too.
    if (FItems.size() != o.FItems.size())
        return false;
    for (size_t i = 0; i < FItems.size(); ++i)
        if (!FItems[i]->Equals(*o.FItems[i]))
            return false;
    return DestColumnOptions()->Equals(*o.DestColumnOptions());
}

// The map compares its entries (the source column's item list), not the
// source column's own flag.
QList<TSessionKey> TNToNItemMapOptions::SessionKeys() const {
    QList<TSessionKey> keys = FSourceColumnOptions->SessionKeys();
    for (TSessionKey& key : keys)
        key.Compared = !key.Compared;
    return keys + DestColumnOptions()->SessionKeys();
}

void TNToNItemMapOptions::SetSourceSet(TSourceSetOptions* set) {
    TItemMapOptions::SetSourceSet(set);
    FSourceColumnOptions->SourceSet = set;
    DestColumnOptions()->SourceSet = set;
}

void TNToNItemMapOptions::SetDestSet(TDestSetOptions* set) {
    TItemMapOptions::SetDestSet(set);
    DestColumnOptions()->DestSet = set;
}

int TNToNItemMapOptions::ItemCount() const {
    int count = 0;
    for (const auto& item : FItems)
        if (item->Selected)
            ++count;
    return count;
}

int TNToNItemMapOptions::GetOriginIndex(int n) const {
    int seen = 0;
    // The && stops early, so seen moves on only at selected entries. With the flags true, false,
    // true and n = 1, position 0 raises seen to 1, position 1 is passed over and 2 is returned.
    for (size_t i = 0; i < FItems.size(); ++i)
        if (FItems[i]->Selected && seen++ == n)
            return static_cast<int>(i);
    // Reached when n is negative or not below ItemCount().
    throw Exception(QStringLiteral("TNToNItemMapOptions.GetOriginIndex(") + QString::number(n) + QLatin1Char(')'));
}

QString TNToNItemMapOptions::GetSourceItem(int index) const {
    return FItems.at(static_cast<size_t>(index))->SourceItem;
}

QString TNToNItemMapOptions::GetDestItem(int index) const { return DestColumnOptions()->GetDestItem(index); }

void TNToNItemMapOptions::SetDestItem(int index, const QString& name) {
    FItems.at(static_cast<size_t>(index))->DestItem = name;
}

void TNToNItemMapOptions::SelectItem(int n) {
    const int o = GetOriginIndex(n);
    const QString src = GetSourceItem(o);
    QString dst = GetDestItem(o);
    auto* sourceSet = CheckedCast<TNItemSourceSetOptions>(FSourceSet, QStringLiteral("TSourceSetOptions"));
    // The item is looked up by name, because an entry's position in the map need not be its
    // position in the source set.
    const int k = sourceSet->IndexOfItem(src);
    if (k < 0)
        throw Exception(QStringLiteral("Source item \"") + src + QStringLiteral("\" is not in ") +
                        sourceSet->GetSourceText());
    sourceSet->SelectItem(k);
    // The placeholder is recognised in upper or lower case and gives way to a name derived from
    // the source item.
    if (dst.toLower() == QStringLiteral("to be created"))
        dst = sourceSet->ItemDisplayName(src);
    try {
        dst = DestColumnOptions()->AdjustDestItem(dst);
    } catch (const Exception& e) {
        // If the adjustment throws, dst was not assigned, so after logging the item goes on with
        // the name it had before.
        TLog::Global()->Error(e.Message());
    }
    SetDestItem(o, dst);
    FDestSet->SetReferableItems({dst, sourceSet->SourceOptions()->ItemName});
    DestColumnOptions()->ItemConfigured(src);
}

void TNToNItemMapOptions::AfterConvertOne(int) { DestColumnOptions()->AfterConvertOne(); }
