#include "spreadsheet/xlsx/XLSXSheetSettings5.h"

#include "spreadsheet/model/Xc12DataWorksheet.h"
#include "spreadsheet/sml/SmlDocument.h"
#include "spreadsheet/xlsx/XLSWriteXLSX5.h"
#include "spreadsheet/xlsx/XLSXKeptElement5.h"
#include "spreadsheet/xlsx/XLSXSheetParts5.h"

#include <algorithm>
#include <cmath>

// Inside the namespace: the sheet parts' helpers of the same names share a unity batch.
namespace XLSXSheetSettings {

using XLSXSheetParts::ColorOf;

int Signed(uint32_t v) { return int(std::min<uint32_t>(v, uint32_t(INT32_MAX))); }

uint32_t Unsigned(int v) { return uint32_t(std::max(0, v)); }

TXLSCellArea CellOf(const QString& text) { return text.isEmpty() ? TXLSCellArea() : AreaStrToCellArea(text); }

QString TextOf(const TXLSCellArea& a) { return a.Col1 < 0 || a.Row1 < 0 ? QString() : CellAreaToRefStr(a); }

QStringList SqrefText(const TCellAreas& areas) { return areas.GetAsText().split(QLatin1Char(' '), Qt::SkipEmptyParts); }

// A count the model holds as int: a value read beyond its range (such as
// 4294967295 for an unknown resolution) goes back as read while the model
// still holds what it was clamped to.
template <class E, class S>
void PutCount(E& e, int attr, int value, uint32_t def, uint32_t E::*field, S setter) {
    if (e.Has(attr) && Signed(e.*field) == value)
        return;
    Put(e, attr, Unsigned(value), def, setter);
}

template <class E>
void MarkPresent(E& e) {
    e.AssignedFlags |= xaPresent;
}

// The attribute goes out no more: unmarked, its field back at the default.
template <class E, class V>
void Drop(E& e, int attr, V& field, V def = V()) {
    e.ClearAttribute(attr);
    field = def;
}

// ---------------------------------------------------------------- views

void ReadPane(const TCT_Pane& e, TXc12Pane& p) {
    p = TXc12Pane();
    p.XSplit = std::isfinite(e.XSplit) ? e.XSplit : 0;
    p.YSplit = std::isfinite(e.YSplit) ? e.YSplit : 0;
    p.TopLeftCell = CellOf(e.TopLeftCell);
    p.ActivePane = e.ActivePane;
    p.State = e.State;
}

void WritePane(const TXc12Pane& p, const TCT_Pane* kept, TCT_Pane& e) {
    e.Clear();
    if (kept)
        e.Assign(*kept);
    // A split of 0 is no split.
    if (p.XSplit > 0)
        e.SetXSplit(p.XSplit);
    else
        Drop(e, TCT_Pane::aXSplit, e.XSplit);
    if (p.YSplit > 0)
        e.SetYSplit(p.YSplit);
    else
        Drop(e, TCT_Pane::aYSplit, e.YSplit);
    const QString tl = TextOf(p.TopLeftCell);
    if (!tl.isEmpty())
        e.SetTopLeftCell(tl);
    else if (e.Has(TCT_Pane::aTopLeftCell))
        Drop(e, TCT_Pane::aTopLeftCell, e.TopLeftCell);
    Put(e, TCT_Pane::aActivePane, p.ActivePane, uint8_t(3), &TCT_Pane::SetActivePane);
    Put(e, TCT_Pane::aState, p.State, uint8_t(0), &TCT_Pane::SetState);
}

bool PaneUsed(const TXc12Pane& p) { return p.XSplit > 0 || p.YSplit > 0 || p.State != 0; }

void ReadSelection(const TCT_Selection& e, TXc12Selection& s) {
    s.Kept = KeepCopy(e);
    s.Pane = e.Pane;
    s.ActiveCell = e.ActiveCell.isEmpty() ? MakeCellAreaFromCell(0, 0) : CellOf(e.ActiveCell);
    s.ActiveCellId = Signed(e.ActiveCellId);
    s.Sqref.Clear();
    if (e.Has(TCT_Selection::aSqref))
        s.Sqref.SetAsText(e.Sqref.join(QLatin1Char(' ')));
    else
        s.Sqref.AddCell(0, 0);
}

// An attribute the selection was read without stays out while it holds the default.
void WriteSelection(const TXc12Selection& s, TCT_Selection& e) {
    e.Clear();
    FromKept(s.Kept, e);
    using S = TCT_Selection;
    Put(e, S::aPane, s.Pane, uint8_t(3), &S::SetPane);
    const QString active = TextOf(s.ActiveCell);
    if (!active.isEmpty())
        Put(e, S::aActiveCell, active, QStringLiteral("A1"), &S::SetActiveCell);
    Put(e, S::aActiveCellId, Unsigned(s.ActiveCellId), 0u, &S::SetActiveCellId);
    const QStringList sqref = SqrefText(s.Sqref);
    if (!sqref.isEmpty())
        Put(e, S::aSqref, sqref, QStringList{QStringLiteral("A1")}, &S::SetSqref);
    MarkPresent(e);
}

void ReadPivotArea(const TCT_PivotArea& e, TXc12PivotArea& a) {
    a.Clear();
    a.Kept = KeepCopy(e);
    if (e.Has(TCT_PivotArea::aField))
        a.Field = e.Field;
    a.Type = e.Type;
    a.DataOnly = e.DataOnly;
    a.LabelOnly = e.LabelOnly;
    a.GrandRow = e.GrandRow;
    a.GrandCol = e.GrandCol;
    a.CacheIndex = e.CacheIndex;
    a.Outline = e.Outline;
    a.Offset = CellOf(e.Offset);
    a.CollapsedLevelsAreSubtotals = e.CollapsedLevelsAreSubtotals;
    a.Axis = e.Has(TCT_PivotArea::aAxis) ? e.Axis : uint8_t(4);
    a.FieldPosition = e.Has(TCT_PivotArea::aFieldPosition) ? Signed(e.FieldPosition) : -1;
    for (int i = 0; i < e.References->Reference->Count(); ++i) {
        const TCT_PivotAreaReference& r = *e.References->Reference->GetItems(i);
        TXc12PivotAreaReference* m = a.References.Add();
        m->Kept = KeepCopy(r);
        m->Field = r.Has(TCT_PivotAreaReference::aField) ? Signed(r.Field) : -1;
        m->Count = r.Has(TCT_PivotAreaReference::aCount) ? Signed(r.Count) : -1;
        m->Selected = r.Selected;
        m->ByPosition = r.ByPosition;
        m->Relative = r.Relative;
        m->DefaultSubtotal = r.DefaultSubtotal;
        m->SumSubtotal = r.SumSubtotal;
        m->CountASubtotal = r.CountASubtotal;
        m->AvgSubtotal = r.AvgSubtotal;
        m->MaxSubtotal = r.MaxSubtotal;
        m->MinSubtotal = r.MinSubtotal;
        m->ProductSubtotal = r.ProductSubtotal;
        m->CountSubtotal = r.CountSubtotal;
        m->StdDevSubtotal = r.StdDevSubtotal;
        m->StdDevPSubtotal = r.StdDevPSubtotal;
        m->VarSubtotal = r.VarSubtotal;
        m->VarPSubtotal = r.VarPSubtotal;
        for (int j = 0; j < r.X->Count(); ++j)
            m->X.push_back(Signed(r.X->GetItems(j)->V));
    }
}

void WritePivotArea(const TXc12PivotArea& a, TCT_PivotArea& e) {
    e.Clear();
    FromKept(a.Kept, e);
    if (a.Field != INT32_MIN)
        e.SetField(a.Field);
    else if (e.Has(TCT_PivotArea::aField))
        Drop(e, TCT_PivotArea::aField, e.Field);
    using A = TCT_PivotArea;
    Put(e, A::aType, a.Type, uint8_t(1), &A::SetType);
    Put(e, A::aDataOnly, a.DataOnly, true, &A::SetDataOnly);
    Put(e, A::aLabelOnly, a.LabelOnly, false, &A::SetLabelOnly);
    Put(e, A::aGrandRow, a.GrandRow, false, &A::SetGrandRow);
    Put(e, A::aGrandCol, a.GrandCol, false, &A::SetGrandCol);
    Put(e, A::aCacheIndex, a.CacheIndex, false, &A::SetCacheIndex);
    Put(e, A::aOutline, a.Outline, true, &A::SetOutline);
    Put(e, A::aOffset, TextOf(a.Offset), QString(), &A::SetOffset);
    Put(e, A::aCollapsedLevelsAreSubtotals, a.CollapsedLevelsAreSubtotals, false, &A::SetCollapsedLevelsAreSubtotals);
    if (a.Axis != 4)
        e.SetAxis(a.Axis);
    else if (e.Has(A::aAxis))
        Drop(e, A::aAxis, e.Axis, uint8_t(255));
    if (a.FieldPosition >= 0)
        e.SetFieldPosition(uint32_t(a.FieldPosition));
    else if (e.Has(A::aFieldPosition))
        Drop(e, A::aFieldPosition, e.FieldPosition);
    const bool counted = e.References->Has(TCT_PivotAreaReferences::aCount);
    e.References->Clear();
    for (int i = 0; i < a.References.Count(); ++i) {
        const TXc12PivotAreaReference& m = *a.References.GetItems(i);
        TCT_PivotAreaReference& r = *e.References->Reference->Add();
        FromKept(m.Kept, r);
        using R = TCT_PivotAreaReference;
        if (m.Field >= 0)
            r.SetField(uint32_t(m.Field));
        // The count follows the indexes.
        if (r.Has(R::aCount) || !m.X.empty())
            r.SetCount(uint32_t(m.X.size()));
        Put(r, R::aSelected, m.Selected, true, &R::SetSelected);
        Put(r, R::aByPosition, m.ByPosition, false, &R::SetByPosition);
        Put(r, R::aRelative, m.Relative, false, &R::SetRelative);
        Put(r, R::aDefaultSubtotal, m.DefaultSubtotal, false, &R::SetDefaultSubtotal);
        Put(r, R::aSumSubtotal, m.SumSubtotal, false, &R::SetSumSubtotal);
        Put(r, R::aCountASubtotal, m.CountASubtotal, false, &R::SetCountASubtotal);
        Put(r, R::aAvgSubtotal, m.AvgSubtotal, false, &R::SetAvgSubtotal);
        Put(r, R::aMaxSubtotal, m.MaxSubtotal, false, &R::SetMaxSubtotal);
        Put(r, R::aMinSubtotal, m.MinSubtotal, false, &R::SetMinSubtotal);
        Put(r, R::aProductSubtotal, m.ProductSubtotal, false, &R::SetProductSubtotal);
        Put(r, R::aCountSubtotal, m.CountSubtotal, false, &R::SetCountSubtotal);
        Put(r, R::aStdDevSubtotal, m.StdDevSubtotal, false, &R::SetStdDevSubtotal);
        Put(r, R::aStdDevPSubtotal, m.StdDevPSubtotal, false, &R::SetStdDevPSubtotal);
        Put(r, R::aVarSubtotal, m.VarSubtotal, false, &R::SetVarSubtotal);
        Put(r, R::aVarPSubtotal, m.VarPSubtotal, false, &R::SetVarPSubtotal);
        r.X->Clear();
        for (int32_t x : m.X)
            r.X->Add()->SetV(Unsigned(x));
        MarkPresent(r);
    }
    if (a.References.Count() > 0 || counted)
        e.References->SetCount(uint32_t(a.References.Count()));
    MarkPresent(e);
}

void ReadPivotSelection(const TCT_PivotSelection& e, TXc12PivotSelection& s) {
    s.Pane = e.Pane;
    s.ShowHeader = e.ShowHeader;
    s.Label = e.Label;
    s.Data = e.Data;
    s.Extendable = e.Extendable;
    s.Count = Signed(e.Count);
    s.Axis = e.Has(TCT_PivotSelection::aAxis) ? e.Axis : uint8_t(4);
    s.Dimension = Signed(e.Dimension);
    s.Start = Signed(e.Start);
    s.Min = Signed(e.Min);
    s.Max = Signed(e.Max);
    s.ActiveRow = Signed(e.ActiveRow);
    s.ActiveCol = Signed(e.ActiveCol);
    s.PreviousRow = Signed(e.PreviousRow);
    s.PreviousCol = Signed(e.PreviousCol);
    s.Click = Signed(e.Click);
    s.RelId = e.R_id;
    ReadPivotArea(*e.PivotArea, s.PivotArea);
}

void WritePivotSelection(const TXc12PivotSelection& s, TCT_PivotSelection& e) {
    using S = TCT_PivotSelection;
    Put(e, S::aPane, s.Pane, uint8_t(3), &S::SetPane);
    Put(e, S::aShowHeader, s.ShowHeader, false, &S::SetShowHeader);
    Put(e, S::aLabel, s.Label, false, &S::SetLabel);
    Put(e, S::aData, s.Data, false, &S::SetData);
    Put(e, S::aExtendable, s.Extendable, false, &S::SetExtendable);
    Put(e, S::aCount, Unsigned(s.Count), 0u, &S::SetCount);
    if (s.Axis != 4)
        e.SetAxis(s.Axis);
    Put(e, S::aDimension, Unsigned(s.Dimension), 0u, &S::SetDimension);
    Put(e, S::aStart, Unsigned(s.Start), 0u, &S::SetStart);
    Put(e, S::aMin, Unsigned(s.Min), 0u, &S::SetMin);
    Put(e, S::aMax, Unsigned(s.Max), 0u, &S::SetMax);
    Put(e, S::aActiveRow, Unsigned(s.ActiveRow), 0u, &S::SetActiveRow);
    Put(e, S::aActiveCol, Unsigned(s.ActiveCol), 0u, &S::SetActiveCol);
    Put(e, S::aPreviousRow, Unsigned(s.PreviousRow), 0u, &S::SetPreviousRow);
    Put(e, S::aPreviousCol, Unsigned(s.PreviousCol), 0u, &S::SetPreviousCol);
    Put(e, S::aClick, Unsigned(s.Click), 0u, &S::SetClick);
    Put(e, S::aR_id, s.RelId, QString(), &S::SetR_id);
    WritePivotArea(s.PivotArea, *e.PivotArea);
}

void ReadSheetView(const TCT_SheetView& e, TXc12SheetView& v) {
    v.Clear();
    v.Kept = KeepCopy(e);
    v.WindowProtection = e.WindowProtection;
    v.ShowFormulas = e.ShowFormulas;
    v.ShowGridLines = e.ShowGridLines;
    v.ShowRowColHeaders = e.ShowRowColHeaders;
    v.ShowZeros = e.ShowZeros;
    v.RightToLeft = e.RightToLeft;
    v.TabSelected = e.TabSelected;
    v.ShowRuler = e.ShowRuler;
    v.ShowOutlineSymbols = e.ShowOutlineSymbols;
    v.DefaultGridColor = e.DefaultGridColor;
    v.ShowWhiteSpace = e.ShowWhiteSpace;
    v.View = e.View;
    v.TopLeftCell = CellOf(e.TopLeftCell);
    v.ColorId = Signed(e.ColorId);
    v.ZoomScale = Signed(e.ZoomScale);
    v.ZoomScaleNormal = Signed(e.ZoomScaleNormal);
    v.ZoomScaleSheetLayoutView = Signed(e.ZoomScaleSheetLayoutView);
    v.ZoomScalePageLayoutView = Signed(e.ZoomScalePageLayoutView);
    v.WorkbookViewId = Signed(e.WorkbookViewId);
    if (e.Pane->IsPresent())
        ReadPane(*e.Pane, v.Pane);
    v.Selections.Clear();
    for (int i = 0; i < e.Selection->Count(); ++i)
        ReadSelection(*e.Selection->GetItems(i), *v.Selections.Add());
    for (int i = 0; i < e.PivotSelection->Count(); ++i)
        ReadPivotSelection(*e.PivotSelection->GetItems(i), *v.PivotSelections.Add());
}

void WriteSheetView(const TXc12SheetView& v, TCT_SheetView& e) {
    const TCT_SheetView* kept = KeptElement<TCT_SheetView>(v.Kept);
    FromKept(v.Kept, e);
    using V = TCT_SheetView;
    Put(e, V::aWindowProtection, v.WindowProtection, false, &V::SetWindowProtection);
    Put(e, V::aShowFormulas, v.ShowFormulas, false, &V::SetShowFormulas);
    Put(e, V::aShowGridLines, v.ShowGridLines, true, &V::SetShowGridLines);
    Put(e, V::aShowRowColHeaders, v.ShowRowColHeaders, true, &V::SetShowRowColHeaders);
    Put(e, V::aShowZeros, v.ShowZeros, true, &V::SetShowZeros);
    Put(e, V::aRightToLeft, v.RightToLeft, false, &V::SetRightToLeft);
    Put(e, V::aTabSelected, v.TabSelected, false, &V::SetTabSelected);
    Put(e, V::aShowRuler, v.ShowRuler, true, &V::SetShowRuler);
    Put(e, V::aShowOutlineSymbols, v.ShowOutlineSymbols, true, &V::SetShowOutlineSymbols);
    Put(e, V::aDefaultGridColor, v.DefaultGridColor, true, &V::SetDefaultGridColor);
    Put(e, V::aShowWhiteSpace, v.ShowWhiteSpace, true, &V::SetShowWhiteSpace);
    Put(e, V::aView, v.View, uint8_t(0), &V::SetView);
    const QString tl = TextOf(v.TopLeftCell);
    if (!tl.isEmpty())
        e.SetTopLeftCell(tl);
    else if (e.Has(V::aTopLeftCell))
        Drop(e, V::aTopLeftCell, e.TopLeftCell);
    Put(e, V::aColorId, Unsigned(v.ColorId), 64u, &V::SetColorId);
    // Zoom outside 10 to 400 percent is no valid view.
    if (v.ZoomScale >= 10 && v.ZoomScale <= 400)
        Put(e, V::aZoomScale, uint32_t(v.ZoomScale), 100u, &V::SetZoomScale);
    else if (e.Has(V::aZoomScale))
        Drop(e, V::aZoomScale, e.ZoomScale, 100u);
    Put(e, V::aZoomScaleNormal, Unsigned(v.ZoomScaleNormal), 0u, &V::SetZoomScaleNormal);
    Put(e, V::aZoomScaleSheetLayoutView, Unsigned(v.ZoomScaleSheetLayoutView), 0u, &V::SetZoomScaleSheetLayoutView);
    Put(e, V::aZoomScalePageLayoutView, Unsigned(v.ZoomScalePageLayoutView), 0u, &V::SetZoomScalePageLayoutView);
    e.SetWorkbookViewId(Unsigned(v.WorkbookViewId));
    if (PaneUsed(v.Pane) || (kept && kept->Pane->IsPresent()))
        WritePane(v.Pane, kept && kept->Pane->IsPresent() ? kept->Pane.get() : nullptr, *e.Pane);
    else
        e.Pane->Clear();
    if (!PaneUsed(v.Pane) && e.Pane->IsAssigned() && !kept)
        e.Pane->Clear();
    e.Selection->Clear();
    // A new sheet's one selection at A1 is what a missing one means.
    const bool plain = !kept && v.Selections.Count() == 1 && v.Selections.GetItems(0)->IsDefault();
    if (!plain)
        for (int i = 0; i < v.Selections.Count(); ++i)
            WriteSelection(*v.Selections.GetItems(i), *e.Selection->Add());
    e.PivotSelection->Clear();
    for (int i = 0; i < v.PivotSelections.Count(); ++i)
        WritePivotSelection(*v.PivotSelections.GetItems(i), *e.PivotSelection->Add());
}

// The view a new sheet has: schema defaults, one selection at A1.
bool ViewIsDefault(const TXc12SheetView& v) {
    return !v.WindowProtection && !v.ShowFormulas && v.ShowGridLines && v.ShowRowColHeaders && v.ShowZeros &&
           !v.RightToLeft && !v.TabSelected && v.ShowRuler && v.ShowOutlineSymbols && v.DefaultGridColor &&
           v.ShowWhiteSpace && v.View == 0 && TextOf(v.TopLeftCell).isEmpty() && v.ColorId == 64 &&
           v.ZoomScale == 100 && v.ZoomScaleNormal == 0 && v.ZoomScaleSheetLayoutView == 0 &&
           v.ZoomScalePageLayoutView == 0 && v.WorkbookViewId == 0 && !v.ZoomToFit && !PaneUsed(v.Pane) &&
           v.Selections.Count() == 1 && v.Selections.GetItems(0)->IsDefault() && v.PivotSelections.Count() == 0;
}

void ReadChartsheetView(const TCT_ChartsheetView& e, TXc12SheetView& v) {
    v.Clear();
    v.Kept = KeepCopy(e);
    v.TabSelected = e.TabSelected;
    v.ZoomScale = Signed(e.ZoomScale);
    v.WorkbookViewId = Signed(e.WorkbookViewId);
    v.ZoomToFit = e.ZoomToFit;
}

void WriteChartsheetView(const TXc12SheetView& v, TCT_ChartsheetView& e) {
    e.Clear();
    FromKept(v.Kept, e);
    using V = TCT_ChartsheetView;
    Put(e, V::aTabSelected, v.TabSelected, false, &V::SetTabSelected);
    if (v.ZoomScale >= 10 && v.ZoomScale <= 400)
        Put(e, V::aZoomScale, uint32_t(v.ZoomScale), 100u, &V::SetZoomScale);
    else if (e.Has(V::aZoomScale))
        Drop(e, V::aZoomScale, e.ZoomScale, 100u);
    e.SetWorkbookViewId(Unsigned(v.WorkbookViewId));
    Put(e, V::aZoomToFit, v.ZoomToFit, false, &V::SetZoomToFit);
}

// ---------------------------------------------------------------- print settings

void ReadBreaks(const TCT_PageBreak& e, TXc12PageBreaks& list) {
    list.clear();
    list.Kept.reset();
    if (e.IsPresent())
        list.Kept = KeepCopy(e);
    for (int i = 0; i < e.Brk->Count(); ++i) {
        const TCT_Break& b = *e.Brk->GetItems(i);
        list.push_back({Signed(b.Id), Signed(b.Min), Signed(b.Max), b.Man, b.Pt});
    }
}

bool SameBreaks(const TXc12PageBreaks& list, const TCT_PageBreak& e) {
    if (int(list.size()) != e.Brk->Count())
        return false;
    for (int i = 0; i < e.Brk->Count(); ++i) {
        const TCT_Break& b = *e.Brk->GetItems(i);
        const TXc12Break& m = list[size_t(i)];
        if (m.Id != Signed(b.Id) || m.Min != Signed(b.Min) || m.Max != Signed(b.Max) || m.Man != b.Man || m.Pt != b.Pt)
            return false;
    }
    return true;
}

// Breaks as read go back as they were; changed ones are written anew.
void WriteBreaks(const TXc12PageBreaks& list, TCT_PageBreak& e) {
    e.Clear();
    if (const TCT_PageBreak* kept = KeptElement<TCT_PageBreak>(list.Kept); kept && SameBreaks(list, *kept)) {
        e.Assign(*kept);
        return;
    }
    if (list.empty())
        return;
    int manual = 0;
    for (const TXc12Break& b : list) {
        TCT_Break* x = e.Brk->Add();
        x->SetId(Unsigned(b.Id));
        if (b.Min > 0)
            x->SetMin(uint32_t(b.Min));
        if (b.Max > 0)
            x->SetMax(uint32_t(b.Max));
        if (b.Man) {
            x->SetMan(true);
            ++manual;
        }
        if (b.Pt)
            x->SetPt(true);
    }
    e.SetCount(uint32_t(list.size()));
    e.SetManualBreakCount(uint32_t(manual));
}

void ReadMargins(const TCT_PageMargins& e, TXc12PageMargins& m) {
    m.Kept = KeepCopy(e);
    m.Left = e.Left;
    m.Right = e.Right;
    m.Top = e.Top;
    m.Bottom = e.Bottom;
    m.Header = e.Header;
    m.Footer = e.Footer;
}

void WriteMargins(const TXc12PageMargins& m, TCT_PageMargins& e) {
    e.Clear();
    FromKept(m.Kept, e);
    e.SetLeft(m.Left);
    e.SetRight(m.Right);
    e.SetTop(m.Top);
    e.SetBottom(m.Bottom);
    e.SetHeader(m.Header);
    e.SetFooter(m.Footer);
}

void ReadPrintOptions(const TCT_PrintOptions& e, TXc12PrintOptions& o) {
    o.Kept = KeepCopy(e);
    o.HorizontalCentered = e.HorizontalCentered;
    o.VerticalCentered = e.VerticalCentered;
    o.Headings = e.Headings;
    o.GridLines = e.GridLines;
    o.GridLinesSet = e.GridLinesSet;
}

void WritePrintOptions(const TXc12PrintOptions& o, TCT_PrintOptions& e) {
    e.Clear();
    if (!o.Kept && o.IsDefault())
        return;
    FromKept(o.Kept, e);
    using O = TCT_PrintOptions;
    Put(e, O::aHorizontalCentered, o.HorizontalCentered, false, &O::SetHorizontalCentered);
    Put(e, O::aVerticalCentered, o.VerticalCentered, false, &O::SetVerticalCentered);
    Put(e, O::aHeadings, o.Headings, false, &O::SetHeadings);
    Put(e, O::aGridLines, o.GridLines, false, &O::SetGridLines);
    Put(e, O::aGridLinesSet, o.GridLinesSet, true, &O::SetGridLinesSet);
    MarkPresent(e);
}

void ReadPageSetup(const TCT_PageSetup& e, TXc12PageSetup& p) {
    p.Kept = KeepCopy(e);
    p.PaperSize = e.Has(TCT_PageSetup::aPaperSize) ? Signed(e.PaperSize) : 0;
    p.PaperHeight = e.PaperHeight;
    p.PaperWidth = e.PaperWidth;
    p.Scale = Signed(e.Scale);
    p.FirstPageNumber = Signed(e.FirstPageNumber);
    p.FitToWidth = Signed(e.FitToWidth);
    p.FitToHeight = Signed(e.FitToHeight);
    p.PageOrder = e.PageOrder;
    p.Orientation = e.Orientation;
    p.UsePrinterDefaults = e.UsePrinterDefaults;
    p.BlackAndWhite = e.BlackAndWhite;
    p.Draft = e.Draft;
    p.CellComments = e.CellComments;
    p.UseFirstPageNumber = e.UseFirstPageNumber;
    p.Errors = e.Errors;
    p.HorizontalDpi = Signed(e.HorizontalDpi);
    p.VerticalDpi = Signed(e.VerticalDpi);
    p.Copies = Signed(e.Copies);
    p.RelId = e.R_id;
}

bool PageSetupDefault(const TXc12PageSetup& p) {
    return p.PaperSize <= 0 && p.PaperHeight.isEmpty() && p.PaperWidth.isEmpty() && p.Scale == 100 &&
           p.FirstPageNumber == 1 && p.FitToWidth == 1 && p.FitToHeight == 1 && p.PageOrder == 0 &&
           p.Orientation == 0 && p.UsePrinterDefaults && !p.BlackAndWhite && !p.Draft && p.CellComments == 0 &&
           !p.UseFirstPageNumber && p.Errors == 0 && p.HorizontalDpi == 600 && p.VerticalDpi == 600 && p.Copies == 1 &&
           p.RelId.isEmpty();
}

// paperSize: the paper size to write, 0 for none.
void WritePageSetup(const TXc12PageSetup& p, int paperSize, TCT_PageSetup& e) {
    e.Clear();
    TXc12PageSetup shown = p;
    shown.PaperSize = paperSize;
    if (!p.Kept && PageSetupDefault(shown))
        return;
    FromKept(p.Kept, e);
    using P = TCT_PageSetup;
    if (paperSize > 0)
        e.SetPaperSize(uint32_t(paperSize));
    else if (e.Has(P::aPaperSize))
        Drop(e, P::aPaperSize, e.PaperSize, 1u);
    Put(e, P::aPaperHeight, p.PaperHeight, QString(), &P::SetPaperHeight);
    Put(e, P::aPaperWidth, p.PaperWidth, QString(), &P::SetPaperWidth);
    PutCount(e, P::aScale, p.Scale, 100u, &P::Scale, &P::SetScale);
    PutCount(e, P::aFirstPageNumber, p.FirstPageNumber, 1u, &P::FirstPageNumber, &P::SetFirstPageNumber);
    PutCount(e, P::aFitToWidth, p.FitToWidth, 1u, &P::FitToWidth, &P::SetFitToWidth);
    PutCount(e, P::aFitToHeight, p.FitToHeight, 1u, &P::FitToHeight, &P::SetFitToHeight);
    Put(e, P::aPageOrder, p.PageOrder, uint8_t(0), &P::SetPageOrder);
    Put(e, P::aOrientation, p.Orientation, uint8_t(0), &P::SetOrientation);
    Put(e, P::aUsePrinterDefaults, p.UsePrinterDefaults, true, &P::SetUsePrinterDefaults);
    Put(e, P::aBlackAndWhite, p.BlackAndWhite, false, &P::SetBlackAndWhite);
    Put(e, P::aDraft, p.Draft, false, &P::SetDraft);
    Put(e, P::aCellComments, p.CellComments, uint8_t(0), &P::SetCellComments);
    Put(e, P::aUseFirstPageNumber, p.UseFirstPageNumber, false, &P::SetUseFirstPageNumber);
    Put(e, P::aErrors, p.Errors, uint8_t(0), &P::SetErrors);
    PutCount(e, P::aHorizontalDpi, p.HorizontalDpi, 600u, &P::HorizontalDpi, &P::SetHorizontalDpi);
    PutCount(e, P::aVerticalDpi, p.VerticalDpi, 600u, &P::VerticalDpi, &P::SetVerticalDpi);
    PutCount(e, P::aCopies, p.Copies, 1u, &P::Copies, &P::SetCopies);
    Put(e, P::aR_id, p.RelId, QString(), &P::SetR_id);
    MarkPresent(e);
}

void ReadHeaderFooter(const TCT_HeaderFooter& e, TXc12HeaderFooter& h) {
    h.Kept = KeepCopy(e);
    h.DifferentOddEven = e.DifferentOddEven;
    h.DifferentFirst = e.DifferentFirst;
    h.ScaleWithDoc = e.ScaleWithDoc;
    h.AlignWithMargins = e.AlignWithMargins;
    h.OddHeader = e.OddHeader;
    h.OddFooter = e.OddFooter;
    h.EvenHeader = e.EvenHeader;
    h.EvenFooter = e.EvenFooter;
    h.FirstHeader = e.FirstHeader;
    h.FirstFooter = e.FirstFooter;
}

void WriteHeaderFooter(const TXc12HeaderFooter& h, TCT_HeaderFooter& e) {
    e.Clear();
    if (!h.Kept && h.IsDefault())
        return;
    FromKept(h.Kept, e);
    using H = TCT_HeaderFooter;
    Put(e, H::aDifferentOddEven, h.DifferentOddEven, false, &H::SetDifferentOddEven);
    Put(e, H::aDifferentFirst, h.DifferentFirst, false, &H::SetDifferentFirst);
    Put(e, H::aScaleWithDoc, h.ScaleWithDoc, true, &H::SetScaleWithDoc);
    Put(e, H::aAlignWithMargins, h.AlignWithMargins, true, &H::SetAlignWithMargins);
    const auto text = [](const QString& value, QString& field, bool& present) {
        field = value;
        present = present || !value.isEmpty();
    };
    text(h.OddHeader, e.OddHeader, e.OddHeaderPresent);
    text(h.OddFooter, e.OddFooter, e.OddFooterPresent);
    text(h.EvenHeader, e.EvenHeader, e.EvenHeaderPresent);
    text(h.EvenFooter, e.EvenFooter, e.EvenFooterPresent);
    text(h.FirstHeader, e.FirstHeader, e.FirstHeaderPresent);
    text(h.FirstFooter, e.FirstFooter, e.FirstFooterPresent);
    MarkPresent(e);
}

// ---------------------------------------------------------------- custom views

void ReadCustomView(const TCT_CustomSheetView& e, TXc12CustomSheetView& v) {
    v.Clear();
    v.Kept = KeepCopy(e);
    v.Guid = QUuid::fromString(e.Guid);
    v.Scale = Signed(e.Scale);
    v.ColorId = Signed(e.ColorId);
    v.ShowPageBreaks = e.ShowPageBreaks;
    v.ShowFormulas = e.ShowFormulas;
    v.ShowGridLines = e.ShowGridLines;
    v.ShowRowCol = e.ShowRowCol;
    v.OutlineSymbols = e.OutlineSymbols;
    v.ZeroValues = e.ZeroValues;
    v.FitToPage = e.FitToPage;
    v.PrintArea = e.PrintArea;
    v.Filter = e.Filter;
    v.ShowAutoFilter = e.ShowAutoFilter;
    v.HiddenRows = e.HiddenRows;
    v.HiddenColumns = e.HiddenColumns;
    v.State = e.State;
    v.FilterUnique = e.FilterUnique;
    v.View = e.View;
    v.ShowRuler = e.ShowRuler;
    v.TopLeftCell = CellOf(e.TopLeftCell);
    if ((v.HasPane = e.Pane->IsPresent()))
        ReadPane(*e.Pane, v.Pane);
    if ((v.HasSelection = e.Selection->IsPresent()))
        ReadSelection(*e.Selection, v.Selection);
    ReadBreaks(*e.RowBreaks, v.RowBreaks);
    ReadBreaks(*e.ColBreaks, v.ColBreaks);
    if ((v.HasPageMargins = e.PageMargins->IsPresent()))
        ReadMargins(*e.PageMargins, v.PageMargins);
    if ((v.HasPrintOptions = e.PrintOptions->IsPresent()))
        ReadPrintOptions(*e.PrintOptions, v.PrintOptions);
    if ((v.HasPageSetup = e.PageSetup->IsPresent()))
        ReadPageSetup(*e.PageSetup, v.PageSetup);
    if ((v.HasHeaderFooter = e.HeaderFooter->IsPresent()))
        ReadHeaderFooter(*e.HeaderFooter, v.HeaderFooter);
    if (e.AutoFilter->IsPresent())
        XLSXSheetParts::ReadFilter(*e.AutoFilter, v.AutoFilter());
}

void WriteCustomView(TXc12CustomSheetView& v, TCT_CustomSheetView& e) {
    const TCT_CustomSheetView* kept = KeptElement<TCT_CustomSheetView>(v.Kept);
    FromKept(v.Kept, e);
    using C = TCT_CustomSheetView;
    e.SetGuid(v.Guid.toString(QUuid::WithBraces).toUpper());
    Put(e, C::aScale, Unsigned(v.Scale), 100u, &C::SetScale);
    Put(e, C::aColorId, Unsigned(v.ColorId), 64u, &C::SetColorId);
    Put(e, C::aShowPageBreaks, v.ShowPageBreaks, false, &C::SetShowPageBreaks);
    Put(e, C::aShowFormulas, v.ShowFormulas, false, &C::SetShowFormulas);
    Put(e, C::aShowGridLines, v.ShowGridLines, true, &C::SetShowGridLines);
    Put(e, C::aShowRowCol, v.ShowRowCol, true, &C::SetShowRowCol);
    Put(e, C::aOutlineSymbols, v.OutlineSymbols, true, &C::SetOutlineSymbols);
    Put(e, C::aZeroValues, v.ZeroValues, true, &C::SetZeroValues);
    Put(e, C::aFitToPage, v.FitToPage, false, &C::SetFitToPage);
    Put(e, C::aPrintArea, v.PrintArea, false, &C::SetPrintArea);
    Put(e, C::aFilter, v.Filter, false, &C::SetFilter);
    Put(e, C::aShowAutoFilter, v.ShowAutoFilter, false, &C::SetShowAutoFilter);
    Put(e, C::aHiddenRows, v.HiddenRows, false, &C::SetHiddenRows);
    Put(e, C::aHiddenColumns, v.HiddenColumns, false, &C::SetHiddenColumns);
    Put(e, C::aState, v.State, uint8_t(0), &C::SetState);
    Put(e, C::aFilterUnique, v.FilterUnique, false, &C::SetFilterUnique);
    Put(e, C::aView, v.View, uint8_t(0), &C::SetView);
    Put(e, C::aShowRuler, v.ShowRuler, true, &C::SetShowRuler);
    Put(e, C::aTopLeftCell, TextOf(v.TopLeftCell), QString(), &C::SetTopLeftCell);
    if (v.HasPane)
        WritePane(v.Pane, kept && kept->Pane->IsPresent() ? kept->Pane.get() : nullptr, *e.Pane);
    else
        e.Pane->Clear();
    e.Selection->Clear();
    if (v.HasSelection)
        WriteSelection(v.Selection, *e.Selection);
    WriteBreaks(v.RowBreaks, *e.RowBreaks);
    WriteBreaks(v.ColBreaks, *e.ColBreaks);
    e.PageMargins->Clear();
    if (v.HasPageMargins)
        WriteMargins(v.PageMargins, *e.PageMargins);
    e.PrintOptions->Clear();
    if (v.HasPrintOptions) {
        WritePrintOptions(v.PrintOptions, *e.PrintOptions);
        MarkPresent(*e.PrintOptions);
    }
    e.PageSetup->Clear();
    if (v.HasPageSetup) {
        WritePageSetup(v.PageSetup, v.PageSetup.PaperSize, *e.PageSetup);
        MarkPresent(*e.PageSetup);
    }
    e.HeaderFooter->Clear();
    if (v.HasHeaderFooter) {
        WriteHeaderFooter(v.HeaderFooter, *e.HeaderFooter);
        MarkPresent(*e.HeaderFooter);
    }
    XLSXSheetParts::WriteFilter(v.AutoFilter(), *e.AutoFilter);
    MarkPresent(e);
}

// ---------------------------------------------------------------- consolidation and the smaller lists

void ReadConsolidate(const TCT_DataConsolidate& e, TXc12DataConsolidate& d) {
    d.Clear();
    d.Present = true;
    d.Kept = KeepCopy(e);
    d.Function = e.Function;
    d.StartLabels = e.StartLabels;
    d.LeftLabels = e.LeftLabels;
    d.TopLabels = e.TopLabels;
    d.Link = e.Link;
    for (int i = 0; i < e.DataRefs->DataRef->Count(); ++i) {
        const TCT_DataRef& r = *e.DataRefs->DataRef->GetItems(i);
        TXc12DataRef* m = d.DataRefs.Add();
        m->Ref = CellOf(r.Ref);
        m->Name = r.Name;
        m->Sheet = r.Sheet;
        m->RelId = r.R_id;
    }
}

void WriteConsolidate(const TXc12DataConsolidate& d, TCT_DataConsolidate& e) {
    e.Clear();
    if (!d.Present)
        return;
    FromKept(d.Kept, e);
    using D = TCT_DataConsolidate;
    Put(e, D::aFunction, d.Function, uint8_t(8), &D::SetFunction);
    Put(e, D::aStartLabels, d.StartLabels, false, &D::SetStartLabels);
    Put(e, D::aLeftLabels, d.LeftLabels, false, &D::SetLeftLabels);
    Put(e, D::aTopLabels, d.TopLabels, false, &D::SetTopLabels);
    Put(e, D::aLink, d.Link, false, &D::SetLink);
    e.DataRefs->Clear();
    if (d.DataRefs.Count() > 0) {
        e.DataRefs->SetCount(uint32_t(d.DataRefs.Count()));
        for (int i = 0; i < d.DataRefs.Count(); ++i) {
            const TXc12DataRef& m = *d.DataRefs.GetItems(i);
            TCT_DataRef& r = *e.DataRefs->DataRef->Add();
            if (!TextOf(m.Ref).isEmpty())
                r.SetRef(TextOf(m.Ref));
            if (!m.Name.isEmpty())
                r.SetName(m.Name);
            if (!m.Sheet.isEmpty())
                r.SetSheet(m.Sheet);
            if (!m.RelId.isEmpty())
                r.SetR_id(m.RelId);
            MarkPresent(r);
        }
    }
    MarkPresent(e);
}

}  // namespace XLSXSheetSettings

