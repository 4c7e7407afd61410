#pragma once
// The small objects a worksheet carries over parts of its model: the style of
// a cell, row or column (flyweights, repositioned by each access), the
// selected areas, page breaks, print settings with header and footer, the
// pane and the sheet protection; and the workbook's data and view options.
// None holds data of its own beyond a position.
#include "spreadsheet/model/Xc12DataWorkbook.h"
#include "spreadsheet/model/Xc12DataWorksheet.h"

#include <QString>

#include <functional>
#include <memory>
#include <vector>

class TXLSWorksheet;

// The style sheet's cell formats and the editor that counts their uses.
struct TXLSStyleContext {
    TXc12XFs* XFs = nullptr;
    TXc12XFEditor* Editor = nullptr;
};

class TXLSFormattedObj {
public:
    explicit TXLSFormattedObj(const TXLSStyleContext& context);
    virtual ~TXLSFormattedObj() = default;
    TXLSFormattedObj(const TXLSFormattedObj&) = delete;
    TXLSFormattedObj& operator=(const TXLSFormattedObj&) = delete;

    TXc12XF* XF() const { return FXF; }
    int XFIndex() const { return FXF ? FXF->Index : 0; }
    // Raises for a position that holds no cell format.
    void SetXFIndex(int index);
    // Gives what the object stands for the current style.
    virtual void ApplyXF() = 0;

protected:
    TXc12XF* XFAt(int index) const;
    TXLSStyleContext FContext;
    TXc12XF* FXF = nullptr;
};

class TXLSCell : public TXLSFormattedObj {
public:
    TXLSCell(const TXLSStyleContext& context, TXLSCellMMU& cells);
    // Points at the cell; its style becomes the current style (index 0 when
    // no cell is stored there).
    void Position(int col, int row);
    int Col() const { return FCol; }
    int Row() const { return FRow; }
    bool Exists() const { return FItem.Data != nullptr; }
    // Sets a stored cell's style; a position without a cell gets a blank
    // cell of that style, so that the style is kept.
    void ApplyXF() override;

private:
    TXLSCellMMU& FCells;
    int FCol = 0, FRow = 0;
    TXLSCellItem FItem;
};

// A plain companion of the worksheet; it carries no state.
class TXLSFormattedCell {
public:
    explicit TXLSFormattedCell(TXLSWorksheet& sheet) : FSheet(sheet) {}
    TXLSWorksheet& Sheet() const { return FSheet; }

private:
    TXLSWorksheet& FSheet;
};

class TXLSRows;

class TXLSRow : public TXLSFormattedObj {
public:
    explicit TXLSRow(TXLSRows& rows);
    void Position(int row);
    int Row() const { return FRow; }
    // Gives the row the current style; the row's height and flags stay.
    void ApplyXF() override;

private:
    TXLSRows& FRows;
    int FRow = 0;
};

class TXLSRows {
public:
    TXLSRows(TXLSCellMMU& cells, const TXLSStyleContext& context);
    // Positions the one row object on the row and returns it.
    TXLSRow& Items(int row);
    TXLSCellMMU& Cells() { return FCells; }
    const TXLSStyleContext& Context() const { return FContext; }

private:
    TXLSCellMMU& FCells;
    TXLSStyleContext FContext;
    std::unique_ptr<TXLSRow> FRow;
};

class TXLSColumns;

class TXLSColumn : public TXLSFormattedObj {
public:
    TXLSColumn(TXLSColumns& columns, const TXLSStyleContext& context);
    // Keeps the column and takes the style of the record covering it, or the default style.
    void Position(int col);
    int Col() const { return FCol; }
    TXc12Column* Record() const { return FRecord; }
    // Gives the column the current style, in a record of its own where a
    // record covers more columns; records stay sorted and apart.
    void ApplyXF() override;

private:
    TXc12Column* InitRecord();
    void SplitRecord();

    TXLSColumns& FColumns;
    int FCol = 0;
    TXc12Column* FRecord = nullptr;
};

