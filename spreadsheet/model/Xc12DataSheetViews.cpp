/*
 * Puts the view, selection, pivot and consolidation records of a sheet back to the defaults their
 * headers declare, and gives checked access to page breaks. A Clear works from the outside in,
 * with a view clearing its own fields and then its child lists. The values are written out here a
 * second time, so a changed default in the header has to be changed in the matching Clear as well.
 */
#include "spreadsheet/model/Xc12DataSheetViews.h"

#include "spreadsheet/model/Xc12ClassFactory.h"

TXc12Break* TXc12PageBreaks::GetItems(int index) {
    if (index < 0 || index >= Count())
        RaiseXc12IndexError();
    return &(*this)[size_t(index)];
}

const TXc12Break* TXc12PageBreaks::GetItems(int index) const {
    // The cast only shares the range check; the called function changes nothing.
    return const_cast<TXc12PageBreaks*>(this)->GetItems(index);
}

void TXc12Selection::Clear() {
    Kept.reset();
    Pane = 3;
    ActiveCell = MakeCellAreaFromCell(0, 0);
    ActiveCellId = 0;
    Sqref.Clear();
    Sqref.AddCell(0, 0);
}

// Compares the first corner of ActiveCell and the text of Sqref; Kept is not looked at.
bool TXc12Selection::IsDefault() const {
    return Pane == 3 && ActiveCell.Col1 == 0 && ActiveCell.Row1 == 0 && ActiveCellId == 0 &&
           Sqref.GetAsText() == QLatin1String("A1");
}

// Assigning a new object resets the fields through their initialisers, so no list of defaults is
// repeated here.
void TXc12PivotAreaReference::Clear() { *this = TXc12PivotAreaReference(); }

void TXc12PivotArea::Clear() {
    Kept.reset();
    Field = INT32_MIN;
    Type = 1;
    DataOnly = true;
    LabelOnly = GrandRow = GrandCol = CacheIndex = false;
    Outline = true;
    Offset = TXLSCellArea();
    CollapsedLevelsAreSubtotals = false;
    Axis = 4;
    FieldPosition = -1;
    References.Clear();
}

void TXc12PivotSelection::Clear() {
    Pane = 3;
    ShowHeader = Label = Data = Extendable = false;
    Count = 0;
    Axis = 4;
    Dimension = Start = Min = Max = ActiveRow = ActiveCol = PreviousRow = PreviousCol = Click = 0;
    RelId.clear();
    PivotArea.Clear();
}

void TXc12SheetView::Clear() {
    Kept.reset();
    WindowProtection = ShowFormulas = RightToLeft = TabSelected = false;
    ShowGridLines = ShowRowColHeaders = ShowZeros = ShowRuler = ShowOutlineSymbols = DefaultGridColor = ShowWhiteSpace =
        true;
    View = 0;
    TopLeftCell = TXLSCellArea();
    ColorId = 64;
    ZoomScale = 100;
    ZoomToFit = false;
    ZoomScaleNormal = ZoomScaleSheetLayoutView = ZoomScalePageLayoutView = 0;
    WorkbookViewId = 0;
    Pane = TXc12Pane();
    Selections.Clear();
    // A view starts with one selection, as in the constructor, so the emptied list gets one again.
    Selections.Add();
    PivotSelections.Clear();
}

TXc12CustomSheetView::TXc12CustomSheetView(TXc12ClassFactory* factory) : FFactory(factory) {
    // Used only while constructing without a factory. FFactory stays null then, and the filter
    // made here outlives this local object.
    TXc12ClassFactory fallback;
    FAutoFilter = (FFactory ? FFactory : &fallback)->CreateAutoFilter(nullptr);
    // A factory may return no filter; one is made here so that AutoFilter() always has an object
    // to refer to.
    if (!FAutoFilter)
        FAutoFilter = std::make_unique<TXc12AutoFilter>(FFactory);
}

TXc12CustomSheetView::~TXc12CustomSheetView() = default;

void TXc12CustomSheetView::Clear() {
    Kept.reset();
    Guid = QUuid();
    Scale = 100;
    ColorId = 64;
    ShowPageBreaks = ShowFormulas = FitToPage = PrintArea = Filter = ShowAutoFilter = HiddenRows = HiddenColumns =
        FilterUnique = false;
    ShowGridLines = ShowRowCol = OutlineSymbols = ZeroValues = ShowRuler = true;
    State = 0;
    View = 0;
    TopLeftCell = TXLSCellArea();
    HasPane = HasSelection = HasPageMargins = HasPrintOptions = HasPageSetup = HasHeaderFooter = false;
    Pane = TXc12Pane();
    Selection.Clear();
    RowBreaks.clear();
    ColBreaks.clear();
    PageMargins = TXc12PageMargins();
    PrintOptions = TXc12PrintOptions();
    PageSetup = TXc12PageSetup();
    HeaderFooter = TXc12HeaderFooter();
    // The filter is cleared in place rather than replaced, so references from AutoFilter() stay
    // valid.
    FAutoFilter->Clear();
}

std::unique_ptr<TXc12CustomSheetView> TXc12CustomSheetViews::CreateItem() {
    // Passes the list's factory on, so that each view gets its filter from the same source.
    return std::make_unique<TXc12CustomSheetView>(FFactory);
}

void TXc12DataConsolidate::Clear() {
    Kept.reset();
    Function = 8;
    StartLabels = LeftLabels = TopLabels = Link = false;
    DataRefs.Clear();
    Present = false;
}
