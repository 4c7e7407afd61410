#pragma once
// Writes the workbook model as a BIFF8 record stream (or as the BIFF5 one of
// Excel 5.0/95 workbooks, stream "Book"): the kept record lists
// walked in order, the groups behind their placeholders generated from the
// model (formats, sheet list, shared strings, columns, rows and cells, views).
//
// The writer's files, by concern: the run of a whole write (BIFF_WriteII5),
// the workbook globals (BIFF_WriteIIGlobals5), defined names and their sheet
// references (BIFF_WriteIINames5), a sheet's records (BIFF_WriteIISheet5),
// its cells (BIFF_WriteIICells5), formulas and kept records that hold
// references (BIFF_WriteIIFormula5), and the objects of a sheet: view,
// merged cells, hyperlinks, filter (BIFF_WriteIIObjects5); and the forms
// of Excel 5.0/95 records where they differ (BIFF_WriteIIBiff5).
#include "spreadsheet/xls/BIFF5.h"
#include "spreadsheet/xls/BIFF_ByteText5.h"
#include "spreadsheet/xls/BIFF_DirectCells5.h"
#include "spreadsheet/xls/BIFF_FormulaBiff5.h"
#include "spreadsheet/xls/BIFF_WriteHelpers5.h"

#include <QHash>
#include <functional>
#include <memory>
#include <vector>

class TXLSWriteII {
public:
    // Version 5 writes an Excel 5.0/95 workbook, 6 an Excel 97-2003 one.
    TXLSWriteII(TBIFF5& root, int version);
    // The compound file image.
    QByteArray Write();

private:
    // One entry of a record list: what is written for it.
    using THandler = void (*)(TXLSWriteII& writer, const TBiffRecord& record);
    struct THandlerEntry {
        uint16_t Id;
        THandler Handler;
    };
    // The handler of an id in a table; none for a record written as stored.
    static THandler Find(const THandlerEntry* begin, const THandlerEntry* end, uint16_t id);
    // The stored record as it is, or nothing for a placeholder.
    void WriteStored(const TBiffRecord& r);
    // What a record of a list gets: its handler of the form written (own), else
    // of the table, else the record as stored.
    void WriteListed(const TBiffRecord& r, THandler own, const THandlerEntry* begin, const THandlerEntry* end);

    // The run.
    void PlanProgress();
    void ReserveStream();
    void BuildBoundsheets();
    // Whether the chart sheet (index of the kept chart sheets) stands before the sheet.
    bool ChartGoesBefore(int chart, int sheet);
    int ListedSheetState(const QString& name) const;
    void WriteSubstreams();
    // One BOUNDSHEET per entry of the sheet list, in the form of the version written.
    void WriteBoundsheet();
    // The position of a worksheet among all the sheets written.
    int FileTab(int sheet) const;
    void Encrypt();
    void CollectStrings();
    void CollectSheetStrings(TXLSCellMMU& cells);
    int AddSharedString(int position, const QString& text);

    // Workbook globals.
    void WriteGlobals();
    void WriteGlobalsBof();
    // A workbook setting in one word, from the model.
    static void WriteWorkbookWord(TXLSWriteII& w, const TBiffRecord& r);
    void WriteTabId(const TBiffRecord& r);
    void WriteWindow1(const TBiffRecord& r);
    void WriteFormatting();
    void WriteFonts();
    void ForEachFont(const std::function<void(const TXc12Font*)>& each);
    QByteArray FontBody(const TXc12Font* f) const;
    void WriteNumberFormats();
    // Each number format that the file gets: its id and code.
    void ForEachNumberFormat(const std::function<void(int, const QString&)>& each);
    // Where the model's cell formats go (FXFMap), and the XF records with the styles.
    bool FileXFLayout() const;
    void PlanCellFormats();
    void WriteCellFormats(THelperWriteXF& xfWriter);
    bool FFileXFs = false;         // the model's cell formats stand where the file had them
    std::vector<int> FStyleCells;  // model formats that are style formats of the file, in their cell copies' order
    void WriteStyles(THelperWriteXF& xfWriter);
    void WritePalette();
    // A defined name to write: its built-in code (-1 for a user name) and its tokens.
    struct TNameOut {
        const TXc12DefinedName* Name;
        int Code;
        QByteArray Tokens, Extra;
    };
    std::vector<TNameOut> CollectNames();
    void DropNamesWithoutBiff5Form(std::vector<TNameOut>& out);
    bool FExternSheetsDue = false;  // formulas or names use sheet references
    QByteArray NameBody(const TNameOut& o) const;
    void WriteNames();
    // The drawing group: one container, going on in CONTINUE records.
    void WriteDrawingGroup();
    // The SUPBOOK and EXTERNSHEET that the sheet references of formulas go through.
    void WriteExternSheets();

