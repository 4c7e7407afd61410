/*
 * Writes style, page layout, pane and protection changes straight into the worksheet's model.
 * Cells, rows and columns follow one sequence: Position finds the record and its style, SetXFIndex
 * only selects another current style, and ApplyXF stores it. The row and column lists hand out a
 * single reused object, while the page break lists rebuild one wrapper per break after each
 * change. Column records and page breaks must stay sorted, because both are found by binary
 * search. Range checks come before the writes, so a rejected argument leaves the model as it was.
 */
#include "spreadsheet/excel/XLSCompanion5.h"

#include "common/src/base/UException.h"

#include <algorithm>
#include <cmath>

namespace {

// Used only when a column without a record gets one; a record split off another takes its fields
// from that one through Assign.
constexpr double NewColumnWidth = 9.140625;

}  // namespace

// Format 0 must already exist in the style sheet, since XFAt raises when it is absent.
TXLSFormattedObj::TXLSFormattedObj(const TXLSStyleContext& context) : FContext(context) { FXF = XFAt(0); }

TXc12XF* TXLSFormattedObj::XFAt(int index) const {
    TXc12XFs& xfs = *FContext.XFs;
    // An index inside the list can still hold no format, so the entry is tested as well as the
    // range.
    if (index < 0 || index >= xfs.Count() || !xfs.GetItems(index))
        throw Exception(QStringLiteral("Cell format index %1 out of range").arg(index));
    return xfs.GetItems(index);
}

// Changes only this object's current style; nothing reaches the model until ApplyXF, and the next
// Position discards the choice.
void TXLSFormattedObj::SetXFIndex(int index) { FXF = XFAt(index); }

TXLSCell::TXLSCell(const TXLSStyleContext& context, TXLSCellMMU& cells) : TXLSFormattedObj(context), FCells(cells) {}

void TXLSCell::Position(int col, int row) {
    FCol = col;
    FRow = row;
    FItem = FCells.FindCellRecord(col, row);
    FXF = XFAt(FItem.Data ? TXLSCellMMU::GetXFIndex(FItem) : 0);
}

void TXLSCell::ApplyXF() {
    if (!FCells.FindCell(FCol, FRow, FItem))
        return;
    FCells.SetCellXF(FCol, FRow, FItem, XFIndex());
    // Looks the cell up again so that FItem describes the record as the store holds it after the
    // style change.
    FItem = FCells.FindCellRecord(FCol, FRow);
}

TXLSRow::TXLSRow(TXLSRows& rows) : TXLSFormattedObj(rows.Context()), FRows(rows) {}

void TXLSRow::Position(int row) {
    FRow = row;
    const uint8_t* rec = FRows.Cells().GetRowRecord(row);
    // A row without a record shows format 0, and looking at it creates no record.
    FXF = XFAt(rec ? ReadRowRecord(rec).Style : 0);
}

// The old height, flags and outline level are copied out before SetRowXF, because the pointer to
// the old record can't be relied on once the store has written the new one. A row that had no
// record keeps the values the store gives it.
void TXLSRow::ApplyXF() {
    TXLSCellMMU& cells = FRows.Cells();
    const uint8_t* old = cells.GetRowRecord(FRow);
    const bool had = old != nullptr;
    TXLSRowRecord kept{};
    if (had)
        kept = ReadRowRecord(old);
    uint8_t* rec = cells.SetRowXF(FRow, XFIndex());
    if (had) {
        // The store writes a fresh record; the row keeps its height, flags and level.
        TXLSRowRecord r = ReadRowRecord(rec);
        r.Flags = kept.Flags;
        r.OutlineLevel = kept.OutlineLevel;
        r.Height = kept.Height;
        WriteRowRecord(rec, r);
    }
}

// FContext has to be initialised before FRow, as the TXLSRow constructor reads it back through
// Context().
TXLSRows::TXLSRows(TXLSCellMMU& cells, const TXLSStyleContext& context)
    : FCells(cells), FContext(context), FRow(std::make_unique<TXLSRow>(*this)) {}

