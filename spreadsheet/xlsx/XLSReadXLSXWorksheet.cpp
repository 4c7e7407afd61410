// The worksheets of an XLSX package: their cells, rows, columns, merged
// cells and hyperlinks handed on as events, the rest kept for writing back.
#include "spreadsheet/xlsx/XLSReadXLSXPackageImpl.h"

#include "spreadsheet/xlsx/XLSXSheetDataStream.h"

namespace {

// Takes a range or a single cell and sorts the corners, so "C5:A2" gives the area A2:C5. On false
// the area may already hold values outside the sheet, so a caller that goes on must reset it.
bool AreaOf(const QString& ref, TXLSXReadArea& area) {
    int c1, r1, c2, r2;
    if (AreaStrToColRows(ref, c1, r1, c2, r2)) {
        area = {std::min(c1, c2), std::min(r1, r2), std::max(c1, c2), std::max(r1, r2)};
    } else if (RefStrToColRow(ref, c1, r1)) {
        area = {c1, r1, c1, r1};
    } else {
        return false;
    }
    return IsValidArea(area.Col1, area.Row1, area.Col2, area.Row2);
}

// Places the cells of a worksheet as the parser or the byte reader hands them
// on: rows and cells without a reference follow the one before them.
class TSheetCellPlacer : public TXLSXSheetDataStream::TSink {
public:
    TSheetCellPlacer(TXLSXSheetEvents& events, const TCT_Worksheet& ws, std::function<void(const QString&)> fail,
                     std::function<void()> progress)
        : FEvents(events), FWs(ws), FFail(std::move(fail)), FProgress(std::move(progress)) {}

    // Cells an earlier read of the part handed on already: placed, not handed on again.
    int64_t Skip = 0;
    // The cell the parser hands on, reused.
    TXLSXReadCell ParsedCell;
    // Set for a second read of the part when OnFirstCell was already called in the first one.
    bool SkipFirstCell = false;
    // What was handed on.
    int64_t Given = 0;
    // Reported back to ReadWorksheet, so that a second read does not call OnFirstCell again.
    bool FirstCellGiven = false;
    // Zero-based row of the open row; OpenRow sets it, so read it after that call.
    int CurRow = 0;

    // Before the sheet's first cell: the area the sheet declares.
    void Announce() {
        if (FAnyCell)
            return;
        // Set even when the event is skipped, so the declared area is worked out once per read.
        FAnyCell = true;
        TXLSXReadArea declared;
        if (Present(FWs.Dimension) && !AreaOf(FWs.Dimension->Ref, declared))
            declared = TXLSXReadArea();
        // An area that can not be read is handed on as a default one rather than failing the
        // sheet.
        if (FEvents.OnFirstCell && !SkipFirstCell) {
            FEvents.OnFirstCell(declared);
            FirstCellGiven = true;
        }
    }
    [[noreturn]] void Fail(const QString& text) {
        FFail(text);
        throw Exception(text);  // not reached: FFail raises
    }
    void Progress() { FProgress(); }
    // Stores the row's number as written, one-based, 0 standing for none. The row itself is opened
    // later, by its first cell or by EndRow.
    void BeginRow(uint32_t r) override { FRowR = r; }
    void SetRowR(uint32_t r) { FRowR = r; }
    // May be called repeatedly: the first call of a row fixes its position, the others return at
    // once until EndRow.
    void OpenRow() {
        if (FRowOpen)
            return;
        // Number 5 gives row 4, and a missing number gives the row after the last one. A huge
        // number is cut to XLSMaxRow + 2 before the conversion to int, so it becomes XLSMaxRow +
        // 1, which cannot overflow and still fails the test below.
        CurRow = FRowR > 0 ? int(std::min<uint32_t>(FRowR, uint32_t(XLSMaxRow) + 2)) - 1 : FNextRow;
        if (CurRow > XLSMaxRow)
            FFail(QStringLiteral("Row %1 lies outside the sheet").arg(FRowR));
        // With -1 the first cell without a reference lands in column 0.
        FLastCol = -1;
        FRowOpen = true;
    }
    void EndRow() override {
        // A row without cells has not been opened yet; it must still take its position, or the
        // rows after it without a number would move up.
        OpenRow();
        // After a row numbered 5 (CurRow 4) a row without a number gets index 5, the sheet's sixth
        // row.
        FNextRow = CurRow + 1;
        FRowOpen = false;
    }
    // The common end of both ways of reading. With hasRef the caller has filled in Col and Row;
    // otherwise they are set here from the cell before.
    void Cell(TXLSXReadCell& cell, bool hasRef) override {
        Announce();
        OpenRow();
        if (!hasRef) {
            cell.Col = FLastCol + 1;
            cell.Row = CurRow;
            if (cell.Col > XLSMaxCol)
                FFail(QStringLiteral("Row %1 has more cells than the sheet has columns").arg(CurRow + 1));
        }
        // Follows cells with a reference too: after one in column C (2) the next without a
        // reference goes to D (3).
        FLastCol = cell.Col;
        // A skipped cell has gone through the placing above, so the first cell handed on after the
        // skipped ones gets the right position.
        if (Skip > 0) {
            --Skip;
        } else if (FEvents.OnCell) {
            FEvents.OnCell(cell);
            // Counted after the event returns, so a cell whose handler throws is not counted as
            // given.
            ++Given;
        }
        FProgress();
    }

private:
    TXLSXSheetEvents& FEvents;
    const TCT_Worksheet& FWs;
    std::function<void(const QString&)> FFail;
    std::function<void()> FProgress;
    uint32_t FRowR = 0;
    bool FRowOpen = false, FAnyCell = false;
    int FNextRow = 0, FLastCol = -1;
};

}  // namespace

