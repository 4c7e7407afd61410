#pragma once
#include <utility>
#include <vector>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>

#include "framework/engine/UFileWriter.h"

class TFileReplacement;

// The Excel destination's logic apart from the workbook library: the lock of
// the destination, the .xls column limit, rows per sheet, a fresh workbook or a
// replaced or continued sheet, and continuation sheets ("Data_2", ...) once a
// sheet holds the record limit of rows (header included).
class TExcelWriter : public TFileWriter {
    QUORLANE_CLASS(TExcelWriter)
public:
    void BeforeWork() override;
    void AfterWork() override;
    void BeginRow() override;
    // Values are kept until Write, so a record refused for one value leaves
    // no cell of it behind. A value longer than a cell holds is refused.
    void SetValue(int columnIndex, const QString& value) override;
    // Taken as UTF-8 when the workbook writer takes such values (TakesUtf8)
    // and the value is surely short enough for a cell.
    bool SetValueUtf8(int columnIndex, QByteArrayView value) override;
    void Write() override;
    bool WantsExactNumbers() const override { return true; }
    void SetExactNumbers(bool exact) override { FExactNumbers = exact; }

    // Keeps the first 28 characters, so that "_" and a counter fit in 31; a
    // sheet of the existing destination is still found by the whole name.
    void SetSheetName(const QString& name);
    void SetRecordLimit(int limit) { FRecordLimit = limit; }
    void SetSaveType(const QString& saveType) { FSaveType = saveType; }
    // With replace the work starts a fresh workbook; else an existing
    // destination is read and extended. Either way it is kept as
    // "<destination>.bak" by the save (BackupExistingFile).
    void SetReplaceExistFile(bool replace) { FReplaceFile = replace; }

    int RecordLimit() const { return FRecordLimit; }
    const QString& CurrentSheetName() const { return FSheetName; }

protected:
    bool FExactNumbers = false;  // the source's numbers are doubles with every digit
    virtual void ContinueSheet() = 0;
    virtual void DeleteSheetIfExists() = 0;
    virtual void AddSheet() = 0;
    // The sheet of the current name written anew: by default deleted (when it
    // exists) and added again.
    virtual void ReplaceSheet() {
        DeleteSheetIfExists();
        AddSheet();
    }
    virtual void DeleteAllSheets() {}
    virtual void SelectSheet() = 0;
    virtual void WriteCell(int columnIndex, const QString& text) = 0;
    // Whether WriteCellUtf8 takes values (asked once the workbook is open).
    virtual bool TakesUtf8() const { return false; }
    virtual void WriteCellUtf8(int columnIndex, QByteArrayView text) {
        WriteCell(columnIndex, QString::fromUtf8(text));
    }
    virtual void EndRow() = 0;
    virtual void OpenWorkbook() = 0;
    virtual void SaveWorkbook() = 0;
    // Whether the opened workbook has a sheet of that name (any kind of sheet).
    virtual bool HasSheet(const QString& name) = 0;
    // The names of the opened workbook's sheets of every kind.
    virtual QStringList SheetNamesOfAnyKind() = 0;
    // The texts of the first row of the sheet of that name up to its last
    // value; none for a sheet that holds no cells.
    virtual QStringList SheetHeaderRow(const QString& name) = 0;
    // Removes the worksheet of that name.
    virtual void DeleteSheet(const QString& name) = 0;
    // The rows a sheet of the opened workbook holds: by default those of the
    // format the destination's name selects.
    virtual int SheetRowLimit() const;
    // Raises, naming the column, when a cell of the opened workbook can not
    // hold the text: by default one of more than 32,767 characters.
    virtual void CheckCellText(int columnIndex, const QString& text);
    // "The value of column <index> [<name>]", as messages about a value begin.
    QString ColumnValueText(int columnIndex) const;

    // The end of the save: the workbook written takes the destination's place
    // in one step, and a destination that exists is kept as
    // "<destination>.bak", an older backup giving way only then. A work that
    // fails before leaves the destination and its older backup as they were.
    void BackupExistingFile(TFileReplacement& written);

    // Appending below the first row of a sheet that holds the same names as
    // the columns in another order, each value goes under its name; where the
    // names differ, values go by position and each column whose name differs
    // is logged.
    void MatchSheetHeader(const QStringList& header);
    // The column of the sheet that the values of a column go into.
    int SheetColumn(int columnIndex) const {
        return size_t(columnIndex) < FSheetColumns.size() ? FSheetColumns[size_t(columnIndex)] : columnIndex;
    }

    // True when the work starts a fresh workbook (no destination, or replaced).
    bool IsNewFile() const { return FNewFile; }
    // Around the cells of a record written without SetValue and Write: the
    // next sheet started when the last is full, and the row ended and counted.
    void BeginRecordRow();
    void EndRecordRow();

    bool FTypedColumns = false;
    QString FSheetName;
    int FCurrentRow = 0;

private:
    void StartNextSheet();
    void GrowRow(int size);
    // The continuation sheets of the base sheet ("<base>_<n>", n from 2).
    QString ContinuationName(int counter) const;
    int ContinuationCounter(const QString& name) const;
    // Why the sheet of a continuation's name is not one, naming it: its first
    // row does not hold the base sheet's header row (as the workbook held it,
    // or as this run writes it). Empty for a continuation.
    QString ContinuationRefusal(const QString& name);
    // Replacing: every sheet of a continuation's name must be an earlier
    // run's continuation; those past this run's last sheet go at the end.
    void TakeOldContinuations();
    void RemoveOldContinuations();

    QList<QString> FRow;
    std::vector<char> FRowSet;
    // The values set as UTF-8: their bytes, valid until Write.
    std::vector<QByteArrayView> FRowUtf8;
    std::vector<char> FRowIsUtf8;
    bool FTakesUtf8 = false;

    bool FPendingSheet = false;
    bool FNewFile = false;
    bool FReplaceFile = false;
    bool FAppending = false;
    QString FBaseSheetName;
    QString FGivenSheetName;
    int FSheetCounter = 1;
    int FRecordLimit = 0;
    QString FSaveType;
    // The base sheet's first row as the workbook held it.
    QStringList FBaseHeader;
    // The continuation sheets an earlier run left: counter and name.
    std::vector<std::pair<int, QString>> FOldContinuations;
    // By column: the sheet's column its values go into; empty: the same.
    std::vector<int> FSheetColumns;
};
