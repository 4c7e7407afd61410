// The worksheet's views: panes, selections, pivot selections, sheet views,
// chart sheet views and custom views.
#include "spreadsheet/xlsx/XLSReadXLSX.h"
#include "spreadsheet/xlsx/XLSWriteXLSX5.h"
#include "spreadsheet/xlsx/XLSXAttributeTable.h"
#include "spreadsheet/xlsx/XLSXKeptElement5.h"
#include "spreadsheet/xlsx/XLSXSheetParts5.h"
#include "spreadsheet/xlsx/XLSXSheetSettings5.h"

#include <cmath>
#include <tuple>

namespace XLSXSheetSettings {

using namespace XLSXAttributes;

namespace {

// The split positions are left out of this table because they need checks of their own: ReadPane
// turns a value that is not finite into 0, and WritePane drops a split that is not above 0.
const auto& PaneAttrs() {
    using M = TXc12Pane;
    using E = TCT_Pane;
    // clang-format off
    static const auto rows = std::tuple{
        Optional(&M::TopLeftCell, &E::TopLeftCell, E::aTopLeftCell),
        Attr(&M::ActivePane,      &E::ActivePane,  E::aActivePane),
        Attr(&M::State,           &E::State,       E::aState),
    };
    // clang-format on
    return rows;
}

// The active cell and the areas are apart, since both are converted between text and cell areas
// and fall back to A1 when missing.
const auto& SelectionAttrs() {
    using M = TXc12Selection;
    using E = TCT_Selection;
    // clang-format off
    static const auto rows = std::tuple{
        Attr(&M::Pane,         &E::Pane,         E::aPane),
        Attr(&M::ActiveCellId, &E::ActiveCellId, E::aActiveCellId),
    };
    // clang-format on
    return rows;
}

// The count and the item indexes are apart: ReadPivotArea and WritePivotArea handle them, because
// the written count is taken from the indexes and not from the model's Count.
const auto& PivotAreaReferenceAttrs() {
    using M = TXc12PivotAreaReference;
    using E = TCT_PivotAreaReference;
    // clang-format off
    static const auto rows = std::tuple{
        Optional(&M::Field,       &E::Field,           E::aField, -1),
        Attr(&M::Selected,        &E::Selected,        E::aSelected),
        Attr(&M::ByPosition,      &E::ByPosition,      E::aByPosition),
        Attr(&M::Relative,        &E::Relative,        E::aRelative),
        Attr(&M::DefaultSubtotal, &E::DefaultSubtotal, E::aDefaultSubtotal),
        Attr(&M::SumSubtotal,     &E::SumSubtotal,     E::aSumSubtotal),
        Attr(&M::CountASubtotal,  &E::CountASubtotal,  E::aCountASubtotal),
        Attr(&M::AvgSubtotal,     &E::AvgSubtotal,     E::aAvgSubtotal),
        Attr(&M::MaxSubtotal,     &E::MaxSubtotal,     E::aMaxSubtotal),
        Attr(&M::MinSubtotal,     &E::MinSubtotal,     E::aMinSubtotal),
        Attr(&M::ProductSubtotal, &E::ProductSubtotal, E::aProductSubtotal),
        Attr(&M::CountSubtotal,   &E::CountSubtotal,   E::aCountSubtotal),
        Attr(&M::StdDevSubtotal,  &E::StdDevSubtotal,  E::aStdDevSubtotal),
        Attr(&M::StdDevPSubtotal, &E::StdDevPSubtotal, E::aStdDevPSubtotal),
        Attr(&M::VarSubtotal,     &E::VarSubtotal,     E::aVarSubtotal),
        Attr(&M::VarPSubtotal,    &E::VarPSubtotal,    E::aVarPSubtotal),
    };
    // clang-format on
    return rows;
}

// The references are a child list and are handled by ReadPivotArea and WritePivotArea. Field is
// paired with INT32_MIN here but with -1 in PivotAreaReferenceAttrs, so the two rows can't be
// copied from one another.
const auto& PivotAreaAttrs() {
    using M = TXc12PivotArea;
    using E = TCT_PivotArea;
    // clang-format off
    static const auto rows = std::tuple{
        Optional(&M::Field,                   &E::Field,                       E::aField, INT32_MIN),
        Attr(&M::Type,                        &E::Type,                        E::aType),
        Attr(&M::DataOnly,                    &E::DataOnly,                    E::aDataOnly),
        Attr(&M::LabelOnly,                   &E::LabelOnly,                   E::aLabelOnly),
        Attr(&M::GrandRow,                    &E::GrandRow,                    E::aGrandRow),
        Attr(&M::GrandCol,                    &E::GrandCol,                    E::aGrandCol),
        Attr(&M::CacheIndex,                  &E::CacheIndex,                  E::aCacheIndex),
        Attr(&M::Outline,                     &E::Outline,                     E::aOutline),
        Attr(&M::Offset,                      &E::Offset,                      E::aOffset),
        Attr(&M::CollapsedLevelsAreSubtotals, &E::CollapsedLevelsAreSubtotals, E::aCollapsedLevelsAreSubtotals),
        Optional(&M::Axis,                    &E::Axis,                        E::aAxis, uint8_t(4)),
        Optional(&M::FieldPosition,           &E::FieldPosition,               E::aFieldPosition, -1),
    };
    // clang-format on
    return rows;
}

// The pivot area inside the selection is apart and goes through ReadPivotArea and WritePivotArea.
// Axis is paired with 4 as in PivotAreaAttrs; keep the two the same.
const auto& PivotSelectionAttrs() {
    using M = TXc12PivotSelection;
    using E = TCT_PivotSelection;
    // clang-format off
    static const auto rows = std::tuple{
        Attr(&M::Pane,        &E::Pane,        E::aPane),
        Attr(&M::ShowHeader,  &E::ShowHeader,  E::aShowHeader),
        Attr(&M::Label,       &E::Label,       E::aLabel),
        Attr(&M::Data,        &E::Data,        E::aData),
        Attr(&M::Extendable,  &E::Extendable,  E::aExtendable),
        Attr(&M::Count,       &E::Count,       E::aCount),
        Optional(&M::Axis,    &E::Axis,        E::aAxis, uint8_t(4)),
        Attr(&M::Dimension,   &E::Dimension,   E::aDimension),
        Attr(&M::Start,       &E::Start,       E::aStart),
        Attr(&M::Min,         &E::Min,         E::aMin),
        Attr(&M::Max,         &E::Max,         E::aMax),
        Attr(&M::ActiveRow,   &E::ActiveRow,   E::aActiveRow),
        Attr(&M::ActiveCol,   &E::ActiveCol,   E::aActiveCol),
        Attr(&M::PreviousRow, &E::PreviousRow, E::aPreviousRow),
        Attr(&M::PreviousCol, &E::PreviousCol, E::aPreviousCol),
        Attr(&M::Click,       &E::Click,       E::aClick),
        Attr(&M::RelId,       &E::R_id,        E::aR_id),
    };
    // clang-format on
    return rows;
}

// Zoom outside 10 to 400 percent is no valid view.
const auto& SheetViewAttrs() {
    using M = TXc12SheetView;
    using E = TCT_SheetView;
    // clang-format off
    static const auto rows = std::tuple{
        Attr(&M::WindowProtection,         &E::WindowProtection,         E::aWindowProtection),
        Attr(&M::ShowFormulas,             &E::ShowFormulas,             E::aShowFormulas),
        Attr(&M::ShowGridLines,            &E::ShowGridLines,            E::aShowGridLines),
        Attr(&M::ShowRowColHeaders,        &E::ShowRowColHeaders,        E::aShowRowColHeaders),
        Attr(&M::ShowZeros,                &E::ShowZeros,                E::aShowZeros),
        Attr(&M::RightToLeft,              &E::RightToLeft,              E::aRightToLeft),
        Attr(&M::TabSelected,              &E::TabSelected,              E::aTabSelected),
        Attr(&M::ShowRuler,                &E::ShowRuler,                E::aShowRuler),
        Attr(&M::ShowOutlineSymbols,       &E::ShowOutlineSymbols,       E::aShowOutlineSymbols),
        Attr(&M::DefaultGridColor,         &E::DefaultGridColor,         E::aDefaultGridColor),
        Attr(&M::ShowWhiteSpace,           &E::ShowWhiteSpace,           E::aShowWhiteSpace),
        Attr(&M::View,                     &E::View,                     E::aView),
        Optional(&M::TopLeftCell,          &E::TopLeftCell,              E::aTopLeftCell),
        Attr(&M::ColorId,                  &E::ColorId,                  E::aColorId),
        Bounded(&M::ZoomScale,             &E::ZoomScale,                E::aZoomScale, 10, 400),
        Attr(&M::ZoomScaleNormal,          &E::ZoomScaleNormal,          E::aZoomScaleNormal),
        Attr(&M::ZoomScaleSheetLayoutView, &E::ZoomScaleSheetLayoutView, E::aZoomScaleSheetLayoutView),
        Attr(&M::ZoomScalePageLayoutView,  &E::ZoomScalePageLayoutView,  E::aZoomScalePageLayoutView),
        Attr(&M::WorkbookViewId,           &E::WorkbookViewId,           E::aWorkbookViewId, TWrite::Always),
    };
    // clang-format on
    return rows;
}

// Chart sheet views share the model type of the worksheet views but have these attributes only.
// ZoomToFit has no row in SheetViewAttrs, which is why ViewIsDefault tests it by itself.
const auto& ChartsheetViewAttrs() {
    using M = TXc12SheetView;
    using E = TCT_ChartsheetView;
    // clang-format off
    static const auto rows = std::tuple{
        Attr(&M::TabSelected,    &E::TabSelected,    E::aTabSelected),
        Bounded(&M::ZoomScale,   &E::ZoomScale,      E::aZoomScale, 10, 400),
        Attr(&M::WorkbookViewId, &E::WorkbookViewId, E::aWorkbookViewId, TWrite::Always),
        Attr(&M::ZoomToFit,      &E::ZoomToFit,      E::aZoomToFit),
    };
    // clang-format on
    return rows;
}

// The GUID is apart because it is converted to a QUuid. Scale has no bounds here, unlike ZoomScale
// in the two view tables, and the child elements are handled one by one in ReadCustomView and
// WriteCustomView.
const auto& CustomViewAttrs() {
    using M = TXc12CustomSheetView;
    using E = TCT_CustomSheetView;
    // clang-format off
    static const auto rows = std::tuple{
        Attr(&M::Scale,          &E::Scale,          E::aScale),
        Attr(&M::ColorId,        &E::ColorId,        E::aColorId),
        Attr(&M::ShowPageBreaks, &E::ShowPageBreaks, E::aShowPageBreaks),
        Attr(&M::ShowFormulas,   &E::ShowFormulas,   E::aShowFormulas),
        Attr(&M::ShowGridLines,  &E::ShowGridLines,  E::aShowGridLines),
        Attr(&M::ShowRowCol,     &E::ShowRowCol,     E::aShowRowCol),
        Attr(&M::OutlineSymbols, &E::OutlineSymbols, E::aOutlineSymbols),
        Attr(&M::ZeroValues,     &E::ZeroValues,     E::aZeroValues),
        Attr(&M::FitToPage,      &E::FitToPage,      E::aFitToPage),
        Attr(&M::PrintArea,      &E::PrintArea,      E::aPrintArea),
        Attr(&M::Filter,         &E::Filter,         E::aFilter),
        Attr(&M::ShowAutoFilter, &E::ShowAutoFilter, E::aShowAutoFilter),
        Attr(&M::HiddenRows,     &E::HiddenRows,     E::aHiddenRows),
        Attr(&M::HiddenColumns,  &E::HiddenColumns,  E::aHiddenColumns),
        Attr(&M::State,          &E::State,          E::aState),
        Attr(&M::FilterUnique,   &E::FilterUnique,   E::aFilterUnique),
        Attr(&M::View,           &E::View,           E::aView),
        Attr(&M::ShowRuler,      &E::ShowRuler,      E::aShowRuler),
        Attr(&M::TopLeftCell,    &E::TopLeftCell,    E::aTopLeftCell),
    };
    // clang-format on
    return rows;
}

// Whether the pane splits the window or freezes it.
bool PaneUsed(const TXc12Pane& p) { return p.XSplit > 0 || p.YSplit > 0 || p.State != 0; }

// Copies are kept at two levels, the area and each of its references, so that WritePivotArea can
// start each reference from its own element even after others were added or removed.
void ReadPivotArea(const TCT_PivotArea& e, TXc12PivotArea& a) {
    a.Clear();
    a.Kept = KeepCopy(e);
    LoadAttributes(PivotAreaAttrs(), e, a);
    for (int i = 0; i < e.References->Reference->Count(); ++i) {
        const TCT_PivotAreaReference& r = *e.References->Reference->GetItems(i);
        TXc12PivotAreaReference* m = a.References.Add();
        m->Kept = KeepCopy(r);
        LoadAttributes(PivotAreaReferenceAttrs(), r, *m);
        // A missing count becomes -1, which tells it from a count of 0. WritePivotArea does not
        // use this value: it writes the size of X, so changing Count alone has no effect on the
        // file.
        m->Count = r.Has(TCT_PivotAreaReference::aCount) ? Signed(r.Count) : -1;
        // The indexes are unsigned in the file and signed in the model; WritePivotArea turns them
        // back with Unsigned.
        for (int j = 0; j < r.X->Count(); ++j)
            m->X.push_back(Signed(r.X->GetItems(j)->V));
    }
}

// The order matters: the kept element comes first as a base, the model's attributes go over it,
// and the references are then rebuilt from the model's list. Storing the attributes before
// FromKept would let the old values win.
void WritePivotArea(const TXc12PivotArea& a, TCT_PivotArea& e) {
    e.Clear();
    FromKept(a.Kept, e);
    StoreAttributes(PivotAreaAttrs(), a, e);
    // Whether the file gave a count has to be asked before the Clear below, which also removes the
    // mark that the attribute was there.
    const bool counted = e.References->Has(TCT_PivotAreaReferences::aCount);
    e.References->Clear();
    for (int i = 0; i < a.References.Count(); ++i) {
        const TXc12PivotAreaReference& m = *a.References.GetItems(i);
        TCT_PivotAreaReference& r = *e.References->Reference->Add();
        FromKept(m.Kept, r);
        StoreAttributes(PivotAreaReferenceAttrs(), m, r);
        // The count follows the indexes.
        if (r.Has(TCT_PivotAreaReference::aCount) || !m.X.empty())
            r.SetCount(uint32_t(m.X.size()));
        // The kept reference brought its own indexes along. Without this Clear the model's would
        // be added after them, so that 0, 2 would become 0, 2, 0, 2.
        r.X->Clear();
        for (int32_t x : m.X)
            r.X->Add()->SetV(Unsigned(x));
        MarkPresent(r);
    }
    // Two references give a count of 2 even if the file had none. With no references left, a count
    // of 0 is written only if the file had a count; otherwise the emptied element stays without
    // one.
    if (a.References.Count() > 0 || counted)
        e.References->SetCount(uint32_t(a.References.Count()));
    MarkPresent(e);
}

// Kept takes the whole element, children included, but the write uses only the parts of it that
// the model does not hold: selections and pivot selections are rebuilt from the lists filled here.
void ReadSheetView(const TCT_SheetView& e, TXc12SheetView& v) {
    v.Clear();
    v.Kept = KeepCopy(e);
    LoadAttributes(SheetViewAttrs(), e, v);
    if (e.Pane->IsPresent())
        TXLSReadXLSX::ReadPane(*e.Pane, v.Pane);
    // A fresh view already has a selection at A1, so the list is emptied before the file's
    // selections are added. A view read without any thus has zero selections, and ViewIsDefault,
    // which wants exactly one, returns false for it.
    v.Selections.Clear();
    for (int i = 0; i < e.Selection->Count(); ++i)
        TXLSReadXLSX::ReadSelection(*e.Selection->GetItems(i), *v.Selections.Add());
    // The pivot selection itself keeps no copy of its element; its pivot area does, in
    // ReadPivotArea.
    for (int i = 0; i < e.PivotSelection->Count(); ++i) {
        const TCT_PivotSelection& s = *e.PivotSelection->GetItems(i);
        TXc12PivotSelection& m = *v.PivotSelections.Add();
        LoadAttributes(PivotSelectionAttrs(), s, m);
        ReadPivotArea(*s.PivotArea, m.PivotArea);
    }
}

// Lays down the kept element, stores the model's attributes over it, then rewrites the pane and
// both selection lists from the model. A view with no kept element, such as one made in the model,
// is written from the model alone.
void WriteSheetView(const TXc12SheetView& v, TCT_SheetView& e) {
    const TCT_SheetView* kept = KeptElement<TCT_SheetView>(v.Kept);
    FromKept(v.Kept, e);
    StoreAttributes(SheetViewAttrs(), v, e);
    // A pane the file had is written even when it no longer splits or freezes, so the element is
    // not lost. WritePane then starts from the kept pane, drops the splits of 0 and stores the
    // current state.
    if (PaneUsed(v.Pane) || (kept && kept->Pane->IsPresent()))
        TXLSWriteXLSX::WritePane(v.Pane, kept && kept->Pane->IsPresent() ? kept->Pane.get() : nullptr, *e.Pane);
    else
        e.Pane->Clear();
    if (!PaneUsed(v.Pane) && e.Pane->IsAssigned() && !kept)
        e.Pane->Clear();
    // The selections that came with the kept view are dropped here, as each one in the model
    // restores its own kept element in WriteSelection. Leaving them would write each selection
    // twice.
    e.Selection->Clear();
    // A new sheet's one selection at A1 is what a missing one means.
    const bool plain = !kept && v.Selections.Count() == 1 && v.Selections.GetItems(0)->IsDefault();
    // A new view with its one selection at A1 writes none; the same view with the selection at B2
    // writes it. A view that was read writes its selections even when they are at the default.
    if (!plain)
        for (int i = 0; i < v.Selections.Count(); ++i)
            TXLSWriteXLSX::WriteSelection(*v.Selections.GetItems(i), *e.Selection->Add());
    // As with the selections, the kept list is emptied first and the model's list is the only
    // source.
    e.PivotSelection->Clear();
    for (int i = 0; i < v.PivotSelections.Count(); ++i) {
        const TXc12PivotSelection& m = *v.PivotSelections.GetItems(i);
        TCT_PivotSelection& s = *e.PivotSelection->Add();
        StoreAttributes(PivotSelectionAttrs(), m, s);
        WritePivotArea(m.PivotArea, *s.PivotArea);
    }
}

// The view a new sheet has: one selection at A1, every attribute at its default.
bool ViewIsDefault(const TXc12SheetView& v) {
    // Used by WriteSheetViews to leave the views out of a sheet that had none. A new attribute
    // that gets no row in SheetViewAttrs needs a test of its own here, as ZoomToFit has, or a
    // change to it would not be written for such a sheet.
    return AttributesAtDefault(SheetViewAttrs(), v) && !v.ZoomToFit && !PaneUsed(v.Pane) && v.Selections.Count() == 1 &&
           v.Selections.GetItems(0)->IsDefault() && v.PivotSelections.Count() == 0;
}

// Each Has flag records that the child element was in the file, which its values can't show:
// margins that equal the defaults and missing margins look the same in the model. WriteCustomView
// writes those children by the flags, so code that adds one to a view must set its flag too.
void ReadCustomView(const TCT_CustomSheetView& e, TXc12CustomSheetView& v) {
    v.Clear();
    v.Kept = KeepCopy(e);
    // Text that is no GUID gives the null QUuid here, not an error, and the view is still read.
    v.Guid = QUuid::fromString(e.Guid);
    LoadAttributes(CustomViewAttrs(), e, v);
    // The single = is meant: it stores the flag and tests it in one step, and the extra
    // parentheses say so to the compiler. The children below follow the same pattern.
    if ((v.HasPane = e.Pane->IsPresent()))
        TXLSReadXLSX::ReadPane(*e.Pane, v.Pane);
    if ((v.HasSelection = e.Selection->IsPresent()))
        TXLSReadXLSX::ReadSelection(*e.Selection, v.Selection);
    // The breaks have no flag; they are read without a test for presence, and the write passes
    // both lists on in the same way.
    TXLSReadXLSX::ReadPageBreaks(*e.RowBreaks, v.RowBreaks);
    TXLSReadXLSX::ReadPageBreaks(*e.ColBreaks, v.ColBreaks);
    if ((v.HasPageMargins = e.PageMargins->IsPresent()))
        TXLSReadXLSX::ReadPageMargins(*e.PageMargins, v.PageMargins);
    if ((v.HasPrintOptions = e.PrintOptions->IsPresent()))
        TXLSReadXLSX::ReadPrintOptions(*e.PrintOptions, v.PrintOptions);
    if ((v.HasPageSetup = e.PageSetup->IsPresent()))
        TXLSReadXLSX::ReadPageSetup(*e.PageSetup, v.PageSetup);
    if ((v.HasHeaderFooter = e.HeaderFooter->IsPresent()))
        TXLSReadXLSX::ReadHeaderFooter(*e.HeaderFooter, v.HeaderFooter);
    if (e.AutoFilter->IsPresent())
        TXLSReadXLSX::ReadAutoFilter(*e.AutoFilter, v.AutoFilter());
}

// The kept element already holds the old children, so each one below is cleared and then filled
// again only if its flag is set. Clearing a flag in the model is therefore enough to remove that
// child from the file.
void WriteCustomView(TXc12CustomSheetView& v, TCT_CustomSheetView& e) {
    const TCT_CustomSheetView* kept = KeptElement<TCT_CustomSheetView>(v.Kept);
    FromKept(v.Kept, e);
    // QUuid writes its hex digits in lower case, so the text is raised to upper case; the braces
    // are part of the written form.
    e.SetGuid(v.Guid.toString(QUuid::WithBraces).toUpper());
    StoreAttributes(CustomViewAttrs(), v, e);
    // The kept pane is passed along although FromKept has already copied it into e, because
    // WritePane clears its target before it starts.
    if (v.HasPane)
        TXLSWriteXLSX::WritePane(v.Pane, kept && kept->Pane->IsPresent() ? kept->Pane.get() : nullptr, *e.Pane);
    else
        e.Pane->Clear();
    e.Selection->Clear();
    if (v.HasSelection)
        TXLSWriteXLSX::WriteSelection(v.Selection, *e.Selection);
    TXLSWriteXLSX::WritePageBreaks(v.RowBreaks, *e.RowBreaks);
    TXLSWriteXLSX::WritePageBreaks(v.ColBreaks, *e.ColBreaks);
    e.PageMargins->Clear();
    if (v.HasPageMargins)
        TXLSWriteXLSX::WritePageMargins(v.PageMargins, *e.PageMargins);
    // The print options, page setup and header and footer are marked present after they are
    // written, so an element whose values are all at the default still goes out when its flag is
    // set.
    e.PrintOptions->Clear();
    if (v.HasPrintOptions) {
        TXLSWriteXLSX::WritePrintOptions(v.PrintOptions, *e.PrintOptions);
        MarkPresent(*e.PrintOptions);
    }
    e.PageSetup->Clear();
    if (v.HasPageSetup) {
        // The view passes its own paper size as it stands; the comparison with the default paper
        // size that Write makes for a sheet does not take place here.
        TXLSWriteXLSX::WritePageSetup(v.PageSetup, v.PageSetup.PaperSize, *e.PageSetup);
        MarkPresent(*e.PageSetup);
    }
    e.HeaderFooter->Clear();
    if (v.HasHeaderFooter) {
        TXLSWriteXLSX::WriteHeaderFooter(v.HeaderFooter, *e.HeaderFooter);
        MarkPresent(*e.HeaderFooter);
    }
    // There is no flag for the filter: it is handed over in each case, and WriteAutoFilter decides
    // from the filter itself.
    TXLSWriteXLSX::WriteAutoFilter(v.AutoFilter(), *e.AutoFilter);
    MarkPresent(e);
}

}  // namespace

}  // namespace XLSXSheetSettings