// When false, reads of cells only go straight to the parser as well.
bool TXLSXPackageReader::SheetDataByteReader = true;
// Counts the sheets that were read a second time through the parser; atomic, as it is shared by
// all readers.
std::atomic<int> TXLSXPackageReader::SheetDataFallbacks = 0;

// Reads one sheet in one or two passes. A read of cells only tries the byte reader first; if that
// gives up, the whole part is read again by the parser, and the counts of the first pass keep the
// receiver from getting anything twice.
void TXLSXPackageReader::ReadWorksheet(const QString& relId, TXLSXSheetEvents& events) {
    TOPC_XLSX& c = FImpl->Data.Container;
    const TOPCItem* item = c.Workbook ? c.Workbook->FindById(relId) : nullptr;
    if (!item || !OPCTypes::SameType(item->RelType, OPCTypes::Office("worksheet")))
        throw Exception(QStringLiteral("The worksheet \"%1\" named by the workbook of \"%2\" is missing")
                            .arg(relId, FImpl->DisplayName));
    FImpl->WarningsGiven = 0;
    FImpl->WarningsToSkip = 0;
    int64_t skip = 0;
    bool skipFirstCell = false;
    if (events.CellsOnly && SheetDataByteReader) {
        // Kept to take back the progress of a pass that is given up; its bytes would otherwise
        // count twice.
        const qint64 progressDone = FImpl->ProgressDone;
        int64_t given = 0;
        // skipFirstCell is passed twice: by value, still false, as the input of this pass, and by
        // reference to receive whether the first cell was announced, which the second pass needs.
        if (ReadWorksheetPart(relId, *item, events, true, skip, skipFirstCell, given, skipFirstCell))
            return;
        // Read again through the parser from the start, the cells and warnings
        // already handed on left out.
        ++SheetDataFallbacks;
        // If the byte reader handed on 500 cells before giving up, the parser places the first 500
        // silently and hands on from the 501st.
        skip = given;
        FImpl->WarningsToSkip = FImpl->WarningsGiven;
        FImpl->ProgressDone = progressDone;
    }
    int64_t given = 0;
    bool firstGiven = false;
    ReadWorksheetPart(relId, *item, events, false, skip, skipFirstCell, given, firstGiven);
    // Warnings raised after this sheet must not be swallowed by a count meant for its second pass.
    FImpl->WarningsToSkip = 0;
}

