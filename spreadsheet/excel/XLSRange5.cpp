/*
 * Carries out range operations (clear, copy, move, merge, style) on a sheet's cells, gives access
 * to its comments, and turns format edits into cell format indexes. A range works on the area last
 * set: cells are read into plain copies first and stored again afterwards, so source and target
 * may overlap. Merged areas are kept apart from the cells and are handled separately. Formats are
 * shared, so an edit looks for an equal number format, font, fill or XF before it adds one.
 */
#include "spreadsheet/excel/XLSRange5.h"

#include "common/src/base/UException.h"
#include "spreadsheet/excel/XLSCompanion5.h"
#include "spreadsheet/excel/XLSSheetData5.h"

#include <algorithm>

// One cell of a range as read before anything is stored again.
struct TXLSCellCopy {
    int Col = 0, Row = 0;
    TXLSCellType Type = xctNone;
    int XF = 0;
    double Number = 0;
    QString Text;
    int Error = 0;
    bool Boolean = false;
    // Set for the four formula types, whose value is not read; CheckNoFormulas refuses such copies
    // before anything is stored.
    bool Formula = false;
};

namespace {

QString RangeText(const TXLSCellArea& a) { return CellAreaToRefStr(a); }

// The cells of the area in row order; formula cells only marked.
std::vector<TXLSCellCopy> ReadCells(TXLSCellMMU& cells, const TXLSCellArea& a) {
    std::vector<TXLSCellCopy> out;
    // Set one row early because NextRow advances before a row is read; for an area that starts at
    // row 0 this is -1.
    cells.SetIterateRows(a.Row1 - 1);
    while (cells.NextRow() && cells.CurrentRow() <= a.Row2) {
        cells.ResetColumnCursor();
        while (cells.NextInRow()) {
            const int col = cells.CurrentCol();
            if (col < a.Col1)
                continue;
            // Cells come in rising column order, so the rest of the row lies outside as well.
            if (col > a.Col2)
                break;
            const TXLSCellItem item = cells.CurrentCell();
            TXLSCellCopy c;
            c.Col = col;
            c.Row = cells.CurrentRow();
            c.Type = TXLSCellMMU::GetCellType(item);
            c.XF = TXLSCellMMU::GetXFIndex(item);
            switch (c.Type) {
            case xctBoolean: c.Boolean = TXLSCellMMU::GetBoolean(item); break;
            case xctError: c.Error = TXLSCellMMU::GetError(item); break;
            case xctString: c.Text = cells.GetSSTText(item); break;
            case xctFloat: c.Number = TXLSCellMMU::GetFloat(item); break;
            case xctFloatFormula:
            case xctStringFormula:
            case xctBooleanFormula:
            case xctErrorFormula: c.Formula = true; break;
            default: break;
            }
            // Blank cells are copied too, as they carry a format. Positions with no cell yield no
            // entry.
            out.push_back(c);
        }
    }
    return out;
}

void DeleteArea(TXLSCellMMU& cells, const TXLSCellArea& a) {
    // Positions are collected before the first deletion, so that cells are not removed from under
    // the running row and column cursors.
    std::vector<std::pair<int, int>> at;
    for (const TXLSCellCopy& c : ReadCells(cells, a))
        at.emplace_back(c.Col, c.Row);
    for (auto [col, row] : at)
        cells.DeleteCell(col, row);
}

// Writes the copy at a new position with its format index unchanged. Types not listed, formulas
// among them, store nothing.
void StoreCell(TXLSCellMMU& cells, const TXLSCellCopy& c, int col, int row) {
    switch (c.Type) {
    case xctBlank: cells.SetBlank(col, row, c.XF); break;
    case xctBoolean: cells.SetBoolean(col, row, c.XF, c.Boolean); break;
    case xctError: cells.SetError(col, row, c.XF, c.Error); break;
    case xctString: cells.StoreString(col, row, c.XF, c.Text); break;
    case xctFloat: cells.StoreFloat(col, row, c.XF, c.Number); break;
    default: break;
    }
}

}  // namespace

// Takes zero-based, inclusive corners; the message counts from 1. On an exception FArea keeps its
// earlier value, and the returned reference lets an operation be chained on.
TXLSRange& TXLSRange::Area(int col1, int row1, int col2, int row2) {
    if (col1 < 0 || row1 < 0 || col2 < col1 || row2 < row1 || col2 > XLSMaxCol || row2 > XLSMaxRow)
        throw Exception(QStringLiteral("The range of columns %1 to %2, rows %3 to %4 is not on sheet \"%5\"")
                            .arg(col1 + 1)
                            .arg(col2 + 1)
                            .arg(row1 + 1)
                            .arg(row2 + 1)
                            .arg(FSheet.GetName()));
    FArea = MakeCellArea(col1, row1, col2, row2);
    return *this;
}