void TXLSReadXLSX::ReadPane(const TCT_Pane& e, TXc12Pane& p) {
    using namespace XLSXSheetSettings;
    // Starts from a new pane, so that nothing from an earlier read stays where the element lacks
    // an attribute.
    p = TXc12Pane();
    // NaN and infinity become 0, which means no split. Infinity would otherwise pass the tests for
    // a split above 0 in PaneUsed and WritePane and be written to the file.
    p.XSplit = std::isfinite(e.XSplit) ? e.XSplit : 0;
    p.YSplit = std::isfinite(e.YSplit) ? e.YSplit : 0;
    LoadAttributes(PaneAttrs(), e, p);
}

void TXLSWriteXLSX::WritePane(const TXc12Pane& p, const TCT_Pane* kept, TCT_Pane& e) {
    using namespace XLSXSheetSettings;
    // Clears the target before kept is copied, so kept must not point to e itself. The callers
    // pass the pane inside the kept view, which is a separate object. With XSplit 2 and YSplit 0
    // the result has the horizontal split set and the vertical one removed, even if the kept pane
    // had both.
    e.Clear();
    if (kept)
        e.Assign(*kept);
    // A split of 0 is no split.
    if (p.XSplit > 0)
        e.SetXSplit(p.XSplit);
    else
        Drop(e, TCT_Pane::aXSplit, &TCT_Pane::XSplit);
    if (p.YSplit > 0)
        e.SetYSplit(p.YSplit);
    else
        Drop(e, TCT_Pane::aYSplit, &TCT_Pane::YSplit);
    // Stored last, so the model's state, active pane and top left cell win over those of the kept
    // pane.
    StoreAttributes(PaneAttrs(), p, e);
}

