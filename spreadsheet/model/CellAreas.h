/*
 * Declares rectangles with inclusive edges and the lists that own them. The shared list class
 * holds storage, search, text conversion and geometry, and its two subclasses decide what
 * deleting, copying, combining or moving a range means. Pointers handed out belong to the list and
 * die with their entry, so they must not be kept across calls that may delete areas.
 */
#pragma once
// Rectangular cell areas and lists of them: sqref lists (areas may overlap),
// merged cells (areas never overlap) and single cell references.
#include "spreadsheet/package/Xc12Utils5.h"

#include <QString>
#include <memory>
#include <vector>

// Everything that isn't virtual here works through the coordinate accessors, so a subclass only
// has to supply storage to get the tests, the record conversion and the text form.
class TCellArea {
public:
    virtual ~TCellArea() = default;
    virtual int Col1() const = 0;
    virtual int Row1() const = 0;
    virtual int Col2() const = 0;
    virtual int Row2() const = 0;
    virtual void SetCol1(int v) = 0;
    virtual void SetRow1(int v) = 0;
    virtual void SetCol2(int v) = 0;
    virtual void SetRow2(int v) = 0;

    bool Equals(int c1, int r1, int c2, int r2) const {
        return Col1() == c1 && Row1() == r1 && Col2() == c2 && Row2() == r2;
    }
    // Border cells don't count. An area of columns 0-2 and rows 0-2 strictly contains only cell
    // (1,1), and one that is two cells wide or less contains none.
    bool ContainsStrictly(int col, int row) const {
        return Col1() < col && col < Col2() && Row1() < row && row < Row2();
    }
    bool Contains(int col, int row) const { return col >= Col1() && col <= Col2() && row >= Row1() && row <= Row2(); }
    // True when the whole area lies in the given rectangle; shared edges are allowed.
    bool InsideOf(int c1, int r1, int c2, int r2) const {
        return Col1() >= c1 && Col2() <= c2 && Row1() >= r1 && Row2() <= r2;
    }
    TXLSCellArea GetRec() const { return MakeCellArea(Col1(), Row1(), Col2(), Row2()); }
    void SetRec(const TXLSCellArea& a) { Assign(a.Col1, a.Row1, a.Col2, a.Row2); }
    // Sets the edges one by one without checking order or range, so callers must pass sorted
    // coordinates that fit the sheet.
    void Assign(int c1, int r1, int c2, int r2) {
        SetCol1(c1);
        SetRow1(r1);
        SetCol2(c2);
        SetRow2(r2);
    }
    void AssignCell(int col, int row) { Assign(col, row, col, row); }
    QString GetAsText() const;
};

class TCellAreaImpl : public TCellArea {
public:
    int Col1() const override { return FC1; }
    int Row1() const override { return FR1; }
    int Col2() const override { return FC2; }
    int Row2() const override { return FR2; }
    void SetCol1(int v) override { FC1 = v; }
    void SetRow1(int v) override { FR1 = v; }
    void SetCol2(int v) override { FC2 = v; }
    void SetRow2(int v) override { FR2 = v; }

private:
    // An area that was added but not yet assigned covers cell (0,0).
    int32_t FC1 = 0, FR1 = 0, FC2 = 0, FR2 = 0;
};

class TBaseCellAreas {
public:
    virtual ~TBaseCellAreas() = default;

    int Count() const { return static_cast<int>(FItems.size()); }
    TCellArea* GetItems(int index) const;
    // Gives null for an empty list, unlike GetItems, which raises.
    TCellArea* Last() const { return FItems.empty() ? nullptr : FItems.back().get(); }
    void Clear() { FItems.clear(); }
    void Delete(int index);