void TXLSRange::Clear() {
    TXc12DataWorksheet& ws = FSheet.ModelSheet();
    DeleteArea(ws.Cells(), FArea);
    ws.MergedCells().DeleteAreas(FArea.Col1, FArea.Row1, FArea.Col2, FArea.Row2);
}

// Works out the far corner from the range's extent: B2:D5 placed at column 4, row 6 ends at column
// 6, row 8. A negative target is raised to 0 for the message alone, so that it can be shown as a
// cell reference.
void TXLSRange::CheckTarget(int col, int row) const {
    const int col2 = col + FArea.Col2 - FArea.Col1, row2 = row + FArea.Row2 - FArea.Row1;
    if (col < 0 || row < 0 || col2 > XLSMaxCol || row2 > XLSMaxRow)
        throw Exception(
            QStringLiteral("The range %1 of sheet \"%2\" does not fit at %3")
                .arg(RangeText(FArea), FSheet.GetName(), ColRowToRefStr(std::max(col, 0), std::max(row, 0))));
}

// Raises when a cell of the range holds a formula: its references would need shifting.
void TXLSRange::CheckNoFormulas(const std::vector<TXLSCellCopy>& copies, const char* verb) const {
    for (const TXLSCellCopy& c : copies)
        if (c.Formula)
            throw Exception(
                QStringLiteral("Cell %1 of sheet \"%2\" holds a formula; a range with formulas can not be %3")
                    .arg(ColRowToRefStr(c.Col, c.Row), FSheet.GetName(), QLatin1String(verb)));
}

// Both checks throw before anything is changed. After that the order matters: read, remove the
// source if moving, clear the target, store.
void TXLSRange::Transfer(int col, int row, TXLSWorksheet& target, bool move) {
    CheckTarget(col, row);
    TXc12DataWorksheet& source = FSheet.ModelSheet();
    const std::vector<TXLSCellCopy> copies = ReadCells(source.Cells(), FArea);
    CheckNoFormulas(copies, move ? "moved" : "copied");
    const int dc = col - FArea.Col1, dr = row - FArea.Row1;
    const TXLSCellArea to = MakeCellArea(col, row, FArea.Col2 + dc, FArea.Row2 + dr);
    // Merged areas inside the range go along; those the target overlapped go.
    std::vector<TXLSCellArea> merged;
    TXc12MergedCells& own = source.MergedCells();
    // Runs backwards because Delete(i) shifts the entries after it.
    for (int i = own.Count() - 1; i >= 0; --i) {
        const TXLSCellArea a = own.GetItems(i)->GetRec();
        // Only areas wholly inside the range go along; one that reaches across its edge is not
        // taken.
        if (a.Col1 >= FArea.Col1 && a.Col2 <= FArea.Col2 && a.Row1 >= FArea.Row1 && a.Row2 <= FArea.Row2) {
            merged.push_back(a);
            if (move)
                own.Delete(i);
        }
    }
    // Has to precede the storing. When A1:B1 moves to B1, the copies land in B1 and C1, and
    // removing the source afterwards would wipe the new B1.
    if (move)
        DeleteArea(source.Cells(), FArea);
    TXc12DataWorksheet& ws = target.ModelSheet();
    // Clears the target first, so that a gap in the source becomes a gap there too instead of
    // letting an old cell show through.
    DeleteArea(ws.Cells(), to);
    for (const TXLSCellCopy& c : copies)
        StoreCell(ws.Cells(), c, c.Col + dc, c.Row + dr);
    // Comes before AddMerged, or the areas just carried over would be deleted again.
    ws.MergedCells().DeleteAreas(to.Col1, to.Row1, to.Col2, to.Row2);
    for (const TXLSCellArea& a : merged)
        ws.MergedCells().AddMerged(MakeCellArea(a.Col1 + dc, a.Row1 + dr, a.Col2 + dc, a.Row2 + dr));
}

// Without a dest the copy stays on the range's own sheet.
void TXLSRange::CopyTo(int col, int row, TXLSWorksheet* dest) { Transfer(col, row, dest ? *dest : FSheet, false); }

void TXLSRange::MoveTo(int col, int row) {
    // A move onto itself ends here, before the formula check, so it does not raise even for a
    // range with formulas.
    if (col == FArea.Col1 && row == FArea.Row1)
        return;
    Transfer(col, row, FSheet, true);
    // The range follows its cells, and only once the transfer has succeeded. The new corners are
    // worked out from the old FArea before it is overwritten.
    FArea = MakeCellArea(col, row, col + FArea.Col2 - FArea.Col1, row + FArea.Row2 - FArea.Row1);
}

