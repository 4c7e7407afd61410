// One worksheet part: the sheet-level elements around the streamed sheet data.
#include "spreadsheet/xlsx/XLSWriteXLSX5.h"

#include "common/src/base/UException.h"
#include "spreadsheet/package/Xc12Utils5.h"
#include "spreadsheet/xlsx/XLSWriteSheetData5.h"
#include "spreadsheet/xlsx/XLSXDrawing5.h"
#include "spreadsheet/xlsx/XLSXKept5.h"
#include "spreadsheet/xlsx/XLSXSheetParts5.h"
#include "spreadsheet/xlsx/XLSXSheetSettings5.h"

#include <algorithm>

void TXLSWriteXLSX::WriteWorksheet(TXc12DataWorksheet& sheet) {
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
    std::vector<TXLSKeptRel> rels = XLSXSheetParts::WriteComments(
        sheet, XLSXSheetParts::WriteTables(sheet, kept ? kept->Rels : std::vector<TXLSKeptRel>(), madeParts, FNewParts),
        madeParts, FNewParts);
    // The drawing read into the sheet's drawing document is written from it below.
    rels.erase(std::remove_if(rels.begin(), rels.end(),
                              [&sheet](const TXLSKeptRel& r) { return XLSXDrawing::IsReadDrawing(r, sheet); }),
               rels.end());
    // The printer settings the page setup names are stored again as the sheet's own.
    const auto printer = std::find_if(rels.begin(), rels.end(), [&sheet](const TXLSKeptRel& r) {
        return !r.External && r.Part && !r.Part->Add && r.Type.endsWith(QLatin1String("/printerSettings")) &&
               !sheet.PageSetup().RelId.isEmpty() && r.Id == sheet.PageSetup().RelId;
    });
    const TXLSKeptPart* printerSettings = printer == rels.end() ? nullptr : printer->Part;
    if (printerSettings)
        rels.erase(printer);
    if (!rels.empty())
        FPackage.WriteKept(FCurrentSheetPart, rels);
    QString printerId;
    if (printerSettings) {
        TOPCItem* item = FNewParts.AddAnew(printerSettings->PartName, [&] {
            // The page setup holds the bytes as read; the kept part is where it was read from.
            const QByteArray& data =
                sheet.PageSetup().PrinterSettings.isEmpty() ? printerSettings->Data : sheet.PageSetup().PrinterSettings;
            const QString id = c.AddPrinterSettings(FCurrentSheetPart, data, sheet.PageSetup().RelId);
            return FCurrentSheetPart->FindById(id);
        });
        printerId = item->GetId();
        FPackage.Written().insert(item->GetPartName());
    }

    TCT_Worksheet& root = *FWriteDoc->GetWorksheet();
    if (kept) {
        DeclareKeptNamespaces(*kept->Doc);
        root.Assign(*kept->Doc->GetWorksheet());
    } else {
        DeclareNamespaces(true);
    }
    const TXLSCellArea dim = sheet.GetDimension();
    const QString ref = CellAreaToRefStr(dim);
    root.Dimension->SetRef(ref.isEmpty() ? QStringLiteral("A1") : ref);
    XLSXSheetSettings::Write(sheet, root, kept != nullptr, FManager.DefaultPaperSize);
    if (!printerId.isEmpty())
        root.PageSetup->SetR_id(printerId);
    const TXPGDocXLSXDrawing& drawing = sheet.Drawing();
    if (root.Drawing->Has(TCT_Drawing::aR_id) && !drawing.Loaded) {
        // A drawing part the read could not take goes back as it was.
        if (!drawing.IsEmpty() && OnWarning)
            OnWarning(QStringLiteral(
                          "The pictures placed on sheet \"%1\" are not written: the sheet has a drawing of its own")
                          .arg(sheet.Name));
    } else if (drawing.Loaded || !drawing.IsEmpty()) {
        const QString id = WriteDrawing(c, FCurrentSheetPart, sheet, FManager.GraphicManager().Images(),
                                        FPackage.Written(), FNewParts);
        if (id.isEmpty())
            root.Drawing->Clear();
        else
            root.Drawing->SetR_id(id);
    }
    XLSXSheetParts::Write(sheet, root, FNewParts);
    // The elements made again from the model take the alternate contents read among them.
    if (kept)
        root.CopyAlternates(*kept->Doc->GetWorksheet());

    TXLSWriteSheetData data(sheet, *root.SheetData);
    data.OnRowWritten = [this] { StepProgress(); };
    data.FormulaText = FormulaText;
    data.OnWarning = OnWarning;
    data.Manager = &FManager;
    FWriteDoc->OnWriteCol = [&data](TCT_Col* col, bool& more) { data.WriteColumn(col, more); };
    if (sheet.Columns().Count() > 0)
        root.Cols->Add();
    data.BindEvents();

    QIODevice* stream = c.CreateItemStream(FCurrentSheetPart);
    FWriteDoc->SaveToStream(*stream, TSmlPart::Worksheet);
    c.CloseItemStream(FCurrentSheetPart, stream);
    // After the hyperlinks: the sheet names no pivot table by its relationship id.
    sheet.PivotTables().Write(c, FPackage.Written());
    c.CloseItem(FCurrentSheetPart);
    FWriteDoc->OnWriteCol = nullptr;
    root.Clear();
    FCurrentSheet = nullptr;
}

