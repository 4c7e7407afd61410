/*
 * Keeps lists of cell rectangles in step with edits to a sheet. The base class adds, finds, parses
 * and cuts rectangles, and the two list classes build their range operations on its Intersect,
 * SplitArea, ClipArea and TryExtend. TCellAreas cuts and regrows areas freely, while
 * TSolidCellAreas works with whole areas and raises or refuses when one would have to be broken
 * up. Loops that delete by index run from the end, so a deletion does not shift the entries still
 * to be visited.
 */
#include "spreadsheet/model/CellAreas.h"

#include <QStringList>
#include <algorithm>

namespace {

[[noreturn]] void RaiseMergedPart() { RaiseXc12(QStringLiteral("Can not change part of a merged cell")); }

}  // namespace

QString TCellArea::GetAsText() const {
    if (Col1() == Col2() && Row1() == Row2())
        return ColRowToRefStr(Col1(), Row1());
    return ColRowsToRefStr(Col1(), Row1(), Col2(), Row2());
}

// The list keeps ownership of the returned area. A bad index raises instead of returning null.
TCellArea* TBaseCellAreas::GetItems(int index) const {
    if (index < 0 || index >= Count())
        RaiseXc12(QStringLiteral("Index out of range"));
    return FItems[static_cast<size_t>(index)].get();
}

void TBaseCellAreas::Delete(int index) {
    // Called only for its range check, so that erase below never gets an invalid iterator.
    GetItems(index);
    FItems.erase(FItems.begin() + index);
}

TCellArea* TBaseCellAreas::Append(std::unique_ptr<TCellArea> area) {
    FItems.push_back(std::move(area));
    return FItems.back().get();
}

TCellArea* TBaseCellAreas::Add() { return Append(CreateArea()); }

TCellArea* TBaseCellAreas::AddArea(int c1, int r1, int c2, int r2) {
    // The check comes before Add, so a rejected rectangle leaves no half-built area in the list.
    // Reversed corners are rejected too, which is why AddFromText sorts them first.
    if (c1 < 0 || r1 < 0 || c2 < c1 || r2 < r1 || c2 > XLSMaxCol || r2 > XLSMaxRow)
        RaiseXc12(
            QStringLiteral("Cell area out of range: columns %1 to %2, rows %3 to %4").arg(c1).arg(c2).arg(r1).arg(r2));
    TCellArea* a = Add();
    a->Assign(c1, r1, c2, r2);
    return a;
}

// Returns null when the text can't be parsed, but still raises through AddArea when it parses to a
// place outside the sheet.
TCellArea* TBaseCellAreas::AddFromText(const QString& text) {
    int c1 = 0, r1 = 0, c2 = 0, r2 = 0;
    if (text.indexOf(u':') >= 1) {
        if (!AreaStrToColRows(text, c1, r1, c2, r2))
            return nullptr;
    } else {
        if (!RefStrToColRow(text, c1, r1))
            return nullptr;
        c2 = c1;
        r2 = r1;
    }
    // Corners may be given in any order: columns 3 and 1 become 1 to 3, and rows are sorted
    // separately in the same way.
    if (c2 < c1)
        std::swap(c1, c2);
    if (r2 < r1)
        std::swap(r1, r2);
    return AddArea(c1, r1, c2, r2);
}

// Replaces the whole list. Pieces that can't be parsed are skipped silently because the null
// result is ignored, and repeated spaces produce no empty pieces.
void TBaseCellAreas::SetAsText(const QString& text) {
    Clear();
    const QStringList parts = text.split(u' ', Qt::SkipEmptyParts);
    for (const QString& p : parts)
        AddFromText(p);
}

QString TBaseCellAreas::GetAsText() const {
    QStringList parts;
    for (const auto& a : FItems)
        parts << a->GetAsText();
    return parts.join(u' ');
}

int TBaseCellAreas::IndexOfArea(int c1, int r1, int c2, int r2) const {
    for (int i = 0; i < Count(); ++i)
        if (FItems[static_cast<size_t>(i)]->Equals(c1, r1, c2, r2))
            return i;
    return -1;
}

int TBaseCellAreas::IndexOfCell(int col, int row) const {
    for (int i = 0; i < Count(); ++i)
        if (FItems[static_cast<size_t>(i)]->Contains(col, row))
            return i;
    return -1;
}

bool TBaseCellAreas::IntersectsAny(int c1, int r1, int c2, int r2) const {
    TXLSCellArea out;
    for (const auto& a : FItems)
        if (Intersect(a->GetRec(), MakeCellArea(c1, r1, c2, r2), out))
            return true;
    return false;
}

