// Worksheet records of the reader: cells, rows, columns, views and page settings.
#include "spreadsheet/xls/BIFF_ReadII5.h"

#include "common/src/base/UException.h"
#include "common/src/base/UTextValue.h"
#include "spreadsheet/xls/BIFF_NameFormula5.h"
#include "spreadsheet/package/Xc12Utils5.h"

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
    if (!e.SheetName.isSharedWith(FWorksheet->Name))
        e.SheetName = FWorksheet->Name;
    e.Col = col;
    e.Row = row;
    e.Style = FManager.StyleSheet().XFs().GetItems(xf);
    return e;
}

void TXLSReadII::StoreString(int col, int row, int xf, const QString& text) {
    if (FManager.DirectRead) {
        if (FManager.EventCell().SkipSheet)
            return;  // the rest of a record whose sheet is passed over
        EventCell(col, row, xf).SetString(text.left(TXc12DataSST::MaxTextLength));
        FManager.DoReadCellEvent();
        return;
    }
    FWorksheet->Cells().StoreString(col, row, xf, text.left(TXc12DataSST::MaxTextLength));
}

void TXLSReadII::PutFloat(int col, int row, int xf, double v) {
    if (FManager.DirectRead) {
        if (FManager.EventCell().SkipSheet)
            return;  // the rest of a record whose sheet is passed over
        EventCell(col, row, xf).SetFloat(v);
        FManager.DoReadCellEvent();
        return;
    }
    FWorksheet->Cells().StoreFloat(col, row, xf, v);
}

void TXLSReadII::PutBoolean(int col, int row, int xf, bool v) {
    if (FManager.DirectRead) {
        if (FManager.EventCell().SkipSheet)
            return;  // the rest of a record whose sheet is passed over
        EventCell(col, row, xf).SetBoolean(v);
        FManager.DoReadCellEvent();
        return;
    }
    FWorksheet->Cells().SetBoolean(col, row, xf, v);
}

void TXLSReadII::PutError(int col, int row, int xf, int error) {
    if (FManager.DirectRead) {
        if (FManager.EventCell().SkipSheet)
            return;  // the rest of a record whose sheet is passed over
        EventCell(col, row, xf).SetError(error);
        FManager.DoReadCellEvent();
        return;
    }
    FWorksheet->Cells().SetError(col, row, xf, error);
}

void TXLSReadII::PutSST(int col, int row, int xf, int index) {
    if (FManager.DirectRead) {
        if (FManager.EventCell().SkipSheet)
            return;  // the rest of a record whose sheet is passed over
        EventCell(col, row, xf).SetString(SSTText(index));
        FManager.DoReadCellEvent();
        return;
    }
    FWorksheet->Cells().StoreSSTIndex(col, row, xf, index);
}

void TXLSReadII::LabelSST(int row, int col, int xf, uint32_t index) {
    // A cell without its text is never read as an empty one.
    if (index >= uint32_t(FManager.SST().Count()))
        throw Exception(
            QStringLiteral("Sheet \"%1\": cell %2 names shared string %3, but the shared strings table has %4 entries")
                .arg(FWorksheet->Name, ColRowToRefStr(col, row))
                .arg(index)
                .arg(FManager.SST().Count()));
    if (CellPlace(col, row))
        PutSST(col, row, xf, int(index));
}

const QString& TXLSReadII::SSTText(int index) {
    const TXc12DataSST& sst = FManager.SST();
    if (FSSTTexts.size() != size_t(sst.Count())) {
        FSSTTexts.clear();
        FSSTTexts.resize(size_t(sst.Count()));
    }
    QString& text = FSSTTexts[size_t(index)];
    if (text.isNull())
        text = sst.GetItemText(index);
    return text;
}