void TXLSReadXLSX::ReadSelection(const TCT_Selection& e, TXc12Selection& s) {
    using namespace XLSXSheetSettings;
    s.Kept = KeepCopy(e);
    LoadAttributes(SelectionAttrs(), e, s);
    // An empty reference means A1, which is row 0 and column 0 in the model.
    s.ActiveCell = e.ActiveCell.isEmpty() ? MakeCellAreaFromCell(0, 0) : CellOf(e.ActiveCell);
    // Emptied first because a selection can already hold A1 as its default, which would otherwise
    // stay beside the areas read. The fallback to A1 is for a missing attribute and is decided by
    // its presence, not by its text.
    s.Sqref.Clear();
    if (e.Has(TCT_Selection::aSqref))
        Load(e.Sqref, s.Sqref);
    else
        s.Sqref.AddCell(0, 0);
}

// An attribute the selection was read without stays out while it holds the
// default, for the active cell and the areas A1.
void TXLSWriteXLSX::WriteSelection(const TXc12Selection& s, TCT_Selection& e) {
    using namespace XLSXSheetSettings;
    e.Clear();
    FromKept(s.Kept, e);
    StoreAttributes(SelectionAttrs(), s, e);
    using S = TCT_Selection;
    // When the active cell gives no text, nothing is put and the value from the kept element
    // stands. The areas below are treated alike when their list is empty.
    const QString active = TextOf(s.ActiveCell);
    if (!active.isEmpty())
        Put(e, S::aActiveCell, active, QStringLiteral("A1"), &S::SetActiveCell);
    const QStringList sqref = SqrefText(s.Sqref);
    if (!sqref.isEmpty())
        Put(e, S::aSqref, sqref, QStringList{QStringLiteral("A1")}, &S::SetSqref);
    // With both values at A1 and no attributes in the file, nothing may have been set above; the
    // mark keeps the empty selection element in the output.
    MarkPresent(e);
}

