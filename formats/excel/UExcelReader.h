#pragma once
#include <QList>
#include <functional>
#include <memory>

#include "framework/engine/UFileReader.h"

class TDirectExcelObject;
class TExcelObject;
class TNativeExcelObject;

// The record reader of the Excel source: one sheet of a workbook, or all its
// sheets ("ALL", any case) one after another, as rows. With the header flag
// the first row of each sheet holds the field names. Reads through a workbook
// access object that subclasses supply.
// Whether the file's first bytes are those of a workbook this source reads: a
// compound file (.xls), a zip package (.xlsx, .xlsm, .xlsb) or a BIFF2 to BIFF4
// stream. A file that is none (a text file picked by mistake) is told apart
// before it is read.
bool IsWorkbookFile(const QString& fileName);

class TExcelReader : public TFileReader {
    QUORLANE_CLASS(TExcelReader)
public:
    ~TExcelReader() override;

    QString GetPositionText() override;
    void Open() override;
    void Close() override;
    void GotoIndex(int index) override;
    bool HasMore() override;
    bool IsTotalEstimated() override;
    void Next() override;
    int GetTotalRows() override { return FDataRows; }
    QString GetDescriptionText() override;
    bool WantsPreviewLog() override { return false; }
    bool WantsLineCount() override { return false; }
    QString ColumnValueNoFileName(int index) override;
    QStringList GetExtraValues() override;
    bool SetExactNumbers(bool exact) override;
    virtual void OpenWorkbook(const QString& fileName);
    // The workbook opened for reading its records; by default OpenWorkbook.
    virtual void OpenForRecords(const QString& fileName) { OpenWorkbook(fileName); }

    // [Excel] MaxEmptyCells of config.ini: the empty cells a sheet may add to
    // the output beyond the cells it stores (default 50,000,000).
    static qint64 MaxEmptyCells();
    // Whether a sheet name is "ALL", which stands for every sheet (any case).
    static bool IsAll(const QString& name);
    // "No Sheet "<name>" in <file>": a chosen sheet that the workbook lacks.
    static QString NoSheetText(const QString& name, const QString& fileName);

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
    // The password tried first on an encrypted workbook.
    void SetPassword(const QString& password) { FPassword = password; }
    const QString& Password() const { return FPassword; }
    // Asked for another password when the one given does not open the file;
    // false when there is none to give (the read then fails naming the file).
    std::function<bool(const QString& fileName, QString& password)> OnPassword;

protected:
    TExcelObject* FExcel = nullptr;  // the access in use; owned by the subclass
    bool FExactNumbers = false;

private:
    int HeaderRows() const;
    int HeaderOffset() const;
    int PositionRow() const;
    void MoveOn();
    void MapSheetColumns();
    void CheckEmptyCells() const;
    int SheetColumn(int index) const;

    QString FSheetName;
    QString FPassword;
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
// The records of one sheet of an .xls or .xlsx workbook are read without the
// cell store (TDirectExcelObject) unless the workbook is held already, is
// read whole ("ALL") or [Excel] DirectRead=0 is set.
class TAdaptiveExcelReader : public TExcelReader {
    QUORLANE_CLASS(TAdaptiveExcelReader)
public:
    TAdaptiveExcelReader();
    ~TAdaptiveExcelReader() override;
    void OpenWorkbook(const QString& fileName) override;
    void OpenForRecords(const QString& fileName) override;
    // Whether the records read last came through the direct access.
    bool ReadsDirect() const;

private:
    void PassPassword();

    std::unique_ptr<TExcelObject> FAdo;
    std::unique_ptr<TNativeExcelObject> FNative;
    std::unique_ptr<TDirectExcelObject> FDirect;
};