// A reference from an earlier call moves too: after Items(1) and then Items(2), both references
// stand for row 2.
TXLSRow& TXLSRows::Items(int row) {
    if (row < 0 || row > XLSMaxRow)
        throw Exception(QStringLiteral("Row %1 out of range").arg(row));
    FRow->Position(row);
    return *FRow;
}

TXLSColumn::TXLSColumn(TXLSColumns& columns, const TXLSStyleContext& context)
    : TXLSFormattedObj(context), FColumns(columns) {}

void TXLSColumn::Position(int col) {
    FCol = col;
    FRecord = FColumns.FindRecord(col);
    // A record may carry a width and no style, in which case the default format stands in.
    FXF = FRecord && FRecord->Style ? FRecord->Style : XFAt(0);
}

TXc12Column* TXLSColumn::InitRecord() {
    TXc12Column* r = FColumns.AddRecord(FXF);
    r->Min = r->Max = FCol;
    r->Width = NewColumnWidth;
    FColumns.Records().Sort();
    return r;
}

// Cuts FCol out of a record covering several columns. With a record for 2 to 6 and FCol 4, the old
// record becomes 2 to 3, the new one 4 to 4 and a third 5 to 6. At either edge two records are
// enough. The caller counts the use of the new style.
void TXLSColumn::SplitRecord() {
    TXc12Column* r = FRecord;
    TXc12XF* former = r->Style;
    const int first = r->Min, last = r->Max;
    TXc12Column* own = FColumns.AddRecord(FXF);
    own->Assign(*r);
    own->Min = own->Max = FCol;
    own->Style = FXF;
    if (FCol == first) {
        r->Min = FCol + 1;
    } else if (FCol == last) {
        r->Max = FCol - 1;
    } else {
        r->Max = FCol - 1;
        TXc12Column* rest = FColumns.AddRecord(former);
        rest->Assign(*r);
        rest->Min = FCol + 1;
        rest->Max = last;
        // The former style now serves two records, so its use count goes up by one.
        if (former)
            FContext.Editor->UseXF(former);
    }
    FColumns.Records().Sort();
    FRecord = own;
}

// Does nothing when the style is already in place, or when a default style would only create a
// needless record. Otherwise it keeps the use counts level: a replaced style is released here, a
// split keeps the former one in use, and the new style is counted once at the end.
void TXLSColumn::ApplyXF() {
    if ((!FRecord && FXF->IsDefault()) || (FRecord && FRecord->Style == FXF))
        return;
    if (!FRecord) {
        FRecord = InitRecord();
    } else if (FRecord->Min == FRecord->Max) {
        if (FRecord->Style)
            FContext.Editor->ReleaseXF(FRecord->Style);
        FRecord->Style = FXF;
    } else {
        SplitRecord();
    }
    FContext.Editor->UseXF(FXF);
    if (FColumns.OnChange)
        FColumns.OnChange(FRecord->Min, FRecord->Max);
}

TXLSColumns::TXLSColumns(TXc12Columns& records, const TXLSStyleContext& context, TXLSWorksheet* sheet)
    : FRecords(records), FContext(context), FSheet(sheet), FColumn(std::make_unique<TXLSColumn>(*this, context)) {}

TXLSColumn& TXLSColumns::GetItems(int col) {
    if (col < 0 || col > XLSMaxCol)
        throw Exception(QStringLiteral("Column %1 out of range").arg(col));
    FColumn->Position(col);
    return *FColumn;
}

// Needs sorted records that don't overlap. A column outside the middle record but below its Max
// must lie before its Min, so one comparison picks the half. With records 0-2, 5-5 and 8-10,
// column 6 goes right of 5-5, then left of 8-10, and gives -1.
int TXLSColumns::IndexOfRecord(int col) const {
    int lo = 0, hi = FRecords.Count() - 1;
    while (hi >= lo) {
        const int mid = (lo + hi) / 2;
        const TXc12Column* c = FRecords.GetItems(mid);
        if (col >= c->Min && col <= c->Max)
            return mid;
        if (col < c->Max)
            hi = mid - 1;
        else
            lo = mid + 1;
    }
    return -1;
}

