// Worksheet records of the reader: a table of record id -> handler, and the
// handlers of cells and formulas, rows and columns.
#include "spreadsheet/xls/BIFF_ReadII5.h"

#include "common/src/base/UException.h"
#include "spreadsheet/package/Xc12Utils5.h"
#include "spreadsheet/xls/BIFF_RecordIds5.h"
#include "spreadsheet/xls/BIFF_RecordTable5.h"

// Takes the cell, row and column records of a worksheet into the model. Sheet first flushes a
// pending formula unless the record can belong to it, then finds the handler by record id. The
// handlers decode the body, map the format through ModelXF, check the grid with CellPlace and end
// in the Put methods. Those either fill the manager's one event cell and raise the read-cell
// event, or write to the cell store, depending on DirectRead. A handler answers dDrop once the
// record is dealt with; ids without a handler answer dKeep.
int TXLSReadII::ModelXF(int fileXF) const {
    // File formats sit one place further on in the model, and index 0 stands in for those out of
    // range. With 20 model formats, file format 18 becomes 19 and file format 19 falls back to 0.
    const int m = fileXF + 1;
    return m < FManager.StyleSheet().XFs().Count() ? m : 0;
}

// A cell outside the grid costs a warning and is skipped, while the read goes on. Callers must
// test the result before they store anything.
bool TXLSReadII::CellPlace(int col, int row) {
    if (col < 0 || col > BiffMaxCol || row < 0 || row > BiffMaxRow) {
        Warn(QStringLiteral("Cell outside the grid skipped: column %1, row %2 of sheet \"%3\"")
                 .arg(col + 1)
                 .arg(row + 1)
                 .arg(FWorksheet->Name));
        return false;
    }
    Placeholder(phCells);
    return true;
}

// Fills the one event cell that the manager owns, so the reference is good only until the next
// cell is prepared. FWorksheet must be set.
TXLSEventCell& TXLSReadII::EventCell(int col, int row, int xf) {
    TXLSEventCell& e = FManager.EventCell();
    e.Reset();
    e.SheetIndex = FWorksheet->Index;
    // Consecutive cells of a sheet share the name's buffer; the pointer test saves an assignment
    // for each of them.
    if (!e.SheetName.isSharedWith(FWorksheet->Name))
        e.SheetName = FWorksheet->Name;
    e.Col = col;
    e.Row = row;
    e.Style = FManager.StyleSheet().XFs().GetItems(xf);
    return e;
}

// Under direct read a cell goes to the read-cell event instead of the cell
// store (none while its sheet is passed over): true when it did.
template <typename Set>
bool TXLSReadII::ToReadEvent(int col, int row, int xf, Set set) {
    // False tells the caller to write to the cell store itself.
    if (!FManager.DirectRead)
        return false;
    // A cell of a skipped sheet still counts as handled, otherwise the caller would store it. The
    // setter is not run for it, so no shared string is fetched needlessly.
    if (!FManager.EventCell().SkipSheet) {
        set(EventCell(col, row, xf));
        FManager.DoReadCellEvent();
    }
    return true;
}

void TXLSReadII::StoreString(int col, int row, int xf, const QString& text) {
    if (ToReadEvent(col, row, xf, [&](TXLSEventCell& e) { e.SetString(text); }))
        return;
    // The limit belongs to the cell store, so it is tested only after the event path has returned:
    // an event may carry a longer text.
    CheckTextLength(col, row, text, TXc12DataSST::MaxTextLength);
    FWorksheet->Cells().StoreString(col, row, xf, text);
}

// A text longer than the cell store holds is never cut: the read fails, naming it.
void TXLSReadII::CheckTextLength(int col, int row, const QString& text, int most) const {
    // A text of exactly the limit passes. The size counts UTF-16 units, so a character outside the
    // basic plane counts as two.
    if (text.size() > most)
        throw Exception(QStringLiteral("The text of cell %1 of sheet \"%2\" holds %3 characters, more than the %4 "
                                       "the workbook reader can hold")
                            .arg(ColRowToRefStr(col, row), FWorksheet ? FWorksheet->Name : QString())
                            .arg(text.size())
                            .arg(most));
}

