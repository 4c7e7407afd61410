#include "formats/excel/UDirectExcelWriter.h"

#include <QFileInfo>
#include <QLocale>
#include <cmath>

#include "common/src/base/UException.h"
#include "formats/excel/UNativeExcelObject.h"
#include "framework/core/UDBUtil.h"
#include "framework/core/ULog.h"
#include "framework/core/UWorkProgress.h"
#include "spreadsheet/excel/XLSComponent5.h"

namespace {
constexpr int MaxCellText = 32767;
// The digits a workbook number keeps.
constexpr int MaxSignificantDigits = 15;

bool IsAsciiDigit(QChar c) { return c >= u'0' && c <= u'9'; }

// True when the text, written as a number cell, reads back as the same text:
// an optional minus, an integer part without leading zeros, an optional
// fraction, and at most 15 significant digits. An exponent is taken only after
// a single nonzero digit ("1.5e-10", as numbers are printed), so codes like
// "12E3" stay texts. Grouped digits, a plus sign, "nan" and "inf" are texts.
bool ReadsBackAsNumber(const QString& text, double& value) {
    const qsizetype n = text.size();
    qsizetype i = 0;
    if (i < n && text[i] == u'-')
        ++i;
    const qsizetype intStart = i;
    while (i < n && IsAsciiDigit(text[i]))
        ++i;
    const qsizetype intDigits = i - intStart;
    if (intDigits == 0 || (intDigits > 1 && text[intStart] == u'0'))
        return false;
    qsizetype fracDigits = 0;
    if (i < n && text[i] == u'.') {
        ++i;
        const qsizetype fracStart = i;
        while (i < n && IsAsciiDigit(text[i]))
            ++i;
        fracDigits = i - fracStart;
        if (fracDigits == 0)
            return false;
    }
    if (i < n && (text[i] == u'e' || text[i] == u'E')) {
        if (intDigits != 1 || text[intStart] == u'0')
            return false;
        ++i;
        if (i < n && (text[i] == u'-' || text[i] == u'+'))
            ++i;
        const qsizetype expStart = i;
        while (i < n && IsAsciiDigit(text[i]))
            ++i;
        if (i == expStart || i - expStart > 3)
            return false;
    }
    if (i != n)
        return false;
    // Significant digits: all digits of the mantissa after its leading zeros.
    int significant = 0;
    bool started = false;
    for (qsizetype k = intStart; k < n && text[k] != u'e' && text[k] != u'E'; ++k) {
        if (!IsAsciiDigit(text[k]))
            continue;
        if (text[k] != u'0')
            started = true;
        if (started)
            ++significant;
    }
    if (significant > MaxSignificantDigits)
        return false;
    bool ok = false;
    value = QLocale::c().toDouble(text, &ok);
    // Out of range either way: too large becomes infinite, too small zero.
    if (!ok || !std::isfinite(value) || (value == 0 && started))
        return false;
    return true;
}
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
    FWorkbook->OnWarning = [this](int, const QString& text) { LogWorkbookWarning(FExpandedFileName, text); };
    if (IsNewFile())
        return;
    // The run names its source; a destination that can not be read is named here.
    try {
        FWorkbook->OnReadProgress = [](double done) {
            TWorkProgress::Report(QStringLiteral("Reading workbook"), done);
        };
        FWorkbook->Read();
    } catch (const EAbort&) {
        throw;
    } catch (const Exception& e) {
        throw Exception(QStringLiteral("Can not read the destination workbook \"") + FExpandedFileName +
                        QStringLiteral("\": ") + e.Message());
    }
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

// An existing sheet is written anew in its place, so that the references of
// formulas, defined names and print areas to it stay on it.
void TDirectExcelWriter::ReplaceSheet() {
    RefreshSheetNames();
    const int i = IndexOfSheet(FSheetName);
    if (i < 0) {
        AddSheet();
        return;
    }
    FWorkbook->Replace(i, FSheetName);
    RefreshSheetNames();
    FCurrentRow = 0;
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

// Numbers go into numeric columns as numbers (locale-free) when the cell reads
// back as the same text; any other value is kept as a text cell (leading
// zeros, long ids, "nan"); an empty value leaves the cell empty.
void TDirectExcelWriter::WriteCell(int columnIndex, const QString& text) {
    TXLSWorksheet& ws = FWorkbook->Items(FSheetIndex);
    if (FTypedColumns && IsNumericFieldType(SourceFieldType(columnIndex))) {
        const QString trimmed = text.trimmed();
        double v = 0;
        if (ReadsBackAsNumber(trimmed, v)) {
            ws.SetAsFloat(columnIndex, FCurrentRow, v);
            return;
        }
        if (trimmed.isEmpty())
            return;
    }
    ws.SetAsString(columnIndex, FCurrentRow, text.left(MaxCellText));
}
