// Worksheet records of the reader: cells, rows, columns, views and page settings.
#include "spreadsheet/xls/BIFF_ReadII5.h"

#include "common/src/base/UException.h"
#include "spreadsheet/xls/BIFF_NameFormula5.h"
#include "spreadsheet/model/Xc12ModelUtils.h"

#include <cstring>

namespace {
constexpr int MaxCol = 255;
constexpr int MaxRow = 65535;
}  // namespace

int TXLSReadII::ModelXF(int fileXF) const {
    const int m = fileXF + 1;
    return m < FManager.StyleSheet().XFs().Count() ? m : 0;
}

bool TXLSReadII::CellPlace(int col, int row) {
    if (col < 0 || col > MaxCol || row < 0 || row > MaxRow) {
        Warn(QStringLiteral("Cell outside the grid skipped: column %1, row %2 of sheet \"%3\"")
                 .arg(col + 1)
                 .arg(row + 1)
                 .arg(FWorksheet->Name));
        return false;
    }
    Placeholder(0x8105);
    return true;
}

TXLSEventCell& TXLSReadII::EventCell(int col, int row, int xf) {
    TXLSEventCell& e = FManager.EventCell();
    e.Reset();
    e.SheetIndex = FWorksheet->Index;
    e.SheetName = FWorksheet->Name;
    e.Col = col;
    e.Row = row;
    e.Style = FManager.StyleSheet().XFs().GetItems(xf);
    return e;
}

void TXLSReadII::StoreString(int col, int row, int xf, const QString& text) {
    if (FManager.DirectRead) {
        EventCell(col, row, xf).SetString(text.left(TXc12DataSST::MaxTextLength));
        FManager.DoReadCellEvent();
        return;
    }
    FWorksheet->Cells().StoreString(col, row, xf, text.left(TXc12DataSST::MaxTextLength));
}

void TXLSReadII::PutFloat(int col, int row, int xf, double v) {
    if (FManager.DirectRead) {
        EventCell(col, row, xf).SetFloat(v);
        FManager.DoReadCellEvent();
        return;
    }
    FWorksheet->Cells().StoreFloat(col, row, xf, v);
}

void TXLSReadII::PutBoolean(int col, int row, int xf, bool v) {
    if (FManager.DirectRead) {
        EventCell(col, row, xf).SetBoolean(v);
        FManager.DoReadCellEvent();
        return;
    }
    FWorksheet->Cells().SetBoolean(col, row, xf, v);
}

void TXLSReadII::PutError(int col, int row, int xf, int error) {
    if (FManager.DirectRead) {
        EventCell(col, row, xf).SetError(error);
        FManager.DoReadCellEvent();
        return;
    }
    FWorksheet->Cells().SetError(col, row, xf, error);
}

void TXLSReadII::PutSST(int col, int row, int xf, int index) {
    if (FManager.DirectRead) {
        EventCell(col, row, xf).SetString(FManager.SST().GetItemText(index));
        FManager.DoReadCellEvent();
        return;
    }
    FWorksheet->Cells().StoreSSTIndex(col, row, xf, index);
}

QString TXLSReadII::LabelText(TBiffCursor& c) {
    if (FVersion >= 6)
        return c.Biff8String16();
    const int n = c.U16();
    const QByteArray raw = c.Bytes(n);
    return DecodeBytes(raw.constData(), int(raw.size()), FCodePage);
}