    // A sheet.
    void WriteSheet(int index);
    void WriteSheetBof();
    void WriteWsBool(const TBiffRecord& r);
    void WriteDefColWidth(const TBiffRecord& r);
    void WriteKeptFilter(const TBiffRecord& r);
    void WriteDimensions();
    void WriteWindow2(const TBiffRecord& r);
    void WriteHeaderFooter();
    void WriteSheetProtect();
    void WriteMargins();
    void WriteCellsOfSheet();
    void WriteColumns(TXc12DataWorksheet& ws);
    void WriteCells(TXc12DataWorksheet& ws);
    // Rows of one block of 32: each row's number, the columns written and its
    // record of the cell store, and the cell records, written with a DBCELL.
    struct TRowOut {
        int Row = 0, First = -1, Last = -1;
        bool HasRecord = false;
        TXLSRowRecord Record{};
    };
    struct TRowBlock {
        std::vector<TRowOut> Rows;
        QByteArray Cells;
        std::vector<int> FirstCell;  // per row: its first cell record in Cells, -1 for none
    };
    // The ROW records of a block, ahead of its cells.
    void WriteRows(const TRowBlock& block);
    void FlushRowBlock(TRowBlock& block);
    void WriteRowCells(TXLSCellMMU& cells, int row, TBiffCellRecordsOf<QByteArray>& out, QByteArray& records,
                       int& first, int& last);
    void WriteCellValue(TXLSCellMMU& cells, const TXLSCellItem& item, TXLSCellType type, int row, int col, int xf,
                        TBiffCellRecordsOf<QByteArray>& out, QByteArray& records);
    void PutRowRecord(QByteArray& rows, const TRowOut& r) const;
    void WriteSheetObjects(TXc12DataWorksheet& ws, int index);
    // PANE from the first view: the pane the selections may name.
    TPane& WritePane(TSheet& sheet, const TXc12SheetView* view);
    void WriteSelections(TSheet& sheet, const TXc12SheetView* view);
    void WriteHyperlinks(TXc12DataWorksheet& ws);
    void WritePageBreaks(TXc12DataWorksheet& ws);
    // Records kept from the file (drawings, notes, charts), chart references made the written file's.
    void WriteKept(const TBaseRecordStorage& records);
    void WriteKeptRecord(const TBiffRecord& r);
    // The model's sheet and name references of the tokens become the written file's;
    // raises when one has no place in the file. Extra is the data that follows the tokens.
    void FormulaToFile(QByteArray& tokens, const QByteArray& extra = QByteArray());
    void WriteValidations(TSheet& sheet);
    // FILTERMODE, AUTOFILTERINFO and AUTOFILTER of the model's filter.
    void WriteAutoFilter(TXc12DataWorksheet& ws);
    void Warn(const QString& message);

    // Excel 5.0/95 (BIFF_WriteIIBiff5).
    int FVersion = 6;
    bool Biff5() const { return FVersion == 5; }
    std::unique_ptr<TBiffByteText> FText;  // 8-bit texts in the workbook's code page
    static THandler Biff5GlobalsHandler(uint16_t id);
    static THandler Biff5SheetHandler(uint16_t id);
    void WriteGlobalsBof5();
    void WriteAccess5(const TBiffRecord& r);
    void WriteFormatting5();
    void WriteExternSheets5();
    QByteArray NameBody5(const TNameOut& o);
    void WriteWindow2_5(const TBiffRecord& r);
    void WriteHeaderFooter5();
    void WritePageBreaks5();
    void WriteSheetObjects5();
    void PutLabel5(TBiffCellRecordsOf<QByteArray>& out, QByteArray& records, int row, int col, int xf,
                   const QString& text);
    void PutString5(QByteArray& records, int row, int col, const QString& text);
    void CheckRow5(int row) const;
    TBiff5SheetRef Biff5Sheet(int held) const;
    TBiff5FormulaContext Biff5Context();
    int FileXF(int modelXF) const;
    // A formula cell held as tokens: its FORMULA record, the ARRAY or TABLE
    // record of its group and the STRING record of a text result. False for a
    // formula held as text, which is written as its value.
    bool WriteFormula(TXLSCellMMU& cells, const TXLSCellItem& item, int row, int col, int xf, QByteArray& out);
    // The held tokens of a formula made the written file's; false (with a
    // warning) when they have no place in it.
    bool FileTokens(const TXLSFormulaHelper& h, int row, int col, QByteArray& tokens, QByteArray& extra);
    bool FormulaParts(const TXLSFormulaHelper& h, int row, int col, QByteArray& tokens, QByteArray& extra,
                      QByteArray& group);
    // The 1-based NAME written for a model name index; raises when it is not written.
    int FileName(int index) const;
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
    std::vector<int> FFileTab;  // worksheet -> its position among all sheets of the file
    std::vector<int> FXFMap;    // model XF -> file XF
    // The sheet being written.
    int FSheetIndex = -1;
    TXc12DataWorksheet* FWorksheet = nullptr;
    TSheet* FSheet = nullptr;
    bool FValidationsDue = false;  // after the sheet objects and the hyperlinks kept behind them
    // The sheet's INDEX: where it stands, and what it points at.
    qint64 FIndexAt = -1;
    qint64 FDefColWidthAt = 0;
    uint16_t FDefaultRowHeight = 255;  // of the sheet being written, in twips
    int FFirstRow = 0, FRowEnd = 0;
    std::vector<uint32_t> FDbCells;
    void WriteIndex(TXc12DataWorksheet& ws);
    int IndexHead() const;
    void PatchIndex();
    // Direct write: the sheets' cells pulled from the write-cell event before
    // the globals are written, as cell records of rows that hold a cell, or
    // made ahead by the root's owner (TBIFF5::SetDirectCells).
    std::unique_ptr<TBiffDirectCells> FMadeCells;
    TBiffSheetCells FDirectCells;                // of the sheet being written
    std::vector<TBiffSheetCells> FPulledSheets;  // by sheet index
    std::vector<bool> FDirectSheets;             // by sheet index: its cells are not the store's
    bool FDirectSheet = false;
    bool IsDirectSheet(int index) const { return size_t(index) < FDirectSheets.size() && FDirectSheets[size_t(index)]; }
    void TakeMadeCells(int sheets);
    void PullDirectRows(TXc12DataWorksheet& ws, TBiffSheetCells& sheet);
    // One cell of the write-cell event into its record; false for a cell not written.
    bool PullDirectCell(TXc12DataWorksheet& ws, TBiffCellRecords& out);
    void WriteDirectCells();
    // Rows walked twice (strings, then cells) and strings written, counted for
    // the manager's progress.
    int FProgressTotal = 0;
    int FProgressDone = 0;
    void StepProgress();
};