// Takes the larger start and the smaller end on each axis. Columns 0-5 and 3-8 give 3-5, while 0-2
// and 3-8 give 3-2, which is reversed and so means no overlap. The rectangle in out is meaningful
// only when the result is true.
bool TBaseCellAreas::Intersect(const TXLSCellArea& a, const TXLSCellArea& b, TXLSCellArea& out) {
    out.Col1 = std::max(a.Col1, b.Col1);
    out.Row1 = std::max(a.Row1, b.Row1);
    out.Col2 = std::min(a.Col2, b.Col2);
    out.Row2 = std::min(a.Row2, b.Row2);
    return out.Col1 <= out.Col2 && out.Row1 <= out.Row2;
}

// Returns what is left of an area outside the cut, without changing the list. The strips above and
// below take the full width, and the side strips only the shared rows, so the pieces never
// overlap. Cutting cell (2,2) from columns 0-4, rows 0-4 gives rows 0-1, rows 3-4, and columns 0-1
// and 3-4 of row 2. A fully covered area gives an empty result.
std::vector<TXLSCellArea> TBaseCellAreas::SplitArea(int index, const TXLSCellArea& cut) const {
    const TXLSCellArea a = GetItems(index)->GetRec();
    std::vector<TXLSCellArea> parts;
    TXLSCellArea in;
    if (!Intersect(a, cut, in)) {
        parts.push_back(a);
        return parts;
    }
    if (a.Row1 < in.Row1)
        parts.push_back(MakeCellArea(a.Col1, a.Row1, a.Col2, in.Row1 - 1));
    if (a.Row2 > in.Row2)
        parts.push_back(MakeCellArea(a.Col1, in.Row2 + 1, a.Col2, a.Row2));
    if (a.Col1 < in.Col1)
        parts.push_back(MakeCellArea(a.Col1, in.Row1, in.Col1 - 1, in.Row2));
    if (a.Col2 > in.Col2)
        parts.push_back(MakeCellArea(in.Col2 + 1, in.Row1, a.Col2, in.Row2));
    return parts;
}

bool TBaseCellAreas::ClipArea(int& c1, int& r1, int& c2, int& r2) {
    // A rectangle wholly off the sheet is refused with its values untouched. Otherwise it is
    // trimmed in place, so columns -2 to 3 become 0 to 3.
    if (c1 > XLSMaxCol || r1 > XLSMaxRow || c2 < 0 || r2 < 0)
        return false;
    c1 = std::clamp(c1, 0, XLSMaxCol);
    c2 = std::clamp(c2, 0, XLSMaxCol);
    r1 = std::clamp(r1, 0, XLSMaxRow);
    r2 = std::clamp(r2, 0, XLSMaxRow);
    return true;
}

bool TBaseCellAreas::TryExtend(int c1, int r1, int c2, int r2) {
    // Every area is tested for full cover before any is grown, so a rectangle already covered
    // changes nothing.
    for (auto& a : FItems)
        if (a->Col1() <= c1 && a->Col2() >= c2 && a->Row1() <= r1 && a->Row2() >= r2)
            return true;
    for (auto& a : FItems) {
        // With equal columns, touching is enough to join. Rows 0-4 absorb rows 5-9 because 5 <= 4
        // + 1, but a rectangle starting at row 6 leaves a gap and doesn't join. Only the first
        // match grows.
        if (a->Col1() == c1 && a->Col2() == c2 && r1 <= a->Row2() + 1 && r2 >= a->Row1() - 1) {
            a->SetRow1(std::min(a->Row1(), r1));
            a->SetRow2(std::max(a->Row2(), r2));
            return true;
        }
        if (a->Row1() == r1 && a->Row2() == r2 && c1 <= a->Col2() + 1 && c2 >= a->Col1() - 1) {
            a->SetCol1(std::min(a->Col1(), c1));
            a->SetCol2(std::max(a->Col2(), c2));
            return true;
        }
    }
    return false;
}

// ---- overlapping areas

void TCellAreas::DeleteAreas(int c1, int r1, int c2, int r2) {
    const TXLSCellArea cut = MakeCellArea(c1, r1, c2, r2);
    const int n = Count();
    // Pieces are collected apart from the surviving areas and appended once the list has been
    // rebuilt, so the loop never meets its own output. Cut areas therefore end up behind the
    // untouched ones.
    std::vector<std::unique_ptr<TCellArea>> kept;
    std::vector<TXLSCellArea> added;
    for (int i = 0; i < n; ++i) {
        TXLSCellArea in;
        if (Intersect(FItems[static_cast<size_t>(i)]->GetRec(), cut, in)) {
            for (const auto& p : SplitArea(i, cut))
                added.push_back(p);
        } else {
            kept.push_back(std::move(FItems[static_cast<size_t>(i)]));
        }
    }
    FItems = std::move(kept);
    for (const auto& p : added)
        AddAreaRec(p);
}

