// One worksheet part: the sheet-level elements around the streamed sheet data.
#include "spreadsheet/xlsx/XLSWriteXLSX5.h"

#include "spreadsheet/model/Xc12ModelUtils.h"
#include "spreadsheet/xlsx/XLSWritePictures5.h"
#include "spreadsheet/xlsx/XLSWriteSheetData5.h"
#include "spreadsheet/xlsx/XLSXKept5.h"
#include "spreadsheet/xlsx/XLSXSheetParts5.h"

void TXLSWriteXLSX::WriteWorksheet(TXc12DataWorksheet& sheet)
{
    if (WriteKeptChartsheet(sheet))
        return;
    const int n = sheet.Index + 1;
    auto* kept = dynamic_cast<TXLSXKeptSheet*>(sheet.Kept.get());
    FCurrentSheet = &sheet;
    FMergeIndex = 0;
    FHyperlinkIndex = 0;
    TOPC_XLSX& c = FPackage.Container();
    FCurrentSheetPart = c.AddWorksheet(n);
    FSheetRelIds << FCurrentSheetPart->GetId();
    FPackage.WriteSavedParts(sheet.Index, FCurrentSheetPart);
    // Before the hyperlinks, which take the ids the kept relationships leave free.
    // The parts the tables and comments are written into, beside the kept ones.
    std::vector<std::unique_ptr<TXLSKeptPart>> madeParts;
    FNewParts.VmlRelId.clear();
    const std::vector<TXLSKeptRel> rels = XLSXSheetParts::WriteComments(
        sheet, XLSXSheetParts::WriteTables(sheet, kept ? kept->Rels : std::vector<TXLSKeptRel>(), madeParts, FNewParts),
        madeParts, FNewParts);
    if (!rels.empty())
        FPackage.WriteKept(FCurrentSheetPart, rels);

    TCT_Worksheet& root = *FDoc->GetWorksheet();
    if (kept) {
        DeclareKeptNamespaces(*kept->Doc);
        root.Assign(*kept->Doc->GetWorksheet());
    } else {
        DeclareNamespaces(true);
    }
    const TXLSCellArea dim = sheet.GetDimension();
    const QString ref = CellAreaToRefStr(dim);
    root.Dimension->SetRef(ref.isEmpty() ? QStringLiteral("A1") : ref);
    if (!kept)
        WriteSheetChildren(sheet, root);
    if (!sheet.Pictures.empty()) {
        // A sheet read with a drawing of its own keeps that one.
        if (root.Drawing->Has(TCT_Drawing::aR_id)) {
            if (OnWarning)
                OnWarning(QStringLiteral(
                              "The pictures placed on sheet \"%1\" are not written: the sheet has a drawing of its own")
                              .arg(sheet.Name));
        } else {
            root.Drawing->SetR_id(WriteSheetPictures(c, FCurrentSheetPart, sheet, FManager.GraphicManager().Images(),
                                                     FPackage.Written()));
        }
    }
    XLSXSheetParts::Write(sheet, root, FNewParts);

    TXLSWriteSheetData data(sheet, *root.SheetData);
    data.OnRowWritten = [this] { StepProgress(); };
    data.FormulaText = FormulaText;
    data.OnWarning = OnWarning;
    data.Manager = &FManager;
    FDoc->OnWriteCol = [&data](TCT_Col* col, bool& more) { data.WriteColumn(col, more); };
    if (sheet.Columns().Count() > 0)
        root.Cols->Add();
    data.BindEvents();

    QIODevice* stream = c.CreateItemStream(FCurrentSheetPart);
    FDoc->SaveToStream(*stream, TSmlPart::Worksheet);
    c.CloseItemStream(FCurrentSheetPart, stream);
    c.CloseItem(FCurrentSheetPart);
    FDoc->OnWriteCol = nullptr;
    root.Clear();
    FCurrentSheet = nullptr;
}

// A chart sheet read from a workbook goes back as it was, under its new part name.
bool TXLSWriteXLSX::WriteKeptChartsheet(TXc12DataWorksheet& sheet)
{
    auto* kept = dynamic_cast<TXLSXKeptSheet*>(sheet.Kept.get());
    if (!kept || !kept->Chartsheet)
        return false;
    TOPC_XLSX& c = FPackage.Container();
    TOPCItem* part = c.AddChartsheet(sheet.Index + 1);
    FSheetRelIds << part->GetId();
    FPackage.WriteKept(part, kept->Chartsheet->Rels);
    c.WriteItem(part, kept->Chartsheet->Data);
    c.CloseItem(part);
    return true;
}

