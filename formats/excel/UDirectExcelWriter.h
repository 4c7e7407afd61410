#pragma once
#include <QHash>
#include <QStringList>
#include <QTemporaryFile>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "formats/excel/UExcelWriter.h"
#include "framework/engine/UEncodedRecords.h"
#include "spreadsheet/xls/BIFF_ByteText5.h"
#include "spreadsheet/xls/BIFF_DirectCells5.h"

class TXLSComponent5;

// The Excel writer over the program's own workbook component: an existing
// destination is read first, its other sheets stay, and the whole workbook is
// written back at the end. A new workbook keeps its rows in a temporary file
// instead of the cell store and streams them into the sheets when it is
// written; a new .xls workbook turns them into cell records at once, and
// takes records whose values the reader's threads read ahead.
class TDirectExcelWriter : public TExcelWriter, public TEncodedRecordSink {
    QUORLANE_CLASS(TDirectExcelWriter)
public:
    TDirectExcelWriter();
    ~TDirectExcelWriter() override;
    void CancelWork() override;
    std::shared_ptr<const TUtf8RecordEncoder> Utf8RecordEncoder(int columnCount) const override;
    void WriteEncodedRecords(const char* data, qsizetype size) override;

protected:
    void ContinueSheet() override;
    void DeleteSheetIfExists() override;
    void AddSheet() override;
    void ReplaceSheet() override;
    void DeleteAllSheets() override;
    void SelectSheet() override;
    void WriteCell(int columnIndex, const QString& text) override;
    bool TakesUtf8() const override { return FBiffRow.has_value(); }
    void WriteCellUtf8(int columnIndex, QByteArrayView text) override;
    void EndRow() override;
    void OpenWorkbook() override;
    void SaveWorkbook() override;
    bool HasSheet(const QString& name) override;
    QStringList SheetNamesOfAnyKind() override;
    QStringList SheetHeaderRow(const QString& name) override;
    void DeleteSheet(const QString& name) override;
    int SheetRowLimit() const override;
    void CheckCellText(int columnIndex, const QString& text) override;

private:
    struct TSpillCell {
        int Col = 0;
        bool IsNumber = false;
        double Number = 0;
        QString Text;
    };
    // The rows of one streamed sheet: where they start in the spill file.
    struct TSpillSheet {
        qint64 Offset = 0;
        int Rows = 0;
        int FirstRow = 1 << 30, FirstCol = 1 << 30;
        int LastRow = -1, LastCol = -1;
    };
    void RefreshSheetNames();
    void SpillRow();
    void FlushSpill();
    [[noreturn]] void FailSpill();
    void BeginSpillSheet(const QString& name);
    void WriteDirect();
    void WriteBiffDirect();
    void PutCell(int col, bool isNumber, double number, const QString& text);
    int IndexOfSheet(const QString& name) const;
    // Why an Excel 5.0/95 cell can not hold the text ("has ... characters,
    // ..."); empty when it can.
    QString Biff5Refusal(const QString& text);

    std::unique_ptr<TXLSComponent5> FWorkbook;
    // The texts of an Excel 5.0/95 workbook, in its code page; none for another.
    std::unique_ptr<TBiffByteText> FBiff5Text;
    QStringList FSheetNames;
    int FSheetIndex = -1;

    bool FDirect = false;
    std::unique_ptr<QTemporaryFile> FSpill;
    QByteArray FSpillBuffer;
    qint64 FSpillSize = 0;
    QHash<QString, TSpillSheet> FSpillSheets;  // by lower-cased sheet name
    QString FSpillSheet;                       // the sheet rows go to
    std::vector<TSpillCell> FRowCells;

    // A new .xls workbook: the records of its sheets (by lower-cased name),
    // the strings they share, and the rows of the sheet being written.
    std::unique_ptr<TBiffDirectCells> FBiffCells;
    std::map<QString, std::unique_ptr<TBiffSheetCells>> FBiffSheets;
    std::optional<TBiffRowBuilder> FBiffRow;
    std::vector<char> FNumericColumns;  // by column: its values may become numbers
    char16_t FDecimalSeparator = u'.';  // of the numbers of numeric columns
};
