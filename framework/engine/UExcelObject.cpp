/*
 * Opens a workbook and gathers row counts and first rows keyed by sheet name, from which the
 * questions about the current sheet are answered. A lookup goes from SheetIndex through
 * FSheetNames to a name, then to the table, so positions refer to the list left after skipping.
 */
#include "framework/engine/UExcelObject.h"

#include "common/src/base/UException.h"

void TExcelObject::OpenFile(const QString& fileName) {
    FRowCounts.clear();
    FFirstRows.clear();
    FSheetNames.clear();
    FTotalRows = 0;
    SheetIndex = 0;
    // Set before Open, which finds the workbook's name here.
    FFileName = fileName;
    Open();
    GatherSheetInfo();
}

void TExcelObject::GatherSheetInfo() {
    ListSheets();
    FilterSheetNames();
    try {
        for (int i = 0; i < FSheetNames.size(); ++i) {
            // The tables are keyed by name, so a second sheet of the same name would overwrite the
            // first one's count.
            if (FRowCounts.contains(FSheetNames[i]))
                throw Exception(QStringLiteral("Duplicate sheet name \"") + FSheetNames[i] +
                                QStringLiteral("\" in Excel file: ") + FFileName);
            FRowCounts.insert(FSheetNames[i], RowCount(i));
        }
        for (int i = 0; i < FSheetNames.size(); ++i)
            FFirstRows.insert(FSheetNames[i], FirstRow(i));
    } catch (...) {
        // No half-filled tables remain after a failure; FTotalRows is still the 0 set by OpenFile.
        FRowCounts.clear();
        FFirstRows.clear();
        FSheetNames.clear();
        throw;
    }
    // Runs backwards because a removal shifts the later positions: dropping sheet 1 of 3 leaves
    // position 0 still to be checked where it was.
    for (int i = int(FSheetNames.size()) - 1; i >= 0; --i)
        if (SkipSheet(i))
            FSheetNames.removeAt(i);
    FTotalRows = 0;
    for (const QString& name : FSheetNames)
        FTotalRows += FRowCounts.value(name);
}

QString TExcelObject::NameAt(int position) const {
    if (position < 0 || position >= FSheetNames.size())
        throw Exception(QStringLiteral("Sheet index out of range: ") + QString::number(position) +
                        QStringLiteral(", Sheets: ") + QString::number(FSheetNames.size()));
    return FSheetNames[position];
}

QString TExcelObject::GetCurrentSheetName() const { return NameAt(SheetIndex); }

const QStringList& TExcelObject::GetCurrentFirstRow() const {
    const QString name = NameAt(SheetIndex);
    auto it = FFirstRows.constFind(name);
    if (it == FFirstRows.constEnd())
        throw Exception(QStringLiteral("No first row of sheet: ") + name);
    return *it;
}

int TExcelObject::GetCurrentRowCount() const {
    const QString name = NameAt(SheetIndex);
    auto it = FRowCounts.constFind(name);
    if (it == FRowCounts.constEnd())
        throw Exception(QStringLiteral("No row count of sheet: ") + name);
    return *it;
}

// Compares endings alone: "orderId" makes the row a header, "Id number" does not.
bool TExcelObject::GuessHasHeader() const {
    for (const QString& value : GetCurrentFirstRow()) {
        const QString upper = value.toUpper();
        if (upper.endsWith(QLatin1String("ID")) || upper.endsWith(QLatin1String("NAME")) ||
            upper.endsWith(QLatin1String("DATE")))
            return true;
    }
    return false;
}
