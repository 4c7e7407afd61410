#include "formats/excel/UDirectExcelWriter.h"

#include <QFileInfo>
#include <QLocale>

#include "common/src/base/UException.h"
#include "formats/excel/UNativeExcelObject.h"
#include "framework/core/UDBUtil.h"
#include "framework/core/UWorkProgress.h"
#include "spreadsheet/excel/XLSComponent5.h"

namespace {
constexpr int MaxCellText = 32767;
}  // namespace

TDirectExcelWriter::TDirectExcelWriter() = default;

TDirectExcelWriter::~TDirectExcelWriter() = default;

void TDirectExcelWriter::CancelWork() { FWorkbook.reset(); }

void TDirectExcelWriter::OpenWorkbook() {
    if (QFileInfo(FExpandedFileName).suffix().compare(QLatin1String("xlsb"), Qt::CaseInsensitive) == 0)
        throw Exception(QStringLiteral("Excel binary (.xlsb) workbooks can not be written; save as .xlsx or .xls: ") +
                        FExpandedFileName);
    FWorkbook = std::make_unique<TXLSComponent5>();
    FWorkbook->SetFilename(FExpandedFileName);
    FWorkbook->SetVersion(IsXlsxFileName(FExpandedFileName) ? xvExcel2007 : xvExcel97);
    if (!IsNewFile())
        FWorkbook->Read();
}

void TDirectExcelWriter::SaveWorkbook() {
    if (!FWorkbook)
        return;
    FWorkbook->OnSaveProgress = [](double done) { TWorkProgress::Report(QStringLiteral("Saving workbook"), done); };
    FWorkbook->Write();
    FWorkbook.reset();
}

void TDirectExcelWriter::RefreshSheetNames() {
    FSheetNames.clear();
    for (int i = 0; i < FWorkbook->GetCount(); ++i)
        FSheetNames.append(FWorkbook->Items(i).Name());
}

int TDirectExcelWriter::IndexOfSheet(const QString& name) const {
    for (int i = 0; i < FSheetNames.size(); ++i)
        if (FSheetNames[i].compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

void TDirectExcelWriter::DeleteAllSheets() {
    for (int i = FWorkbook->GetCount() - 1; i >= 0; --i)
        FWorkbook->Delete(i, 1);
    FSheetNames.clear();
}

void TDirectExcelWriter::DeleteSheetIfExists() {
    RefreshSheetNames();
    const int i = IndexOfSheet(FSheetName);
    if (i >= 0) {
        FWorkbook->Delete(i, 1);
        RefreshSheetNames();
    }
}

// The new sheet takes the place of the last one, which moves behind it.
void TDirectExcelWriter::AddSheet() {
    RefreshSheetNames();
    const int index = std::max(0, FWorkbook->GetCount() - 1);
    FWorkbook->Insert(index, 1);
    FWorkbook->Items(index).SetName(FSheetName);
    RefreshSheetNames();
    FCurrentRow = 0;
}

void TDirectExcelWriter::ContinueSheet() {
    RefreshSheetNames();
    // Counted from the cells themselves: a stale stored area must not let new
    // rows overwrite old ones.
    if (TXLSWorksheet* ws = FWorkbook->Find(FSheetName)) {
        ws->RecalcDimension();
        FCurrentRow = std::max(0, ws->GetLastRow() + 1);
    }
    else
        AddSheet();
}

void TDirectExcelWriter::SelectSheet() {
    FSheetIndex = IndexOfSheet(FSheetName);
    if (FSheetIndex < 0)
        throw Exception(QStringLiteral("No sheet \"") + FSheetName + QStringLiteral("\" in ") + FExpandedFileName);
    if (FCurrentRow == 0) {
        TXLSWorksheet& ws = FWorkbook->Items(FSheetIndex);
        for (int i = 0; i < FColumnNames.size(); ++i)
            ws.SetAsString(i, 0, FColumnNames[i].left(MaxCellText));
        FCurrentRow = 1;
    }
}

// Numbers go into numeric columns as numbers (locale-free); text that does not
// parse is kept as a text cell; an empty value leaves the cell empty.
void TDirectExcelWriter::WriteCell(int columnIndex, const QString& text) {
    TXLSWorksheet& ws = FWorkbook->Items(FSheetIndex);
    if (FTypedColumns && IsNumericFieldType(SourceFieldType(columnIndex))) {
        bool ok = false;
        const double v = QLocale::c().toDouble(text.trimmed(), &ok);
        if (ok) {
            ws.SetAsFloat(columnIndex, FCurrentRow, v);
            return;
        }
        if (text.trimmed().isEmpty())
            return;
    }
    ws.SetAsString(columnIndex, FCurrentRow, text.left(MaxCellText));
}