TXc12Column* TXLSColumns::FindRecord(int col) const {
    const int i = IndexOfRecord(col);
    return i < 0 ? nullptr : FRecords.GetItems(i);
}

// The record has no range of its own yet: callers set Min and Max and then sort, which
// IndexOfRecord depends on.
TXc12Column* TXLSColumns::AddRecord(TXc12XF* style) { return FRecords.Add(style); }

// Starts with the first cell selected, so the active cell lies in an area from the outset.
TXLSSelectedAreas::TXLSSelectedAreas() { AddCell(0, 0); }

TXLSSelectedArea* TXLSSelectedAreas::AddCell(int col, int row) {
    auto* a = static_cast<TXLSSelectedArea*>(TCellAreas::AddCell(col, row));
    ActiveCol = col;
    ActiveRow = row;
    return a;
}

// Making a wrapper also writes to the model: the break it stands for becomes a manual one.
TXLSHorizPagebreak::TXLSHorizPagebreak(TXc12PageBreaks& breaks, int index) : FBreaks(breaks), FIndex(index) {
    FBreaks.GetItems(index)->Man = true;
}

TXLSVertPagebreak::TXLSVertPagebreak(TXc12PageBreaks& breaks, int index) : FBreaks(breaks), FIndex(index) {
    FBreaks.GetItems(index)->Man = true;
}

namespace {

// The model keeps breaks in order of their row or column.
int AddBreak(TXc12PageBreaks& breaks, int id, int max) {
    const auto at =
        std::lower_bound(breaks.begin(), breaks.end(), id, [](const TXc12Break& b, int v) { return b.Id < v; });
    // The position is taken before the insert, which invalidates the iterators. With breaks at 5,
    // 10 and 20, id 10 returns 1 and adds nothing, while id 12 is inserted at 2.
    const int pos = int(at - breaks.begin());
    if (at != breaks.end() && at->Id == id)
        return pos;
    TXc12Break b;
    b.Id = id;
    b.Min = 0;
    b.Max = max;
    b.Man = true;
    breaks.insert(at, b);
    return pos;
}

// Wrappers know their break by position, which an insert or erase shifts, so all are made anew.
// References obtained earlier from Items or Add are dangling afterwards.
template <class W>
void Rewrap(TXc12PageBreaks& breaks, std::vector<std::unique_ptr<W>>& items) {
    items.clear();
    for (size_t i = 0; i < breaks.size(); ++i)
        items.push_back(std::make_unique<W>(breaks, int(i)));
}

}  // namespace

TXLSHorizPagebreaks::TXLSHorizPagebreaks(TXc12PageBreaks& breaks) : FBreaks(breaks) { Rewrap(FBreaks, FItems); }

TXLSHorizPagebreak& TXLSHorizPagebreaks::Items(int index) const {
    if (index < 0 || index >= Count())
        throw Exception(QStringLiteral("List index out of bounds (%1)").arg(index));
    return *FItems[size_t(index)];
}

TXLSHorizPagebreak& TXLSHorizPagebreaks::Add(int row) {
    // Row 0 is refused because no row lies above it to be separated.
    if (row <= 0 || row > XLSMaxRow)
        throw Exception(QStringLiteral("A page break can not stand above row %1").arg(row + 1));
    const int i = AddBreak(FBreaks, row, XLSMaxCol);
    Rewrap(FBreaks, FItems);
    return *FItems[size_t(i)];
}

void TXLSHorizPagebreaks::Delete(int index) {
    // Called only for its range check, which raises before the erase.
    Items(index);
    FBreaks.erase(FBreaks.begin() + index);
    Rewrap(FBreaks, FItems);
}

TXLSVertPagebreaks::TXLSVertPagebreaks(TXc12PageBreaks& breaks) : FBreaks(breaks) { Rewrap(FBreaks, FItems); }

