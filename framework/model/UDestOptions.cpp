/*
 * Collects the destination fields and their per-field settings, then answers questions about a
 * field by its index. FieldNames gives the order; the other lists and maps are keyed by name, so
 * each lookup matches names back to an index. Call ClearFields before filling the fields anew,
 * since adding only appends.
 */
#include "framework/model/UDestOptions.h"

#include "framework/core/UDataStructUtil.h"
#include "framework/dates/UDateFormatMatcher.h"

TDestOptions::TDestOptions() = default;

// Defined here because the header only forward-declares TDateFormatMatcher, and its unique_ptr
// needs the full type to delete it.
TDestOptions::~TDestOptions() = default;

bool TDestOptions::Equals(const TDataConvertModel& other) const {
    const auto& o = ModelCast<TDestOptions>(other);
    return FieldNames == o.FieldNames && FieldDateFormats == o.FieldDateFormats && FieldNullIfs == o.FieldNullIfs &&
           TextFields == o.TextFields;
}

// AfterLoad comes first so that the writer is prepared from the finished settings.
void TDestOptions::PrepareConvert() {
    AfterLoad();
    PrepareDataWriter();
}

void TDestOptions::ClearFields() {
    FieldNames.clear();
    FieldDateFormats.Clear();
    FieldNullIfs.Clear();
    NumericFields.clear();
    TextFields.clear();
}

void TDestOptions::AddField(const TDestItemInfo& info, bool askMatcher) {
    // Nameless fields are appended too, which keeps the indexes in step with the fields added.
    FieldNames.append(info.Name);
    const bool keepDateFormat =
        askMatcher ? (FDateFormatMatcher && FDateFormatMatcher->AcceptsColumn(info.Name)) : !info.DateFormat.isEmpty();
    if (!info.Name.isEmpty() && keepDateFormat)
        FieldDateFormats.Set(info.Name, info.DateFormat);
    if (!info.NullIf.isEmpty())
        FieldNullIfs.Set(info.Name, info.NullIf);
    if (info.IsNumeric)
        NumericFields.append(info.Name);
    if (info.AsText && !info.Name.isEmpty())
        TextFields.append(info.Name);
}

void TDestOptions::AddFieldInfo(const TDestItemInfo& info) { AddField(info, true); }

void TDestOptions::AddDestItemInfo(const TDestItemInfo& info) { AddField(info, false); }

QString TDestOptions::FieldValue(const TFieldValueMap& map, int n) const {
    // Searches from entry to field, so with fields "Id" and "ID" the entry "ID" belongs to index 1
    // and index 0 does not take it.
    for (const auto& [name, value] : map.Entries())
        if (IndexOfName(FieldNames, name) == n)
            return value;
    return QString();
}

bool TDestOptions::IsFieldNumeric(int n) const {
    // A numeric field's name finds its own field: the exact name first.
    for (const QString& f : NumericFields)
        if (IndexOfName(FieldNames, f) == n)
            return true;
    return false;
}

bool TDestOptions::IsFieldText(int n) const {
    // An index out of range gives an empty name and so false.
    const QString name = GetFieldName(n);
    return !name.isEmpty() && TextFields.contains(name, Qt::CaseInsensitive);
}
