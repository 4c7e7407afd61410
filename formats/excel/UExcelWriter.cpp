#include "formats/excel/UExcelWriter.h"

#include <QFileInfo>
#include <algorithm>
#include <utility>

#include "common/src/base/UException.h"
#include "formats/excel/UNativeExcelObject.h"
#include "framework/engine/UColumnText.h"
#include "platform/USafeFile.h"

namespace {
constexpr int MaxSheetName = 31;
// The most characters a workbook cell holds.
constexpr int CellTextLimit = 32767;
}  // namespace

void TExcelWriter::SetSheetName(const QString& name) {
    FGivenSheetName = name;
    FSheetName = name.left(28);
    FBaseSheetName = FSheetName;
    FSheetCounter = 1;
}

void TExcelWriter::BackupExistingFile(TFileReplacement& written) {
    const QFileInfo destination(written.FileName());
    written.Commit(destination.exists() || destination.isSymLink());
}

void TExcelWriter::BeforeWork() {
    FTakesUtf8 = false;
    CheckTarget();
    ForceFileDirectory();
    // Held until the workbook is saved or the work is given up: from before
    // the old workbook is read.
    LockTarget();
    FPendingSheet = true;
    if (QFileInfo(FExpandedFileName).suffix().toLower() == QLatin1String("xls") && FColumnNames.size() >= 256)
        throw Exception(QStringLiteral(
            "Field count is more then Xls file max column count 255, please try Xlsx (Excel 2007) format."));
    FTypedColumns = !FFieldTypes.isEmpty();
    FNewFile = FReplaceFile || !QFileInfo::exists(FExpandedFileName);
    FAppending = false;
    OpenWorkbook();
    // A sheet holds no more rows than its format has: more go on in the next sheet.
    const int sheetRows = SheetRowLimit();
    if (FRecordLimit <= 0 || FRecordLimit > sheetRows)
        FRecordLimit = sheetRows;
    // Only a name for a new sheet is cut: an existing sheet is written under its own.
    if (!FNewFile && FGivenSheetName.size() > FSheetName.size() && FGivenSheetName.size() <= MaxSheetName &&
        HasSheet(FGivenSheetName)) {
        FSheetName = FGivenSheetName;
        FBaseSheetName = FSheetName;
    }
    if (FNewFile) {
        DeleteAllSheets();
        AddSheet();
        FPendingSheet = false;
    } else if (FSaveType.toLower() == QLatin1String("replace")) {
        ReplaceSheet();
        FPendingSheet = false;
    } else {
        FPendingSheet = false;
        FAppending = true;
        ContinueSheet();
        // A continued sheet that is full already goes on in the next one.
        if (FCurrentRow >= FRecordLimit)
            FPendingSheet = true;
    }
    SelectSheet();
    FTakesUtf8 = TakesUtf8();
}

// Replacing, a continuation sheet left by an earlier run is written anew;
// appending, it is continued (and passed over when full), never deleted.
void TExcelWriter::StartNextSheet() {
    do {
        ++FSheetCounter;
        // A worksheet name holds 31 characters: the base gives way, never the counter.
        const QString suffix = QLatin1Char('_') + QString::number(FSheetCounter);
        FSheetName = FBaseSheetName.left(MaxSheetName - suffix.size()) + suffix;
        if (FAppending) {
            ContinueSheet();
        } else {
            ReplaceSheet();
        }
    } while (FAppending && FCurrentRow >= FRecordLimit);
    SelectSheet();
}

void TExcelWriter::BeginRow() { std::fill(FRowSet.begin(), FRowSet.end(), 0); }

int TExcelWriter::SheetRowLimit() const { return IsXlsxFileName(FExpandedFileName) ? 1048576 : 65536; }

QString TExcelWriter::ColumnValueText(int columnIndex) const {
    return QStringLiteral("The value of ") + ColumnText(columnIndex, FColumnNames.value(columnIndex));
}

void TExcelWriter::CheckCellText(int columnIndex, const QString& text) {
    if (text.size() > CellTextLimit)
        throw Exception(ColumnValueText(columnIndex) + QStringLiteral(" has ") + QString::number(text.size()) +
                        QStringLiteral(" characters, more than the ") + QString::number(CellTextLimit) +
                        QStringLiteral(" a workbook cell holds."));
}

void TExcelWriter::SetValue(int columnIndex, const QString& value) {
    if (columnIndex < 0)
        return;
    CheckCellText(columnIndex, value);
    if (columnIndex >= FRow.size())
        GrowRow(columnIndex + 1);
    FRow[columnIndex] = value;
    FRowSet[size_t(columnIndex)] = 1;
    FRowIsUtf8[size_t(columnIndex)] = 0;
}

// A value of more bytes than a cell holds characters may still fit: SetValue counts them.
bool TExcelWriter::SetValueUtf8(int columnIndex, QByteArrayView value) {
    if (!FTakesUtf8 || columnIndex < 0 || value.size() > CellTextLimit)
        return false;
    if (size_t(columnIndex) >= FRowSet.size())
        GrowRow(columnIndex + 1);
    FRowUtf8[size_t(columnIndex)] = value;
    FRowSet[size_t(columnIndex)] = 1;
    FRowIsUtf8[size_t(columnIndex)] = 1;
    return true;
}

void TExcelWriter::GrowRow(int size) {
    FRow.resize(size);
    FRowSet.resize(size_t(size), 0);
    FRowUtf8.resize(size_t(size));
    FRowIsUtf8.resize(size_t(size), 0);
}

// A sheet is full once it holds the record limit of rows, header included.
void TExcelWriter::BeginRecordRow() {
    if (FPendingSheet) {
        StartNextSheet();
        FPendingSheet = false;
    }
}

void TExcelWriter::EndRecordRow() {
    EndRow();
    ++FCurrentRow;
    if (FCurrentRow >= FRecordLimit)
        FPendingSheet = true;
}

void TExcelWriter::Write() {
    BeginRecordRow();
    for (size_t i = 0; i < FRowSet.size(); ++i) {
        if (!FRowSet[i])
            continue;
        FRowSet[i] = 0;
        if (FRowIsUtf8[i])
            WriteCellUtf8(int(i), FRowUtf8[i]);
        else
            WriteCell(int(i), std::as_const(FRow)[qsizetype(i)]);
    }
    EndRecordRow();
}

void TExcelWriter::AfterWork() {
    struct TUnlock {
        TExcelWriter& Writer;
        ~TUnlock() { Writer.UnlockTarget(); }
    } unlock{*this};
    SaveWorkbook();
}