void TXLSRange::Merge() {
    TXc12MergedCells& merged = FSheet.ModelSheet().MergedCells();
    // A single cell is nothing to merge and is passed over without an error, even inside a merged
    // area.
    if (FArea.Col1 == FArea.Col2 && FArea.Row1 == FArea.Row2)
        return;
    if (merged.IntersectsAny(FArea.Col1, FArea.Row1, FArea.Col2, FArea.Row2))
        throw Exception(QStringLiteral("The range %1 of sheet \"%2\" overlaps a merged area")
                            .arg(RangeText(FArea), FSheet.GetName()));
    merged.AddMerged(FArea);
}

void TXLSRange::Unmerge() {
    TXc12MergedCells& merged = FSheet.ModelSheet().MergedCells();
    for (int i = merged.Count() - 1; i >= 0; --i) {
        const TXLSCellArea a = merged.GetItems(i)->GetRec();
        // Touching the range is enough here, unlike in Transfer: merging A1:C3 and unmerging only
        // B2 removes the whole area.
        if (a.Col1 <= FArea.Col2 && a.Col2 >= FArea.Col1 && a.Row1 <= FArea.Row2 && a.Row2 >= FArea.Row1)
            merged.Delete(i);
    }
}

void TXLSRange::SetXF(int xf) {
    TXLSCellMMU& cells = FSheet.ModelSheet().Cells();
    TXc12XFs& xfs = FSheet.Manager().StyleSheet().XFs();
    if (xf < 0 || xf >= xfs.Count() || !xfs.GetItems(xf))
        throw Exception(QStringLiteral("Cell format index %1 out of range").arg(xf));
    // Counted in 64 bits, as columns times rows of a large range can exceed an int. Exactly
    // 1000000 cells still pass; format 0 is exempt because it creates no cells.
    const qint64 area = qint64(FArea.Col2 - FArea.Col1 + 1) * (FArea.Row2 - FArea.Row1 + 1);
    if (xf != 0 && area > 1000000)
        throw Exception(QStringLiteral("The range %1 of sheet \"%2\" is too large to style cell by cell")
                            .arg(RangeText(FArea), FSheet.GetName()));
    for (int r = FArea.Row1; r <= FArea.Row2; ++r)
        for (int c = FArea.Col1; c <= FArea.Col2; ++c) {
            TXLSCellItem item;
            // Cells that exist keep their value and get the new format. Missing ones are created
            // as blanks to hold it, except for format 0, where having no cell serves as well.
            if (cells.FindCell(c, r, item))
                cells.SetCellXF(c, r, item, xf);
            else if (xf != 0)
                cells.SetBlank(c, r, xf);
        }
}

namespace {

// Gives the caller a detached copy; a comment without an author gets an empty name.
TXLSComment CommentOf(const TXc12Comment& c) { return {c.Col, c.Row, c.Author ? c.Author->Name : QString(), c.Text}; }

}  // namespace

TXLSComment TXLSComments::Items(int index) const {
    if (index < 0 || index >= Count())
        throw Exception(QStringLiteral("List index out of bounds (%1)").arg(index));
    return CommentOf(*FComments.GetItems(index));
}

// Adds a comment or replaces the text and author of the one already on the cell, so a cell has one
// comment at most through this method. An existing comment keeps its anchor.
TXLSComment TXLSComments::Add(int col, int row, const QString& text, const QString& author) {
    if (col < 0 || row < 0 || col > XLSMaxCol || row > XLSMaxRow)
        throw Exception(QStringLiteral("A comment can not stand at column %1, row %2").arg(col + 1).arg(row + 1));
    TXc12Comment* c = FComments.Find(col, row);
    if (!c) {
        c = FComments.Add();
        c->Col = col;
        c->Row = row;
        c->SetDefaultAnchor();
    }
    c->Text = text;
    // The formatting runs belong to the old text and would not fit the new one.
    c->Runs.clear();
    c->Author = FComments.FindOrAddAuthor(author);
    return CommentOf(*c);
}

// A cell without a comment gives Col and Row of -1, which no stored comment has through Add.
TXLSComment TXLSComments::Find(int col, int row) const {
    const TXc12Comment* c = FComments.Find(col, row);
    return c ? CommentOf(*c) : TXLSComment{-1, -1, QString(), QString()};
}

int TXLSComments::IndexOf(int col, int row) const {
    for (int i = 0; i < Count(); ++i)
        if (FComments.GetItems(i)->Col == col && FComments.GetItems(i)->Row == row)
            return i;
    return -1;
}