void TXLSWriteXLSX::WriteSheetChildren(TXc12DataWorksheet& sheet, TCT_Worksheet& root)
{
    const TXc12SheetPr& pr = sheet.SheetPr();
    if (pr.TabColor.Kind != 4 && (pr.TabColor.Kind != 0 || pr.TabColor.Value != 0))
        WriteColor(pr.TabColor, *root.SheetPr->TabColor);
    if (!pr.CodeName.isEmpty())
        root.SheetPr->SetCodeName(pr.CodeName);
    if (pr.PageSetupPr.FitToPage)
        root.SheetPr->PageSetUpPr->SetFitToPage(true);

    for (const auto& v : sheet.SheetViews()) {
        TCT_SheetView* e = root.SheetViews->SheetView->Add();
        e->SetWorkbookViewId(uint32_t(v->WorkbookViewId));
        if (v->TabSelected)
            e->SetTabSelected(true);
        if (!v->ShowGridLines)
            e->SetShowGridLines(false);
        if (v->RightToLeft)
            e->SetRightToLeft(true);
        if (v->ZoomScale != 100 && v->ZoomScale >= 10 && v->ZoomScale <= 400)
            e->SetZoomScale(uint32_t(v->ZoomScale));
        const TXc12Pane& p = v->Pane;
        if (p.XSplit > 0 || p.YSplit > 0) {
            if (p.XSplit > 0)
                e->Pane->SetXSplit(p.XSplit);
            if (p.YSplit > 0)
                e->Pane->SetYSplit(p.YSplit);
            const QString tl = CellAreaToRefStr(p.TopLeftCell);
            if (!tl.isEmpty())
                e->Pane->SetTopLeftCell(tl);
            e->Pane->SetActivePane(p.ActivePane);
            e->Pane->SetState(p.State);
        }
    }
    if (sheet.SheetViews().empty())
        root.SheetViews->SheetView->Add()->SetWorkbookViewId(0);

    const TXc12SheetFormatPr& fmt = sheet.SheetFormatPr();
    root.SheetFormatPr->SetDefaultRowHeight(fmt.DefaultRowHeight > 0 ? fmt.DefaultRowHeight / 20.0 : 15.0);
    if (fmt.DefaultColWidth > 0)
        root.SheetFormatPr->SetDefaultColWidth(fmt.DefaultColWidth);
    if (fmt.CustomHeight)
        root.SheetFormatPr->SetCustomHeight(true);
    if (fmt.ZeroHeight)
        root.SheetFormatPr->SetZeroHeight(true);
    if (fmt.OutlineLevelRow > 0)
        root.SheetFormatPr->SetOutlineLevelRow(uint32_t(fmt.OutlineLevelRow));
    if (fmt.OutlineLevelCol > 0)
        root.SheetFormatPr->SetOutlineLevelCol(uint32_t(fmt.OutlineLevelCol));

    if (sheet.SheetProtection().Sheet) {
        const TXc12SheetProtection& sp = sheet.SheetProtection();
        root.SheetProtection->SetSheet(true);
        if (sp.Password)
            root.SheetProtection->SetPassword(sp.Password);
    }

    const TXc12PrintOptions& po = sheet.PrintOptions();
    if (po.HorizontalCentered)
        root.PrintOptions->SetHorizontalCentered(true);
    if (po.VerticalCentered)
        root.PrintOptions->SetVerticalCentered(true);
    if (po.Headings)
        root.PrintOptions->SetHeadings(true);
    if (po.GridLines)
        root.PrintOptions->SetGridLines(true);

    const TXc12PageMargins& m = sheet.PageMargins();
    root.PageMargins->SetLeft(m.Left);
    root.PageMargins->SetRight(m.Right);
    root.PageMargins->SetTop(m.Top);
    root.PageMargins->SetBottom(m.Bottom);
    root.PageMargins->SetHeader(m.Header);
    root.PageMargins->SetFooter(m.Footer);

    const TXc12PageSetup& ps = sheet.PageSetup();
    if (ps.PaperSize > 0)
        root.PageSetup->SetPaperSize(uint32_t(ps.PaperSize));
    if (ps.Orientation != 0)
        root.PageSetup->SetOrientation(ps.Orientation);

    const TXc12HeaderFooter& hf = sheet.HeaderFooter();
    if (!hf.OddHeader.isEmpty())
        root.HeaderFooter->OddHeader = hf.OddHeader;
    if (!hf.OddFooter.isEmpty())
        root.HeaderFooter->OddFooter = hf.OddFooter;

    const auto breaks = [](const std::vector<TXc12Break>& list, TCT_PageBreak& element) {
        if (list.empty())
            return;
        int manual = 0;
        for (const TXc12Break& b : list) {
            TCT_Break* e = element.Brk->Add();
            e->SetId(uint32_t(b.Id));
            if (b.Min > 0)
                e->SetMin(uint32_t(b.Min));
            if (b.Max > 0)
                e->SetMax(uint32_t(b.Max));
            if (b.Man) {
                e->SetMan(true);
                ++manual;
            }
            if (b.Pt)
                e->SetPt(true);
        }
        element.SetCount(uint32_t(list.size()));
        element.SetManualBreakCount(uint32_t(manual));
    };
    breaks(sheet.RowBreaks(), *root.RowBreaks);
    breaks(sheet.ColBreaks(), *root.ColBreaks);
}

void TXLSWriteXLSX::WriteMergedCell(TCT_MergeCell* item, bool& more)
{
    TXc12MergedCells& list = FCurrentSheet->MergedCells();
    more = FMergeIndex < list.Count();
    if (!more || !item)
        return;
    TCellArea* a = list.GetItems(FMergeIndex++);
    item->SetRef(CellAreaToRefStr(a->GetRec()));
}

// A link into the workbook names its place; any other link becomes an
// external relationship of the sheet part.
void TXLSWriteXLSX::WriteHyperlink(TCT_Hyperlink* item, bool& more)
{
    TXc12Hyperlinks& list = FCurrentSheet->Hyperlinks();
    more = FHyperlinkIndex < list.Count();
    if (!more || !item)
        return;
    TXc12Hyperlink* h = list.Hyperlink(FHyperlinkIndex++);
    item->SetRef(CellAreaToRefStr(h->GetRec()));
    if (!h->Tooltip.isEmpty())
        item->SetTooltip(h->Tooltip);
    if (!h->Display.isEmpty())
        item->SetDisplay(h->Display);
    if (h->Type == 4) {
        item->SetLocation(h->Address);
        return;
    }
    if (!h->Location.isEmpty())
        item->SetLocation(h->Location);
    if (!h->Address.isEmpty()) {
        TOPCItem* rel = FPackage.Container().AddHyperlink(FCurrentSheetPart, h->Address);
        item->SetR_id(rel->GetId());
    }
}
