/*
 * Calls that take a column index translate it through the map and go on to the inner reader with
 * the result. InnerIndex is the shared step: it checks the range, parses the entry and raises on
 * text that is no integer. Entries are parsed anew at each call, so the list behind the pointer
 * must stay alive while the reader is used.
 */
#include "framework/engine/UPartColumnDataReader.h"

#include "common/src/base/UException.h"
#include "framework/core/UStringUtil.h"

int TPartColumnDataReader::GetColumnCount() { return int(ColumnMap->size()); }

int TPartColumnDataReader::InnerIndex(int index) const {
    if (index < 0 || index >= ColumnMap->size())
        throw Exception(QStringLiteral("List index out of bounds (%1)").arg(index));
    // With the map "2", "-1", index 0 gives 2 and index 1 gives -1.
    const QString& text = ColumnMap->at(index);
    bool ok = false;
    int value = text.trimmed().toInt(&ok, 10);
    if (!ok)
        throw Exception(QStringLiteral("'") + LogSafeText(text) + QStringLiteral("' is not a valid integer value") +
                        (MapOrigin.isEmpty() ? QString() : QStringLiteral(" for ") + MapOrigin));
    return value;
}

QString TPartColumnDataReader::GetColumnName(int index) {
    int inner = InnerIndex(index);
    return inner == -1 ? QString() : Inner->GetColumnName(inner);
}

QString TPartColumnDataReader::GetColumnValue(int index) {
    int inner = InnerIndex(index);
    return inner == -1 ? QString() : Inner->GetColumnValue(inner);
}

QString TPartColumnDataReader::FilteredValue(int index) {
    int inner = InnerIndex(index);
    return inner == -1 ? QString() : Inner->FilteredValue(inner);
}

// For an empty column the result is false and value stays untouched.
bool TPartColumnDataReader::Utf8ValueRef(int index, QByteArrayView& value) {
    const int inner = InnerIndex(index);
    return inner != -1 && Inner->Utf8ValueRef(inner, value);
}

const QString& TPartColumnDataReader::FilteredValueRef(int index, QString& scratch) {
    const int inner = InnerIndex(index);
    if (inner != -1)
        return Inner->FilteredValueRef(inner, scratch);
    scratch.clear();
    return scratch;
}
