#pragma once
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>

#include "common/src/base/UObject.h"

// Workbook access for the Excel source, whatever reads the workbook
// underneath: opens a file, lists its sheets with their row counts and first
// rows, drops the sheets not worth reading, and reads the cells of one current
// sheet. Sheet positions are 0-based positions in SheetNames; rows and columns
// of cells are 1-based.
class TExcelObject : public TObject {
    QUORLANE_CLASS(TExcelObject)
public:
    TExcelObject() = default;

    // Opens the workbook and gathers its sheet tables; anything known about
    // an earlier file is forgotten first (the tables stay empty when Open raises).
    void OpenFile(const QString& fileName);
    void SelectNextSheet() { SelectSheet(SheetIndex + 1); }
    QString GetCurrentSheetName() const;
    const QStringList& GetCurrentFirstRow() const;  // owned by the table
    int GetCurrentRowCount() const;
    // True when a value of the current sheet's first row, upper-cased, ends
    // with "ID", "NAME" or "DATE".
    bool GuessHasHeader() const;

    const QString& FileName() const { return FFileName; }
    int CurrentSheetIndex() const { return SheetIndex; }
    const QStringList& SheetNames() const { return FSheetNames; }
    int TotalRows() const { return FTotalRows; }
    const QHash<QString, int>& RowCounts() const { return FRowCounts; }
    const QHash<QString, QStringList>& FirstRows() const { return FFirstRows; }

    virtual void Open() = 0;  // opens the workbook named by FileName; raises on failure
    virtual bool SkipSheet(int position) = 0;
    virtual void ListSheets() = 0;  // appends to FSheetNames, in workbook order
    virtual void FilterSheetNames() {}
    virtual int RowCount(int position) = 0;
    virtual QStringList FirstRow(int position) = 0;
    virtual void SelectSheet(int position) = 0;  // stores the position in SheetIndex
    virtual void Reopen() = 0;
    virtual void Close() = 0;
    virtual QVariant CellVariant(int row, int column) = 0;
    virtual QString CellText(int row, int column) = 0;
    virtual QString CellValue(int row, int column) = 0;
    // CellValue gives a number of the General format with every digit its
    // double needs, not the fifteen a sheet shows.
    void SetExactNumbers(bool exact) { FExactNumbers = exact; }
    // True when the current sheet holds no value in this row or after it. An
    // access whose row counts are exact answers false; one that took a
    // sheet's extent from what the file declares finds out as it reads.
    virtual bool EndsBefore(int row) {
        Q_UNUSED(row);
        return false;
    }
    // True when the current sheet's row count is the one its file declares:
    // the sheet may hold rows past it, read until EndsBefore says it ends.
    virtual bool RowCountDeclared() { return false; }
    // The cells holding a value in a listed sheet; -1 where the access can not tell.
    virtual qint64 StoredCellCount(const QString& sheetName) const {
        Q_UNUSED(sheetName);
        return -1;
    }

protected:
    bool FExactNumbers = false;
    QString FFileName;
    int SheetIndex = 0;
    QStringList FSheetNames;

private:
    void GatherSheetInfo();
    QString NameAt(int position) const;

    int FTotalRows = 0;
    QHash<QString, int> FRowCounts;          // every listed sheet, skipped ones included
    QHash<QString, QStringList> FFirstRows;  // keys compare exactly
};
