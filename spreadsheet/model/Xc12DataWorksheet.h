/*
 * Declares the model through which a worksheet's content is reached and changed. A sheet owns its
 * parts and hands them out by reference, so callers edit them in place and a reference lasts no
 * longer than the sheet. Parts that a class factory can replace sit behind pointers, the others
 * are plain members. The sheet list passes the same factory, string table and style sheet to each
 * sheet it makes, and all three must outlive it.
 */
#pragma once
// The workbook's list of sheets and one sheet: its name and ids, its cell
// store and the holders of the worksheet parts the model keeps.
#include "spreadsheet/model/CellAreas.h"
#include "spreadsheet/model/XLSCellMMU.h"
#include "spreadsheet/model/Xc12ClassFactory.h"
#include "spreadsheet/model/Xc12DataSheetViews.h"
#include "spreadsheet/model/Xc12DataWorksheetParts.h"
#include "spreadsheet/model/Xc12Drawing.h"
#include "spreadsheet/model/Xc12KeptContent.h"
#include "spreadsheet/package/XLSPivotTables5.h"
#include "spreadsheet/package/XLSUtils5.h"

#include <QByteArray>

// One record covers a run of columns, both ends included: B to D is Min 1, Max 3. Nothing here
// checks that Min is not above Max or that records do not overlap.
class TXc12Column {
public:
    int Min = 0;  // first and last column, 0-based
    int Max = 0;
    double Width = 0;
    // Not owned. Assign copies the pointer, so both records then share one style.
    TXc12XF* Style = nullptr;
    int OutlineLevel = 0;
    // The bits add up: a hidden column with a custom width has 1 + 4 = 5.
    uint8_t Flags = 0;  // bit 0 hidden, 1 bestFit, 2 customWidth, 3 phonetic, 4 collapsed
    void Assign(const TXc12Column& s) { *this = s; }
};

// Each record has its own heap object, so a pointer from Add or GetItems survives later additions
// and Sort. Sort does change which index leads to it, and Clear ends its life.
class TXc12Columns {
public:
    TXc12Column* Add(TXc12XF* style);
    int Count() const { return static_cast<int>(FItems.size()); }
    TXc12Column* GetItems(int index) const;
    void Clear() { FItems.clear(); }
    // Orders the records by first column.
    void Sort();

private:
    std::vector<std::unique_ptr<TXc12Column>> FItems;
};

class TXc12Hyperlink : public TCellAreaImpl {
public:
    virtual ~TXc12Hyperlink() = default;
    uint8_t Type = 0;
    QString Display;
    QString Address;
    QString Location;
    QString Tooltip;
    QString RelId;
    // Set by the list's CreateArea; not an owning pointer.
    TXc12Hyperlinks* Owner = nullptr;
    // Stores the text before calling the hook, so an override of AddressChanged already sees the
    // new Address. Assigning Address directly skips the hook.
    void SetAddress(const QString& text) {
        Address = text;
        AddressChanged();
    }
    void Clear();

protected:
    virtual void AddressChanged() {}
};

class TXc12Hyperlinks : public TCellAreas {
public:
    // A null factory is allowed; entries then come from a default one. A factory that is given is
    // only pointed to and must outlive the list.
    explicit TXc12Hyperlinks(TXc12ClassFactory* factory = nullptr) : FFactory(factory) {}
    void SetFactory(TXc12ClassFactory* factory) { FFactory = factory; }
    TXc12Hyperlink* AddHyperlink();
    // The cast is unchecked and relies on the list holding nothing but hyperlinks, which is what
    // CreateArea puts in it.
    TXc12Hyperlink* Hyperlink(int index) const { return static_cast<TXc12Hyperlink*>(GetItems(index)); }

protected:
    std::unique_ptr<TCellArea> CreateArea() override;

private:
    TXc12ClassFactory* FFactory;
};

// Keeps the four corners as a plain area. The setters store what they get, so the caller must keep
// the first column and row at or before the last.
class TXc12MergedCell : public TCellArea {
public:
    int Col1() const override { return FArea.Col1; }
    int Row1() const override { return FArea.Row1; }
    int Col2() const override { return FArea.Col2; }
    int Row2() const override { return FArea.Row2; }
    void SetCol1(int v) override { FArea.Col1 = v; }
    void SetRow1(int v) override { FArea.Row1 = v; }
    void SetCol2(int v) override { FArea.Col2 = v; }
    void SetRow2(int v) override { FArea.Row2 = v; }

private:
    TXLSCellArea FArea;
};