namespace {

// A cell read by the parser, its reference left to the caller.
void CellOf(const TCT_Cell& e, TXLSXReadCell& cell) {
    cell.Style = e.S;
    cell.Type = e.T;
    cell.Value = e.V;
    cell.HasValue = e.VPresent;
    cell.Inline = Present(e.Is) ? XLSXReadPackage::StringOf(*e.Is) : TXLSXReadString();
    cell.HasFormula = Present(e.F);
    // Without a formula just the two strings are cleared. The type, shared index, flags and R1/R2
    // keep the values of an earlier cell and mean something only while HasFormula is true.
    if (!cell.HasFormula) {
        cell.Formula.clear();
        cell.Ref.clear();
        return;
    }
    const TCT_CellFormula& f = *e.F;
    cell.FormulaType = f.T;
    cell.Formula = f.Content;
    cell.Ref = f.Ref;
    cell.SharedIndex = f.Si;
    cell.HasSharedIndex = f.Has(TCT_CellFormula::aSi);
    // One bit per attribute: Aca and Ca together give 5.
    cell.CalcFlags = uint8_t((f.Aca ? 1 : 0) | (f.Bx ? 2 : 0) | (f.Ca ? 4 : 0));
    // These bits start at 0x04, so Dtr with Del1 gives 0x14.
    cell.TableFlags = uint8_t((f.Dtr ? 0x04 : 0) | (f.Dt2D ? 0x08 : 0) | (f.Del1 ? 0x10 : 0) | (f.Del2 ? 0x20 : 0));
    cell.R1 = f.R1;
    cell.R2 = f.R2;
}

// The row index comes from the placer, as the element may carry no number of its own.
TXLSXReadRow RowOf(const TCT_Row& e, int row) {
    TXLSXReadRow r;
    r.Row = row;
    // A style other than 0 counts even without the custom format mark; style 0 counts only with
    // it.
    r.HasStyle = e.CustomFormat || e.S != 0;
    r.Style = e.S;
    r.Height = e.Ht;
    // A hidden row with a custom height gives 3.
    r.Flags = uint8_t((e.Hidden ? 1 : 0) | (e.CustomHeight ? 2 : 0) | (e.Collapsed ? 4 : 0) | (e.ThickTop ? 8 : 0) |
                      (e.ThickBot ? 16 : 0) | (e.Ph ? 32 : 0));
    r.OutlineLevel = int(e.OutlineLevel & 0xFF);
    return r;
}

// False for a column record outside the sheet.
bool ColOf(const TCT_Col& e, TXLSXReadCol& r) {
    // Min and Max are one-based and inclusive. A record that starts inside the sheet is accepted
    // even if it ends outside.
    if (e.Min < 1 || e.Max < e.Min || e.Min > uint32_t(XLSMaxCol) + 1)
        return false;
    r.First = int(e.Min) - 1;
    // The end is cut to the last column: a record from 3 to a number far beyond the sheet gives
    // First 2 and Last XLSMaxCol.
    r.Last = int(std::min<uint32_t>(e.Max, uint32_t(XLSMaxCol) + 1)) - 1;
    r.Width = e.Width;
    r.Style = e.Style;
    r.Flags = uint8_t((e.Hidden ? 1 : 0) | (e.BestFit ? 2 : 0) | (e.CustomWidth ? 4 : 0) | (e.Phonetic ? 8 : 0) |
                      (e.Collapsed ? 16 : 0));
    r.OutlineLevel = int(e.OutlineLevel & 0xFF);
    return true;
}

// False for a hyperlink outside the sheet; the address of an outside target
// is its relationship's, looked up under the sheet's id in the workbook.
bool HyperlinkOf(const TCT_Hyperlink& e, const TOPC_XLSX& c, const QString& sheetId, TXLSXReadHyperlink& h) {
    if (!AreaOf(e.Ref, h.Area))
        return false;
    h.RelId = e.R_id;
    h.Location = e.Location;
    h.Display = e.Display;
    h.Tooltip = e.Tooltip;
    // The location serves as address for a link within the workbook; a relationship with a target
    // that is not empty replaces it below, while h.Location keeps the original text.
    h.Address = e.Location;
    if (!e.R_id.isEmpty())
        if (QString target = c.GetSheetRelTarget(sheetId, e.R_id); !target.isEmpty())
            h.Address = std::move(target);
    return true;
}

bool OfType(const TOPCItem& item, const char* type) { return OPCTypes::SameType(item.RelType, OPCTypes::Office(type)); }
// The chart style types of the Office extension.
bool OfStyleType(const TOPCItem& item, const char* type) {
    return OPCTypes::SameType(
        item.RelType, QStringLiteral("http://schemas.microsoft.com/office/2011/relationships/") + QLatin1String(type));
}

// The sheet's parts, each read through the package's operation for its kind
// and handed to the kept parts, which then keep whatever else hangs below.
class TSheetPartOpener {
public:
    TSheetPartOpener(TXLSKeptParts& parts, TOPC_XLSX& c) : FParts(parts), FC(c) {}

