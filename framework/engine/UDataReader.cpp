#include "framework/engine/UDataReader.h"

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