// A chart sheet or dialog sheet read from a workbook: written from its root,
// numbered with the worksheets, with the parts below it as they were kept.
bool TXLSWriteXLSX::WriteChartsheet(TXc12DataWorksheet& sheet) {
    auto* kept = dynamic_cast<TXLSXKeptSheet*>(sheet.Kept.get());
    if (!kept || !kept->Doc)
        return false;
    const TSmlPart kind = kept->Doc->Root()->Read;
    if (kind != TSmlPart::Chartsheet && kind != TSmlPart::Dialogsheet)
        return false;
    // Cells put into such a sheet would be lost: the write fails instead.
    TXLSCellMMU& cells = sheet.Cells();
    if (cells.BeginIterate(0) && cells.Next())
        throw Exception(QStringLiteral("The sheet \"%1\" is a %2 and can hold no cells")
                            .arg(sheet.Name, kind == TSmlPart::Chartsheet ? QStringLiteral("chart sheet")
                                                                          : QStringLiteral("dialog sheet")));
    TOPC_XLSX& c = FPackage.Container();
    const int n = sheet.Index + 1;
    TOPCItem* part = kind == TSmlPart::Chartsheet ? c.AddChartsheet(n) : c.AddDialogsheet(n);
    FSheetRelIds << part->GetId();
    // The drawing read into the sheet's drawing document is written from it.
    std::vector<TXLSKeptRel> rels = kept->Rels;
    rels.erase(std::remove_if(rels.begin(), rels.end(),
                              [&sheet](const TXLSKeptRel& r) { return XLSXDrawing::IsReadDrawing(r, sheet); }),
               rels.end());
    FPackage.WriteKept(part, rels);
    DeclareKeptNamespaces(*kept->Doc);
    if (kind == TSmlPart::Chartsheet) {
        FWriteDoc->GetChartsheet()->Assign(*kept->Doc->GetChartsheet());
        XLSXSheetSettings::WriteChartsheetViews(sheet, *FWriteDoc->GetChartsheet());
    } else
        FWriteDoc->GetDialogsheet()->Assign(*kept->Doc->GetDialogsheet());
    TCT_Drawing& drawingElement =
        kind == TSmlPart::Chartsheet ? *FWriteDoc->GetChartsheet()->Drawing : *FWriteDoc->GetDialogsheet()->Drawing;
    const TXPGDocXLSXDrawing& drawing = sheet.Drawing();
    if (drawingElement.Has(TCT_Drawing::aR_id) && !drawing.Loaded) {
        // A drawing part the read could not take goes back as it was.
        if (!drawing.IsEmpty() && OnWarning)
            OnWarning(QStringLiteral(
                          "The pictures placed on sheet \"%1\" are not written: the sheet has a drawing of its own")
                          .arg(sheet.Name));
    } else if (drawing.Loaded || !drawing.IsEmpty()) {
        const QString id =
            WriteDrawing(c, part, sheet, FManager.GraphicManager().Images(), FPackage.Written(), FNewParts);
        if (id.isEmpty())
            drawingElement.Clear();
        else
            drawingElement.SetR_id(id);
    }
    StoreRoot(part, kind);
    if (kind == TSmlPart::Chartsheet)
        FWriteDoc->GetChartsheet()->Clear();
    else
        FWriteDoc->GetDialogsheet()->Clear();
    return true;
}

void TXLSWriteXLSX::WriteMergedCell(TCT_MergeCell* item, bool& more) {
    TXc12MergedCells& list = FCurrentSheet->MergedCells();
    more = FMergeIndex < list.Count();
    if (!more || !item)
        return;
    TCellArea* a = list.GetItems(FMergeIndex++);
    item->SetRef(CellAreaToRefStr(a->GetRec()));
}

// A link into the workbook names its place; any other link becomes an
// external relationship of the sheet part.
void TXLSWriteXLSX::WriteHyperlink(TCT_Hyperlink* item, bool& more) {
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
        // An external part has no entry to close.
        TOPCItem* rel = FPackage.Container().AddHyperlink(FCurrentSheetPart, h->Address);
        rel->ResetState();
        item->SetR_id(rel->GetId());
    }
}