    // The parts below the current sheet, which stays open.
    void OpenSheetParts() {
        TOPCItem& sheet = *FC.CurrentSheet;
        for (const auto& [id, child] : sheet.Children()) {
            if (!Wanted(sheet, id, child.get()))
                continue;
            if (OfType(*child, "drawing"))
                OpenDrawingParts(id);
            else if (OfType(*child, "table"))
                OpenTableParts(id);
            else if (OfType(*child, "printerSettings"))
                Adopt(child.get(), FC.OpenPrinterSettings(id));
            else if (OfType(*child, "vmlDrawing"))
                Adopt(child.get(), FC.OpenVmlDrawing(id));
        }
        // Pivot tables are taken from the container's own list of ids, and each is looked up again
        // among the sheet's children before it is opened.
        QStringList pivots;
        FC.GetSheetPivotTableIds(pivots);
        for (const QString& id : pivots)
            if (TOPCItem* pivot = sheet.FindById(id); pivot && OfType(*pivot, "pivotTable") && Wanted(pivot))
                Adopt(pivot, FC.OpenPivotTable(id));
    }

    // The comments of the sheet named by relId, read once the sheet is closed.
    void OpenComments(const QString& relId) {
        // The sheet is looked up through the workbook because CurrentSheet is no longer set at
        // this point.
        const TOPCItem* sheet = FC.Workbook ? FC.Workbook->FindById(relId) : nullptr;
        TOPCItem* comments = sheet ? Single(*sheet, "comments") : nullptr;
        if (Wanted(comments))
            Adopt(comments, FC.OpenSheetComments(relId));
    }

private:
    // A part of the archive not kept yet; a missing one is left to the kept
    // parts, which warn that it is not written back.
    bool Wanted(const TOPCItem* item) const {
        return item && !item->IsExternal() && !FParts.Contains(item->GetPartName()) &&
               !FC.EntryName(item->GetPartName()).isEmpty();
    }
    // A wanted part that its id names: the first of the parent's relationships with that id.
    bool Wanted(const TOPCItem& parent, const QString& id, const TOPCItem* item) const {
        // Parts are opened by id, so if two relationships shared one, opening the second would
        // deliver the bytes of the first under the wrong item.
        return parent.FindById(id) == item && Wanted(item);
    }
    // The one child of that type; nullptr when there is none or several.
    static TOPCItem* Single(const TOPCItem& parent, const char* type) {
        TOPCItem* found = nullptr;
        for (const auto& [id, child] : parent.Children()) {
            if (!OfType(*child, type))
                continue;
            if (found)
                return nullptr;
            found = child.get();
        }
        return found;
    }
    // QIODevice::readAll can not report an error, so the length is compared with the device's
    // size; a short read throws instead of keeping a cut-off part.
    static QByteArray ReadAll(QIODevice& s, const TOPCItem& item) {
        QByteArray bytes = s.readAll();
        if (bytes.size() != s.size())
            throw Exception(QStringLiteral("The part \"%1\" ends after %2 of its %3 bytes")
                                .arg(item.GetPartName())
                                .arg(bytes.size())
                                .arg(s.size()));
        return bytes;
    }
    // Takes over the stream, which is closed when this returns. A missing item or stream is passed
    // over silently.
    void Adopt(TOPCItem* item, std::unique_ptr<QIODevice> s) {
        if (item && s)
            FParts.Adopt(FC, *item, ReadAll(*s, *item));
    }