TXLSReadII::TDisposition TXLSReadII::Sheet(uint16_t id, const QByteArray& body) {
    TXLSCellMMU& cells = FWorksheet->Cells();
    TBiffCursor c(body, id);
    if (id != 0x0207 && id != 0x00BC && id != 0x04BC && id != 0x0221 && id != 0x0236)
        FlushFormula();
    switch (id) {
    case 0x0203: {  // NUMBER
        const int row = c.U16(), col = c.U16(), xf = ModelXF(c.U16());
        const double v = c.F64();
        if (CellPlace(col, row))
            PutFloat(col, row, xf, v);
        return dDrop;
    }
    case 0x027E: {  // RK
        const int row = c.U16(), col = c.U16(), xf = ModelXF(c.U16());
        const double v = DecodeRK(c.U32());
        if (CellPlace(col, row))
            PutFloat(col, row, xf, v);
        return dDrop;
    }
    case 0x00BD: {  // MULRK
        const int row = c.U16(), first = c.U16();
        const int n = (int(body.size()) - 6) / 6;
        for (int i = 0; i < n; ++i) {
            const int xf = ModelXF(c.U16());
            const double v = DecodeRK(c.U32());
            if (CellPlace(first + i, row))
                PutFloat(first + i, row, xf, v);
        }
        return dDrop;
    }
    case 0x0201: {  // BLANK
        const int row = c.U16(), col = c.U16(), xf = ModelXF(c.U16());
        if (CellPlace(col, row))
            cells.SetBlank(col, row, xf);
        return dDrop;
    }
    case 0x00BE: {  // MULBLANK
        const int row = c.U16(), first = c.U16();
        const int n = (int(body.size()) - 6) / 2;
        for (int i = 0; i < n; ++i) {
            const int xf = ModelXF(c.U16());
            if (CellPlace(first + i, row))
                cells.SetBlank(first + i, row, xf);
        }
        return dDrop;
    }
    case 0x00FD: {  // LABELSST
        const int row = c.U16(), col = c.U16(), xf = ModelXF(c.U16());
        const uint32_t index = c.U32();
        // A cell without its text is never read as an empty one.
        if (index >= uint32_t(FManager.SST().Count()))
            throw Exception(
                QStringLiteral(
                    "Sheet \"%1\": cell %2 names shared string %3, but the shared strings table has %4 entries")
                    .arg(FWorksheet->Name, ColRowToRefStr(col, row))
                    .arg(index)
                    .arg(FManager.SST().Count()));
        if (CellPlace(col, row))
            PutSST(col, row, xf, int(index));
        return dDrop;
    }
    case 0x0204:
    case 0x00D6: {  // LABEL, RSTRING
        const int row = c.U16(), col = c.U16(), xf = ModelXF(c.U16());
        const QString text = LabelText(c);
        if (CellPlace(col, row))
            StoreString(col, row, xf, text);
        return dDrop;
    }
    case 0x0205: {  // BOOLERR
        const int row = c.U16(), col = c.U16(), xf = ModelXF(c.U16());
        const uint8_t v = c.U8(), isError = c.U8();
        if (!CellPlace(col, row))
            return dDrop;
        if (isError)
            PutError(col, row, xf, ErrorCodeToCellError(v));
        else
            PutBoolean(col, row, xf, v != 0);
        return dDrop;
    }
    case 0x0006:
    case 0x0406: {  // FORMULA
        const int row = c.U16(), col = c.U16();
        if (CellPlace(col, row))
            FormulaRecord(body);
        return dDrop;
    }
    case 0x0207: {  // STRING: the text result of the formula before
        if (FPending.Active)
            FPending.Text = LabelText(c);
        return dDrop;
    }
    case 0x00BC:
    case 0x04BC:
    case 0x0221:
    case 0x0236:  // SHRFMLA, ARRAY, TABLE
        FormulaGroup(id, body);
        return dDrop;
    case 0x0208: {  // ROW
        const int row = c.U16();
        c.U16();
        c.U16();
        const uint16_t height = c.U16();
        c.U32();
        const uint32_t opt = c.U32();
        if (row > MaxRow)
            return dDrop;
        Placeholder(0x8105);
        const bool custom = opt & 0x40;
        const bool formatted = opt & 0x80;
        if (custom || formatted || (opt & 0x20)) {
            uint8_t* rec = cells.SetRow(row, formatted ? ModelXF(int((opt >> 16) & 0x0FFF)) : 0);
            TXLSRowRecord rr = ReadRowRecord(rec);
            rr.Flags = uint8_t(((opt & 0x20) ? 1 : 0) | (custom ? 2 : 0) | ((opt & 0x10) ? 4 : 0));
            rr.OutlineLevel = uint8_t(opt & 7);
            rr.Height = custom || (opt & 0x20) ? uint16_t(height & 0x7FFF) : uint16_t(0xFFFF);
            WriteRowRecord(rec, rr);
        }
        return dDrop;
    }
    case 0x007D: {  // COLINFO
        Placeholder(0x8104);
        const int first = c.U16(), last = c.U16(), width = c.U16(), xf = c.U16(), opt = c.U16();
        if (first > MaxCol || last < first)
            return dDrop;
        TXc12Column* col = FWorksheet->Columns().Add(FManager.StyleSheet().XFs().GetItems(ModelXF(xf)));
        col->Min = first;
        col->Max = std::min(last, MaxCol);
        col->Width = width / 256.0;
        col->Flags = uint8_t((opt & 1) | 4 | ((opt & 0x1000) ? 16 : 0));
        col->OutlineLevel = (opt >> 8) & 7;
        return dDrop;
    }
    case 0x00E5: {  // MERGEDCELLS
        Placeholder(0x8106);
        TMergedCells& merged = FSheet->MergedCells();
        const int before = merged.Count();
        merged.Read(body);
        for (int i = before; i < merged.Count(); ++i) {
            const TSelectedArea& a = merged.GetItems(i);
            FWorksheet->MergedCells().AddMerged(MakeCellArea(a.FirstCol, a.FirstRow, a.LastCol, a.LastRow));
        }
        return dDrop;
    }
    case 0x01B0: {  // CONDFMT and its rules
        if (FVersion < 6)
            return dKeep;
        Placeholder(0x8106);
        TConditionalFormats& cf = FSheet->ConditionalFormats();
        const int mismatched = cf.Mismatched();
        HoldFormulas(cf, [&] { cf.Read(FStream, id, body); });
        if (cf.Mismatched() != mismatched)
            Warn(QStringLiteral("A conditional format of sheet \"%1\" has another number of rules than it announces")
                     .arg(FWorksheet->Name));
        return dDrop;
    }
    case 0x01B2:
    case 0x01BE:  // DVAL and its validations, or a DV on its own
        if (FVersion < 6)
            return dKeep;
        Placeholder(0x8106);
        HoldFormulas(FSheet->Validations(), [&] { FSheet->Validations().Read(FStream, id, body); });
        return dDrop;
    case 0x0014:
    case 0x0015: {  // HEADER, FOOTER
        Placeholder(0x8102);
        const QString text = body.isEmpty() ? QString() : FVersion >= 6 ? c.Biff8String16() : c.ByteString8(FCodePage);
        (id == 0x0014 ? FWorksheet->HeaderFooter().OddHeader : FWorksheet->HeaderFooter().OddFooter) = text;
        return dDrop;
    }
    case 0x0026:
    case 0x0027:
    case 0x0028:
    case 0x0029: {  // margins
        Placeholder(0x8103);
        const double v = c.F64();
        TXc12PageMargins& m = FWorksheet->PageMargins();
        (id == 0x0026 ? m.Left : id == 0x0027 ? m.Right : id == 0x0028 ? m.Top : m.Bottom) = v;
        return dDrop;
    }
    case 0x001B:
    case 0x001A: PageBreaks(id, body); return dDrop;
    case 0x0041: {  // PANE
        Placeholder(0x8106);
        TPane& pane = FSheet->Pane();
        pane.SetBody(body);
        if (FWorksheet->SheetViews().Count() == 0)
            FWorksheet->AddSheetView();
        TXc12Pane& p = FWorksheet->SheetViews().GetItems(0)->Pane;
        pane.PaneType = p.State == 1 ? ptFrozen : ptSplit;
        p.XSplit = pane.SplitColX;
        p.YSplit = pane.SplitRowY;
        p.TopLeftCell = MakeCellAreaFromCell(pane.LeftCol, pane.TopRow);
        p.ActivePane = pane.ActivePane;
        return dDrop;
    }
    case 0x023E: {  // WINDOW2
        const uint16_t opt = c.U16();
        if (FWorksheet->SheetViews().Count() == 0)
            FWorksheet->AddSheetView();
        TXc12SheetView& v = *FWorksheet->SheetViews().GetItems(0);
        v.ShowFormulas = opt & 1;
        v.ShowGridLines = opt & 2;
        v.ShowRowColHeaders = opt & 4;
        v.ShowZeros = opt & 16;
        v.TabSelected = opt & 0x200;
        v.Pane.State = (opt & 8) ? 1 : 0;  // frozen
        if (body.size() == 18)
            Store(id, body);
        return dDrop;
    }
    case 0x001D: Selection(body); return dDrop;
    case 0x020B:
    case 0x00D7: return dDrop;  // INDEX, DBCELL
    case 0x0200: {
        if (body.size() == 14)
            Store(id, body);
        return dDrop;
    }
    case 0x00EC:
    case 0x005D:
    case 0x01B6:
    case 0x001C:
    case 0x00ED:
        // Drawings, objects and notes: kept with the sheet's drawing objects.
        Placeholder(0x8106);
        return dObject;
    case 0x000D:
    case 0x000C:
    case 0x000F:
    case 0x0011:
    case 0x0010:
    case 0x005F:
    case 0x002B:
    case 0x002A:
    case 0x0082:
    case 0x0080:
    case 0x0225:
    case 0x0081:
    case 0x0083:
    case 0x0084:
    case 0x00A1:
    case 0x0012:
    case 0x0055:
    case 0x0013: {
        SheetSettingToModel(id, body);
        TRecordStorageSheet& rs = FSheet->Records();
        const TBiffRecord* cur = rs.Current(id);
        if (cur && cur->Body.size() == body.size())
            Store(id, body);
        else if (id == 0x0012 || id == 0x0013)
            return dKeep;
        return dDrop;
    }
    default: return dKeep;
    }
}