class TXLSColumns {
public:
    TXLSColumns(TXc12Columns& records, const TXLSStyleContext& context, TXLSWorksheet* sheet);
    // Positions the one column object on the column and returns it.
    TXLSColumn& GetItems(int col);
    // The record covering the column, or nullptr; -1 from IndexOfRecord.
    TXc12Column* FindRecord(int col) const;
    int IndexOfRecord(int col) const;
    TXc12Columns& Records() { return FRecords; }
    TXLSWorksheet* Sheet() const { return FSheet; }
    // Called with the first and last column of a changed record.
    std::function<void(int, int)> OnChange;
    // Adds a record and moves it to its place by first column.
    TXc12Column* AddRecord(TXc12XF* style);

private:
    TXc12Columns& FRecords;
    TXLSStyleContext FContext;
    TXLSWorksheet* FSheet;
    std::unique_ptr<TXLSColumn> FColumn;
};

class TXLSSelectedArea : public TCellArea {
public:
    int Col1() const override { return FCol1; }
    int Row1() const override { return FRow1; }
    int Col2() const override { return FCol2; }
    int Row2() const override { return FRow2; }
    void SetCol1(int v) override { FCol1 = v; }
    void SetRow1(int v) override { FRow1 = v; }
    void SetCol2(int v) override { FCol2 = v; }
    void SetRow2(int v) override { FRow2 = v; }

private:
    int32_t FCol1 = 0, FRow1 = 0, FCol2 = 0, FRow2 = 0;
};

class TXLSSelectedAreas : public TCellAreas {
public:
    TXLSSelectedAreas();
    TXLSSelectedArea* Add() { return static_cast<TXLSSelectedArea*>(TCellAreas::Add()); }
    // The area of one cell, which becomes the active cell.
    TXLSSelectedArea* AddCell(int col, int row);
    int ActiveCol = 0, ActiveRow = 0;

protected:
    std::unique_ptr<TCellArea> CreateArea() override { return std::make_unique<TXLSSelectedArea>(); }
};

// One page break of the model, kept by position: the model's list may grow.
class TXLSHorizPagebreak {
public:
    TXLSHorizPagebreak(TXc12PageBreaks& breaks, int index);
    int Row() const { return Break().Id; }
    int Col1() const { return Break().Min; }
    int Col2() const { return Break().Max; }

private:
    const TXc12Break& Break() const { return *FBreaks.GetItems(FIndex); }
    TXc12PageBreaks& FBreaks;
    int FIndex;
};

class TXLSVertPagebreak {
public:
    TXLSVertPagebreak(TXc12PageBreaks& breaks, int index);
    int Col() const { return Break().Id; }
    int Row1() const { return Break().Min; }
    int Row2() const { return Break().Max; }

private:
    const TXc12Break& Break() const { return *FBreaks.GetItems(FIndex); }
    TXc12PageBreaks& FBreaks;
    int FIndex;
};

// A page break above a row (horizontal) or left of a column (vertical).
class TXLSHorizPagebreaks {
public:
    explicit TXLSHorizPagebreaks(TXc12PageBreaks& breaks);
    int Count() const { return int(FItems.size()); }
    TXLSHorizPagebreak& Items(int index) const;
    // A manual break above the row across every column; an existing one is kept.
    TXLSHorizPagebreak& Add(int row);
    void Delete(int index);

private:
    TXc12PageBreaks& FBreaks;
    std::vector<std::unique_ptr<TXLSHorizPagebreak>> FItems;
};

class TXLSVertPagebreaks {
public:
    explicit TXLSVertPagebreaks(TXc12PageBreaks& breaks);
    int Count() const { return int(FItems.size()); }
    TXLSVertPagebreak& Items(int index) const;
    TXLSVertPagebreak& Add(int col);
    void Delete(int index);

private:
    TXc12PageBreaks& FBreaks;
    std::vector<std::unique_ptr<TXLSVertPagebreak>> FItems;
};

class TXLSHeaderFooter {
public:
    explicit TXLSHeaderFooter(TXc12HeaderFooter& model) : FModel(model) {}
    // The header and footer texts with their codes (&L, &C, &R, &P, ...).
    QString Header() const { return FModel.OddHeader; }
    void SetHeader(const QString& text) { FModel.OddHeader = text; }
    QString Footer() const { return FModel.OddFooter; }
    void SetFooter(const QString& text) { FModel.OddFooter = text; }
    TXc12HeaderFooter& Model() { return FModel; }

private:
    TXc12HeaderFooter& FModel;
};

enum class TXLSOrientation : uint8_t { Default = 0, Portrait = 1, Landscape = 2 };

