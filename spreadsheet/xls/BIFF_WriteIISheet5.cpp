// A worksheet substream: its kept list walked in order, the records the model
// owns regenerated (settings, dimensions, window, header and footer, margins,
// protection, columns, page breaks), the INDEX patched once its rows are written.
#include "spreadsheet/xls/BIFF_WriteII5.h"

#include "common/src/base/UException.h"
#include "spreadsheet/xls/BIFF_WriteIIBytes5.h"

#include <algorithm>
#include <cmath>

using namespace biffwrite;

namespace {

// The SETUP record with the model's paper, scale, orientation and header and
// footer margins. Paper, scale and orientation stay undefined (fNoPls) as read
// while the model gives no orientation.
QByteArray SetupBody(TXc12DataWorksheet& ws, QByteArray b) {
    // The margins written below fill bytes 16 to 31, so a body too short to be a full record goes
    // back as it was read.
    if (b.size() < 34)
        return b;
    const TXc12PageSetup& ps = ws.PageSetup();
    uint16_t opt = uint16_t(BodyU16(b, 10));
    // With bit 0x04 set and no orientation in the model this block is skipped; otherwise the bit
    // is cleared, since the paper, scale and orientation only count while it is clear.
    if (!(opt & 0x04) || ps.Orientation != 0) {
        opt &= uint16_t(~0x04);
        if (ps.PaperSize > 0)
            SetBodyWord(b, 0, uint16_t(ps.PaperSize));
        if (ps.Scale >= 10 && ps.Scale <= 400)
            SetBodyWord(b, 2, uint16_t(ps.Scale));
        // Bits 0x02 (portrait) and 0x40 (no orientation given) are cleared together, so
        // orientation 1 turns 0x40 into 0x02 and another non-zero value turns it into 0,
        // landscape.
        if (ps.Orientation != 0)
            opt = uint16_t((opt & ~0x42) | (ps.Orientation == 1 ? 0x02 : 0));
        SetBodyWord(b, 10, opt);
    }
    QByteArray margins;
    PutF64(margins, ws.PageMargins().Header);
    PutF64(margins, ws.PageMargins().Footer);
    b.replace(16, 16, margins);
    return b;
}

}  // namespace