// The event is tried first and the store is used only when ToReadEvent declines, so a value never
// goes to both. The other Put methods work the same way.
void TXLSReadII::PutFloat(int col, int row, int xf, double v) {
    if (!ToReadEvent(col, row, xf, [v](TXLSEventCell& e) { e.SetFloat(v); }))
        FWorksheet->Cells().StoreFloat(col, row, xf, v);
}

void TXLSReadII::PutBoolean(int col, int row, int xf, bool v) {
    if (!ToReadEvent(col, row, xf, [v](TXLSEventCell& e) { e.SetBoolean(v); }))
        FWorksheet->Cells().SetBoolean(col, row, xf, v);
}

void TXLSReadII::PutError(int col, int row, int xf, int error) {
    if (!ToReadEvent(col, row, xf, [error](TXLSEventCell& e) { e.SetError(error); }))
        FWorksheet->Cells().SetError(col, row, xf, error);
}

// The event needs the text itself, while the cell store keeps the index into the shared strings.
void TXLSReadII::PutSST(int col, int row, int xf, int index) {
    if (!ToReadEvent(col, row, xf, [&](TXLSEventCell& e) { e.SetString(SSTText(index)); }))
        FWorksheet->Cells().StoreSSTIndex(col, row, xf, index);
}

void TXLSReadII::PutNumber(const TBiffNumberCell& cell) {
    const int xf = ModelXF(cell.XF);
    if (CellPlace(cell.Col, cell.Row))
        PutFloat(cell.Col, cell.Row, xf, cell.Value);
}

// The index is compared unsigned before it is narrowed to int, so PutSST gets one inside the
// table. The test comes before the grid check: a bad index fails the read even for a cell that
// would have been skipped.
void TXLSReadII::PutSstCell(const TBiffSstCell& cell) {
    const int xf = ModelXF(cell.XF);
    // A cell without its text is never read as an empty one.
    if (cell.Index >= uint32_t(FManager.SST().Count()))
        throw Exception(
            QStringLiteral("Sheet \"%1\": cell %2 names shared string %3, but the shared strings table has %4 entries")
                .arg(FWorksheet->Name, ColRowToRefStr(cell.Col, cell.Row))
                .arg(cell.Index)
                .arg(FManager.SST().Count()));
    if (CellPlace(cell.Col, cell.Row))
        PutSST(cell.Col, cell.Row, xf, int(cell.Index));
}

// Fetches a shared text at its first use and keeps it, so cells that repeat a string do not build
// it again. The index must be inside the table, which PutSstCell has checked. The reference lasts
// until the cache is rebuilt.
const QString& TXLSReadII::SSTText(int index) {
    const TXc12DataSST& sst = FManager.SST();
    // A changed count means the table is not the one the cache was made for, so all texts are
    // dropped.
    if (FSSTTexts.size() != size_t(sst.Count())) {
        FSSTTexts.clear();
        FSSTTexts.resize(size_t(sst.Count()));
    }
    QString& text = FSSTTexts[size_t(index)];
    // A null string marks a text not fetched yet; an empty but non-null one counts as fetched.
    if (text.isNull())
        text = sst.GetItemText(index);
    return text;
}

// The sheet's extent as its DIMENSIONS record gives it (one past the last row
// and column), before its first cell; none for an empty or odd one.
void TXLSReadII::DeclareDimension(const QByteArray& body) {
    TXLSEventCell& e = FManager.EventCell();
    // Cleared before any test, so that a sheet with an odd record does not show the extent of the
    // sheet before it.
    e.DeclaredLastRow = e.DeclaredLastCol = -1;
    // Rows take 4 bytes each from BIFF8 on and 2 before; with the columns and the last 2 bytes
    // that makes 14 or 10.
    if (body.size() != (FVersion >= 6 ? 14 : 10))
        return;
    TBiffCursor c(body, ridDIMENSIONS);
    const uint32_t rowFirst = FVersion >= 6 ? c.U32() : c.U16();
    const uint32_t rowEnd = FVersion >= 6 ? c.U32() : c.U16();
    const int colFirst = c.U16(), colEnd = c.U16();
    if (rowEnd <= rowFirst || rowEnd > BiffMaxRow + 1 || colEnd <= colFirst || colEnd > BiffMaxCol + 1)
        return;
    // The ends are exclusive: rows 0 to 10 and columns 0 to 3 declare last row 9 and last column
    // 2.
    e.DeclaredLastRow = int(rowEnd) - 1;
    e.DeclaredLastCol = colEnd - 1;
}