    // OpenDrawing makes the drawing current, and the image and chart calls below work on the
    // current drawing. It must therefore stay open until its children are read, and be closed on
    // both ways out so that the next drawing starts afresh.
    void OpenDrawingParts(const QString& id) {
        std::unique_ptr<QIODevice> s = FC.OpenDrawing(id);
        TOPCItem* drawing = FC.CurrentDrawing;
        try {
            const QByteArray bytes = ReadAll(*s, *drawing);
            // The bytes are in memory now, so the stream is released before the streams of the
            // parts below are opened.
            s.reset();
            QStringList images;
            FC.GetDrawingImageIds(images);
            for (const QString& imageId : images) {
                // Wanted is asked for each id in turn, so a picture that several relationships
                // point to is adopted once.
                if (TOPCItem* image = drawing->FindById(imageId); image && OfType(*image, "image") && Wanted(image)) {
                    QString target;
                    Adopt(image, FC.OpenImage(imageId, target));
                }
            }
            for (const auto& [chartId, child] : drawing->Children())
                if (OfType(*child, "chart") && Wanted(*drawing, chartId, child.get()))
                    OpenChartParts(chartId);
            // The drawing itself is adopted last, after its images and charts, from the bytes read
            // at the start.
            FParts.Adopt(FC, *drawing, bytes);
        } catch (...) {
            FC.CloseDrawing();
            throw;
        }
        FC.CloseDrawing();
    }

    // Needs the chart's drawing to be current. The style and colour parts are adopted before the
    // chart.
    void OpenChartParts(const QString& id) {
        TOPCItem* chart = FC.FindChart(id);
        for (const auto& [styleId, style] : chart->Children()) {
            if (!Wanted(*chart, styleId, style.get()))
                continue;
            if (OfStyleType(*style, "chartColorStyle"))
                Adopt(style.get(), FC.OpenChartColorStyle(chart, styleId));
            else if (OfStyleType(*style, "chartStyle"))
                Adopt(style.get(), FC.OpenChartStyle(chart, styleId));
        }
        Adopt(chart, FC.OpenChart(id));
    }

    // Works like OpenDrawingParts, with the table as the current item and closed on both ways out.
    void OpenTableParts(const QString& id) {
        std::unique_ptr<QIODevice> s = FC.OpenTable(id);
        TOPCItem* table = FC.CurrentTable;
        try {
            const QByteArray bytes = ReadAll(*s, *table);
            s.reset();
            // OpenQueryTable takes no id but goes by the current table, so it is called only when
            // the table has exactly one such child.
            if (TOPCItem* query = Single(*table, "queryTable"); Wanted(query))
                Adopt(query, FC.OpenQueryTable());
            FParts.Adopt(FC, *table, bytes);
        } catch (...) {
            FC.CloseTable();
            throw;
        }
        FC.CloseTable();
    }

    TXLSKeptParts& FParts;
    TOPC_XLSX& FC;
};

}  // namespace

// Call while the sheet is open and current.
void XLSXReadPackage::KeepSheetParts(TXLSKeptParts& parts, TOPC_XLSX& c) {
    TSheetPartOpener(parts, c).OpenSheetParts();
}

// Call after CloseSheet, with the sheet's relationship id in the workbook.
void XLSXReadPackage::KeepSheetComments(TXLSKeptParts& parts, TOPC_XLSX& c, const QString& relId) {
    TSheetPartOpener(parts, c).OpenComments(relId);
}