void TXLSWriteII::WriteSheet(int index) {
    static const THandlerEntry handlers[] = {
        {ridBOF, [](TXLSWriteII& w, const TBiffRecord&) { w.WriteSheetBof(); }},
        // INDEX and DBCELL are written with the cells.
        {ridINDEX, [](TXLSWriteII&, const TBiffRecord&) {}},
        {ridDBCELL, [](TXLSWriteII&, const TBiffRecord&) {}},
        {ridWSBOOL, [](TXLSWriteII& w, const TBiffRecord& r) { w.WriteWsBool(r); }},
        {ridDEFCOLWIDTH, [](TXLSWriteII& w, const TBiffRecord& r) { w.WriteDefColWidth(r); }},
        // Filter records the model could not hold; the model's filter replaces them.
        {ridFILTERMODE, [](TXLSWriteII& w, const TBiffRecord& r) { w.WriteKeptFilter(r); }},
        {ridAUTOFILTERINFO, [](TXLSWriteII& w, const TBiffRecord& r) { w.WriteKeptFilter(r); }},
        {ridAUTOFILTER, [](TXLSWriteII& w, const TBiffRecord& r) { w.WriteKeptFilter(r); }},
        {ridDIMENSIONS, [](TXLSWriteII& w, const TBiffRecord&) { w.WriteDimensions(); }},
        {ridWINDOW2, [](TXLSWriteII& w, const TBiffRecord& r) { w.WriteWindow2(r); }},
        {phColumns, [](TXLSWriteII& w, const TBiffRecord&) { w.WriteColumns(*w.FWorksheet); }},
        {phCells, [](TXLSWriteII& w, const TBiffRecord&) { w.WriteCellsOfSheet(); }},
        {phPageBreaks, [](TXLSWriteII& w, const TBiffRecord&) { w.WritePageBreaks(*w.FWorksheet); }},
        {phSheetObjects,
         [](TXLSWriteII& w, const TBiffRecord&) {
             // The flag is only raised here; the loop in WriteSheet writes the validations at the
             // first later record that does not belong to a hyperlink.
             w.WriteSheetObjects(*w.FWorksheet, w.FSheetIndex);
             w.FValidationsDue = true;
         }},
        {phHeaderFooter, [](TXLSWriteII& w, const TBiffRecord&) { w.WriteHeaderFooter(); }},
        {ridSETUP,
         [](TXLSWriteII& w, const TBiffRecord& r) { w.FStream.WriteRecord(r.Id, SetupBody(*w.FWorksheet, r.Body)); }},
        {ridPROTECT, [](TXLSWriteII& w, const TBiffRecord&) { w.WriteSheetProtect(); }},
        {ridPASSWORD,
         [](TXLSWriteII& w, const TBiffRecord& r) {
             w.FStream.WriteRecord(r.Id, Word16(w.FWorksheet->SheetProtection().Password));
         }},
        {phMargins, [](TXLSWriteII& w, const TBiffRecord&) { w.WriteMargins(); }},
    };
    // These members must be set before the loop, as the handlers capture nothing and reach the
    // sheet through them.
    FSheetIndex = index;
    FWorksheet = FManager.Worksheets().GetItems(index);
    FSheet = &FRoot.GetSheet(index);
    FDirectSheet = IsDirectSheet(index);
    if (FDirectSheet)
        FDirectCells = std::move(FPulledSheets[size_t(index)]);
    TRecordStorageSheet& rs = FSheet->Records();
    // A sheet without a prepared list starts from the default records, so that the loop has
    // something to walk; Prepared keeps this from being repeated for a list that has records.
    if (!FSheet->Prepared || rs.Count() == 0) {
        rs.CopyDefaults();
        FSheet->Prepared = true;
    }
    FDefaultRowHeight = 255;
    // The height is the second word of the record, in twips; 255, which is 12.75 points, stands
    // when the record is missing or short.
    if (const TBiffRecord* d = rs.Current(ridDEFAULTROWHEIGHT); d && d->Body.size() >= 4)
        FDefaultRowHeight = uint16_t(BodyU16(d->Body, 2));
    // The validations follow the hyperlinks kept after the sheet objects.
    FValidationsDue = false;
    int nested = 0;  // the depth of a substream kept in the sheet (an embedded chart of Excel 5.0/95)
    for (int i = 0; i < rs.Count(); ++i) {
        const TBiffRecord& r = *rs.GetItems(i);
        // Record 0 is the sheet's own BOF and goes to its handler. A later BOF raises the depth to
        // 1, the records up to its EOF are copied as kept, and that EOF, still inside this branch,
        // brings the depth back to 0.
        if (i > 0 && (IsBofId(r.Id) || nested > 0)) {
            nested += IsBofId(r.Id) ? 1 : r.Id == ridEOF ? -1 : 0;
            WriteKeptRecord(r);
            continue;
        }
        // Hyperlink records and their continuations may still follow the sheet objects; the first
        // other record is where the validations have to go in before it.
        if (FValidationsDue && r.Id != ridHLINK && r.Id != ridHLINKTOOLTIP && r.Id != ridCONTINUE) {
            WriteValidations(*FSheet);
            FValidationsDue = false;
        }
        WriteListed(r, Biff5() ? Biff5SheetHandler(r.Id) : nullptr, std::begin(handlers), std::end(handlers));
    }
    if (FValidationsDue)
        WriteValidations(*FSheet);
    // Needs the row block positions gathered while the cells were written, so it comes after the
    // loop.
    PatchIndex();
    FDirectCells = TBiffSheetCells();
    FDirectSheet = false;
}

// The INDEX goes straight after the BOF, before a single row is written, so WriteIndex counts the
// rows beforehand and PatchIndex fills the positions in later.
void TXLSWriteII::WriteSheetBof() {
    FStream.WriteRecord(ridBOF, DefaultBofBody(bofWorksheet));
    WriteIndex(*FWorksheet);
}