// Before BIFF8 the count is in bytes and the text needs the workbook's code page; from BIFF8 on
// the string carries its own width flag.
QString TXLSReadII::LabelText(TBiffCursor& c) {
    if (FVersion >= 6)
        return c.Biff8String16();
    const int n = c.U16();
    const QByteArray raw = c.Bytes(n);
    return DecodeBytes(raw.constData(), int(raw.size()), FCodePage);
}

TXLSReadII::TDisposition TXLSReadII::Sheet(uint16_t id, const QByteArray& body) {
    static constexpr TBiffRecordTable<THandler> table = {
        // Cells and formulas.
        {{ridNUMBER}, &TXLSReadII::Number},
        {{ridRK}, &TXLSReadII::Rk},
        {{ridMULRK}, &TXLSReadII::MulRk},
        {{ridLABELSST}, &TXLSReadII::LabelSst},
        {{ridBLANK}, &TXLSReadII::Blank},
        {{ridMULBLANK}, &TXLSReadII::MulBlank},
        {{ridLABEL, ridRSTRING}, &TXLSReadII::Label},
        {{ridBOOLERR}, &TXLSReadII::BoolErr},
        {{ridFORMULA, ridFORMULA4}, &TXLSReadII::ReadFormula},
        {{ridSTRING}, &TXLSReadII::FormulaString},
        {{ridSHRFMLA5, ridSHRFMLA, ridARRAY, ridTABLE}, &TXLSReadII::ReadSharedFormula},
        // Rows and columns; the index is made anew by the writer.
        {{ridROW}, &TXLSReadII::Row},
        {{ridCOLINFO}, &TXLSReadII::ColInfo},
        {{ridDIMENSIONS}, &TXLSReadII::Dimensions},
        {{ridINDEX, ridDBCELL}, &TXLSReadII::Drop},
        // Items of the sheet.
        {{ridMERGEDCELLS}, &TXLSReadII::MergedCells},
        {{ridCONDFMT}, &TXLSReadII::CondFmt},
        {{ridDVAL, ridDV}, &TXLSReadII::Validations},
        {{ridHLINK}, &TXLSReadII::Hyperlink},
        {{ridFILTERMODE}, &TXLSReadII::FilterMode},
        {{ridAUTOFILTERINFO}, &TXLSReadII::AutoFilterInfo},
        {{ridAUTOFILTER}, &TXLSReadII::AutoFilter},
        {{ridMSODRAWING, ridOBJ, ridTXO, ridNOTE, ridMSODRAWINGSELECTION}, &TXLSReadII::SheetObject},
        // Views and page settings.
        {{ridPANE}, &TXLSReadII::Pane},
        {{ridWINDOW2}, &TXLSReadII::Window2},
        {{ridSELECTION}, &TXLSReadII::Selection},
        {{ridHEADER, ridFOOTER}, &TXLSReadII::HeaderFooter},
        {{ridLEFTMARGIN, ridRIGHTMARGIN, ridTOPMARGIN, ridBOTTOMMARGIN}, &TXLSReadII::Margin},
        {{ridHORIZONTALPAGEBREAKS, ridVERTICALPAGEBREAKS}, &TXLSReadII::PageBreaks},
        {{ridCALCMODE, ridCALCCOUNT, ridREFMODE, ridITERATION, ridDELTA, ridSAVERECALC, ridPRINTGRIDLINES,
          ridPRINTHEADERS, ridGRIDSET, ridGUTS, ridDEFAULTROWHEIGHT, ridWSBOOL, ridHCENTER, ridVCENTER, ridSETUP,
          ridPROTECT, ridDEFCOLWIDTH, ridPASSWORD},
         &TXLSReadII::SheetSetting},
    };
    // A formula waits for the records that may complete it, such as its text result. Any other
    // record ends the wait, and the flush has to come before that record is handled.
    if (!FollowsFormula(id))
        FlushFormula();
    const THandler handler = table.Find(id);
    return handler ? (this->*handler)(id, body) : dKeep;
}

