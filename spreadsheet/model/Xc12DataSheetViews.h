#pragma once
// A worksheet's views (pane, selections, pivot selections), its custom views
// with their print settings, the print settings themselves, the data
// consolidation and the phonetic properties.
#include "spreadsheet/model/Xc12DataWorksheetParts.h"

#include <QUuid>

struct TXc12Pane {
    double XSplit = 0, YSplit = 0;
    TXLSCellArea TopLeftCell;
    uint8_t ActivePane = 3;  // topLeft
    uint8_t State = 0;       // split
    uint8_t Reserved = 0;
};

class TXc12Selection : public TXc12KeptHolder {
public:
    uint8_t Pane = 3;  // topLeft
    TXLSCellArea ActiveCell = MakeCellAreaFromCell(0, 0);
    int ActiveCellId = 0;
    TCellAreas Sqref;
    TXc12Selection() { Sqref.AddCell(0, 0); }
    // Back to A1 in the top left pane.
    void Clear();
    // Still what a new selection is.
    bool IsDefault() const;
};

class TXc12Selections : public TXc12ItemList<TXc12Selection> {};

class TXc12PivotAreaReference : public TXc12KeptHolder {
public:
    int Field = -1;  // -1: absent
    int Count = -1;  // -1: absent
    bool Selected = true, ByPosition = false, Relative = false, DefaultSubtotal = false, SumSubtotal = false,
         CountASubtotal = false, AvgSubtotal = false, MaxSubtotal = false, MinSubtotal = false, ProductSubtotal = false,
         CountSubtotal = false, StdDevSubtotal = false, StdDevPSubtotal = false, VarSubtotal = false,
         VarPSubtotal = false;
    // The indexes of the items referred to (the package layer's integer list
    // is not visible to the model).
    std::vector<int32_t> X;
    void Clear();
};

class TXc12PivotAreaReferences : public TXc12ItemList<TXc12PivotAreaReference> {};

class TXc12PivotArea : public TXc12KeptHolder {
public:
    int Field = INT32_MIN;  // INT32_MIN: absent (field -2 names the data field)
    uint8_t Type = 1;       // normal
    bool DataOnly = true, LabelOnly = false, GrandRow = false, GrandCol = false, CacheIndex = false, Outline = true;
    TXLSCellArea Offset;
    bool CollapsedLevelsAreSubtotals = false;
    uint8_t Axis = 4;  // absent
    int FieldPosition = -1;
    TXc12PivotAreaReferences References;
    void Clear();
};

class TXc12PivotSelection {
public:
    uint8_t Pane = 3;  // topLeft
    bool ShowHeader = false, Label = false, Data = false, Extendable = false;
    int Count = 0;
    uint8_t Axis = 4;  // absent
    int Dimension = 0, Start = 0, Min = 0, Max = 0, ActiveRow = 0, ActiveCol = 0, PreviousRow = 0, PreviousCol = 0,
        Click = 0;
    QString RelId;
    TXc12PivotArea PivotArea;
    void Clear();
};

class TXc12PivotSelections : public TXc12ItemList<TXc12PivotSelection> {};

class TXc12SheetView : public TXc12KeptHolder {
public:
    bool WindowProtection = false, ShowFormulas = false, ShowGridLines = true, ShowRowColHeaders = true,
         ShowZeros = true, RightToLeft = false, TabSelected = false, ShowRuler = true, ShowOutlineSymbols = true,
         DefaultGridColor = true, ShowWhiteSpace = true;
    uint8_t View = 0;  // normal
    TXLSCellArea TopLeftCell;
    int ColorId = 64;
    int ZoomScale = 100, ZoomScaleNormal = 0, ZoomScaleSheetLayoutView = 0, ZoomScalePageLayoutView = 0;
    int WorkbookViewId = 0;
    bool ZoomToFit = false;  // chart sheets only
    TXc12Pane Pane;
    TXc12Selections Selections;
    TXc12PivotSelections PivotSelections;
    TXc12SheetView() { Selections.Add(); }
    TXc12Selection* AddSelection() { return Selections.Add(); }
    // The defaults, with one selection at A1.
    void Clear();
};

// The sheet's views; a new sheet has one.
class TXc12SheetViews : public TXc12ItemList<TXc12SheetView>, public TXc12KeptHolder {};

class TXc12PageMargins : public TXc12KeptHolder {
public:
    double Left = 0.7, Right = 0.7, Top = 0.75, Bottom = 0.75, Header = 0.3, Footer = 0.3;
};