// WSBOOL: the model's page breaks, fit to page and outline settings; the other bits as kept.
void TXLSWriteII::WriteWsBool(const TBiffRecord& r) {
    QByteArray b = r.Body;
    if (b.size() >= 2) {
        const TXc12SheetPr& pr = FWorksheet->SheetPr();
        // 0x01E1 is the sum of the five bits set below (0x0001, 0x0020, 0x0040, 0x0080 and
        // 0x0100), so a setting turned off in the model is cleared as well.
        uint16_t w = uint16_t(BodyU16(b, 0)) & uint16_t(~0x01E1);
        w |= uint16_t((pr.PageSetupPr.AutoPageBreaks ? 0x0001 : 0) | (pr.OutlinePr.ApplyStyles ? 0x0020 : 0) |
                      (pr.OutlinePr.SummaryBelow ? 0x0040 : 0) | (pr.OutlinePr.SummaryRight ? 0x0080 : 0) |
                      (pr.PageSetupPr.FitToPage ? 0x0100 : 0));
        SetBodyWord(b, 0, w);
    }
    FStream.WriteRecord(r.Id, b);
}

void TXLSWriteII::WriteDefColWidth(const TBiffRecord& r) {
    // PatchIndex puts this position in the BIFF8 INDEX, so it is taken before the record is
    // written.
    FDefColWidthAt = FStream.WritePos();
    FStream.WriteRecord(r.Id, r.Body);
    WriteAutoFilter(*FWorksheet);
}

void TXLSWriteII::WriteKeptFilter(const TBiffRecord& r) {
    if (!FWorksheet->AutoFilter().Present)
        FStream.WriteRecord(r.Id, r.Body);
}

void TXLSWriteII::WriteDimensions() {
    TXLSCellArea d;
    if (FDirectSheet) {
        const std::vector<TBiffCellRow>& rows = FDirectCells.Rows;
        for (const TBiffCellRow& r : rows) {
            // A negative Col1 marks an area not yet started, so the first row sets it and later
            // rows can only widen it.
            d.Col1 = d.Col1 < 0 ? r.First : std::min(d.Col1, r.First);
            d.Col2 = std::max(d.Col2, r.Last);
        }
        if (!rows.empty()) {
            // Takes the rows to be in ascending order: the first and the last give the range
            // without a search.
            d.Row1 = rows.front().Row;
            d.Row2 = rows.back().Row;
        }
    } else {
        FWorksheet->Cells().CalcDimension();
        d = FWorksheet->Cells().GetDimension();
    }
    QByteArray b;
    if (Biff5()) {
        // Excel 5.0/95: 16-bit rows.
        if (d.Row1 < 0 || d.Col1 < 0)
            b = QByteArray(10, '\0');
        else
            PutWords(b, std::min(d.Row1, Biff5MaxRow), std::min(d.Row2, Biff5MaxRow) + 1, std::min(d.Col1, BiffMaxCol),
                     std::min(d.Col2, BiffMaxCol) + 1, 0);
    } else if (int c1 = d.Col1, r1 = d.Row1, c2 = d.Col2, r2 = d.Row2;
               d.Row1 < 0 || d.Col1 < 0 || !ClipArea(c1, r1, c2, r2)) {
        // An empty sheet, or an area that ClipArea rejects, gets a record of zeros instead of
        // negative numbers cast to unsigned.
        b = QByteArray(14, '\0');
    } else {
        // The ends are stored one past the last used row and column: cells in rows 0 to 9 and
        // columns 0 to 2 give 0, 10, 0, 3 and a zero word.
        Put32(b, uint32_t(r1));
        Put32(b, uint32_t(r2 + 1));
        Put16(b, uint16_t(c1));
        Put16(b, uint16_t(c2 + 1));
        Put16(b, 0);
    }
    FStream.WriteRecord(ridDIMENSIONS, b);
}

void TXLSWriteII::WriteWindow2(const TBiffRecord& r) {
    const TXc12SheetViews& views = FWorksheet->SheetViews();
    const TXc12SheetView* view = views.Count() == 0 ? nullptr : views.GetItems(0);
    QByteArray b = r.Body;
    if (b.size() < 2) {
        FStream.WriteRecord(r.Id, b);
        return;
    }
    uint16_t opt = uint16_t(BodyU16(b, 0));
    // Selected (0x0200), active (0x0400) and the two frozen bits (0x0008 and 0x0100) are worked
    // out anew; kept ones could leave several sheets selected.
    opt &= uint16_t(~(0x0200 | 0x0400 | 0x0008 | 0x0100));
    if (FileTab(FSheetIndex) == 0)
        opt |= 0x0600;
    if (view) {
        // 0x17 covers formulas, grid lines, headings and zeros; without a view in the model these
        // four stay as kept.
        opt = uint16_t((opt & ~0x17) | (view->ShowFormulas ? 1 : 0) | (view->ShowGridLines ? 2 : 0) |
                       (view->ShowRowColHeaders ? 4 : 0) | (view->ShowZeros ? 16 : 0));
        if (view->Pane.State == 1 && (view->Pane.XSplit > 0 || view->Pane.YSplit > 0))
            opt |= 0x0108;
    }
    SetBodyWord(b, 0, opt);
    FStream.WriteRecord(r.Id, b);
}

