#pragma once
// Writes the workbook model as a BIFF8 record stream: the kept record lists
// walked in order, the groups behind their placeholders generated from the
// model (formats, sheet list, shared strings, columns, rows and cells, views).
#include "spreadsheet/xls/BIFF5.h"
#include "spreadsheet/xls/BIFF_DirectCells5.h"
#include "spreadsheet/xls/BIFF_WriteHelpers5.h"

#include <QHash>
#include <memory>
#include <vector>

class TXLSWriteII {
public:
    explicit TXLSWriteII(TBIFF5& root);
    // The compound file image.
    QByteArray Write();

private:
    void WriteGlobals();
    void WriteFormatting();
    void WriteNames();
    void WriteSheet(int index);
    void WriteCells(TXc12DataWorksheet& ws);
    void WriteColumns(TXc12DataWorksheet& ws);
    void WriteSheetObjects(TXc12DataWorksheet& ws, int index);
    void WritePageBreaks(TXc12DataWorksheet& ws);
    // Records kept from the file (drawings, notes, charts), chart references made the written file's.
    void WriteKept(const TBaseRecordStorage& records);
    // A held formula's sheet and name references made the written file's; raises when one is gone.
    // The model's sheet and name references of the tokens become the written file's;
    // raises when one has no place in the file. Extra is the data that follows the tokens.
    void FormulaToFile(QByteArray& tokens, const QByteArray& extra = QByteArray());
    void WriteValidations(TSheet& sheet);
    // FILTERMODE, AUTOFILTERINFO and AUTOFILTER of the model's filter.
    void WriteAutoFilter(TXc12DataWorksheet& ws);
    void Warn(const QString& message);
    int FileXF(int modelXF) const;
    void CollectStrings();
    // A formula cell held as tokens: its FORMULA record, the ARRAY or TABLE
    // record of its group and the STRING record of a text result. False for a
    // formula held as text, which is written as its value.
    bool WriteFormula(TXLSCellMMU& cells, const TXLSCellItem& item, int row, int col, int xf, QByteArray& out);
    // The file's reference index of a held one (-1 when it points nowhere).
    int FileSheetRef(int held) const;
    bool FAnyFormula = false;
    QString FSheetName;           // of the cells being written
    std::vector<int> FNameIndex;  // model name position -> 1-based NAME written, 0 when not written

    TBIFF5& FRoot;
    TXc12Manager& FManager;
    TXLSStream FStream;
    THelperWriteSST FSST{FStream};
    std::vector<int> FModelToFileSST;  // model SST position -> file index, -1 while unseen
    TBoundsheetList FBoundsheets;
    std::vector<int> FXFMap;  // model XF -> file XF
    // The sheet's INDEX: where it stands, and what it points at.
    qint64 FIndexAt = -1;
    qint64 FDefColWidthAt = 0;
    int FFirstRow = 0, FRowEnd = 0;
    std::vector<uint32_t> FDbCells;
    void WriteIndex(TXc12DataWorksheet& ws);
    // Direct write: the sheets' cells pulled from the write-cell event before
    // the globals are written, as cell records of rows that hold a cell, or
    // made ahead by the root's owner (TBIFF5::SetDirectCells).
    std::unique_ptr<TBiffDirectCells> FMadeCells;
    TBiffSheetCells FDirectCells;                // of the sheet being written
    std::vector<TBiffSheetCells> FPulledSheets;  // by sheet index
    std::vector<bool> FDirectSheets;             // by sheet index: its cells are not the store's
    bool FDirectSheet = false;
    bool IsDirectSheet(int index) const { return size_t(index) < FDirectSheets.size() && FDirectSheets[size_t(index)]; }
    void PullDirectRows(TXc12DataWorksheet& ws, TBiffSheetCells& sheet);
    void WriteDirectCells();
    void PatchIndex();
    // Rows walked twice (strings, then cells) and strings written, counted for
    // the manager's progress.
    int FProgressTotal = 0;
    int FProgressDone = 0;
    void StepProgress();
};