TXLSVertPagebreak& TXLSVertPagebreaks::Items(int index) const {
    if (index < 0 || index >= Count())
        throw Exception(QStringLiteral("List index out of bounds (%1)").arg(index));
    return *FItems[size_t(index)];
}

TXLSVertPagebreak& TXLSVertPagebreaks::Add(int col) {
    if (col <= 0 || col > XLSMaxCol)
        throw Exception(QStringLiteral("A page break can not stand left of column %1").arg(col + 1));
    const int i = AddBreak(FBreaks, col, XLSMaxRow);
    Rewrap(FBreaks, FItems);
    return *FItems[size_t(i)];
}

void TXLSVertPagebreaks::Delete(int index) {
    Items(index);
    FBreaks.erase(FBreaks.begin() + index);
    Rewrap(FBreaks, FItems);
}

TXLSPrintSettings::TXLSPrintSettings(TXc12DataWorksheet& sheet, TXc12DefinedNames& names)
    : FSheet(sheet), FNames(names), FHeaderFooter(std::make_unique<TXLSHeaderFooter>(sheet.HeaderFooter())),
      FVertPagebreaks(std::make_unique<TXLSVertPagebreaks>(sheet.ColBreaks())),
      FHorizPagebreaks(std::make_unique<TXLSHorizPagebreaks>(sheet.RowBreaks())) {}

void TXLSPrintSettings::SetScale(int percent) {
    if (percent < 10 || percent > 400)
        throw Exception(QStringLiteral("A print scale of %1 % is outside 10 to 400").arg(percent));
    FSheet.PageSetup().Scale = percent;
}

void TXLSPrintSettings::SetMargins(const TXc12PageMargins& m) {
    // NaN passes both comparisons, hence the separate finiteness test. All six values are checked
    // before any is stored.
    for (double v : {m.Left, m.Right, m.Top, m.Bottom, m.Header, m.Footer})
        if (!std::isfinite(v) || v < 0 || v > 49)
            throw Exception(QStringLiteral("A page margin of %1 inches is not possible").arg(v));
    FSheet.PageMargins() = m;
}

namespace {

TXc12DefinedName* FindPrintArea(TXc12DefinedNames& names, int sheet) {
    const int at = names.FindBuiltIn(bnPrintArea, sheet);
    return at >= 0 ? names.GetItems(at) : nullptr;
}

}  // namespace

QString TXLSPrintSettings::PrintArea() const {
    const TXc12DefinedName* n = FindPrintArea(FNames, FSheet.Index);
    return n ? n->GetContent() : QString();
}

void TXLSPrintSettings::SetPrintArea(int col1, int row1, int col2, int row2) {
    if (col1 < 0 || row1 < 0 || col2 < col1 || row2 < row1 || col2 > XLSMaxCol || row2 > XLSMaxRow)
        throw Exception(QStringLiteral("The print area of sheet \"%1\" is out of range").arg(FSheet.Name));
    TXc12DefinedName* n = FindPrintArea(FNames, FSheet.Index);
    if (!n)
        n = FNames.AddBuiltIn(bnPrintArea, FSheet.Index);
    // Held tokens would take precedence over the text when the name is read, so they are dropped
    // first.
    n->Compiled.clear();
    // Columns 0 to 2 and rows 0 to 9 give the sheet's name, "!" and $A$1:$C$10.
    n->SetContent(FSheet.GetQuotedName() + u'!' + ColRowsToRefStrAbs(col1, row1, col2, row2, true, true, true, true));
}