class TXc12PrintOptions : public TXc12KeptHolder {
public:
    bool HorizontalCentered = false, VerticalCentered = false, Headings = false, GridLines = false, GridLinesSet = true;
};

class TXc12PageSetup : public TXc12KeptHolder {
public:
    int PaperSize = 0;  // 0: none given
    QString PaperHeight, PaperWidth;
    int Scale = 100, FirstPageNumber = 1, FitToWidth = 1, FitToHeight = 1;
    uint8_t PageOrder = 0, Orientation = 0, CellComments = 0, Errors = 0;
    bool UsePrinterDefaults = true, BlackAndWhite = false, Draft = false, UseFirstPageNumber = false;
    int HorizontalDpi = 600, VerticalDpi = 600, Copies = 1;
    QString RelId;
    QByteArray PrinterSettings;
    void SetPrinterSettings(const QByteArray& data) { PrinterSettings = data; }
};

class TXc12HeaderFooter : public TXc12KeptHolder {
public:
    bool DifferentOddEven = false, DifferentFirst = false, ScaleWithDoc = true, AlignWithMargins = true;
    QString OddHeader, OddFooter, EvenHeader, EvenFooter, FirstHeader, FirstFooter;
};

struct TXc12Break {
    int Id = 0, Min = 0, Max = 0;
    bool Man = false, Pt = false;
};

// A sheet's row or column breaks (the counts are derived).
class TXc12PageBreaks : public std::vector<TXc12Break>, public TXc12KeptHolder {
public:
    int Count() const { return int(size()); }
    // Raises for an index outside the list.
    TXc12Break* GetItems(int index);
    const TXc12Break* GetItems(int index) const;
};

class TXc12CustomSheetView : public TXc12KeptHolder {
public:
    explicit TXc12CustomSheetView(TXc12ClassFactory* factory = nullptr);
    ~TXc12CustomSheetView();
    QUuid Guid;
    int Scale = 100, ColorId = 64;
    bool ShowPageBreaks = false, ShowFormulas = false, ShowGridLines = true, ShowRowCol = true, OutlineSymbols = true,
         ZeroValues = true, FitToPage = false, PrintArea = false, Filter = false, ShowAutoFilter = false,
         HiddenRows = false, HiddenColumns = false;
    uint8_t State = 0;  // visible
    bool FilterUnique = false;
    uint8_t View = 0;  // normal
    bool ShowRuler = true;
    TXLSCellArea TopLeftCell;
    // The children; the flags say which the view has.
    bool HasPane = false, HasSelection = false, HasPageMargins = false, HasPrintOptions = false, HasPageSetup = false,
         HasHeaderFooter = false;
    TXc12Pane Pane;
    TXc12Selection Selection;
    TXc12PageBreaks RowBreaks, ColBreaks;
    TXc12PageMargins PageMargins;
    TXc12PrintOptions PrintOptions;
    TXc12PageSetup PageSetup;
    TXc12HeaderFooter HeaderFooter;
    TXc12AutoFilter& AutoFilter() { return *FAutoFilter; }
    void Clear();

private:
    TXc12ClassFactory* FFactory;
    std::unique_ptr<TXc12AutoFilter> FAutoFilter;
};

class TXc12CustomSheetViews : public TXc12ItemList<TXc12CustomSheetView> {
public:
    explicit TXc12CustomSheetViews(TXc12ClassFactory* factory = nullptr) : FFactory(factory) {}

protected:
    std::unique_ptr<TXc12CustomSheetView> CreateItem() override;

private:
    TXc12ClassFactory* FFactory;
};

class TXc12DataRef {
public:
    TXLSCellArea Ref;
    QString Name, Sheet, RelId;
};

class TXc12DataRefs : public TXc12ItemList<TXc12DataRef> {};

class TXc12DataConsolidate : public TXc12KeptHolder {
public:
    uint8_t Function = 8;  // sum
    bool StartLabels = false, LeftLabels = false, TopLabels = false, Link = false;
    TXc12DataRefs DataRefs;
    // Present in the sheet; an absent one is not written.
    bool Present = false;
    void Clear();
};

class TXc12PhoneticPr {
public:
    int FontId = 0;
    uint8_t Type = 1;       // fullwidthKatakana
    uint8_t Alignment = 1;  // left
    bool Present = false;
    void Clear() { *this = TXc12PhoneticPr(); }
};