// The page setup, the sheet protection and the sheet properties as the model holds them; the
// records themselves stay in the sheet's storage.
void TXLSReadII::SheetSettingToModel(uint16_t id, const QByteArray& body) {
    TBiffCursor c(body, id);
    if (id == 0x00A1 && c.Left() >= 34) {
        TXc12PageSetup& ps = FWorksheet->PageSetup();
        const int paper = c.U16(), scale = c.U16();
        c.Skip(6);
        const uint16_t opt = c.U16();
        c.Skip(4);
        FWorksheet->PageMargins().Header = c.F64();
        FWorksheet->PageMargins().Footer = c.F64();
        // Paper, scale and orientation mean something only without fNoPls.
        if (!(opt & 0x04)) {
            ps.PaperSize = paper;
            if (scale >= 10 && scale <= 400)
                ps.Scale = scale;
            if (!(opt & 0x40))
                ps.Orientation = (opt & 0x02) ? 1 : 2;
        }
    } else if (id == 0x0012 && c.Left() >= 2) {
        FWorksheet->SheetProtection().Sheet = c.U16() != 0;
    } else if (id == 0x0013 && c.Left() >= 2) {
        FWorksheet->SheetProtection().Password = c.U16();
    } else if (id == 0x0081 && body.size() >= 2) {
        // WSBOOL: page breaks, fit to page and the outline settings.
        const uint16_t w = uint16_t(uint8_t(body[0]) | (uint8_t(body[1]) << 8));
        TXc12SheetPr& pr = FWorksheet->SheetPr();
        pr.PageSetupPr.AutoPageBreaks = w & 0x0001;
        pr.PageSetupPr.FitToPage = w & 0x0100;
        pr.OutlinePr.ApplyStyles = w & 0x0020;
        pr.OutlinePr.SummaryBelow = w & 0x0040;
        pr.OutlinePr.SummaryRight = w & 0x0080;
    }
}