void TCellAreas::CopyAreas(int c1, int r1, int c2, int r2, int dcol, int drow) {
    const TXLSCellArea range = MakeCellArea(c1, r1, c2, r2);
    // The overlaps are copied out first because DeleteAreas rebuilds FItems, and because a fresh
    // copy must not become a source itself.
    std::vector<TXLSCellArea> sources;
    for (const auto& a : FItems) {
        TXLSCellArea in;
        if (Intersect(a->GetRec(), range, in))
            sources.push_back(in);
    }
    for (const auto& s : sources) {
        int nc1 = s.Col1 + dcol, nr1 = s.Row1 + drow, nc2 = s.Col2 + dcol, nr2 = s.Row2 + drow;
        if (!ClipArea(nc1, nr1, nc2, nr2))
            continue;
        if (TryExtend(nc1, nr1, nc2, nr2))
            continue;
        // Clears the target so that the copy replaces what was there instead of lying over it.
        DeleteAreas(nc1, nr1, nc2, nr2);
        AddArea(nc1, nr1, nc2, nr2);
    }
}

// Trims the list to the given rectangle: each area shrinks to its overlap and those outside are
// deleted. Returns the last remaining area, or null when none is left.
TCellArea* TCellAreas::CombineArea(int c1, int r1, int c2, int r2) {
    const TXLSCellArea with = MakeCellArea(c1, r1, c2, r2);
    for (int i = Count() - 1; i >= 0; --i) {
        TXLSCellArea in;
        if (Intersect(FItems[static_cast<size_t>(i)]->GetRec(), with, in))
            FItems[static_cast<size_t>(i)]->SetRec(in);
        else
            Delete(i);
    }
    return Last();
}

void TCellAreas::Move(int dcol, int drow) {
    for (int i = Count() - 1; i >= 0; --i) {
        TCellArea* a = FItems[static_cast<size_t>(i)].get();
        int nc1 = a->Col1() + dcol, nr1 = a->Row1() + drow, nc2 = a->Col2() + dcol, nr2 = a->Row2() + drow;
        // Clipping loses cells for good: columns 0-3 moved by -2 become 0-1, and moving them back
        // by 2 gives 2-3.
        if (ClipArea(nc1, nr1, nc2, nr2))
            a->Assign(nc1, nr1, nc2, nr2);
        else
            Delete(i);
    }
}

void TCellAreas::MoveAreas(int c1, int r1, int c2, int r2, int dcol, int drow) {
    const TXLSCellArea range = MakeCellArea(c1, r1, c2, r2);
    std::vector<TXLSCellArea> moved;
    for (int i = Count() - 1; i >= 0; --i) {
        TXLSCellArea in;
        if (!Intersect(FItems[static_cast<size_t>(i)]->GetRec(), range, in))
            continue;
        // The pieces that stay behind are appended past i, so index i still names the same area
        // for Delete and the backward loop doesn't visit them.
        for (const auto& p : SplitArea(i, range))
            AddAreaRec(p);
        Delete(i);
        moved.push_back(in);
    }
    // A moved part is kept even when it was the list's only area.
    for (const auto& m : moved) {
        int nc1 = m.Col1 + dcol, nr1 = m.Row1 + drow, nc2 = m.Col2 + dcol, nr2 = m.Row2 + drow;
        if (!ClipArea(nc1, nr1, nc2, nr2) || TryExtend(nc1, nr1, nc2, nr2))
            continue;
        DeleteAreas(nc1, nr1, nc2, nr2);
        AddArea(nc1, nr1, nc2, nr2);
    }
}

// ---- non-overlapping areas

void TSolidCellAreas::DeleteAreas(int c1, int r1, int c2, int r2) {
    const TXLSCellArea cut = MakeCellArea(c1, r1, c2, r2);
    for (int i = Count() - 1; i >= 0; --i) {
        TCellArea* a = FItems[static_cast<size_t>(i)].get();
        TXLSCellArea in;
        if (!Intersect(a->GetRec(), cut, in))
            continue;
        // Must come before the split, since a fully covered area yields no pieces and would raise
        // below.
        if (a->InsideOf(c1, r1, c2, r2)) {
            Delete(i);
            continue;
        }
        const auto parts = SplitArea(i, cut);
        // Exactly one rectangle must remain. Cutting rows 3-4 from rows 0-4 over the full width
        // leaves rows 0-2, but cutting off a corner leaves two pieces and raises.
        if (parts.size() != 1)
            RaiseMergedPart();
        a->SetRec(parts[0]);
    }
}

