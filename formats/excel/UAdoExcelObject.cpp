#include "formats/excel/UAdoExcelObject.h"

#include <QFileInfo>

#include "common/src/base/UException.h"
#include "framework/core/ULog.h"
#include "spreadsheet/xlsb/XLSBWorkbook.h"

QString BuildAdoExcelConnectionString(const QString& fileName) {
    const QString ext = QFileInfo(fileName).suffix().toLower();
    QString props;
    if (ext == QLatin1String("xlsx"))
        props = QStringLiteral("Excel 12.0 Xml");
    else if (ext == QLatin1String("xlsb"))
        props = QStringLiteral("Excel 12.0");
    else if (ext == QLatin1String("xlsm"))
        props = QStringLiteral("Excel 12.0 Macro");
    else
        props = QStringLiteral("Excel 8.0");
    return QStringLiteral("Provider=Microsoft.ACE.OLEDB.12.0;Data Source=") + fileName +
           QStringLiteral(";Extended Properties=\"") + props + QStringLiteral(";HDR=NO;IMEX=1\"");
}

TAdoExcelObject::TAdoExcelObject() : FBook(std::make_unique<TXLSBWorkbook>()) {}

TAdoExcelObject::~TAdoExcelObject() = default;

void TAdoExcelObject::Open() {
    FCurrent = nullptr;
    FBook->Clear();
    TLog::Global()->Debug(QStringLiteral("ConnectionString: ") + BuildAdoExcelConnectionString(FFileName));
    try {
        FBook->LoadFromFile(FFileName);
    } catch (const std::exception& e) {
        FBook->Clear();
        throw Exception(QString::fromUtf8(e.what()) + QStringLiteral(". Excel file: ") + FFileName);
    }
}

void TAdoExcelObject::ListSheets() {
    for (int i = 0; i < FBook->SheetCount(); ++i)
        FSheetNames.append(FBook->SheetInfo(i).Name + QLatin1Char('$'));
}

// "X$" and "X$_" (or "X" and "X$") name one sheet: the shorter stays.
void TAdoExcelObject::FilterSheetNames() {
    for (int i = int(FSheetNames.size()) - 1; i >= 0; --i) {
        const QString& name = FSheetNames[i];
        if ((name.endsWith(QLatin1Char('$')) || name.endsWith(QLatin1String("$_"))) &&
            FSheetNames.contains(name.left(name.size() - 1)))
            FSheetNames.removeAt(i);
    }
}

// A sheet without any cell is left out. (Small sheets narrower than the first
// one are kept: their rows are data.)
bool TAdoExcelObject::SkipSheet(int position) { return RowCounts().value(FSheetNames.value(position)) <= 0; }

// Sheet positions map to the workbook's sheets by name ("Name$").
int TAdoExcelObject::WorkbookSheet(int position) const {
    if (position < 0 || position >= FSheetNames.size())
        throw Exception(QStringLiteral("Sheet index out of range: ") + QString::number(position));
    QString name = FSheetNames[position];
    if (name.endsWith(QLatin1Char('$')))
        name.chop(1);
    for (int i = 0; i < FBook->SheetCount(); ++i)
        if (FBook->SheetInfo(i).Name == name)
            return i;
    throw Exception(QStringLiteral("No sheet \"") + FSheetNames[position] + QStringLiteral("\" in ") + FFileName);
}

int TAdoExcelObject::RowCount(int position) { return FBook->Sheet(WorkbookSheet(position)).LastRow() + 1; }

QStringList TAdoExcelObject::FirstRow(int position) {
    const TXLSBSheet& sheet = FBook->Sheet(WorkbookSheet(position));
    QStringList row;
    for (int c = 0; c <= sheet.LastCol(); ++c) {
        const TXLSBCell* cell = sheet.Find(0, c);
        row.append(cell ? FBook->CellText(sheet, *cell) : QString());
    }
    return row;
}

void TAdoExcelObject::SelectSheet(int position) {
    SheetIndex = position;
    FCurrent = nullptr;
}

const TXLSBSheet& TAdoExcelObject::Current() {
    if (!FCurrent)
        FCurrent = &FBook->Sheet(WorkbookSheet(SheetIndex));
    return *FCurrent;
}

QVariant TAdoExcelObject::CellVariant(int row, int column) {
    const TXLSBSheet& sheet = Current();
    const TXLSBCell* cell = sheet.Find(row - 1, column - 1);
    return cell ? FBook->CellVariant(sheet, *cell) : QVariant();
}

// The typed value as text: a missing cell is empty, a text is itself, and a
// number or truth value is written as the workbook shows it (dates by their format).
QString TAdoExcelObject::CellText(int row, int column) {
    const QVariant value = CellVariant(row, column);
    if (value.isNull() || value.typeId() == QMetaType::QString)
        return value.toString();
    const TXLSBSheet& sheet = Current();
    return FBook->CellText(sheet, *sheet.Find(row - 1, column - 1));
}