// Must list every id whose handler adds to the pending formula; an id left out would flush the
// formula before its handler ran.
bool TXLSReadII::FollowsFormula(uint16_t id) {
    return id == ridSTRING || id == ridSHRFMLA5 || id == ridSHRFMLA || id == ridARRAY || id == ridTABLE;
}

TXLSReadII::TDisposition TXLSReadII::Number(uint16_t id, const QByteArray& body) {
    PutNumber(DecodeNumber(body, id));
    return dDrop;
}

TXLSReadII::TDisposition TXLSReadII::Rk(uint16_t, const QByteArray& body) {
    PutNumber(DecodeRk(body));
    return dDrop;
}

TXLSReadII::TDisposition TXLSReadII::MulRk(uint16_t, const QByteArray& body) {
    // Each decoded cell passes the grid check on its own, so one outside the grid does not take
    // its neighbours with it.
    DecodeMulRk(body, [this](const TBiffNumberCell& cell) { PutNumber(cell); });
    return dDrop;
}

TXLSReadII::TDisposition TXLSReadII::LabelSst(uint16_t, const QByteArray& body) {
    PutSstCell(DecodeLabelSst(body));
    return dDrop;
}

// A direct read hands on values only: blanks are not kept either.
TXLSReadII::TDisposition TXLSReadII::Blank(uint16_t id, const QByteArray& body) {
    TBiffCursor c(body, id);
    const TBiffCell cell = DecodeCellHead(c);
    const int xf = ModelXF(cell.XF);
    if (CellPlace(cell.Col, cell.Row) && !FManager.DirectRead)
        FWorksheet->Cells().SetBlank(cell.Col, cell.Row, xf);
    return dDrop;
}

TXLSReadII::TDisposition TXLSReadII::MulBlank(uint16_t id, const QByteArray& body) {
    TBiffCursor c(body, id);
    const int row = c.U16(), first = c.U16();
    // Row, first column and the closing last column take 6 bytes, the rest is 2 bytes per format:
    // a body of 12 bytes holds three blanks. The count comes from the size, not from the last
    // column.
    const int n = (int(body.size()) - 6) / 2;
    for (int i = 0; i < n; ++i) {
        // Read before the grid check, so that a skipped cell still moves the cursor to the next
        // format.
        const int xf = ModelXF(c.U16());
        if (CellPlace(first + i, row) && !FManager.DirectRead)
            FWorksheet->Cells().SetBlank(first + i, row, xf);
    }
    return dDrop;
}

// LABEL and RSTRING.
TXLSReadII::TDisposition TXLSReadII::Label(uint16_t id, const QByteArray& body) {
    TBiffCursor c(body, id);
    const TBiffCell cell = DecodeCellHead(c);
    const int xf = ModelXF(cell.XF);
    const QString text = LabelText(c);
    if (!CellPlace(cell.Col, cell.Row))
        return dDrop;
    // RSTRING: the text's formatting runs follow it.
    std::vector<TXc12FontRun> runs;
    // Runs are not read for a text too long for the store; such a text goes on to StoreString,
    // which raises in a normal read.
    if (id == ridRSTRING && FVersion >= 6 && c.Left() >= 2 && text.size() <= TXc12DataSST::MaxTextLength)
        ReadRuns(c, c.U16(), int(text.size()), runs);
    if (runs.empty() || FManager.DirectRead) {
        StoreString(cell.Col, cell.Row, xf, text);
        return dDrop;
    }
    // A cell record has no room for runs, so a formatted text becomes a shared string and the cell
    // refers to it by index.
    const int index = FManager.SST().AddRichString(text, runs.data(), int(runs.size()));
    FManager.StyleSheet().XFEditor().UseFontRuns(runs.data(), int(runs.size()));
    FWorksheet->Cells().StoreSSTIndex(cell.Col, cell.Row, xf, index);
    return dDrop;
}