void TXLSReadII::HoldFormulas(TFormulaRecords& records, const std::function<void()>& read) {
    const int first = records.Records().Count();
    read();
    records.MapFormulas(
        first,
        [this](QByteArray& tokens) {
            WalkFormulaTokens(
                tokens, QByteArray(), [this](int ixti, bool nameX) { return CellSheetRef(ixti, nameX); },
                [this](int index) { return CellName(index); });
            FRoot.KeptSheetRefs = true;
        },
        [this](const QString& message) {
            Warn(QStringLiteral("A formula of a conditional format or validation of sheet \"%1\" is kept as read: %2")
                     .arg(FWorksheet->Name, message));
        });
}

void TXLSReadII::PageBreaks(uint16_t id, const QByteArray& body) {
    Placeholder(0x8101);
    TBiffCursor c(body, id);
    const int n = c.U16();
    std::vector<TXc12Break>& breaks = id == 0x001B ? FWorksheet->RowBreaks() : FWorksheet->ColBreaks();
    for (int i = 0; i < n && c.Left() >= (FVersion >= 6 ? 6 : 2) && breaks.size() < 1026; ++i) {
        TXc12Break b;
        b.Id = c.U16();
        b.Min = FVersion >= 6 ? c.U16() : 0;
        b.Max = FVersion >= 6 ? c.U16() : 0xFFFF;
        b.Man = true;
        breaks.push_back(b);
    }
}

void TXLSReadII::Selection(const QByteArray& body) {
    Placeholder(0x8106);
    if (FWorksheet->SheetViews().Count() == 0)
        FWorksheet->AddSheetView();
    TXc12SheetView& v = *FWorksheet->SheetViews().GetItems(0);
    if (!FSelectionsRead)
        v.Selections.Clear();
    FSelectionsRead = true;
    if (v.Selections.Count() >= 4)
        return;
    TSelectedAreas sel;
    sel.SetBody(body);
    TXc12Selection* s = v.AddSelection();
    s->Pane = sel.Pane & 3;
    s->ActiveCell = MakeCellAreaFromCell(sel.ActiveCol, sel.ActiveRow);
    s->ActiveCellId = sel.ActiveIndex;
    s->Sqref.Clear();
    for (int i = 0; i < sel.Count(); ++i) {
        const TSelectedArea& a = sel.GetItems(i);
        s->Sqref.AddArea(a.FirstCol, a.FirstRow, a.LastCol, a.LastRow);
    }
    if (s->Sqref.Count() == 0)
        s->Sqref.AddCell(sel.ActiveCol, sel.ActiveRow);
    // The sheet's own: the selection of the active pane.
    if (sel.Pane == FSheet->Pane().ActivePane || FSheet->Pane().PaneType == ptNone)
        FSheet->SelectedAreas() = sel;
}
