#pragma once
#include <QDateTime>
#include <functional>
#include <memory>

#include "framework/engine/UExcelObject.h"

class TXLSComponent5;
class TXLSWorksheet;

// A warning of the workbook library about the file: in the debug log and in
// the run log of the command line.
void LogWorkbookWarning(const QString& fileName, const QString& text);

// Gives the component the password to try first on an encrypted workbook and
// the question for another one (asked with the file's name).
void BindPassword(TXLSComponent5& component, const QString& fileName, const QString& password,
                  const std::function<bool(const QString&, QString&)>& ask);

// Whether a file name's extension (any case) is .xlsx, .xlsb or .xlsm.
bool IsXlsxFileName(const QString& fileName);

// Workbook access over the program's own workbook component. A sheet without
// any non-blank cell has no rows and is not listed.
class TNativeExcelObject : public TExcelObject {
    QUORLANE_CLASS(TNativeExcelObject)
public:
    TNativeExcelObject();
    ~TNativeExcelObject() override;

    void Open() override;
    bool SkipSheet(int position) override;
    void ListSheets() override;
    int RowCount(int position) override;
    QStringList FirstRow(int position) override;
    void SelectSheet(int position) override { SheetIndex = position; }
    void Reopen() override {}
    void Close() override {}
    QVariant CellVariant(int row, int column) override;
    QString CellText(int row, int column) override;
    // The text as the cell's number format shows it.
    QString CellValue(int row, int column) override;
    qint64 StoredCellCount(const QString& sheetName) const override { return FStoredCells.value(sheetName, -1); }

    // The password tried first on an encrypted workbook, and what is asked for
    // another one when it fails (false: none to give).
    QString Password;
    std::function<bool(const QString& fileName, QString& password)> OnPassword;

    // True when the workbook read last is this file, unchanged since, with sheets listed.
    bool Holds(const QString& fileName) const;
    // How many times a workbook has been read.
    int Reads() const { return FReads; }

private:
    struct TStamp {
        QString Path;
        qint64 Size = -1;
        QDateTime Modified, Changed;
        bool operator==(const TStamp&) const = default;
    };
    static TStamp StampOf(const QString& fileName);

    TXLSWorksheet& Sheet(int position);
    TXLSWorksheet& Current();

    std::unique_ptr<TXLSComponent5> FComponent;
    TStamp FStamp;
    QHash<QString, qint64> FStoredCells;  // by sheet name, counted with the rows
    int FReads = 0;
};