void XLSXSheetSettings::Read(TCT_Worksheet& ws, TXc12DataWorksheet& sheet) {
    if (ws.SheetPr->IsPresent()) {
        const TCT_SheetPr& e = *ws.SheetPr;
        TXc12SheetPr& p = sheet.SheetPr();
        p.Kept = KeepCopy(e);
        p.SyncHorizontal = e.SyncHorizontal;
        p.SyncVertical = e.SyncVertical;
        p.SyncRef = CellOf(e.SyncRef);
        p.TransitionEvaluation = e.TransitionEvaluation;
        p.TransitionEntry = e.TransitionEntry;
        p.Published = e.Published;
        p.CodeName = e.CodeName;
        p.FilterMode = e.FilterMode;
        p.EnableFormatConditionsCalculation = e.EnableFormatConditionsCalculation;
        if (e.TabColor->IsPresent())
            p.TabColor = ColorOf(*e.TabColor);
        const TCT_OutlinePr& o = *e.OutlinePr;
        p.OutlinePr.ApplyStyles = o.ApplyStyles;
        p.OutlinePr.SummaryBelow = o.SummaryBelow;
        p.OutlinePr.SummaryRight = o.SummaryRight;
        p.OutlinePr.ShowOutlineSymbols = o.ShowOutlineSymbols;
        p.PageSetupPr.AutoPageBreaks = e.PageSetUpPr->AutoPageBreaks;
        p.PageSetupPr.FitToPage = e.PageSetUpPr->FitToPage;
    }
    if (ws.SheetViews->IsPresent()) {
        TXc12SheetViews& views = sheet.SheetViews();
        views.Clear();
        views.Kept = KeepCopy(*ws.SheetViews);
        for (int i = 0; i < ws.SheetViews->SheetView->Count(); ++i)
            ReadSheetView(*ws.SheetViews->SheetView->GetItems(i), *views.Add());
        if (views.Count() == 0)
            views.Add();
    }
    if (ws.SheetFormatPr->IsPresent()) {
        const TCT_SheetFormatPr& e = *ws.SheetFormatPr;
        TXc12SheetFormatPr& f = sheet.SheetFormatPr();
        f.Kept = KeepCopy(e);
        f.BaseColWidth = Signed(e.BaseColWidth);
        f.DefaultColWidth = std::isfinite(e.DefaultColWidth) ? e.DefaultColWidth : 0;
        const double h = std::nearbyint(e.DefaultRowHeight * 20);
        f.DefaultRowHeight = std::isfinite(h) && h > 0 ? int(std::min(h, 8191.0)) : 0;
        f.CustomHeight = e.CustomHeight;
        f.ZeroHeight = e.ZeroHeight;
        f.ThickTop = e.ThickTop;
        f.ThickBottom = e.ThickBottom;
        f.OutlineLevelRow = Signed(e.OutlineLevelRow);
        f.OutlineLevelCol = Signed(e.OutlineLevelCol);
    }
    if (ws.SheetCalcPr->IsPresent())
        sheet.SheetCalcPr().FullCalcOnLoad = ws.SheetCalcPr->FullCalcOnLoad;
    if (ws.SheetProtection->IsPresent()) {
        const TCT_SheetProtection& e = *ws.SheetProtection;
        TXc12SheetProtection& p = sheet.SheetProtection();
        p.Kept = KeepCopy(e);
        p.Password = uint16_t(e.Password & 0xFFFF);
        p.AlgorithmName = e.AlgorithmName;
        p.HashValue = e.HashValue;
        p.SaltValue = e.SaltValue;
        p.SpinCount = e.Has(TCT_SheetProtection::aSpinCount) ? Signed(e.SpinCount) : -1;
        p.Sheet = e.Sheet;
        p.Objects = e.Objects;
        p.Scenarios = e.Scenarios;
        p.FormatCells = e.FormatCells;
        p.FormatColumns = e.FormatColumns;
        p.FormatRows = e.FormatRows;
        p.InsertColumns = e.InsertColumns;
        p.InsertRows = e.InsertRows;
        p.InsertHyperlinks = e.InsertHyperlinks;
        p.DeleteColumns = e.DeleteColumns;
        p.DeleteRows = e.DeleteRows;
        p.SelectLockedCells = e.SelectLockedCells;
        p.Sort = e.Sort;
        p.AutoFilter = e.AutoFilter;
        p.PivotTables = e.PivotTables;
        p.SelectUnlockedCells = e.SelectUnlockedCells;
    }
    for (int i = 0; i < ws.ProtectedRanges->ProtectedRange->Count(); ++i) {
        const TCT_ProtectedRange& e = *ws.ProtectedRanges->ProtectedRange->GetItems(i);
        TXc12ProtectedRange* r = sheet.ProtectedRanges().Add();
        r->Kept = KeepCopy(e);
        r->Password = uint16_t(e.Password & 0xFFFF);
        r->Sqref.SetAsText(e.Sqref.join(QLatin1Char(' ')));
        r->Name = e.Name;
        r->SecurityDescriptor = e.SecurityDescriptor;
    }
    if (ws.Scenarios->IsPresent()) {
        const TCT_Scenarios& e = *ws.Scenarios;
        TXc12Scenarios& s = sheet.Scenarios();
        s.Current = e.Has(TCT_Scenarios::aCurrent) ? Signed(e.Current) : -1;
        s.Show = e.Has(TCT_Scenarios::aShow) ? Signed(e.Show) : -1;
        s.Sqref.SetAsText(e.Sqref.join(QLatin1Char(' ')));
        for (int i = 0; i < e.Scenario->Count(); ++i) {
            const TCT_Scenario& x = *e.Scenario->GetItems(i);
            TXc12Scenario* m = s.Add();
            m->Name = x.Name;
            m->Locked = x.Locked;
            m->Hidden = x.Hidden;
            m->User = x.User;
            m->Comment = x.Comment;
            for (int j = 0; j < x.InputCells->Count(); ++j) {
                const TCT_InputCells& c = *x.InputCells->GetItems(j);
                TXc12InputCell* cell = m->InputCells.AddFromText(c.R);
                if (!cell)
                    continue;
                cell->Deleted = c.Deleted;
                cell->Undone = c.Undone;
                cell->Val = c.Val;
                cell->NumFmtId = c.Has(TCT_InputCells::aNumFmtId) ? Signed(c.NumFmtId) : -1;
            }
        }
    }
    if (ws.DataConsolidate->IsPresent())
        ReadConsolidate(*ws.DataConsolidate, sheet.DataConsolidate());
    for (int i = 0; i < ws.CustomSheetViews->CustomSheetView->Count(); ++i)
        ReadCustomView(*ws.CustomSheetViews->CustomSheetView->GetItems(i), *sheet.CustomSheetViews().Add());
    if (ws.PhoneticPr->IsPresent()) {
        TXc12PhoneticPr& p = sheet.PhoneticPr();
        p.Present = true;
        p.FontId = Signed(ws.PhoneticPr->FontId);
        p.Type = ws.PhoneticPr->Type;
        p.Alignment = ws.PhoneticPr->Alignment;
    }
    if (ws.PrintOptions->IsPresent())
        ReadPrintOptions(*ws.PrintOptions, sheet.PrintOptions());
    if (ws.PageMargins->IsPresent())
        ReadMargins(*ws.PageMargins, sheet.PageMargins());
    if (ws.PageSetup->IsPresent())
        ReadPageSetup(*ws.PageSetup, sheet.PageSetup());
    if (ws.HeaderFooter->IsPresent())
        ReadHeaderFooter(*ws.HeaderFooter, sheet.HeaderFooter());
    ReadBreaks(*ws.RowBreaks, sheet.RowBreaks());
    ReadBreaks(*ws.ColBreaks, sheet.ColBreaks());
    for (int i = 0; i < ws.CustomProperties->CustomPr->Count(); ++i) {
        const TCT_CustomProperty& e = *ws.CustomProperties->CustomPr->GetItems(i);
        TXc12CustomProperty* p = sheet.CustomProperties().Add();
        p->Name = e.Name;
        p->RelId = e.R_id;
    }
    for (int i = 0; i < ws.CellWatches->CellWatch->Count(); ++i)
        sheet.CellWatches().AddFromText(ws.CellWatches->CellWatch->GetItems(i)->R);
    if (ws.IgnoredErrors->IsPresent()) {
        sheet.IgnoredErrors().Kept = KeepCopy(*ws.IgnoredErrors);
        for (int i = 0; i < ws.IgnoredErrors->IgnoredError->Count(); ++i) {
            const TCT_IgnoredError& e = *ws.IgnoredErrors->IgnoredError->GetItems(i);
            TXc12IgnoredError* x = sheet.IgnoredErrors().Add();
            x->Sqref.SetAsText(e.Sqref.join(QLatin1Char(' ')));
            x->EvalError = e.EvalError;
            x->TwoDigitTextYear = e.TwoDigitTextYear;
            x->NumberStoredAsText = e.NumberStoredAsText;
            x->Formula = e.Formula;
            x->FormulaRange = e.FormulaRange;
            x->UnlockedFormula = e.UnlockedFormula;
            x->EmptyCellReference = e.EmptyCellReference;
            x->ListDataValidation = e.ListDataValidation;
            x->CalculatedColumn = e.CalculatedColumn;
        }
    }
    for (int i = 0; i < ws.SmartTags->CellSmartTags->Count(); ++i) {
        const TCT_CellSmartTags& e = *ws.SmartTags->CellSmartTags->GetItems(i);
        TXc12CellSmartTags* cell = sheet.SmartTags().Add();
        cell->Ref.SetAsText(e.R);
        for (int j = 0; j < e.CellSmartTag->Count(); ++j) {
            const TCT_CellSmartTag& t = *e.CellSmartTag->GetItems(j);
            TXc12CellSmartTag* tag = cell->Add();
            tag->Type = Signed(t.Type);
            tag->Deleted = t.Deleted;
            tag->XmlBased = t.XmlBased;
            for (int k = 0; k < t.CellSmartTagPr->Count(); ++k) {
                TXc12CellSmartTagPr* pr = tag->Properties.Add();
                pr->Key = t.CellSmartTagPr->GetItems(k)->Key;
                pr->Val = t.CellSmartTagPr->GetItems(k)->Val;
            }
        }
    }
    for (int i = 0; i < ws.OleObjects->OleObject->Count(); ++i) {
        const TCT_OleObject& e = *ws.OleObjects->OleObject->GetItems(i);
        TXc12OleObject* o = sheet.OleObjects().Add();
        o->ProgId = e.ProgId;
        o->DvAspect = e.DvAspect;
        o->Link = e.Link;
        o->OleUpdate = e.Has(TCT_OleObject::aOleUpdate) ? e.OleUpdate : uint8_t(255);
        o->AutoLoad = e.AutoLoad;
        o->ShapeId = Signed(e.ShapeId);
        o->RelId = e.R_id;
    }
    for (int i = 0; i < ws.Controls->Control->Count(); ++i) {
        const TCT_Control& e = *ws.Controls->Control->GetItems(i);
        TXc12Control* c = sheet.Controls().Add();
        c->ShapeId = Signed(e.ShapeId);
        c->RelId = e.R_id;
        c->Name = e.Name;
    }
    for (int i = 0; i < ws.WebPublishItems->WebPublishItem->Count(); ++i) {
        const TCT_WebPublishItem& e = *ws.WebPublishItems->WebPublishItem->GetItems(i);
        TXc12WebPublishItem* w = sheet.WebPublishItems().Add();
        w->Id = Signed(e.Id);
        w->DivId = e.DivId;
        w->SourceType = e.SourceType;
        w->SourceRef.SetAsText(e.SourceRef);
        w->SourceObject = e.SourceObject;
        w->DestinationFile = e.DestinationFile;
        w->Title = e.Title;
        w->AutoRepublish = e.AutoRepublish;
    }

    ws.SheetPr->Clear();
    ws.SheetViews->Clear();
    ws.SheetFormatPr->Clear();
    ws.SheetCalcPr->Clear();
    ws.SheetProtection->Clear();
    ws.ProtectedRanges->Clear();
    ws.Scenarios->Clear();
    ws.DataConsolidate->Clear();
    ws.CustomSheetViews->Clear();
    ws.PhoneticPr->Clear();
    ws.PrintOptions->Clear();
    ws.PageMargins->Clear();
    ws.PageSetup->Clear();
    ws.HeaderFooter->Clear();
    ws.RowBreaks->Clear();
    ws.ColBreaks->Clear();
    ws.CustomProperties->Clear();
    ws.CellWatches->Clear();
    ws.IgnoredErrors->Clear();
    ws.SmartTags->Clear();
    ws.OleObjects->Clear();
    ws.Controls->Clear();
    ws.WebPublishItems->Clear();
}