void TXLSComments::Delete(int index) {
    // Called for its range check, which throws on a bad index before anything is deleted.
    Items(index);
    FComments.Delete(index);
}

// Starts an edit from format xf with nothing changed: an empty number format, a font size of 0 and
// -1 elsewhere mean "leave as in the base". Call it before setting values, or those of the
// previous edit carry over.
void TXLSCmdFormat::BeginEdit(int xf) {
    FBase = xf;
    FNumberFormat.clear();
    FBold = FItalic = FHoriz = -1;
    FFontSize = 0;
    FFontColor = FFillColor = -1;
}

// Copies the base format, lays the requested changes over the copy, and returns the index of an
// equal format or of a newly added one. The base itself is not altered, as other cells may use it.
int TXLSCmdFormat::Apply() {
    TXc12XFs& xfs = FStyles.XFs();
    if (FBase < 0 || FBase >= xfs.Count() || !xfs.GetItems(FBase))
        throw Exception(QStringLiteral("Cell format index %1 out of range").arg(FBase));
    TXc12XF candidate;
    candidate.Assign(*xfs.GetItems(FBase));
    if (!FNumberFormat.isEmpty()) {
        TXc12NumberFormats& formats = FStyles.NumFmts();
        TXc12NumberFormat* found = nullptr;
        for (int i = 0; i < formats.Count() && !found; ++i)
            if (TXc12NumberFormat* f = formats.GetItems(i); f && f->GetFormatCode() == FNumberFormat)
                found = f;
        // Custom number formats start at 164, below which the built-in ones lie. With 40 formats
        // in the list the new one goes to 164, with 170 to 170.
        if (!found)
            found = formats.SetFormatAt(FNumberFormat, std::max(164, formats.Count()));
        candidate.SetNumberFormat(found);
    }
    if (FBold >= 0 || FItalic >= 0 || FFontSize > 0 || FFontColor >= 0) {
        TXc12Fonts& fonts = FStyles.Fonts();
        // Works on a copy of the base font, so attributes that were not requested stay as they are
        // and cells sharing that font do not change.
        auto font = std::make_unique<TXc12Font>();
        if (candidate.GetFont())
            font->Assign(*candidate.GetFont());
        uint8_t style = font->GetStyle();
        // 1 sets the bit and 0 clears it, while -1 leaves the base font's state.
        if (FBold >= 0)
            style = uint8_t(FBold ? style | xfsBold : style & ~xfsBold);
        if (FItalic >= 0)
            style = uint8_t(FItalic ? style | xfsItalic : style & ~xfsItalic);
        font->SetStyle(style);
        if (FFontSize > 0)
            font->SetSize(FFontSize);
        if (FFontColor >= 0) {
            TXc12Color color;
            // Adds full opacity to the RGB value: 0x336699 becomes 0xFF336699.
            MakeXc12ColorRGB(color, 0xFF000000u | uint32_t(FFontColor));
            font->SetColor(color);
        }
        TXc12Font* found = fonts.Find(*font);
        // If an equal font exists, the working copy is simply freed; otherwise the list takes
        // ownership of it.
        candidate.SetFont(found ? found : fonts.AddFont(std::move(font)));
    }
    if (FFillColor >= 0) {
        TXc12Fills& fills = FStyles.Fills();
        TXc12Fill fill;
        fill.SetPatternType(efpSolid);
        TXc12Color color;
        MakeXc12ColorRGB(color, 0xFF000000u | uint32_t(FFillColor));
        fill.SetFgColor(color);
        TXc12Fill* found = nullptr;
        for (int i = 0; i < fills.Count() && !found; ++i)
            if (TXc12Fill* f = fills.GetItems(i); f && f->Equal(fill))
                found = f;
        if (!found) {
            found = fills.Add();
            found->Assign(fill);
        }
        candidate.SetFill(found);
    }
    if (FHoriz >= 0)
        candidate.GetAlignment().SetHorizAlignment(uint8_t(FHoriz));
    // An edit that changes nothing also ends here, with the first equal format, whose index may be
    // lower than FBase.
    for (int i = 0; i < xfs.Count(); ++i)
        if (TXc12XF* x = xfs.GetItems(i); x && x->Equal(candidate))
            return i;
    auto added = std::make_unique<TXc12XF>();
    added->Assign(candidate);
    return xfs.AddXF(std::move(added));
}

void TXLSCmdFormat::Apply(TXLSFormattedObj& object) {
    // The index has to be set first, since ApplyXF takes no argument and relies on what the object
    // holds.
    object.SetXFIndex(Apply());
    object.ApplyXF();
}
