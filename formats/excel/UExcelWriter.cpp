#include "formats/excel/UExcelWriter.h"

#include <QFileInfo>
#include <QHash>
#include <algorithm>
#include <utility>

#include "common/src/base/UException.h"
#include "formats/excel/UNativeExcelObject.h"
#include "framework/core/ULogAppender.h"
#include "framework/core/URunLog.h"
#include "framework/engine/UColumnText.h"
#include "framework/engine/UWriteError.h"
#include "platform/USafeFile.h"

namespace {
constexpr int MaxSheetName = 31;
// The most characters a workbook cell holds.
constexpr int CellTextLimit = 32767;

// A row's texts without the empty ones at its end.
QStringList Trimmed(QStringList texts) {
    while (!texts.isEmpty() && texts.last().isEmpty())
        texts.removeLast();
    return texts;
}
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
    FBaseHeader.clear();
    FOldContinuations.clear();
    FSheetColumns.clear();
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
        TakeOldContinuations();
        ReplaceSheet();
        FPendingSheet = false;
    } else {
        FPendingSheet = false;
        FAppending = true;
        FBaseHeader = Trimmed(SheetHeaderRow(FBaseSheetName));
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
        FSheetName = ContinuationName(FSheetCounter);
        FSheetColumns.clear();
        if (FAppending) {
            // No later record could go elsewhere: the item ends, the destination as it was.
            if (HasSheet(FSheetName))
                if (const QString refusal = ContinuationRefusal(FSheetName); !refusal.isEmpty())
                    throw EWriteError(refusal);
            ContinueSheet();
        } else {
            ReplaceSheet();
        }
    } while (FAppending && FCurrentRow >= FRecordLimit);
    SelectSheet();
}

// A worksheet name holds 31 characters: the base gives way, never the counter.
QString TExcelWriter::ContinuationName(int counter) const {
    const QString suffix = QLatin1Char('_') + QString::number(counter);
    return FBaseSheetName.left(MaxSheetName - suffix.size()) + suffix;
}

// The counter of a continuation's name (letter case aside); 0 for another name.
int TExcelWriter::ContinuationCounter(const QString& name) const {
    const qsizetype at = name.lastIndexOf(QLatin1Char('_'));
    if (at < 0 || at + 1 >= name.size() || name[at + 1] == QLatin1Char('0'))
        return 0;
    bool ok = false;
    const int counter = QStringView(name).mid(at + 1).toInt(&ok);
    if (!ok || counter < 2 || name.mid(at + 1) != QString::number(counter))
        return 0;
    return ContinuationName(counter).compare(name, Qt::CaseInsensitive) == 0 ? counter : 0;
}

QString TExcelWriter::ContinuationRefusal(const QString& name) {
    const QStringList header = Trimmed(SheetHeaderRow(name));
    if (!header.isEmpty() && (header == FBaseHeader || header == Trimmed(FColumnNames)))
        return {};
    return QStringLiteral(
               "The sheet \"%1\" in %2 has the name of a continuation of the sheet \"%3\" but does not "
               "hold its header row; rename that sheet or choose another sheet name")
        .arg(name, FExpandedFileName, FBaseSheetName);
}

// Before anything is written: the base sheet's header as the earlier run left it.
void TExcelWriter::TakeOldContinuations() {
    FBaseHeader = Trimmed(SheetHeaderRow(FBaseSheetName));
    for (const QString& name : SheetNamesOfAnyKind()) {
        const int counter = ContinuationCounter(name);
        if (counter == 0)
            continue;
        if (const QString refusal = ContinuationRefusal(name); !refusal.isEmpty())
            throw Exception(refusal);
        FOldContinuations.emplace_back(counter, name);
    }
}

void TExcelWriter::RemoveOldContinuations() {
    for (const auto& [counter, name] : FOldContinuations) {
        if (counter <= FSheetCounter)
            continue;
        DeleteSheet(name);
        LogToRun(llInfo, FExpandedFileName + QStringLiteral(": the sheet \"") + name +
                             QStringLiteral("\", which an earlier run continued \"") + FBaseSheetName +
                             QStringLiteral("\" in, is removed: this run's records end before it"));
    }
    FOldContinuations.clear();
}

void TExcelWriter::MatchSheetHeader(const QStringList& header) {
    FSheetColumns.clear();
    const QStringList names = Trimmed(FColumnNames);
    const QStringList held = Trimmed(header);
    if (held == names)
        return;
    QStringList sortedNames = names, sortedHeld = held;
    sortedNames.sort();
    sortedHeld.sort();
    if (sortedNames == sortedHeld) {
        // The n-th column of a name goes under the n-th cell of that name.
        QHash<QString, QList<int>> cells;
        for (int c = 0; c < held.size(); ++c)
            cells[held[c]].append(c);
        QHash<QString, int> taken;
        for (const QString& name : names)
            FSheetColumns.push_back(cells.value(name).value(taken[name]++));
        LogToRun(llInfo, FExpandedFileName + QStringLiteral(": the first row of the sheet \"") + FSheetName +
                             QStringLiteral("\" holds the columns' names in another order: each value goes under its "
                                            "name"));
        return;
    }
    for (int i = 0; i < names.size(); ++i) {
        const QString there = held.value(i);
        if (there == names[i])
            continue;
        const QString under = there.isEmpty() ? QStringLiteral("no name") : QLatin1Char('"') + there + QLatin1Char('"');
        LogWorkbookWarning(FExpandedFileName,
                           QStringLiteral("%1 is appended under %2 in the first row of the sheet \"%3\"")
                               .arg(ColumnText(i, names[i]), under, FSheetName));
    }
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
    RemoveOldContinuations();
    SaveWorkbook();
}