class TXc12MergedCells : public TSolidCellAreas {
public:
    explicit TXc12MergedCells(TXc12ClassFactory* factory = nullptr) : FFactory(factory) {}
    void SetFactory(TXc12ClassFactory* factory) { FFactory = factory; }
    TXc12MergedCell* AddMerged(const TXLSCellArea& area);

protected:
    std::unique_ptr<TCellArea> CreateArea() override;

private:
    TXc12ClassFactory* FFactory;
};

struct TXc12SheetFormatPr : TXc12KeptHolder {
    int BaseColWidth = 8;
    double DefaultColWidth = 0;
    // A height of 15 points is stored as 300.
    int DefaultRowHeight = 0;  // twentieths of a point
    bool CustomHeight = false, ZeroHeight = false, ThickTop = false, ThickBottom = false;
    int OutlineLevelRow = 0, OutlineLevelCol = 0;
};

// The flags that start as true are those the file format takes as true when the attribute is
// absent, so a default holder means the same as an element without attributes.
struct TXc12SheetPr : TXc12KeptHolder {
    bool SyncHorizontal = false, SyncVertical = false, TransitionEvaluation = false, TransitionEntry = false,
         Published = true, FilterMode = false, EnableFormatConditionsCalculation = true;
    TXLSCellArea SyncRef;
    QString CodeName;
    TXc12Color TabColor;
    TXc12OutlinePr OutlinePr;
    TXc12PageSetupPr PageSetupPr;
};

struct TXc12SheetProtection : TXc12KeptHolder {
    uint16_t Password = 0;
    // The hashed password of later versions; empty when none.
    QString AlgorithmName, HashValue, SaltValue;
    // No real count is negative, so -1 keeps an unset count apart from a count of zero.
    int SpinCount = -1;
    // Sheet turns protection on. In the file format the other flags mark what is locked while it
    // is on, so true forbids the action: by default cells can be selected but not formatted,
    // inserted or deleted.
    bool Sheet = false, Objects = false, Scenarios = false, FormatCells = true, FormatColumns = true, FormatRows = true,
         InsertColumns = true, InsertRows = true, InsertHyperlinks = true, DeleteColumns = true, DeleteRows = true,
         SelectLockedCells = false, Sort = true, AutoFilter = true, PivotTables = true, SelectUnlockedCells = false;
};

class TXc12DataWorksheet : public TIndexObject {
public:
    TXc12DataWorksheet(TXc12ClassFactory& factory, int index, TXc12DataSST& sst, TXc12DataStyleSheet& styles);
    ~TXc12DataWorksheet() override;

    // The cell store holds the dimension; the sheet keeps no copy that could fall out of step.
    TXLSCellArea GetDimension() const { return FCells->GetDimension(); }
    void SetDimension(const TXLSCellArea& area) { FCells->SetDimension(area); }
    QString GetQuotedName() const;
    TXc12SheetView* AddSheetView();

    TXLSCellMMU& Cells() { return *FCells; }
    TXc12Columns& Columns() { return FColumns; }
    TXc12Hyperlinks& Hyperlinks() { return *FHyperlinks; }
    TXc12MergedCells& MergedCells() { return *FMergedCells; }
    TXc12SheetViews& SheetViews() { return FSheetViews; }
    TXc12CustomSheetViews& CustomSheetViews() { return FCustomSheetViews; }
    TXc12DataConsolidate& DataConsolidate() { return FDataConsolidate; }
    TXc12PhoneticPr& PhoneticPr() { return FPhoneticPr; }
    TXc12PageSetup& PageSetup() { return FPageSetup; }
    TXc12PageMargins& PageMargins() { return FPageMargins; }
    TXc12PrintOptions& PrintOptions() { return FPrintOptions; }
    TXc12HeaderFooter& HeaderFooter() { return FHeaderFooter; }
    TXc12PageBreaks& RowBreaks() { return FRowBreaks; }
    TXc12PageBreaks& ColBreaks() { return FColBreaks; }
    TXc12SheetPr& SheetPr() { return FSheetPr; }
    TXc12SheetFormatPr& SheetFormatPr() { return FSheetFormatPr; }
    TXc12SheetProtection& SheetProtection() { return FSheetProtection; }
    TCellRefs& CellWatches() { return FCellWatches; }
    TXc12Comments& Comments() { return *FComments; }
    TXc12Tables& Tables() { return *FTables; }
    // The filter of the sheet itself; each table carries its own.
    TXc12AutoFilter& AutoFilter() { return *FAutoFilter; }
    // Separate from the sort state inside AutoFilter() and from those of the tables, so setting
    // one leaves the others unchanged.
    TXc12SortState& SortState() { return FSortState; }
    TXc12ConditionalFormattings& ConditionalFormats() { return *FConditionalFormats; }
    TXc12DataValidations& DataValidations() { return *FDataValidations; }
    TXc12SheetCalcPr& SheetCalcPr() { return FSheetCalcPr; }
    TXc12ProtectedRanges& ProtectedRanges() { return FProtectedRanges; }
    TXc12Scenarios& Scenarios() { return FScenarios; }
    TXc12IgnoredErrors& IgnoredErrors() { return FIgnoredErrors; }
    TXc12SmartTags& SmartTags() { return FSmartTags; }
    TXc12OleObjects& OleObjects() { return FOleObjects; }
    TXc12Controls& Controls() { return FControls; }
    TXc12WebPublishItems& WebPublishItems() { return FWebPublishItems; }
    TXc12CustomProperties& CustomProperties() { return FCustomProperties; }
    // The sheet's drawing: pictures placed by the program and the anchors of the drawing part read.
    TXPGDocXLSXDrawing& Drawing() { return *FDrawing; }
    const TXPGDocXLSXDrawing& Drawing() const { return *FDrawing; }
    TXLSPivotTables& PivotTables() { return FPivotTables; }
    // The sheet's VML drawing part, kept as it was read.
    QByteArray LegacyDrawing;
    // The sheet's elements and parts no reader consumed, written back with it.
    std::shared_ptr<TXc12KeptContent> Kept;

