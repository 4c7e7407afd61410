/*
 * Reads Excel workbooks through TXLSComponent5 and serves their sheets and cells by list position.
 * Open reads FFileName and stamps the file, ListSheets fills FSheetNames, and after that Sheet
 * turns a position into a name and the name into a worksheet. The cell methods go through Current,
 * so they depend on the SheetIndex that SelectSheet set. Holds compares the stamp with the file on
 * disk to tell whether the workbook read last still matches it.
 */
#include "formats/excel/UNativeExcelObject.h"

#include <QFileInfo>

#include "common/src/base/UException.h"
#include "framework/core/ULog.h"
#include "framework/core/URunLog.h"
#include "framework/core/UWorkProgress.h"
#include "spreadsheet/excel/XLSComponent5.h"

bool IsXlsxFileName(const QString& fileName) {
    const QString ext = QFileInfo(fileName).suffix().toLower();
    return ext == QLatin1String("xlsx") || ext == QLatin1String("xlsb") || ext == QLatin1String("xlsm");
}

void LogWorkbookWarning(const QString& fileName, const QString& text) {
    const QString message = fileName + QStringLiteral(": ") + text;
    LogToRun(llWarn, message);
}

void BindPassword(TXLSComponent5& component, const QString& fileName, const QString& password,
                  const std::function<bool(const QString&, QString&)>& ask) {
    component.Password = password;
    component.OnPassword = nullptr;
    // The lambda holds copies of the file name and the question, since the component calls it
    // after this function has returned.
    if (ask)
        component.OnPassword = [fileName, ask](TXLSComponent5&, QString& answer) {
            // A question that gives no password hands back an empty answer, even if ask had
            // already put text in it.
            if (!ask(fileName, answer))
                answer.clear();
        };
}

TNativeExcelObject::TNativeExcelObject() : FComponent(std::make_unique<TXLSComponent5>()) {}

TNativeExcelObject::~TNativeExcelObject() = default;

TNativeExcelObject::TStamp TNativeExcelObject::StampOf(const QString& fileName) {
    const QFileInfo info(fileName);
    // A missing file keeps the default Size of -1, which Holds rejects, so two missing files never
    // count as a match.
    if (!info.exists())
        return {};
    return {info.absoluteFilePath(), info.size(), info.lastModified(), info.metadataChangeTime()};
}

bool TNativeExcelObject::Holds(const QString& fileName) const {
    return FStamp.Size >= 0 && !FSheetNames.isEmpty() && StampOf(fileName) == FStamp;
}

void TNativeExcelObject::Open() {
    FStamp = {};
    FStoredCells.clear();
    try {
        // Taken before the read but kept only after it succeeds: a file changed during the read no
        // longer matches, and a failed read leaves the empty stamp.
        const TStamp stamp = StampOf(FFileName);
        FComponent->SetFilename(FFileName);
        // What the workbook reader skips or changes goes to the run log.
        FComponent->OnWarning = [file = FFileName](int, const QString& text) { LogWorkbookWarning(file, text); };
        ++FReads;
        BindPassword(*FComponent, FFileName, Password, OnPassword);
        FComponent->OnReadProgress = [](double done) {
            TWorkProgress::Report(QStringLiteral("Reading workbook"), done);
        };
        FComponent->Read();
        FStamp = stamp;
    } catch (const EAbort&) {
        // An abort passes through unchanged instead of being reported as an unreadable file.
        throw;
    } catch (const std::exception& e) {
        throw Exception(QStringLiteral("Can not read file \"") + FFileName + QStringLiteral("\" as Excel file: ") +
                        QString::fromUtf8(e.what()));
    }
}

void TNativeExcelObject::ListSheets() {
    for (int i = 0; i < FComponent->GetCount(); ++i)
        FSheetNames.append(FComponent->GetItems(i).GetName());
}

bool TNativeExcelObject::SkipSheet(int position) { return RowCounts().value(FSheetNames.value(position)) == 0; }

// Before skipping, list positions are worksheet positions; afterwards names lead.
TXLSWorksheet& TNativeExcelObject::Sheet(int position) {
    if (position < 0 || position >= FSheetNames.size())
        throw Exception(QStringLiteral("Sheet index out of range: ") + QString::number(position));
    TXLSWorksheet* ws = FComponent->Find(FSheetNames[position]);
    if (!ws)
        throw Exception(QStringLiteral("No sheet \"") + FSheetNames[position] + QStringLiteral("\" in ") + FFileName);
    return *ws;
}

TXLSWorksheet& TNativeExcelObject::Current() { return Sheet(SheetIndex); }

int TNativeExcelObject::RowCount(int position) {
    TXLSWorksheet& ws = Sheet(position);
    // Until this has run for a sheet, StoredCellCount gives -1 for it.
    FStoredCells.insert(FSheetNames[position], ws.CalcDimensions());
    // The last row counts from 0: 9 means 10 rows, and a negative one means none.
    return ws.GetLastRow() < 0 ? 0 : ws.GetLastRow() + 1;
}

QStringList TNativeExcelObject::FirstRow(int position) {
    TXLSWorksheet& ws = Sheet(position);
    QStringList row;
    for (int c = 0; c <= ws.GetLastCol(); ++c)
        row.append(ws.GetAsString(c, 0));
    return row;
}

// Callers count rows and columns from 1, the worksheet from 0 and with the column first: row 2,
// column 3 is read as (2, 1).
QVariant TNativeExcelObject::CellVariant(int row, int column) { return Current().GetAsVariant(column - 1, row - 1); }

QString TNativeExcelObject::CellText(int row, int column) { return Current().GetAsString(column - 1, row - 1); }

QString TNativeExcelObject::CellValue(int row, int column) {
    QString text = Current().GetAsFmtString(column - 1, row - 1);
    if (FExactNumbers) {
        const QVariant v = Current().GetAsVariant(column - 1, row - 1);
        // Only a double shown just as the general format shows it gets its exact digits; a text
        // shaped by another number format, such as a date or fixed decimals, stays as displayed.
        if (v.typeId() == QMetaType::Double && text == XLSGeneralNumber(v.toDouble()))
            return XLSExactGeneralNumber(v.toDouble());
    }
    return text;
}