void TXLSWriteII::WriteCellsOfSheet() {
    if (FDirectSheet)
        WriteDirectCells();
    else
        WriteCells(*FWorksheet);
    FSheet->ExtraRecords().WriteAll(FStream);
    WriteKept(FSheet->DrawingObjects());
}

void TXLSWriteII::WriteHeaderFooter() {
    const TXc12HeaderFooter& hf = FWorksheet->HeaderFooter();
    for (auto [id, text] : {std::pair<uint16_t, QString>{ridHEADER, hf.OddHeader}, {ridFOOTER, hf.OddFooter}}) {
        // One byte a character while every character fits in one, else UTF-16.
        const QString kept = text.left(255);
        QByteArray flagged;
        PutStringChars(flagged, kept);
        if (kept.isEmpty()) {
            FStream.WriteHeader(id, 0);
        } else if (flagged.front() == 0) {
            // The 2 is the length word: a three-character text of single bytes makes 4 flagged
            // bytes with its flag, and a record of 6.
            FStream.WriteHeader(id, uint16_t(2 + flagged.size()));
            FStream.WriteFlaggedStrW(flagged);
        } else {
            FStream.WriteHeader(id, uint16_t(2 + FlaggedWideSize(kept)));
            FStream.WriteWideStr(kept, true);
        }
    }
}

// PROTECT; a password the sheet did not have goes right after.
void TXLSWriteII::WriteSheetProtect() {
    const TXc12SheetProtection& sp = FWorksheet->SheetProtection();
    FStream.WriteRecord(ridPROTECT, Word16(sp.Sheet ? 1 : 0));
    const TRecordStorageSheet& rs = FSheet->Records();
    bool hasPassword = false;
    // A PASSWORD record in the list is written by its own handler, so adding one here would put it
    // in the file twice.
    for (int k = 0; k < rs.Count() && !hasPassword; ++k)
        hasPassword = rs.GetItems(k)->Id == ridPASSWORD;
    if (sp.Sheet && sp.Password && !hasPassword)
        FStream.WriteRecord(ridPASSWORD, Word16(sp.Password));
}

void TXLSWriteII::WriteMargins() {
    const TXc12PageMargins& m = FWorksheet->PageMargins();
    const std::pair<uint16_t, double> margins[] = {
        {ridLEFTMARGIN, m.Left}, {ridRIGHTMARGIN, m.Right}, {ridTOPMARGIN, m.Top}, {ridBOTTOMMARGIN, m.Bottom}};
    for (const auto& [id, v] : margins) {
        QByteArray b;
        PutF64(b, v);
        FStream.WriteRecord(id, b);
    }
}

void TXLSWriteII::WriteColumns(TXc12DataWorksheet& ws) {
    TXc12Columns& cols = ws.Columns();
    for (int i = 0; i < cols.Count(); ++i) {
        const TXc12Column* c = cols.GetItems(i);
        if (c->Min > BiffMaxCol)
            continue;
        QByteArray b;
        Put16(b, uint16_t(c->Min));
        Put16(b, uint16_t(std::min(c->Max, BiffMaxCol)));
        // Widths are stored in 1/256 of a character: 8.43 gives 2158.08, rounded to 2158, and the
        // clamp keeps the cast to 16 bits from wrapping.
        Put16(b, uint16_t(std::clamp(std::lround(c->Width * 256), 0L, 65535L)));
        Put16(b, uint16_t(FileXF(c->Style ? c->Style->Index : 0)));
        // Bit 0 is hidden, bits 8 to 10 are the outline level and bit 12 is collapsed, so a hidden
        // column at level 2 gives 0x0201.
        Put16(b, uint16_t((c->Flags & 1) | ((c->OutlineLevel & 7) << 8) | ((c->Flags & 16) ? 0x1000 : 0)));
        Put16(b, 0);
        FStream.WriteRecord(ridCOLINFO, b);
    }
}