TXLSReadII::TDisposition TXLSReadII::BoolErr(uint16_t id, const QByteArray& body) {
    TBiffCursor c(body, id);
    const TBiffCell cell = DecodeCellHead(c);
    const int xf = ModelXF(cell.XF);
    // One byte holds either a boolean or an error code, and the byte after it tells which.
    const uint8_t v = c.U8(), isError = c.U8();
    if (!CellPlace(cell.Col, cell.Row))
        return dDrop;
    if (isError)
        PutError(cell.Col, cell.Row, xf, ErrorCodeToCellError(v));
    else
        PutBoolean(cell.Col, cell.Row, xf, v != 0);
    return dDrop;
}

TXLSReadII::TDisposition TXLSReadII::ReadFormula(uint16_t id, const QByteArray& body) {
    TBiffCursor c(body, id);
    const int row = c.U16(), col = c.U16();
    // Row and column are read here for the grid check alone; FormulaRecord gets the whole body and
    // starts from its beginning.
    if (CellPlace(col, row))
        FormulaRecord(body);
    return dDrop;
}

// STRING: the text result of the formula before.
TXLSReadII::TDisposition TXLSReadII::FormulaString(uint16_t id, const QByteArray& body) {
    // Without a pending formula there is no cell to give the text to, and the record is dropped
    // unread.
    if (FPending.Active) {
        TBiffCursor c(body, id);
        FPending.Text = LabelText(c);
    }
    return dDrop;
}

TXLSReadII::TDisposition TXLSReadII::Row(uint16_t id, const QByteArray& body) {
    TBiffCursor c(body, id);
    const int row = c.U16();
    c.U16();
    c.U16();
    const uint16_t height = c.U16();
    c.U32();
    const uint32_t opt = c.U32();
    if (row > BiffMaxRow)
        return dDrop;
    Placeholder(phCells);
    // Every row keeps its record as read, one without cells too.
    const bool formatted = opt & RowFormattedBit;
    // The format number counts only when the row is marked as formatted. Options 0x00150000 name
    // file format 21, which ModelXF turns into 22 when it exists.
    uint8_t* rec = FWorksheet->Cells().SetRow(row, formatted ? ModelXF(int((opt >> 16) & 0x0FFF)) : 0);
    TXLSRowRecord rr = ReadRowRecord(rec);
    // Assigned, not added, so flags left in the store's record are cleared before those of the
    // file are set.
    rr.Flags = RowFlagHeightRead;
    for (const TBiffRowFlag& f : BiffRowFlags)
        if (opt & f.Option)
            rr.Flags |= f.StoreFlag;
    rr.OutlineLevel = uint8_t(opt & RowOutlineLevelBits);
    rr.Height = height;
    // rr is a decoded copy; nothing reaches the store until it is written back.
    WriteRowRecord(rec, rr);
    return dDrop;
}

TXLSReadII::TDisposition TXLSReadII::ColInfo(uint16_t id, const QByteArray& body) {
    Placeholder(phColumns);
    TBiffCursor c(body, id);
    const int first = c.U16(), last = c.U16(), width = c.U16(), xf = c.U16(), opt = c.U16();
    // A first column outside the grid or a reversed range drops the record; a last column beyond
    // the grid is only cut back below.
    if (first > BiffMaxCol || last < first)
        return dDrop;
    TXc12Column* col = FWorksheet->Columns().Add(FManager.StyleSheet().XFs().GetItems(ModelXF(xf)));
    col->Min = first;
    col->Max = std::min(last, BiffMaxCol);
    // The width comes in 1/256 of a character: 2560 becomes 10.
    col->Width = width / 256.0;
    col->Flags = uint8_t((opt & 1) | 4 | ((opt & 0x1000) ? 16 : 0));
    // Three bits from bit 8 on: options 0x0200 give level 2.
    col->OutlineLevel = (opt >> 8) & 7;
    return dDrop;
}

TXLSReadII::TDisposition TXLSReadII::Dimensions(uint16_t id, const QByteArray& body) {
    // Only a body of the BIFF8 size replaces the stored record, while DeclareDimension takes the
    // older size as well.
    if (body.size() == 14)
        Store(id, body);
    if (FManager.DirectRead)
        DeclareDimension(body);
    return dDrop;
}
