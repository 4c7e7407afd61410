#pragma once
#include <QList>
#include <QString>

#include "framework/engine/UFileWriter.h"

// The Excel destination's logic apart from the workbook library: backup of an
// existing file, the .xls column limit, rows per sheet, a fresh workbook or a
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
    void Write() override;

    // Keeps the first 28 characters, so that "_" and a counter fit in 31.
    void SetSheetName(const QString& name);
    void SetRecordLimit(int limit) { FRecordLimit = limit; }
    void SetSaveType(const QString& saveType) { FSaveType = saveType; }
    // The existing destination copied to its name with ".bak" appended; an
    // older backup is replaced only by a complete new one. With replace the
    // work starts a fresh workbook that is saved over the destination at the end.
    void BackupExistingFile(bool replace);

    int RecordLimit() const { return FRecordLimit; }
    const QString& CurrentSheetName() const { return FSheetName; }

protected:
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
    virtual void EndRow() = 0;
    virtual void OpenWorkbook() = 0;
    virtual void SaveWorkbook() = 0;

    // True when the work starts a fresh workbook (no destination, or replaced).
    bool IsNewFile() const { return FNewFile; }

    bool FTypedColumns = false;
    QString FSheetName;
    int FCurrentRow = 0;

private:
    void StartNextSheet();

    QList<QString> FRow;
    QList<bool> FRowSet;

    bool FPendingSheet = false;
    bool FNewFile = false;
    bool FReplaceFile = false;
    bool FAppending = false;
    QString FBaseSheetName;
    int FSheetCounter = 1;
    int FRecordLimit = 0;
    QString FSaveType;
};