void XLSXSheetSettings::Write(const TXc12DataWorksheet& constSheet, TCT_Worksheet& ws, bool read,
                              int defaultPaperSize) {
    // The holders' accessors are not const.
    auto& sheet = const_cast<TXc12DataWorksheet&>(constSheet);

    // Sheet properties: written when read or when any differs from its default.
    {
        const TXc12SheetPr& p = sheet.SheetPr();
        TCT_SheetPr& e = *ws.SheetPr;
        const TCT_SheetPr* kept = KeptElement<TCT_SheetPr>(p.Kept);
        e.Clear();
        FromKept(p.Kept, e);
        using S = TCT_SheetPr;
        Put(e, S::aSyncHorizontal, p.SyncHorizontal, false, &S::SetSyncHorizontal);
        Put(e, S::aSyncVertical, p.SyncVertical, false, &S::SetSyncVertical);
        Put(e, S::aSyncRef, TextOf(p.SyncRef), QString(), &S::SetSyncRef);
        Put(e, S::aTransitionEvaluation, p.TransitionEvaluation, false, &S::SetTransitionEvaluation);
        Put(e, S::aTransitionEntry, p.TransitionEntry, false, &S::SetTransitionEntry);
        Put(e, S::aPublished, p.Published, true, &S::SetPublished);
        Put(e, S::aCodeName, p.CodeName, QString(), &S::SetCodeName);
        Put(e, S::aFilterMode, p.FilterMode, false, &S::SetFilterMode);
        Put(e, S::aEnableFormatConditionsCalculation, p.EnableFormatConditionsCalculation, true,
            &S::SetEnableFormatConditionsCalculation);
        const bool keptTab = kept && kept->TabColor->IsPresent();
        if (p.TabColor.Kind != 4 && (keptTab || p.TabColor.Kind != 0 || p.TabColor.Value != 0))
            XLSXSheetParts::WriteColor(p.TabColor, keptTab ? kept->TabColor.get() : nullptr, *e.TabColor);
        else
            e.TabColor->Clear();
        TCT_OutlinePr& o = *e.OutlinePr;
        using O = TCT_OutlinePr;
        Put(o, O::aApplyStyles, p.OutlinePr.ApplyStyles, false, &O::SetApplyStyles);
        Put(o, O::aSummaryBelow, p.OutlinePr.SummaryBelow, true, &O::SetSummaryBelow);
        Put(o, O::aSummaryRight, p.OutlinePr.SummaryRight, true, &O::SetSummaryRight);
        Put(o, O::aShowOutlineSymbols, p.OutlinePr.ShowOutlineSymbols, true, &O::SetShowOutlineSymbols);
        TCT_PageSetUpPr& u = *e.PageSetUpPr;
        Put(u, TCT_PageSetUpPr::aAutoPageBreaks, p.PageSetupPr.AutoPageBreaks, true,
            &TCT_PageSetUpPr::SetAutoPageBreaks);
        Put(u, TCT_PageSetUpPr::aFitToPage, p.PageSetupPr.FitToPage, false, &TCT_PageSetUpPr::SetFitToPage);
    }

    {
        TCT_SheetViews& e = *ws.SheetViews;
        e.Clear();
        // A sheet read without views gets none added while it has the default view only.
        const TXc12SheetViews& views = sheet.SheetViews();
        const bool none =
            read && !views.Kept && (views.Count() == 0 || (views.Count() == 1 && ViewIsDefault(*views.GetItems(0))));
        if (!none) {
            FromKept(views.Kept, e);
            e.SheetView->Clear();
            for (int i = 0; i < views.Count(); ++i)
                WriteSheetView(*views.GetItems(i), *e.SheetView->Add());
            if (views.Count() == 0)
                e.SheetView->Add()->SetWorkbookViewId(0);
        }
    }

    {
        const TXc12SheetFormatPr& f = sheet.SheetFormatPr();
        TCT_SheetFormatPr& e = *ws.SheetFormatPr;
        e.Clear();
        FromKept(f.Kept, e);
        using F = TCT_SheetFormatPr;
        Put(e, F::aBaseColWidth, Unsigned(f.BaseColWidth), 8u, &F::SetBaseColWidth);
        Put(e, F::aDefaultColWidth, f.DefaultColWidth, 0.0, &F::SetDefaultColWidth);
        e.SetDefaultRowHeight(f.DefaultRowHeight > 0 ? f.DefaultRowHeight / 20.0 : 15.0);
        Put(e, F::aCustomHeight, f.CustomHeight, false, &F::SetCustomHeight);
        Put(e, F::aZeroHeight, f.ZeroHeight, false, &F::SetZeroHeight);
        Put(e, F::aThickTop, f.ThickTop, false, &F::SetThickTop);
        Put(e, F::aThickBottom, f.ThickBottom, false, &F::SetThickBottom);
        Put(e, F::aOutlineLevelRow, Unsigned(f.OutlineLevelRow), 0u, &F::SetOutlineLevelRow);
        Put(e, F::aOutlineLevelCol, Unsigned(f.OutlineLevelCol), 0u, &F::SetOutlineLevelCol);
    }

    ws.SheetCalcPr->Clear();
    if (sheet.SheetCalcPr().FullCalcOnLoad)
        ws.SheetCalcPr->SetFullCalcOnLoad(true);

    {
        const TXc12SheetProtection& p = sheet.SheetProtection();
        TCT_SheetProtection& e = *ws.SheetProtection;
        e.Clear();
        if (p.Kept || p.Sheet) {
            FromKept(p.Kept, e);
            using P = TCT_SheetProtection;
            if (p.Password)
                e.SetPassword(p.Password);
            else if (e.Has(P::aPassword))
                Drop(e, P::aPassword, e.Password);
            const auto text = [&e](int attr, const QString& value, QString& field, void (P::*setter)(const QString&)) {
                if (!value.isEmpty())
                    (e.*setter)(value);
                else
                    Drop(e, attr, field);
            };
            text(P::aAlgorithmName, p.AlgorithmName, e.AlgorithmName, &P::SetAlgorithmName);
            text(P::aHashValue, p.HashValue, e.HashValue, &P::SetHashValue);
            text(P::aSaltValue, p.SaltValue, e.SaltValue, &P::SetSaltValue);
            if (p.SpinCount >= 0)
                e.SetSpinCount(uint32_t(p.SpinCount));
            else if (e.Has(P::aSpinCount))
                Drop(e, P::aSpinCount, e.SpinCount);
            Put(e, P::aSheet, p.Sheet, false, &P::SetSheet);
            Put(e, P::aObjects, p.Objects, false, &P::SetObjects);
            Put(e, P::aScenarios, p.Scenarios, false, &P::SetScenarios);
            Put(e, P::aFormatCells, p.FormatCells, true, &P::SetFormatCells);
            Put(e, P::aFormatColumns, p.FormatColumns, true, &P::SetFormatColumns);
            Put(e, P::aFormatRows, p.FormatRows, true, &P::SetFormatRows);
            Put(e, P::aInsertColumns, p.InsertColumns, true, &P::SetInsertColumns);
            Put(e, P::aInsertRows, p.InsertRows, true, &P::SetInsertRows);
            Put(e, P::aInsertHyperlinks, p.InsertHyperlinks, true, &P::SetInsertHyperlinks);
            Put(e, P::aDeleteColumns, p.DeleteColumns, true, &P::SetDeleteColumns);
            Put(e, P::aDeleteRows, p.DeleteRows, true, &P::SetDeleteRows);
            Put(e, P::aSelectLockedCells, p.SelectLockedCells, false, &P::SetSelectLockedCells);
            Put(e, P::aSort, p.Sort, true, &P::SetSort);
            Put(e, P::aAutoFilter, p.AutoFilter, true, &P::SetAutoFilter);
            Put(e, P::aPivotTables, p.PivotTables, true, &P::SetPivotTables);
            Put(e, P::aSelectUnlockedCells, p.SelectUnlockedCells, false, &P::SetSelectUnlockedCells);
            MarkPresent(e);
        }
    }

    ws.ProtectedRanges->Clear();
    for (int i = 0; i < sheet.ProtectedRanges().Count(); ++i) {
        const TXc12ProtectedRange& r = *sheet.ProtectedRanges().GetItems(i);
        TCT_ProtectedRange& e = *ws.ProtectedRanges->ProtectedRange->Add();
        FromKept(r.Kept, e);
        if (r.Password)
            e.SetPassword(r.Password);
        else if (e.Has(TCT_ProtectedRange::aPassword))
            Drop(e, TCT_ProtectedRange::aPassword, e.Password);
        e.SetSqref(SqrefText(r.Sqref));
        e.SetName(r.Name);
        Put(e, TCT_ProtectedRange::aSecurityDescriptor, r.SecurityDescriptor, QString(),
            &TCT_ProtectedRange::SetSecurityDescriptor);
    }

    {
        const TXc12Scenarios& s = sheet.Scenarios();
        TCT_Scenarios& e = *ws.Scenarios;
        e.Clear();
        if (s.Count() > 0) {
            if (s.Current >= 0)
                e.SetCurrent(uint32_t(s.Current));
            if (s.Show >= 0)
                e.SetShow(uint32_t(s.Show));
            if (s.Sqref.Count() > 0)
                e.SetSqref(SqrefText(s.Sqref));
            for (int i = 0; i < s.Count(); ++i) {
                const TXc12Scenario& m = *s.GetItems(i);
                TCT_Scenario& x = *e.Scenario->Add();
                x.SetName(m.Name);
                if (m.Locked)
                    x.SetLocked(true);
                if (m.Hidden)
                    x.SetHidden(true);
                x.SetCount(uint32_t(m.InputCells.Count()));
                if (!m.User.isEmpty())
                    x.SetUser(m.User);
                if (!m.Comment.isEmpty())
                    x.SetComment(m.Comment);
                for (int j = 0; j < m.InputCells.Count(); ++j) {
                    const TXc12InputCell& c = *m.InputCells.GetItems(j);
                    TCT_InputCells& ic = *x.InputCells->Add();
                    ic.SetR(ColRowToRefStr(c.Col, c.Row));
                    if (c.Deleted)
                        ic.SetDeleted(true);
                    if (c.Undone)
                        ic.SetUndone(true);
                    ic.SetVal(c.Val);
                    if (c.NumFmtId >= 0)
                        ic.SetNumFmtId(uint32_t(c.NumFmtId));
                }
            }
        }
    }

    WriteConsolidate(sheet.DataConsolidate(), *ws.DataConsolidate);

    ws.CustomSheetViews->Clear();
    for (int i = 0; i < sheet.CustomSheetViews().Count(); ++i)
        WriteCustomView(*sheet.CustomSheetViews().GetItems(i), *ws.CustomSheetViews->CustomSheetView->Add());

    ws.PhoneticPr->Clear();
    if (sheet.PhoneticPr().Present) {
        const TXc12PhoneticPr& p = sheet.PhoneticPr();
        ws.PhoneticPr->SetFontId(Unsigned(p.FontId));
        if (p.Type != 1)
            ws.PhoneticPr->SetType(p.Type);
        if (p.Alignment != 1)
            ws.PhoneticPr->SetAlignment(p.Alignment);
    }

    WritePrintOptions(sheet.PrintOptions(), *ws.PrintOptions);
    ws.PageMargins->Clear();
    // A new sheet always has its margins; a read one as it was read.
    if (!read || sheet.PageMargins().Kept)
        WriteMargins(sheet.PageMargins(), *ws.PageMargins);
    {
        const TXc12PageSetup& p = sheet.PageSetup();
        const TCT_PageSetup* kept = KeptElement<TCT_PageSetup>(p.Kept);
        // The paper size the workbook interface fills in for a sheet that gave none is not written back.
        int paper = p.PaperSize;
        if (read && paper == defaultPaperSize && !(kept && kept->Has(TCT_PageSetup::aPaperSize)))
            paper = 0;
        WritePageSetup(p, paper, *ws.PageSetup);
    }
    WriteHeaderFooter(sheet.HeaderFooter(), *ws.HeaderFooter);
    WriteBreaks(sheet.RowBreaks(), *ws.RowBreaks);
    WriteBreaks(sheet.ColBreaks(), *ws.ColBreaks);

    ws.CustomProperties->Clear();
    for (int i = 0; i < sheet.CustomProperties().Count(); ++i) {
        TCT_CustomProperty& e = *ws.CustomProperties->CustomPr->Add();
        e.SetName(sheet.CustomProperties().GetItems(i)->Name);
        e.SetR_id(sheet.CustomProperties().GetItems(i)->RelId);
    }
    ws.CellWatches->Clear();
    for (int i = 0; i < sheet.CellWatches().Count(); ++i)
        ws.CellWatches->CellWatch->Add()->SetR(sheet.CellWatches().GetItems(i)->GetAsText());
    ws.IgnoredErrors->Clear();
    if (sheet.IgnoredErrors().Count() > 0) {
        FromKept(sheet.IgnoredErrors().Kept, *ws.IgnoredErrors);
        ws.IgnoredErrors->IgnoredError->Clear();
        for (int i = 0; i < sheet.IgnoredErrors().Count(); ++i) {
            const TXc12IgnoredError& x = *sheet.IgnoredErrors().GetItems(i);
            TCT_IgnoredError& e = *ws.IgnoredErrors->IgnoredError->Add();
            using I = TCT_IgnoredError;
            e.SetSqref(SqrefText(x.Sqref));
            Put(e, I::aEvalError, x.EvalError, false, &I::SetEvalError);
            Put(e, I::aTwoDigitTextYear, x.TwoDigitTextYear, false, &I::SetTwoDigitTextYear);
            Put(e, I::aNumberStoredAsText, x.NumberStoredAsText, false, &I::SetNumberStoredAsText);
            Put(e, I::aFormula, x.Formula, false, &I::SetFormula);
            Put(e, I::aFormulaRange, x.FormulaRange, false, &I::SetFormulaRange);
            Put(e, I::aUnlockedFormula, x.UnlockedFormula, false, &I::SetUnlockedFormula);
            Put(e, I::aEmptyCellReference, x.EmptyCellReference, false, &I::SetEmptyCellReference);
            Put(e, I::aListDataValidation, x.ListDataValidation, false, &I::SetListDataValidation);
            Put(e, I::aCalculatedColumn, x.CalculatedColumn, false, &I::SetCalculatedColumn);
        }
    }
    ws.SmartTags->Clear();
    for (int i = 0; i < sheet.SmartTags().Count(); ++i) {
        const TXc12CellSmartTags& cell = *sheet.SmartTags().GetItems(i);
        TCT_CellSmartTags& e = *ws.SmartTags->CellSmartTags->Add();
        e.SetR(cell.Ref.GetAsText());
        for (int j = 0; j < cell.Count(); ++j) {
            const TXc12CellSmartTag& tag = *cell.GetItems(j);
            TCT_CellSmartTag& t = *e.CellSmartTag->Add();
            t.SetType(Unsigned(tag.Type));
            if (tag.Deleted)
                t.SetDeleted(true);
            if (tag.XmlBased)
                t.SetXmlBased(true);
            for (int k = 0; k < tag.Properties.Count(); ++k) {
                TCT_CellSmartTagPr& pr = *t.CellSmartTagPr->Add();
                pr.SetKey(tag.Properties.GetItems(k)->Key);
                pr.SetVal(tag.Properties.GetItems(k)->Val);
            }
        }
    }
    ws.OleObjects->Clear();
    for (int i = 0; i < sheet.OleObjects().Count(); ++i) {
        const TXc12OleObject& o = *sheet.OleObjects().GetItems(i);
        TCT_OleObject& e = *ws.OleObjects->OleObject->Add();
        if (!o.ProgId.isEmpty())
            e.SetProgId(o.ProgId);
        if (o.DvAspect != 0)
            e.SetDvAspect(o.DvAspect);
        if (!o.Link.isEmpty())
            e.SetLink(o.Link);
        if (o.OleUpdate != 255)
            e.SetOleUpdate(o.OleUpdate);
        if (o.AutoLoad)
            e.SetAutoLoad(true);
        e.SetShapeId(Unsigned(o.ShapeId));
        if (!o.RelId.isEmpty())
            e.SetR_id(o.RelId);
    }
    ws.Controls->Clear();
    for (int i = 0; i < sheet.Controls().Count(); ++i) {
        const TXc12Control& c = *sheet.Controls().GetItems(i);
        TCT_Control& e = *ws.Controls->Control->Add();
        e.SetShapeId(Unsigned(c.ShapeId));
        e.SetR_id(c.RelId);
        if (!c.Name.isEmpty())
            e.SetName(c.Name);
    }
    ws.WebPublishItems->Clear();
    if (sheet.WebPublishItems().Count() > 0) {
        ws.WebPublishItems->SetCount(uint32_t(sheet.WebPublishItems().Count()));
        for (int i = 0; i < sheet.WebPublishItems().Count(); ++i) {
            const TXc12WebPublishItem& w = *sheet.WebPublishItems().GetItems(i);
            TCT_WebPublishItem& e = *ws.WebPublishItems->WebPublishItem->Add();
            e.SetId(Unsigned(w.Id));
            e.SetDivId(w.DivId);
            e.SetSourceType(w.SourceType);
            if (w.SourceType != 0 || !w.SourceRef.GetAsText().isEmpty())
                e.SetSourceRef(w.SourceRef.GetAsText());
            if (!w.SourceObject.isEmpty())
                e.SetSourceObject(w.SourceObject);
            e.SetDestinationFile(w.DestinationFile);
            if (!w.Title.isEmpty())
                e.SetTitle(w.Title);
            if (w.AutoRepublish)
                e.SetAutoRepublish(true);
        }
    }
}

void XLSXSheetSettings::ReadChartsheet(const TCT_Chartsheet& cs, TXc12DataWorksheet& sheet) {
    if (!cs.SheetViews->IsPresent())
        return;
    TXc12SheetViews& views = sheet.SheetViews();
    views.Clear();
    views.Kept = KeepCopy(*cs.SheetViews);
    for (int i = 0; i < cs.SheetViews->SheetView->Count(); ++i)
        ReadChartsheetView(*cs.SheetViews->SheetView->GetItems(i), *views.Add());
}

void XLSXSheetSettings::WriteChartsheet(TXc12DataWorksheet& sheet, TCT_Chartsheet& cs) {
    TCT_ChartsheetViews& e = *cs.SheetViews;
    e.Clear();
    FromKept(sheet.SheetViews().Kept, e);
    e.SheetView->Clear();
    for (int i = 0; i < sheet.SheetViews().Count(); ++i)
        WriteChartsheetView(*sheet.SheetViews().GetItems(i), *e.SheetView->Add());
    if (sheet.SheetViews().Count() == 0)
        e.SheetView->Add()->SetWorkbookViewId(0);
    MarkPresent(e);
}