namespace {

// The sheet's elements and parts other than those the events hand on, kept
// for writing back; the sheet, current until now, is closed on the way.
std::shared_ptr<TXLSXKeptSheet> KeptSheet(const std::shared_ptr<TXLSKeptParts>& parts, TOPC_XLSX& c,
                                          const QString& relId, const TOPCItem& item, TXPGDocXLSX& doc) {
    auto kept = std::make_shared<TXLSXKeptSheet>();
    kept->Parts = parts;
    kept->Doc->Root()->Attributes = doc.Root()->Attributes;
    TCT_Worksheet* kw = kept->Doc->GetWorksheet();
    // Everything is copied first, then the elements that the events deliver are emptied, so that
    // the kept copy holds only what the receiver does not get otherwise.
    kw->Assign(*doc.GetWorksheet());
    kw->Dimension->Clear();
    kw->Cols->Clear();
    kw->SheetData->Clear();
    kw->MergeCells->Clear();
    kw->Hyperlinks->Clear();
    // The order matters: the sheet's parts need the open sheet, the comments need it closed, and
    // Keep comes last to collect what those two did not adopt.
    XLSXReadPackage::KeepSheetParts(*parts, c);
    c.CloseSheet();
    XLSXReadPackage::KeepSheetComments(*parts, c, relId);
    // Relationships of types that are written from the model are left out, or they would be
    // written back a second time.
    kept->Rels = parts->Keep(c, item, [](const QString& type) { return !XLSXReadPackage::WrittenFromModel(type); });
    return kept;
}

// The parser's read events of the sheet: cells, rows, columns, merged cells
// and hyperlinks handed on, those outside the sheet warned of and left out.
void BindSheetEvents(TXPGDocXLSX& doc, const TOPC_XLSX& c, const QString& sheetId, const QString& part,
                     TXLSXSheetEvents& events, TSheetCellPlacer& placer,
                     const std::function<void(const QString&)>& warn) {
    TCT_Worksheet* ws = doc.GetWorksheet();
    TCT_Row& rowElement = *ws->SheetData->Row;
    // Cells arrive before the event of their row, so the row's number is taken from the row
    // element being read.
    rowElement.OnReadCell = [&placer, &rowElement](TCT_Cell& e) {
        TXLSXReadCell& cell = placer.ParsedCell;
        placer.Announce();
        placer.SetRowR(rowElement.R);
        placer.OpenRow();
        // A bad cell reference ends the read, unlike a bad column, merged area or hyperlink, which
        // is warned of and left out. An empty reference is fine: the placer gives the cell its
        // position.
        if (!e.R.isEmpty() && (!RefStrToColRow(e.R, cell.Col, cell.Row) || !IsValidColRow(cell.Col, cell.Row)))
            placer.Fail(QStringLiteral("The cell reference \"%1\" is not a cell of the sheet").arg(e.R));
        CellOf(e, cell);
        placer.Cell(cell, !e.R.isEmpty());
    };
    // Comes after the row's cells. OpenRow does nothing if a cell opened the row, and places it if
    // it had none; CurRow is valid for RowOf either way.
    ws->SheetData->OnReadRow = [&placer, &rowElement, &events](TCT_Row& e) {
        placer.SetRowR(rowElement.R);
        placer.OpenRow();
        if (events.OnRow)
            events.OnRow(RowOf(e, placer.CurRow));
        placer.EndRow();
        placer.Progress();
    };
    doc.OnReadCol = [&warn, &events, part](TCT_Col& e) {
        TXLSXReadCol r;
        if (!ColOf(e, r))
            warn(QStringLiteral("%1: column record %2 to %3 ignored").arg(part).arg(e.Min).arg(e.Max));
        else if (events.OnCol)
            events.OnCol(r);
    };
    ws->MergeCells->OnReadMergeCell = [&warn, &events, part](TCT_MergeCell& e) {
        TXLSXReadArea a;
        if (!AreaOf(e.Ref, a))
            warn(QStringLiteral("%1: merged cells \"%2\" ignored").arg(part, e.Ref));
        else if (events.OnMergedCell)
            events.OnMergedCell(a);
    };
    ws->Hyperlinks->OnReadHyperlink = [&warn, &events, &c, sheetId, part](TCT_Hyperlink& e) {
        TXLSXReadHyperlink h;
        if (!HyperlinkOf(e, c, sheetId, h))
            warn(QStringLiteral("%1: hyperlink at \"%2\" ignored").arg(part, e.Ref));
        else if (events.OnHyperlink)
            events.OnHyperlink(h);
    };
}

}  // namespace

