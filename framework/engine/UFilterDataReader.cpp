/*
 * Passes reader calls straight to Inner, so a subclass overrides only the calls it wants to
 * change. Inner is used without a null check and must outlive the wrapper. Position and open state
 * live in the inner reader alone.
 */
#include "framework/engine/UFilterDataReader.h"

int TFilterDataReader::GetRowIndex() { return Inner->GetRowIndex(); }
QString TFilterDataReader::GetPositionText() { return Inner->GetPositionText(); }
bool TFilterDataReader::GetHeader() { return Inner->GetHeader(); }

QString TFilterDataReader::GetDescription() {
    // Nested wrappers each put their own line first, so the text runs from the outermost reader to
    // the innermost.
    return QStringLiteral("FilterDataReader class ") + ClassName() + QStringLiteral("\r\n ") + Inner->GetDescription();
}

void TFilterDataReader::Open() { Inner->Open(); }
void TFilterDataReader::Close() { Inner->Close(); }
void TFilterDataReader::GotoIndex(int index) { Inner->GotoIndex(index); }
bool TFilterDataReader::HasMore() { return Inner->HasMore(); }
void TFilterDataReader::Next() { Inner->Next(); }
QString TFilterDataReader::GetColumnName(int index) { return Inner->GetColumnName(index); }
QString TFilterDataReader::GetColumnValue(int index) { return Inner->GetColumnValue(index); }
// Bypasses this object's GetColumnValue, so a subclass that changes values there must override
// this one as well.
QString TFilterDataReader::FilteredValue(int index) { return Inner->FilteredValue(index); }
int TFilterDataReader::GetTotalRows() { return Inner->GetTotalRows(); }
int TFilterDataReader::GetColumnCount() { return Inner->GetColumnCount(); }
bool TFilterDataReader::IsTotalEstimated() { return Inner->IsTotalEstimated(); }
QString TFilterDataReader::GetDescriptionText() { return Inner->GetDescriptionText(); }
QString TFilterDataReader::GetBadFileName() { return Inner->GetBadFileName(); }