    // A plain field: assigning it does not look for another sheet of the same name. The list's
    // Find ignores case and returns the first match.
    QString Name;
    // Not the position in the list, which is Index. It is 0 until the list's Add or Insert sets
    // it.
    int SheetId = 0;
    QString RelId;
    bool IsChartsheet = false;
    bool IsDialogsheet = false;

private:
    // Members are built in the order declared here, whatever the order of the constructor's
    // initialisers, and destroyed in reverse. Moving one changes what exists when the factory is
    // called.
    std::unique_ptr<TXLSCellMMU> FCells;
    std::unique_ptr<TXPGDocXLSXDrawing> FDrawing;
    TXc12Columns FColumns;
    std::unique_ptr<TXc12Comments> FComments;
    std::unique_ptr<TXc12Tables> FTables;
    std::unique_ptr<TXc12Hyperlinks> FHyperlinks;
    std::unique_ptr<TXc12MergedCells> FMergedCells;
    std::unique_ptr<TXc12AutoFilter> FAutoFilter;
    TXc12SortState FSortState;
    std::unique_ptr<TXc12ConditionalFormattings> FConditionalFormats;
    std::unique_ptr<TXc12DataValidations> FDataValidations;
    TXc12SheetCalcPr FSheetCalcPr;
    TXc12ProtectedRanges FProtectedRanges;
    TXc12Scenarios FScenarios;
    TXc12IgnoredErrors FIgnoredErrors;
    TXc12SmartTags FSmartTags;
    TXc12OleObjects FOleObjects;
    TXc12Controls FControls;
    TXc12WebPublishItems FWebPublishItems;
    TXc12CustomProperties FCustomProperties;
    TXc12CustomSheetViews FCustomSheetViews;
    TXc12SheetViews FSheetViews;
    TXc12DataConsolidate FDataConsolidate;
    TXc12PhoneticPr FPhoneticPr;
    TXc12PageSetup FPageSetup;
    TXc12PageMargins FPageMargins;
    TXc12PrintOptions FPrintOptions;
    TXc12HeaderFooter FHeaderFooter;
    TXc12PageBreaks FRowBreaks;
    TXc12PageBreaks FColBreaks;
    TXc12SheetPr FSheetPr;
    TXc12SheetFormatPr FSheetFormatPr;
    TXc12SheetProtection FSheetProtection;
    TCellRefs FCellWatches;
    TXLSPivotTables FPivotTables;
};

class TXc12DataWorksheets : public TIndexObjectList<TXc12DataWorksheet> {
public:
    TXc12DataWorksheets(TXc12ClassFactory& factory, TXc12DataSST& sst, TXc12DataStyleSheet& styles)
        : FFactory(factory), FSST(sst), FStyles(styles) {}
    // A negative sheetId asks for the next number, the count of sheets before the call plus one.
    TXc12DataWorksheet* Add(int sheetId);
    TXc12DataWorksheet* Insert(int position);
    int Find(const QString& name) const;
    void Clear();

private:
    // These references are bound once and not owned. Clear empties the string table and the style
    // sheet, which affects whatever else uses them.
    TXc12ClassFactory& FFactory;
    TXc12DataSST& FSST;
    TXc12DataStyleSheet& FStyles;
};