// Makes one pass over the part. False means that the byte reader gave up and the caller must read
// again with bytes false; other failures throw. given and firstCellGiven are filled in on every
// way out once the placer exists.
bool TXLSXPackageReader::ReadWorksheetPart(const QString& relId, const TOPCItem& item, TXLSXSheetEvents& events,
                                           bool bytes, int64_t skip, bool skipFirstCell, int64_t& given,
                                           bool& firstCellGiven) {
    TOPC_XLSX& c = FImpl->Data.Container;
    const QString part = item.GetPartName();
    std::unique_ptr<QIODevice> s = FImpl->Open([&] { return c.OpenWorksheet(relId); }, part);
    // Closes the sheet on returns and exceptions alike, so the next sheet can be opened.
    struct TCloser {
        TOPC_XLSX& C;
        ~TCloser() {
            // Reading the kept parts closes the sheet itself.
            if (C.CurrentSheet)
                C.CloseSheet();
        }
    } closer{c};

    if (!s)
        throw Exception(QStringLiteral("Can not open the part \"%1\" of \"%2\"").arg(part, FImpl->DisplayName));
    const QIODevice& device = *s;
    const qint64 partBytes = s->size();

    TXPGDocXLSX doc;
    TCT_Worksheet* ws = doc.GetWorksheet();
    auto fail = [&](const QString& text) {
        throw Exception(QStringLiteral("%1 in the part \"%2\" of \"%3\"").arg(text, part, FImpl->DisplayName));
    };
    TSheetCellPlacer placer(events, *ws, fail, [&] { FImpl->Progress(device); });
    placer.Skip = skip;
    placer.SkipFirstCell = skipFirstCell;
    // Its destructor passes the counts to the caller on each exit, the fallback included. Declared
    // after the placer, it is destroyed first and so still finds the placer alive.
    struct TGiven {
        TSheetCellPlacer& P;
        int64_t& Given;
        bool& First;
        ~TGiven() {
            Given = P.Given;
            First = P.FirstCellGiven;
        }
    } report{placer, given, firstCellGiven};
    const std::function<void(const QString&)> warn = [this](const QString& text) { FImpl->Warn(text); };
    auto prepare = [&] { BindSheetEvents(doc, c, relId, part, events, placer, warn); };
    if (bytes) {
        TXLSXSheetDataStream byteReader(*s, placer);
        try {
            FImpl->Load(byteReader, doc, part, prepare);
        } catch (const TXLSXSheetDataFallback&) {
            // The cells handed on so far stay with the receiver; the caller skips that many in the
            // next pass.
            return false;
        } catch (const EAbort&) {
            // Caught ahead of the general handler, so that an abort in the tail is passed on and
            // does not start a second read.
            throw;
        } catch (const Exception&) {
            // Past the sheet data the parser's positions differ from the part's.
            if (byteReader.State() == TXLSXSheetDataStream::sTail)
                return false;
            // An error before the tail is final and is not tried again with the parser.
            throw;
        }
    } else {
        FImpl->Load(*s, doc, part, prepare);
    }
    FImpl->PartDone(partBytes);
    if (doc.Root()->Read != TSmlPart::Worksheet)
        fail(QStringLiteral("No worksheet"));
    // Reported after the load and also for a sheet without cells, where OnFirstCell is not called.
    TXLSXReadArea dim;
    if (Present(ws->Dimension) && !AreaOf(ws->Dimension->Ref, dim))
        dim = TXLSXReadArea();
    if (events.OnDimension)
        events.OnDimension(dim);
    // A read of cells only leaves events.Kept as it is. The byte reader serves just such reads, so
    // the kept sheet is built from a document that the parser read in full.
    if (events.CellsOnly)
        return true;
    // Marks where the container's warnings stand, so that those added while keeping the parts are
    // the ones passed on.
    const qsizetype warned = c.Warnings.size();
    try {
        events.Kept = KeptSheet(FImpl->Kept, c, relId, item, doc);
    } catch (const Exception& e) {
        fail(QStringLiteral("Can not keep the parts of the sheet: %1").arg(e.Message()));
    }
    FImpl->WarnFromContainer(warned);
    return true;
}