void TXLSReadXLSX::ReadSheetViews(const TCT_SheetViews& e, TXc12SheetViews& views) {
    using namespace XLSXSheetSettings;
    views.Clear();
    views.Kept = KeepCopy(e);
    for (int i = 0; i < e.SheetView->Count(); ++i)
        ReadSheetView(*e.SheetView->GetItems(i), *views.Add());
    // An element without views still gives the model one default view. Kept is set by then, so
    // WriteSheetViews will not take the sheet for one that was read without the element.
    if (views.Count() == 0)
        views.Add();
}

void TXLSWriteXLSX::WriteSheetViews(const TXc12SheetViews& views, bool read, TCT_SheetViews& e) {
    using namespace XLSXSheetSettings;
    e.Clear();
    // Nothing is written only if the sheet came from a file, that file had no views element, and
    // the model still has no more than the default view. Setting the zoom to 150 is enough to have
    // the views written, and a new sheet, with read false, writes them in any case.
    if (read && !views.Kept && (views.Count() == 0 || (views.Count() == 1 && ViewIsDefault(*views.GetItems(0)))))
        return;
    FromKept(views.Kept, e);
    // The kept views are removed because each view in the model restores its own copy in
    // WriteSheetView; only what else the views element held stays.
    e.SheetView->Clear();
    for (int i = 0; i < views.Count(); ++i)
        WriteSheetView(*views.GetItems(i), *e.SheetView->Add());
    // The format requires at least one view inside the element, so an empty list gets one that
    // names workbook view 0.
    if (views.Count() == 0)
        e.SheetView->Add()->SetWorkbookViewId(0);
}