void TXLSPane::Freeze(int col, int row) {
    if (col < 0 || row < 0 || col > XLSMaxCol || row > XLSMaxRow)
        throw Exception(QStringLiteral("Can not freeze the pane at column %1, row %2").arg(col + 1).arg(row + 1));
    if (col == 0 && row == 0) {
        Unfreeze();
        return;
    }
    // Read before ActivePane is overwritten, since FitSelections uses it to choose which selection
    // survives.
    const uint8_t wasActive = FModel.ActivePane;
    FModel.XSplit = col;
    FModel.YSplit = row;
    // The first cell that scrolls: Freeze(2, 1) holds columns A and B and row 1, and puts C2 here.
    FModel.TopLeftCell = MakeCellAreaFromCell(col, row);
    FModel.State = 1;
    // Bottom right, top right or bottom left: the pane that scrolls.
    FModel.ActivePane = col > 0 && row > 0 ? 0 : col > 0 ? 1 : 2;
    FitSelections(wasActive);
}

void TXLSPane::Unfreeze() {
    const uint8_t wasActive = FModel.ActivePane;
    FModel = TXc12Pane();
    FitSelections(wasActive);
}

// Panes: 0 bottom right, 1 top right, 2 bottom left, 3 top left. A pane right
// of a split that is gone joins the one left of it, a pane below one joins the
// one above. Of the selections that meet in one pane the one of the pane that
// was active stays, else the one that was there already, else the first.
void TXLSPane::FitSelections(uint8_t wasActive) {
    const bool cols = FModel.XSplit > 0, rows = FModel.YSplit > 0;
    const auto fit = [&](uint8_t pane) -> uint8_t {
        if (pane > 3)
            return pane;
        const bool right = (pane == 0 || pane == 1) && cols;
        const bool bottom = (pane == 0 || pane == 2) && rows;
        return right && bottom ? 0 : right ? 1 : bottom ? 2 : 3;
    };
    TXc12Selections& selections = FView.Selections;
    // One slot for each value a pane byte can have, as numbers above 3 pass through fit unchanged.
    std::vector<int> kept(256, -1);
    const auto rank = [&](int i, uint8_t to) {
        const uint8_t pane = selections.GetItems(i)->Pane;
        return pane == wasActive ? 2 : pane == to ? 1 : 0;
    };
    for (int i = 0; i < selections.Count(); ++i) {
        const uint8_t to = fit(selections.GetItems(i)->Pane);
        if (kept[to] < 0 || rank(i, to) > rank(kept[to], to))
            kept[to] = i;
    }
    // Runs backwards so that a deletion doesn't shift the indexes still to be visited or those
    // held in kept.
    for (int i = selections.Count() - 1; i >= 0; --i) {
        TXc12Selection& s = *selections.GetItems(i);
        const uint8_t to = fit(s.Pane);
        if (kept[to] != i)
            selections.Delete(i);
        else
            s.Pane = to;
    }
    // Pivot selections are only moved; several that meet in one pane all remain.
    for (int i = 0; i < FView.PivotSelections.Count(); ++i) {
        TXc12PivotSelection& s = *FView.PivotSelections.GetItems(i);
        s.Pane = fit(s.Pane);
    }
}

void TXLSSheetProtection::Protect(const QString& password) {
    FModel.Sheet = true;
    FModel.Password = password.isEmpty() ? 0 : PasswordHash(password);
    // A hashed password read with the sheet would stand beside the new one.
    FModel.AlgorithmName.clear();
    FModel.HashValue.clear();
    FModel.SaltValue.clear();
    FModel.SpinCount = -1;
}

// Works on Latin-1 bytes from last to first, rotating a 15-bit value left by one before each XOR,
// then once more before the length and the constant go in. For "a", 0x61 rotates to 0xC2, the
// length 1 makes 0xC3, and the constant gives 0xCE88.
uint16_t TXLSSheetProtection::PasswordHash(const QString& password) {
    const QByteArray bytes = password.toLatin1();
    uint16_t hash = 0;
    for (qsizetype i = bytes.size() - 1; i >= 0; --i) {
        hash = uint16_t(((hash >> 14) & 1) | ((hash << 1) & 0x7FFF));
        hash ^= uint8_t(bytes[i]);
    }
    hash = uint16_t(((hash >> 14) & 1) | ((hash << 1) & 0x7FFF));
    hash ^= uint16_t(bytes.size());
    hash ^= 0xCE4B;
    return hash;
}
