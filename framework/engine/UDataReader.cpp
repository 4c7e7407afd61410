/*
 * Supplies the reader contract's default behaviour, which a concrete reader overrides where it can
 * do better. Both special ways of opening fall back to Open, a filtered value falls back to the
 * raw one, and the source record and its names are put together column by column from the virtual
 * getters.
 */
#include "framework/engine/UDataReader.h"

#include "common/src/base/UException.h"

int TDataReader::GetRowIndex() { return RowIndex; }

QString TDataReader::GetPositionText() { return QStringLiteral(" Row ") + QString::number(RowIndex); }

bool TDataReader::GetHeader() { return Header; }

QString TDataReader::GetDescription() {
    return QStringLiteral("DataReader class ") + ClassName() + QStringLiteral("\r\n Desc: ") + GetDescriptionText();
}

void TDataReader::OpenForRead() { Open(); }

void TDataReader::OpenForPreview(int rowCount) {
    Q_UNUSED(rowCount);
    Open();
}

QString TDataReader::FilteredValue(int index) { return GetColumnValue(index); }

bool TDataReader::IsTotalEstimated() { return false; }

// The count is taken before IsTotalEstimated is asked, so the flag describes the total just
// obtained.
int TDataReader::GetProgressTotal(bool& estimated) {
    const int total = GetTotalRows();
    estimated = IsTotalEstimated();
    return total;
}

QStringList TDataReader::GetSourceRecord() {
    // A value that cannot be read stays empty rather than losing the record.
    QStringList values;
    const int count = GetColumnCount();
    values.reserve(count);
    for (int i = 0; i < count; ++i) {
        try {
            values << GetColumnValue(i);
        } catch (const Exception&) {
            values << QString();
        }
    }
    // A failure here drops the extra values and keeps the column values gathered above.
    try {
        values << GetExtraValues();
    } catch (const Exception&) {
    }
    return values;
}

QStringList TDataReader::GetSourceColumnNames() {
    QStringList names;
    const int count = GetColumnCount();
    for (int i = 0; i < count; ++i)
        names << GetColumnName(i);
    return names;
}