class TXLSPrintSettings {
public:
    TXLSPrintSettings(TXc12DataWorksheet& sheet, TXc12DefinedNames& names);
    int GetPaperSize() const { return FSheet.PageSetup().PaperSize & 0xFF; }
    void SetPaperSize(int code) { FSheet.PageSetup().PaperSize = code & 0xFF; }
    TXLSOrientation Orientation() const { return TXLSOrientation(FSheet.PageSetup().Orientation); }
    void SetOrientation(TXLSOrientation value) { FSheet.PageSetup().Orientation = uint8_t(value); }
    // Percent, 10 to 400; other values raise.
    int Scale() const { return FSheet.PageSetup().Scale; }
    void SetScale(int percent);
    // Margins in inches; negative values raise.
    TXc12PageMargins Margins() const { return FSheet.PageMargins(); }
    void SetMargins(const TXc12PageMargins& margins);
    TXc12PrintOptions& Options() { return FSheet.PrintOptions(); }
    // The sheet's print area (a local defined name); an empty text when none.
    QString PrintArea() const;
    void SetPrintArea(int col1, int row1, int col2, int row2);
    TXLSHeaderFooter& HeaderFooter() { return *FHeaderFooter; }
    TXLSHorizPagebreaks& HorizPagebreaks() { return *FHorizPagebreaks; }
    TXLSVertPagebreaks& VertPagebreaks() { return *FVertPagebreaks; }

private:
    TXc12DataWorksheet& FSheet;
    TXc12DefinedNames& FNames;
    std::unique_ptr<TXLSHeaderFooter> FHeaderFooter;
    std::unique_ptr<TXLSVertPagebreaks> FVertPagebreaks;
    std::unique_ptr<TXLSHorizPagebreaks> FHorizPagebreaks;
};

class TXLSPane {
public:
    explicit TXLSPane(TXc12SheetView& view) : FView(view), FModel(view.Pane) {}
    // Freezes the columns left of col and the rows above row; 0 and 0 unfreezes.
    // The view's selections of panes that are gone go to the pane that takes their place.
    void Freeze(int col, int row);
    void Unfreeze();
    bool Frozen() const { return FModel.State == 1 && (FModel.XSplit > 0 || FModel.YSplit > 0); }
    int FrozenCols() const { return Frozen() ? int(FModel.XSplit) : 0; }
    int FrozenRows() const { return Frozen() ? int(FModel.YSplit) : 0; }
    TXc12Pane& Model() { return FModel; }

private:
    void FitSelections(uint8_t wasActive);
    TXc12SheetView& FView;
    TXc12Pane& FModel;
};

class TXLSSheetProtection {
public:
    explicit TXLSSheetProtection(TXc12SheetProtection& model) : FModel(model) {}
    bool Protected() const { return FModel.Sheet; }
    // Protects the sheet; an empty password protects without one.
    void Protect(const QString& password = QString());
    void Unprotect() { FModel = TXc12SheetProtection(); }
    // The 16-bit hash a workbook keeps of a sheet password.
    static uint16_t PasswordHash(const QString& password);
    bool CheckPassword(const QString& password) const { return PasswordHash(password) == FModel.Password; }
    TXc12SheetProtection& Model() { return FModel; }

private:
    TXc12SheetProtection& FModel;
};

// The workbook's data part: its properties, protection and calculation settings.
class TXLSWorkbookData {
public:
    explicit TXLSWorkbookData(TXc12DataWorkbook& model) : FModel(model) {}
    TXc12WorkbookPr& WorkbookPr() { return FModel.WorkbookPr; }
    TXc12WorkbookProtection& Protection() { return FModel.WorkbookProtection; }
    TXc12CalcPr& CalcPr() { return FModel.CalcPr; }
    TXc12DataWorkbook& Model() { return FModel; }

private:
    TXc12DataWorkbook& FModel;
};

// Options for viewing the workbook: its book views and calculation settings
// and three switches, which a clear of the workbook resets.
class TXLSOptionsDialog {
public:
    explicit TXLSOptionsDialog(TXc12DataWorkbook& model) : FModel(model) {}
    TXc12BookViews& BookViews() { return FModel.BookViews; }
    TXc12CalcPr& CalcPr() { return FModel.CalcPr; }
    // When set, a write clears the formula display of every sheet view.
    bool HideFormulasOnWrite = false;
    bool ShowHiddenSheets = false;
    bool ShowObjects = false;
    void Reset() { HideFormulasOnWrite = ShowHiddenSheets = ShowObjects = false; }

private:
    TXc12DataWorkbook& FModel;
};
