#pragma once
#include <QList>
#include <memory>

#include "framework/engine/UFileReader.h"

class TExcelObject;
class TNativeExcelObject;

// The record reader of the Excel source: one sheet of a workbook, or all its
// sheets ("ALL", any case) one after another, as rows. With the header flag
// the first row of each sheet holds the field names. Reads through a workbook
// access object that subclasses supply.
class TExcelReader : public TFileReader {
    QUORLANE_CLASS(TExcelReader)
public:
    ~TExcelReader() override;

    QString GetPositionText() override;
    void Open() override;
    void Close() override;
    void GotoIndex(int index) override;
    bool HasMore() override;
    void Next() override;
    int GetTotalRows() override { return FDataRows; }
    QString GetDescriptionText() override;
    bool WantsPreviewLog() override { return false; }
    bool WantsLineCount() override { return false; }
    QString ColumnValueNoFileName(int index) override;
    QStringList GetExtraValues() override;
    virtual void OpenWorkbook(const QString& fileName);

    // [Excel] MaxEmptyCells of config.ini: the empty cells a sheet may add to
    // the output beyond the cells it stores (default 50,000,000).
    static qint64 MaxEmptyCells();

    void SetSheetName(const QString& name) { FSheetName = name; }
    const QString& SheetName() const { return FSheetName; }
    bool AllSheets() const { return FAllSheets; }
    void SelectSheetByName(const QString& name);
    void SelectSheet(int index);
    bool HasSheet(const QString& name);
    void UseFirstSheet();
    bool GuessHasHeader() const;
    QStringList GetSheetNames() const;
    TExcelObject* ExcelObject() const { return FExcel; }

protected:
    TExcelObject* FExcel = nullptr; // the access in use; owned by the subclass

private:
    int HeaderRows() const;
    int HeaderOffset() const;
    int PositionRow() const;
    void MoveOn();
    void MapSheetColumns();
    void CheckEmptyCells() const;
    int SheetColumn(int index) const;

    QString FSheetName;
    bool FAllSheets = false;
    int FSheetIndex = 0;
    int FRawRows = 0;
    int FDataRows = 0;
    int FConsumed = 0;
    // All sheets with a header: per sheet, the sheet column of each column
    // (-1 where the sheet lacks it), matched by header name.
    QList<QList<int>> FSheetColumns;
};

// Opens every workbook with the native access first; a workbook it can not
// read (a binary workbook among others), or in which it finds no sheet with
// cells, goes once to the table-style access. When that fails too, its error
// is the one raised; the native error only reaches the log.
class TAdaptiveExcelReader : public TExcelReader {
    QUORLANE_CLASS(TAdaptiveExcelReader)
public:
    TAdaptiveExcelReader();
    ~TAdaptiveExcelReader() override;
    void OpenWorkbook(const QString& fileName) override;

private:
    std::unique_ptr<TExcelObject> FAdo;
    std::unique_ptr<TNativeExcelObject> FNative;
};
