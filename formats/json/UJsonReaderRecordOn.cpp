// The record-on items of TJsonReader: each item of the array at RecordOn is a
// row, whatever it holds, and a path through arrays reaches the items of each
// of their elements.
#include "common/src/json/qlJSON.h"
#include "formats/json/UJsonReader.h"
#include "formats/json/UJsonUtil.h"
#include "framework/core/ULog.h"

namespace {
// Named apart from the reader's own helpers: the sources may be built as one.
bool IsArrayValue(const TqlJSONValue* v) { return v && v->Kind() == TqlJSONKind::Array; }
bool IsObjectValue(const TqlJSONValue* v) { return v && v->Kind() == TqlJSONKind::Object; }
}  // namespace

void TJsonReader::RecordOnItemsOf(const TqlJSONValue* record, std::vector<TRecordOnItem>& items) const {
    items.clear();
    if (RecordOn.isEmpty() || !record)
        return;
    std::vector<TRecordOnItem::TVia> via;
    GatherRecordOnItems(record, 0, QString(), Sublevel, via, items);
}

// The depths follow the walk of the values: one level less into a member,
// and one less again into the element of an array.
void TJsonReader::GatherRecordOnItems(const TqlJSONValue* value, int segment, const QString& path, int depth,
                                      std::vector<TRecordOnItem::TVia>& via, std::vector<TRecordOnItem>& items) const {
    const QStringList segments = FRecordOnPath.split(QLatin1Char('/'));
    const TqlJSONValue* member = TqlJSONValue::GetItem(value, segments[segment]);
    const QString at = path.isEmpty() ? segments[segment] : path + QLatin1Char('/') + segments[segment];
    if (!member || member->Kind() == TqlJSONKind::Undefined)
        return;
    if (segment + 1 == segments.size()) {
        if (!IsArrayValue(member)) {
            items.push_back({member, via, true});
            return;
        }
        for (int i = 0; i < member->ElementCount(); ++i)
            items.push_back({member->ElementAt(i), via, false});
        return;
    }
    if (!IsArrayValue(member)) {
        GatherRecordOnItems(member, segment + 1, at, depth - 1, via, items);
        return;
    }
    for (int i = 0; i < member->ElementCount(); ++i) {
        via.push_back({at, member->ElementAt(i), depth - 2});
        const size_t before = items.size();
        GatherRecordOnItems(member->ElementAt(i), segment + 1, at, depth - 2, via, items);
        // an element without items is a row of its own values
        if (items.size() == before)
            items.push_back({nullptr, via, false});
        via.pop_back();
    }
}

void TJsonReader::LocateRecordOnContainer() {
    if (RecordOn.isEmpty())
        return;
    try {
        RecordOnItemsOf(FCurrentRecord, FRecordOnItems);
    } catch (const Exception& e) {
        TLog::Global()->Debug(QStringLiteral("JsonReader.LocateRecordOnContainer: ") + e.Message());
        throw Exception(e.Message());
    }
}

bool TJsonReader::IsRecordOnArray(const QString& path, const TqlJSONValue* member) const {
    return !FRecordOnPath.isEmpty() && IsArrayValue(member) && path == FRecordOnPath;
}

bool TJsonReader::OnRecordOnWay(const QString& path) const {
    return !FRecordOnPath.isEmpty() && FRecordOnPath.size() > path.size() && FRecordOnPath.startsWith(path) &&
           FRecordOnPath.at(path.size()) == QLatin1Char('/');
}

// Every item names columns: an array item is one value, its JSON text.
void TJsonReader::NameRecordOnItems(const QString& path, const TqlJSONValue* array) {
    if (array->ElementCount() > 0 && IsObjectValue(array->ElementAt(0)) && !FArrayColumnPaths.contains(path))
        FArrayColumnPaths << path;
    for (int i = 0; i < array->ElementCount(); ++i) {
        const TqlJSONValue* item = array->ElementAt(i);
        if (IsArrayValue(item))
            AddColumn(path);
        else
            CollectColumns(path, item, Sublevel - FRecordOnDepth);
    }
}

void TJsonReader::FetchRecordOnValues() {
    if (RecordOn.isEmpty())
        return;
    ClearValues(FRecordOnValues);
    FItemPrefixes.clear();
    if (FRecordOnIndex >= int(FRecordOnItems.size())) {
        ++FRecordOnIndex;
        return;
    }
    const TRecordOnItem& item = FRecordOnItems[size_t(FRecordOnIndex)];
    if (item.NotArray)
        throw Exception(QStringLiteral("Record On \"") + RecordOn + QStringLiteral("\" is ") +
                        JSONKindName(item.Item->Kind()) + QStringLiteral(", not an array"));
    // The element each array on the way gave: its values, not the first element's.
    for (const TRecordOnItem::TVia& via : item.Via) {
        FItemPrefixes << via.Path.toLower() + QLatin1Char('/');
        CollectValues(via.Path, via.Element, via.Depth, FRecordOnValues, true);
    }
    if (IsArrayValue(item.Item))
        Store(FRecordOnValues, FRecordOnPath, TqlJSONValue::ToString(item.Item));
    else
        CollectValues(FRecordOnPath, item.Item, Sublevel - FRecordOnDepth, FRecordOnValues, false);
    ++FRecordOnIndex;
}

bool TJsonReader::ItemHoldsColumn(int index) const {
    if (FItemPrefixes.isEmpty())
        return false;
    const QString name = FColumnNames.value(index).toLower();
    for (const QString& prefix : FItemPrefixes)
        if (name.startsWith(prefix))
            return true;
    return false;
}
