#pragma once
#include <memory>

#include "framework/engine/UExcelObject.h"

class TXLSBSheet;
class TXLSBWorkbook;

// The connection text a workbook database provider would be given for a file:
// the workbook kind by the extension (any case), no header row, mixed columns as text.
QString BuildAdoExcelConnectionString(const QString& fileName);

// Workbook access of the kind a workbook database provider gives, in which
// every worksheet is a table named after the sheet with "$" appended. The
// workbooks it reads are binary workbooks (.xlsb); any other file fails with
// the reason, ". Excel file: " and the file name.
//
// Every cell reads as text, whatever the other cells of its column hold (the
// mixed-columns-as-text mode): strings as they are, booleans TRUE/FALSE,
// errors as their text (#DIV/0!), numbers in the shortest text that reads
// back as the same number, and numbers under a date or time format as the
// format shows them (the short date, long time and date-time formats in the
// fixed forms yyyy-mm-dd, hh:mm:ss and yyyy-mm-dd hh:mm:ss). The first row is
// data like any other; rows run from the sheet's first row to its last used
// one, columns from A to the last used one.
class TAdoExcelObject : public TExcelObject {
    QUORLANE_CLASS(TAdoExcelObject)
public:
    TAdoExcelObject();
    ~TAdoExcelObject() override;

    void Open() override;
    bool SkipSheet(int position) override;
    void ListSheets() override;
    void FilterSheetNames() override;
    int RowCount(int position) override;
    QStringList FirstRow(int position) override;
    void SelectSheet(int position) override;
    void Reopen() override {}
    void Close() override {}
    QVariant CellVariant(int row, int column) override;
    QString CellText(int row, int column) override;
    QString CellValue(int row, int column) override { return CellText(row, column); }

private:
    int WorkbookSheet(int position) const;
    const TXLSBSheet& Current();

    std::unique_ptr<TXLSBWorkbook> FBook;
    const TXLSBSheet* FCurrent = nullptr;  // of SheetIndex, found at first use
};