void TXLSWriteII::WritePageBreaks(TXc12DataWorksheet& ws) {
    for (const auto& [id, breaks] :
         {std::pair<uint16_t, std::vector<TXc12Break>*>{ridHORIZONTALPAGEBREAKS, &ws.RowBreaks()},
          {ridVERTICALPAGEBREAKS, &ws.ColBreaks()}}) {
        if (breaks->empty())
            continue;
        const int limit = id == ridHORIZONTALPAGEBREAKS ? BiffMaxRow : BiffMaxCol;
        QByteArray b;
        // Holds the place of the count, which is known only after the loop has dropped the
        // unusable breaks.
        Put16(b, 0);
        int n = 0;
        for (const TXc12Break& br : *breaks) {
            // At most 1026 breaks of 6 bytes and the count word, 6158 bytes in all, go into the
            // record.
            if (br.Id <= 0 || br.Id > limit || n >= 1026)
                continue;
            Put16(b, uint16_t(br.Id));
            Put16(b, uint16_t(std::clamp(br.Min, 0, 0xFFFF)));
            Put16(b, uint16_t(std::clamp(br.Max, 0, 0xFFFF)));
            ++n;
        }
        if (!n)
            continue;
        SetBodyWord(b, 0, uint16_t(n));
        FStream.WriteRecord(id, b);
    }
}

// INDEX after the BOF: the rows of the sheet and one DBCELL position per block
// of 32 rows, filled in once the cells are written.
void TXLSWriteII::WriteIndex(TXc12DataWorksheet& ws) {
    TXLSCellMMU& cells = ws.Cells();
    int rows = 0;
    FFirstRow = FRowEnd = 0;
    if (FDirectSheet) {
        rows = int(FDirectCells.Rows.size());
        if (rows > 0) {
            FFirstRow = FDirectCells.Rows.front().Row;
            FRowEnd = FDirectCells.Rows.back().Row + 1;
        }
    } else {
        cells.SetIterateRows(-1);
        // Stops at the first row past the format's limit, so it relies on NextRow going upwards.
        while (cells.NextRow() && cells.CurrentRow() <= BiffMaxRow) {
            if (!rows++)
                FFirstRow = cells.CurrentRow();
            FRowEnd = cells.CurrentRow() + 1;
        }
    }
    FDbCells.clear();
    FDefColWidthAt = 0;
    FIndexAt = FStream.WritePos();
    // One zeroed position per started block, rounded up: 70 rows make 3 blocks of 32, so in BIFF8
    // the body is 16 + 12 = 28 bytes.
    FStream.WriteRecord(ridINDEX, QByteArray(IndexHead() + 4 * ((rows + RowsPerBlock - 1) / RowsPerBlock), '\0'));
}

// INDEX before its DBCELL positions: BIFF8 has 32-bit rows and the place of
// DEFCOLWIDTH, Excel 5.0/95 16-bit rows and 4 unused bytes.
int TXLSWriteII::IndexHead() const { return Biff5() ? 12 : 16; }

void TXLSWriteII::PatchIndex() {
    if (FIndexAt < 0)
        return;
    const int head = IndexHead();
    // The number of positions is worked back from the length word of the record already written. A
    // different number of blocks would leave positions empty or overwrite what follows the record,
    // hence the exception.
    const int entries = (FStream.Peek16(FIndexAt + 2) - head) / 4;
    if (int(FDbCells.size()) != entries)
        throw Exception(QStringLiteral("The sheet's row blocks changed while it was written"));
    const qint64 body = FIndexAt + 4;
    if (Biff5()) {
        // Rows 2 to 9 give 2 in the low word and 10 in the high one, 0x000A0002.
        FStream.Patch32(body + 4, uint32_t(FFirstRow) | (uint32_t(FRowEnd) << 16));
    } else {
        FStream.Patch32(body + 4, uint32_t(FFirstRow));
        FStream.Patch32(body + 8, uint32_t(FRowEnd));
        FStream.Patch32(body + 12, uint32_t(FDefColWidthAt));
    }
    for (int i = 0; i < entries; ++i)
        FStream.Patch32(body + head + 4 * i, FDbCells[size_t(i)]);
    FIndexAt = -1;
}