// The views are added to those already in the list. Unlike ReadSheetViews this does not empty it,
// so a second read into the same list would double them.
void TXLSReadXLSX::ReadCustomSheetViews(const TCT_CustomSheetViews& e, TXc12CustomSheetViews& views) {
    using namespace XLSXSheetSettings;
    for (int i = 0; i < e.CustomSheetView->Count(); ++i)
        ReadCustomView(*e.CustomSheetView->GetItems(i), *views.Add());
}

// The outer element has no kept copy; each view has its own. With no views in the list the element
// just stays cleared.
void TXLSWriteXLSX::WriteCustomSheetViews(TXc12CustomSheetViews& views, TCT_CustomSheetViews& e) {
    using namespace XLSXSheetSettings;
    e.Clear();
    for (int i = 0; i < views.Count(); ++i)
        WriteCustomView(*views.GetItems(i), *e.CustomSheetView->Add());
}

// A chart sheet without the element leaves the sheet's views as they are. The kept copies hold the
// chart sheet's element types, not those of a worksheet, so these views belong with
// WriteChartsheetViews.
void XLSXSheetSettings::ReadChartsheetViews(const TCT_Chartsheet& cs, TXc12DataWorksheet& sheet) {
    if (!cs.SheetViews->IsPresent())
        return;
    TXc12SheetViews& views = sheet.SheetViews();
    views.Clear();
    views.Kept = KeepCopy(*cs.SheetViews);
    for (int i = 0; i < cs.SheetViews->SheetView->Count(); ++i) {
        const TCT_ChartsheetView& e = *cs.SheetViews->SheetView->GetItems(i);
        TXc12SheetView& v = *views.Add();
        v.Clear();
        v.Kept = KeepCopy(e);
        LoadAttributes(ChartsheetViewAttrs(), e, v);
    }
}

void XLSXSheetSettings::WriteChartsheetViews(TXc12DataWorksheet& sheet, TCT_Chartsheet& cs) {
    TCT_ChartsheetViews& e = *cs.SheetViews;
    e.Clear();
    FromKept(sheet.SheetViews().Kept, e);
    // As for worksheets, the kept views go and each is restored from its own copy, so views
    // removed from the model do not come back.
    e.SheetView->Clear();
    for (int i = 0; i < sheet.SheetViews().Count(); ++i) {
        const TXc12SheetView& v = *sheet.SheetViews().GetItems(i);
        TCT_ChartsheetView& x = *e.SheetView->Add();
        x.Clear();
        FromKept(v.Kept, x);
        StoreAttributes(ChartsheetViewAttrs(), v, x);
    }
    // The same rule as in WriteSheetViews: the element needs one view at least.
    if (sheet.SheetViews().Count() == 0)
        e.SheetView->Add()->SetWorkbookViewId(0);
    MarkPresent(e);
}