    // Appends an area with its initial coordinates; the caller is expected to assign them, as
    // AddCell and AddArea do.
    TCellArea* Add();
    TCellArea* AddCell(int col, int row) {
        TCellArea* area = Add();
        area->AssignCell(col, row);
        return area;
    }
    TCellArea* AddArea(int c1, int r1, int c2, int r2);
    TCellArea* AddAreaRec(const TXLSCellArea& a) { return AddArea(a.Col1, a.Row1, a.Col2, a.Row2); }
    TCellArea* AddFromText(const QString& text);
    void SetAsText(const QString& text);
    QString GetAsText() const;

    int IndexOfArea(int c1, int r1, int c2, int r2) const;
    int IndexOfCell(int col, int row) const;
    bool IntersectsAny(int c1, int r1, int c2, int r2) const;

    static bool Intersect(const TXLSCellArea& a, const TXLSCellArea& b, TXLSCellArea& out);
    std::vector<TXLSCellArea> SplitArea(int index, const TXLSCellArea& cut) const;
    static bool ClipArea(int& c1, int& r1, int& c2, int& r2);
    bool TryExtend(int c1, int r1, int c2, int r2);

    virtual void DeleteAreas(int c1, int r1, int c2, int r2) = 0;
    // The first four values are the source range and the last two the offset to the target, which
    // may be negative.
    virtual void CopyAreas(int c1, int r1, int c2, int r2, int dcol, int drow) = 0;
    virtual TCellArea* CombineArea(int c1, int r1, int c2, int r2) = 0;
    virtual void Move(int dcol, int drow) = 0;
    virtual void MoveAreas(int c1, int r1, int c2, int r2, int dcol, int drow) = 0;

protected:
    // Add obtains its objects here, so an override changes the area type for AddCell, AddArea and
    // AddFromText as well.
    virtual std::unique_ptr<TCellArea> CreateArea() { return std::make_unique<TCellAreaImpl>(); }
    TCellArea* Append(std::unique_ptr<TCellArea> area);
    // Areas are held by pointer so that their addresses stay the same when the vector grows or
    // earlier entries are erased.
    std::vector<std::unique_ptr<TCellArea>> FItems;
};

// Areas that may overlap (sqref lists).
class TCellAreas : public TBaseCellAreas {
public:
    void DeleteAreas(int c1, int r1, int c2, int r2) override;
    void CopyAreas(int c1, int r1, int c2, int r2, int dcol, int drow) override;
    TCellArea* CombineArea(int c1, int r1, int c2, int r2) override;
    void Move(int dcol, int drow) override;
    void MoveAreas(int c1, int r1, int c2, int r2, int dcol, int drow) override;
};

// Areas that never overlap (merged cells).
class TSolidCellAreas : public TBaseCellAreas {
public:
    void DeleteAreas(int c1, int r1, int c2, int r2) override;
    void CopyAreas(int c1, int r1, int c2, int r2, int dcol, int drow) override;
    TCellArea* CombineArea(int c1, int r1, int c2, int r2) override;
    void Move(int dcol, int drow) override;
    void MoveAreas(int c1, int r1, int c2, int r2, int dcol, int drow) override;
    // Tells about the latest CopyAreas call only, since each call resets the flag first. A refused
    // copy raises nothing, so callers have to ask here.
    bool CopyRefused() const { return FRefused; }

private:
    bool FRefused = false;
};

class TCellRef {
public:
    int Col = 0;
    int Row = 0;
    void Reset() { Col = Row = 0; }
    QString GetAsText() const { return ColRowToRefStr(Col, Row); }
    // Returns false when the text is no cell reference; TCellRefs::AddFromText turns that into an
    // exception.
    bool SetAsText(const QString& text) { return RefStrToColRow(text, Col, Row); }
};

// Owns its references in the order they were added; the index returned by AddFromText stays valid
// until Clear, as single entries can't be removed.
class TCellRefs {
public:
    int AddFromText(const QString& text);
    int Count() const { return static_cast<int>(FItems.size()); }
    TCellRef* GetItems(int index) const;
    void Clear() { FItems.clear(); }

private:
    std::vector<std::unique_ptr<TCellRef>> FItems;
};
