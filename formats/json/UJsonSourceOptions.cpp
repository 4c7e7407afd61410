/*
 * Holds the settings that say where the records sit in a JSON file and hands them to the reader.
 * The key table ties each stored key to its field, and the data item is read through SetDataItem,
 * so loading saved options also sets the item name. CreateDataReader has to run before
 * ApplyToReader, which sets the file on that reader first and then copies the options into it.
 */
#include "formats/json/UJsonSourceOptions.h"

#include "formats/json/UJsonReader.h"
#include "framework/core/UStringUtil.h"
#include "framework/model/USessionValues.h"

namespace {
const QString KeyDataItem = QStringLiteral("DataItem");
const QString KeySublevel = QStringLiteral("Sublevel");
const QString KeyRecordOn = QStringLiteral("RecordOn");
const QString KeyArrayDataMode = QStringLiteral("ArrayDataMode");

bool IsRootPath(const QString& path) { return path == QLatin1String("{}") || path == QLatin1String("[]"); }

}  // namespace

const TOptionKeys<TJsonSourceOptions>& TJsonSourceOptions::KeyTable() {
    using T = TJsonSourceOptions;
    static const TOptionKeys<T> keys = {
        TextKey(KeyDataItem, &T::DataItem).ReadBy([](T& o, const TSessionReader& r, const QString& s) {
            o.SetDataItem(r.ReadString(s, KeyDataItem));
        }),
        IntegerKey(KeySublevel, &T::Sublevel, 1),
        TextKey(KeyRecordOn, &T::RecordOn),
        TextKey(KeyArrayDataMode, &T::ArrayDataMode, QStringLiteral("Use First Item")),
    };
    return keys;
}

QString TJsonSourceOptions::RecordNameFromPath(const QString& path) {
    // "shop|Categories^0" is cut to "Categories^0", then to "Categories", and ends as "category".
    QString name = TextAfterLastChar(path, QLatin1Char('|'));
    const qsizetype caret = name.indexOf(QLatin1Char('^'));
    if (caret >= 0)
        name = name.left(caret);
    if (name.endsWith(QLatin1String("ies"), Qt::CaseInsensitive))
        return name.chopped(3).toLower() + QLatin1Char('y');
    // Unlike the "ies" branch this one keeps the letter case, so "Orders" gives "Order".
    if (name.endsWith(QLatin1Char('s'), Qt::CaseInsensitive))
        return name.chopped(1);
    return name;
}

void TJsonSourceOptions::SetDataItem(const QString& path) {
    DataItem = path;
    if (!path.isEmpty() && !IsRootPath(path)) {
        const QString name = RecordNameFromPath(path);
        if (!name.isEmpty())
            ItemName = name;
    }
}

TJsonReader* TJsonSourceOptions::JsonReader() const {
    return CheckedCast<TJsonReader>(FReader.get(), QStringLiteral("TDataReader"));
}

void TJsonSourceOptions::CreateDataReader() { FReader = std::make_unique<TJsonReader>(); }

// A set converted file by file (SetTypeNToN) reads each file at the stored
// data item when it has columns there, else at the file's first data item.
TDataReader* TJsonSourceOptions::ApplyToReader() {
    TFileSourceOptions::ApplyToReader();
    TJsonReader* reader = JsonReader();
    reader->InitFile(GetFileName());
    reader->Sublevel = Sublevel;
    reader->RecordOn = RecordOn;
    reader->ArrayDataMode = ArrayDataMode;
    QString item = DataItem;
    // The fallback goes into a local, not into DataItem, so the next file of the set is tried at
    // the stored path again.
    if (SetType == QLatin1String("SetTypeNToN") && !reader->HasColumnsAt(DataItem))
        item = reader->FirstDataItemName();
    reader->DataItem = item;
    // The item name follows the path really read, which may be the fallback. An empty or root path
    // leaves the former item name standing.
    if (!item.isEmpty() && !IsRootPath(item)) {
        const QString name = RecordNameFromPath(item);
        if (!name.isEmpty())
            ItemName = name;
    }
    return reader;
}