void TSolidCellAreas::CopyAreas(int c1, int r1, int c2, int r2, int dcol, int drow) {
    FRefused = false;
    if (dcol == 0 && drow == 0)
        return;
    std::vector<TXLSCellArea> copies;
    for (const auto& a : FItems) {
        // Only areas wholly inside the range are copied, and below a copy that would cross the
        // sheet edge is skipped, not clipped.
        if (!a->InsideOf(c1, r1, c2, r2))
            continue;
        int nc1 = a->Col1() + dcol, nr1 = a->Row1() + drow, nc2 = a->Col2() + dcol, nr2 = a->Row2() + drow;
        if (nc1 < 0 || nr1 < 0 || nc2 > XLSMaxCol || nr2 > XLSMaxRow)
            continue;
        copies.push_back(MakeCellArea(nc1, nr1, nc2, nr2));
    }
    // All copies are tested before any is added, so a refusal leaves the list unchanged. Sources
    // count as obstacles too: columns 0-1 copied one column right would cover 1-2 and is refused.
    for (const auto& c : copies)
        if (IntersectsAny(c.Col1, c.Row1, c.Col2, c.Row2)) {
            FRefused = true;
            return;
        }
    for (const auto& c : copies)
        AddAreaRec(c);
}

// Replaces the areas that overlap the given rectangle with one area, the bounding box of them all.
// Columns 0-2 combined with an area on columns 2-5 become 0-5.
TCellArea* TSolidCellAreas::CombineArea(int c1, int r1, int c2, int r2) {
    TXLSCellArea all = MakeCellArea(c1, r1, c2, r2);
    for (int i = Count() - 1; i >= 0; --i) {
        const TXLSCellArea a = FItems[static_cast<size_t>(i)]->GetRec();
        TXLSCellArea in;
        if (!Intersect(a, MakeCellArea(c1, r1, c2, r2), in))
            continue;
        all.Col1 = std::min(all.Col1, a.Col1);
        all.Row1 = std::min(all.Row1, a.Row1);
        all.Col2 = std::max(all.Col2, a.Col2);
        all.Row2 = std::max(all.Row2, a.Row2);
        Delete(i);
    }
    return AddAreaRec(all);
}

// Raises on every call, whatever the offsets.
void TSolidCellAreas::Move(int, int) { RaiseXc12(QStringLiteral("TSolidCellAreas.Move not implemented")); }

void TSolidCellAreas::MoveAreas(int c1, int r1, int c2, int r2, int dcol, int drow) {
    // Runs before the loop that changes the list, so a raise here leaves every area as it was.
    for (const auto& a : FItems)
        if (a->ContainsStrictly(c1, r1) || a->ContainsStrictly(c2, r1) || a->ContainsStrictly(c1, r2) ||
            a->ContainsStrictly(c2, r2))
            RaiseMergedPart();
    for (int i = Count() - 1; i >= 0; --i) {
        TCellArea* a = FItems[static_cast<size_t>(i)].get();
        int nc1 = a->Col1(), nr1 = a->Row1(), nc2 = a->Col2(), nr2 = a->Row2();
        if (nc1 >= c1 && nc1 <= c2)
            nc1 += dcol;
        if (nr1 >= r1 && nr1 <= r2)
            nr1 += drow;
        if ((a->Col2() >= c1 && a->Col2() <= c2) || (a->Col2() == c1 + dcol && a->Col2() <= c2))
            nc2 += dcol;
        if ((a->Row2() >= r1 && a->Row2() <= r2) || (a->Row2() == r1 + drow && a->Row2() <= r2))
            nr2 += drow;
        // An area whose edges have crossed, or that now lies wholly off the sheet, is dropped. One
        // partly outside is clipped.
        if (nc2 < nc1 || nr2 < nr1 || !ClipArea(nc1, nr1, nc2, nr2))
            Delete(i);
        else
            a->Assign(nc1, nr1, nc2, nr2);
    }
}

// The reference is parsed before it is stored, so a failure raises and adds nothing. Returns the
// index of the new entry.
int TCellRefs::AddFromText(const QString& text) {
    auto ref = std::make_unique<TCellRef>();
    if (!ref->SetAsText(text))
        RaiseXc12(QStringLiteral("Invalid cell reference \"%1\"").arg(text));
    FItems.push_back(std::move(ref));
    return Count() - 1;
}

TCellRef* TCellRefs::GetItems(int index) const {
    if (index < 0 || index >= Count())
        RaiseXc12(QStringLiteral("Index out of range"));
    return FItems[static_cast<size_t>(index)].get();
}