// The sheet's extent as its DIMENSIONS record gives it (one past the last row
// and column), before its first cell; none for an empty or odd one.
void TXLSReadII::DeclareDimension(const QByteArray& body) {
    TXLSEventCell& e = FManager.EventCell();
    e.DeclaredLastRow = e.DeclaredLastCol = -1;
    if (body.size() != (FVersion >= 6 ? 14 : 10))
        return;
    TBiffCursor c(body, 0x0200);
    const uint32_t rowFirst = FVersion >= 6 ? c.U32() : c.U16();
    const uint32_t rowEnd = FVersion >= 6 ? c.U32() : c.U16();
    const int colFirst = c.U16(), colEnd = c.U16();
    if (rowEnd <= rowFirst || rowEnd > MaxRow + 1 || colEnd <= colFirst || colEnd > MaxCol + 1)
        return;
    e.DeclaredLastRow = int(rowEnd) - 1;
    e.DeclaredLastCol = colEnd - 1;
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
    // The common cell records long enough for their fields are read straight
    // from the body; a short one goes through the cursor, which names what is missing.
    const auto* p = reinterpret_cast<const uint8_t*>(body.constData());
    const qsizetype size = body.size();
    const auto le16 = [p](int at) { return int(p[at] | (p[at + 1] << 8)); };
    const auto le32 = [p](int at) {
        return uint32_t(p[at]) | (uint32_t(p[at + 1]) << 8) | (uint32_t(p[at + 2]) << 16) | (uint32_t(p[at + 3]) << 24);
    };
    switch (id) {
    case 0x0203:  // NUMBER
        if (size >= 14) {
            const int row = le16(0), col = le16(2), xf = ModelXF(le16(4));
            double v;
            std::memcpy(&v, p + 6, 8);
            if (CellPlace(col, row))
                PutFloat(col, row, xf, v);
            return dDrop;
        }
        break;
    case 0x027E:  // RK
        if (size >= 10) {
            const int row = le16(0), col = le16(2), xf = ModelXF(le16(4));
            const double v = DecodeRK(le32(6));
            if (CellPlace(col, row))
                PutFloat(col, row, xf, v);
            return dDrop;
        }
        break;
    case 0x00BD:  // MULRK
        if (size >= 6) {
            const int row = le16(0), first = le16(2);
            const int n = (int(size) - 6) / 6;
            for (int i = 0, at = 4; i < n; ++i, at += 6) {
                const int xf = ModelXF(le16(at));
                const double v = DecodeRK(le32(at + 2));
                if (CellPlace(first + i, row))
                    PutFloat(first + i, row, xf, v);
            }
            return dDrop;
        }
        break;
    case 0x00FD:  // LABELSST
        if (size >= 10) {
            const int row = le16(0), col = le16(2), xf = ModelXF(le16(4));
            LabelSST(row, col, xf, le32(6));
            return dDrop;
        }
        break;
    default: break;
    }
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
        // A direct read hands on values only: blanks are not kept either.
        if (CellPlace(col, row) && !FManager.DirectRead)
            cells.SetBlank(col, row, xf);
        return dDrop;
    }
    case 0x00BE: {  // MULBLANK
        const int row = c.U16(), first = c.U16();
        const int n = (int(body.size()) - 6) / 2;
        for (int i = 0; i < n; ++i) {
            const int xf = ModelXF(c.U16());
            if (CellPlace(first + i, row) && !FManager.DirectRead)
                cells.SetBlank(first + i, row, xf);
        }
        return dDrop;
    }
    case 0x00FD: {  // LABELSST
        const int row = c.U16(), col = c.U16(), xf = ModelXF(c.U16());
        LabelSST(row, col, xf, c.U32());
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
    case 0x0200: {              // DIMENSIONS
        if (body.size() == 14)
            Store(id, body);
        if (FManager.DirectRead)
            DeclareDimension(body);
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
    case 0x01B8:  // HLINK
        if (FVersion < 6)
            return dKeep;
        Placeholder(0x8106);
        return ReadHyperlink(body) ? dDrop : dKeep;
    case 0x009B: {  // FILTERMODE: written with the filter
        TXLSCellArea area;
        if (FVersion < 6 || !FilterDatabaseArea(area))
            return dKeep;
        FWorksheet->SheetPr().FilterMode = true;
        return dDrop;
    }
    case 0x009D:  // AUTOFILTERINFO
        return FVersion >= 6 && ReadAutoFilterInfo(body) ? dDrop : dKeep;
    case 0x009E:  // AUTOFILTER
        if (FVersion < 6 || !FWorksheet->AutoFilter().Present)
            return dKeep;
        if (!ReadAutoFilter(body))
            Warn(QStringLiteral("A filter column of sheet \"%1\" compares in a way that is not kept; it is left out")
                     .arg(FWorksheet->Name));
        return dDrop;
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

namespace {

// A hyperlink text: 32-bit count of UTF-16 units with the closing NUL, then the units.
bool HyperlinkText(const QByteArray& b, int& p, QString& text) {
    if (p + 4 > b.size())
        return false;
    const uint32_t n = BodyU32(b, p);
    if (n > uint32_t(b.size() - p - 4) / 2)
        return false;
    text = FromUtf16LEValue(b.constData() + p + 4, qsizetype(n));
    const qsizetype nul = text.indexOf(QChar(0));
    if (nul >= 0)
        text.truncate(nul);
    p += 4 + int(n) * 2;
    return true;
}

const char UrlMoniker[] = "\xE0\xC9\xEA\x79\xF9\xBA\xCE\x11\x8C\x82\x00\xAA\x00\x4B\xA9\x0B";
const char FileMoniker[] = "\x03\x03\x00\x00\x00\x00\x00\x00\xC0\x00\x00\x00\x00\x00\x00\x46";

bool MonikerAt(const QByteArray& b, int p, const char* id) {
    return p + 16 <= b.size() && std::memcmp(b.constData() + p, id, 16) == 0;
}

}  // namespace

bool TXLSReadII::ReadHyperlink(const QByteArray& body) {
    if (body.size() < 32)
        return false;
    const int row1 = BodyU16(body, 0), row2 = BodyU16(body, 2), col1 = BodyU16(body, 4), col2 = BodyU16(body, 6);
    uint32_t flags = BodyU32(body, 28);
    uint8_t kind = 0;
    if ((flags & 0x160) == 0 && (flags & 3) == 3)
        kind = 1;
    else if ((flags & 0x160) == 0 && (flags & 1))
        kind = 2;
    else if ((flags & 0x60) == 0 && (flags & 0x103) == 0x103)
        kind = 3;
    else if (flags & 0x08)
        kind = 4;
    if (kind == 0 || row1 > row2 || col1 > col2 || col2 > MaxCol)
        return false;
    int p = 32;
    if (MonikerAt(body, p, UrlMoniker) || MonikerAt(body, p, FileMoniker))
        flags &= ~uint32_t(0x94);
    QString display, frame, address, location;
    if ((flags & 0x14) == 0x14 && !HyperlinkText(body, p, display))
        return false;
    if ((flags & 0x80) && !HyperlinkText(body, p, frame))
        return false;
    uint8_t type = kind;
    if (kind == 1 || kind == 2) {
        if (MonikerAt(body, p, UrlMoniker))
            type = 1;
        else if (MonikerAt(body, p, FileMoniker))
            type = 2;
        else
            return false;
        p += 16;
    }
    if (type == 1) {
        if (p + 4 > body.size())
            return false;
        const uint32_t bytes = BodyU32(body, p);
        if (bytes > uint32_t(body.size() - p - 4))
            return false;
        address = FromUtf16LEValue(body.constData() + p + 4, qsizetype(bytes / 2));
        const qsizetype nul = address.indexOf(QChar(0));
        if (nul >= 0)
            address.truncate(nul);
        p += 4 + int(bytes);
    } else if (type == 2) {
        // Up-level count, the 8-bit path, 24 bytes, then the UTF-16 path when there is one.
        if (p + 6 > body.size())
            return false;
        const int up = BodyU16(body, p);
        const uint32_t ansi = BodyU32(body, p + 2);
        if (ansi > uint32_t(body.size() - p - 6))
            return false;
        address = DecodeBytes(body.constData() + p + 6, int(ansi), FCodePage);
        const qsizetype nul = address.indexOf(QChar(0));
        if (nul >= 0)
            address.truncate(nul);
        p += 6 + int(ansi) + 24;
        if (p + 4 > body.size())
            return false;
        const uint32_t extra = BodyU32(body, p);
        p += 4;
        if (extra) {
            if (p + 6 > body.size())
                return false;
            const uint32_t bytes = BodyU32(body, p);
            if (bytes > uint32_t(body.size() - p - 6))
                return false;
            address = FromUtf16LEValue(body.constData() + p + 6, qsizetype(bytes / 2));
            p += int(extra);
        }
        const QString parent = address.contains(QLatin1Char('/')) && !address.contains(QLatin1Char('\\'))
                                   ? QStringLiteral("../")
                                   : QStringLiteral("..\\");
        for (int i = 0; i < up && i < 64; ++i)
            address.prepend(parent);
    } else if (type == 3) {
        if (!HyperlinkText(body, p, address))
            return false;
    }
    if (flags & 0x08) {
        const qsizetype hash = display.indexOf(QLatin1Char('#'), 1);
        if (hash > 0)
            location = display.mid(hash + 1);
        else if (!HyperlinkText(body, p, location))
            return false;
    }
    TXc12Hyperlink* h = FWorksheet->Hyperlinks().AddHyperlink();
    h->Assign(col1, row1, col2, std::min(row2, MaxRow));
    h->Type = type;
    h->Display = display;
    if (type == 4) {
        h->Address = location;
    } else {
        h->Address = address;
        h->Location = location;
    }
    uint16_t rid = 0, length = 0;
    const qint64 at = FStream.Position();
    if (FStream.PeekRecordId() == 0x0800 && FStream.ReadHeader(rid, length)) {
        const QByteArray tip = FStream.ReadBody(length, rid);
        if (tip.size() > 10) {
            h->Tooltip = FromUtf16LEValue(tip.constData() + 10, qsizetype((tip.size() - 10) / 2));
            const qsizetype nul = h->Tooltip.indexOf(QChar(0));
            if (nul >= 0)
                h->Tooltip.truncate(nul);
        }
    } else {
        FStream.Seek(at);
    }
    return true;
}

namespace {

// The area of the first 3-D area token of a name's held tokens.
bool HeldArea(const QByteArray& held, TXLSCellArea& area) {
    QByteArray tokens, extra;
    if (!SplitNameFormula(held, tokens, extra) || tokens.size() < 11)
        return false;
    const uint8_t ptg = uint8_t(tokens[0]);
    if (ptg != 0x3B && ptg != 0x5B && ptg != 0x7B)
        return false;
    area.Row1 = BodyU16(tokens, 3);
    area.Row2 = BodyU16(tokens, 5);
    area.Col1 = BodyU16(tokens, 7) & 0xFF;
    area.Col2 = BodyU16(tokens, 9) & 0xFF;
    return area.Row1 <= area.Row2 && area.Col1 <= area.Col2;
}

// A DOPER: the comparison and its value as text; false for one the model can not hold.
bool Doper(const QByteArray& body, int at, int& textAt, uint8_t& sign, uint8_t& vt, QString& value, int& textLength) {
    vt = uint8_t(body[at]);
    sign = uint8_t(body[at + 1]);
    textLength = 0;
    switch (vt) {
    case 0x00: return true;
    case 0x02: {  // RK number
        value = QString::number(DecodeRK(BodyU32(body, at + 2)), 'g', 15);
        return true;
    }
    case 0x04: {
        double v = 0;
        std::memcpy(&v, body.constData() + at + 2, 8);
        value = QString::number(v, 'g', 15);
        if (value.toDouble() != v)
            value = QString::number(v, 'g', 17);
        return true;
    }
    case 0x06: {
        textLength = uint8_t(body[at + 6]);
        if (textAt + 1 > body.size())
            return false;
        const bool wide = uint8_t(body[textAt]) & 1;
        const int size = textLength * (wide ? 2 : 1);
        if (textAt + 1 + size > body.size())
            return false;
        value = wide ? FromUtf16LEValue(body.constData() + textAt + 1, textLength)
                     : QString::fromLatin1(body.constData() + textAt + 1, textLength);
        textAt += 1 + size;
        return true;
    }
    case 0x0C:
    case 0x0E: return true;
    default: return false;  // booleans and error values
    }
}

}  // namespace

bool TXLSReadII::FilterDatabaseArea(TXLSCellArea& area) {
    TXc12DefinedNames& names = FManager.Workbook().DefinedNames();
    for (int i = 0; i < names.Count(); ++i) {
        const TXc12DefinedName* n = names.GetItems(i);
        if (n && !n->Free && n->BuiltIn == bnFilterDatabase && n->LocalSheetId == FWorksheet->Index)
            return HeldArea(n->Compiled, area);
    }
    return false;
}

bool TXLSReadII::ReadAutoFilterInfo(const QByteArray& body) {
    TXLSCellArea area;
    if (body.size() < 2 || !FilterDatabaseArea(area))
        return false;
    TXc12AutoFilter& af = FWorksheet->AutoFilter();
    af.Clear();
    af.Ref = area;
    af.Present = true;
    return true;
}

bool TXLSReadII::ReadAutoFilter(const QByteArray& body) {
    TXc12AutoFilter& af = FWorksheet->AutoFilter();
    if (!af.Present || body.size() < 24)
        return false;
    const int entry = BodyU16(body, 0);
    const uint16_t flags = BodyU16(body, 2);
    if (entry > af.Ref.Col2 - af.Ref.Col1)
        return false;
    for (int i = 0; i < af.Count(); ++i)
        if (af.GetItems(i)->ColId == entry)
            return false;
    TXc12AutoFilterColumn col;
    col.ColId = entry;
    if (flags & 0x10) {  // top 10
        col.HasTop10 = true;
        col.Top = flags & 0x20;
        col.Percent = flags & 0x40;
        col.Val = flags >> 7;
    } else {
        int textAt = 24;
        uint8_t sign[2] = {}, vt[2] = {};
        QString value[2];
        int length[2] = {};
        for (int k = 0; k < 2; ++k)
            if (!Doper(body, 4 + 10 * k, textAt, sign[k], vt[k], value[k], length[k]))
                return false;
        const bool simple = (flags & 0x04) && (vt[1] == 0 || (flags & 0x08));
        if (vt[0] == 0x0C && vt[1] == 0) {
            col.HasFilters = true;
            col.Blank = true;
        } else if (simple && sign[0] == 2 && (vt[1] == 0 || sign[1] == 2) && (flags & 3) == (vt[1] ? 1 : 0)) {
            col.HasFilters = true;
            col.Filters << value[0];
            if (vt[1])
                col.Filters << value[1];
        } else {
            // Operators: 1 <, 2 =, 3 <=, 4 >, 5 <>, 6 >= become the schema's
            // lessThan 1, equal 0, lessThanOrEqual 2, greaterThan 5, notEqual 3, greaterThanOrEqual 4.
            static const uint8_t op[7] = {255, 1, 0, 2, 5, 3, 4};
            col.HasCustomFilters = true;
            col.And = (flags & 3) == 0;
            for (int k = 0; k < 2; ++k) {
                if (vt[k] == 0)
                    continue;
                if (vt[k] == 0x0C || vt[k] == 0x0E) {
                    col.CustomFilters.push_back({uint8_t(vt[k] == 0x0C ? 0 : 3), QString()});
                    continue;
                }
                if (sign[k] < 1 || sign[k] > 6)
                    return false;
                col.CustomFilters.push_back({op[sign[k]], value[k]});
            }
            if (col.CustomFilters.empty())
                return false;
        }
    }
    *af.Add() = col;
    return true;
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
