#pragma once
// Operations over parts of a worksheet: a rectangular range of cells (clear,
// copy, move, merge, style), the sheet's cell comments, its pictures, and a
// command that builds cell formats.
#include "spreadsheet/model/Xc12Manager.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <vector>

class TXLSWorksheet;
class TXLSFormattedObj;
struct TXLSCellCopy;

class TXLSRange {
public:
    explicit TXLSRange(TXLSWorksheet& sheet) : FSheet(sheet) {}
    // Positions the range; raises for an area outside the sheet.
    TXLSRange& Area(int col1, int row1, int col2, int row2);
    int Col1() const { return FArea.Col1; }
    int Row1() const { return FArea.Row1; }
    int Col2() const { return FArea.Col2; }
    int Row2() const { return FArea.Row2; }

    // Removes the cells and the merged areas inside the range.
    void Clear();
    // Copies values, styles and the merged areas inside the range to the
    // area whose top left cell is (col, row), on this sheet or another; the
    // cells there are replaced. A formula cell in the range raises before
    // anything changes (its references would need shifting).
    void CopyTo(int col, int row, TXLSWorksheet* dest = nullptr);
    // Like CopyTo on this sheet, and the cells of the range that the target
    // does not cover are removed; the range then stands at the target.
    void MoveTo(int col, int row);
    // Merges the range; raises when it overlaps a merged area.
    void Merge();
    // Removes every merged area that overlaps the range.
    void Unmerge();
    // Gives every cell of the range the style; empty positions get a blank
    // cell of that style (style 0 removes nothing).
    void SetXF(int xf);

private:
    void CheckTarget(int col, int row) const;
    void CheckNoFormulas(const std::vector<TXLSCellCopy>& copies, const char* verb) const;
    void Transfer(int col, int row, TXLSWorksheet& target, bool move);

    TXLSWorksheet& FSheet;
    TXLSCellArea FArea = MakeCellArea(0, 0, 0, 0);
};

struct TXLSComment {
    int Col = 0, Row = 0;
    QString Author;
    QString Text;
};

// The cell comments (notes) of a sheet, one per cell, over the model sheet's
// comments: what is added here is written with the workbook.
class TXLSComments {
public:
    explicit TXLSComments(TXc12Comments& comments) : FComments(comments) {}
    int Count() const { return FComments.Count(); }
    TXLSComment Items(int index) const;
    // A comment at a cell that has one replaces its text and author.
    TXLSComment Add(int col, int row, const QString& text, const QString& author = QString());
    // The comment of a cell; Col -1 when the cell has none.
    TXLSComment Find(int col, int row) const;
    // The position of a cell's comment in the list, -1 when it has none.
    int IndexOf(int col, int row) const;
    void Delete(int index);
    void Clear() { FComments.Clear(); }

private:
    TXc12Comments& FComments;
};

// A picture and where it sits: its top left corner in a cell, with offsets in
// EMUs (914400 to the inch), and its size.
struct TXLSPicture {
    QByteArray Data;
    int Col = 0, Row = 0;
    qint64 ColOffset = 0, RowOffset = 0;
    // The size in pixels at 96 per inch; 0 takes the image's own size.
    int Width = 0, Height = 0;
    // Placed over a cell range: its bottom right corner in a cell, with
    // offsets in EMUs; the picture moves with the cells, and with
    // SizeWithCells it is sized with them too.
    bool TwoCell = false;
    bool SizeWithCells = false;
    int Col2 = 0, Row2 = 0;
    qint64 Col2Offset = 0, Row2Offset = 0;
};

// Builds a cell format from the default one (or another) and finds or adds
// it in the style sheet.
class TXLSCmdFormat {
public:
    explicit TXLSCmdFormat(TXc12DataStyleSheet& styles) : FStyles(styles) {}
    // Starts again from the cell format at index (0 the default).
    void BeginEdit(int xf = 0);
    void Reset() { BeginEdit(0); }
    void SetNumberFormat(const QString& code) { FNumberFormat = code; }
    void SetBold(bool on) { FBold = on ? 1 : 0; }
    void SetItalic(bool on) { FItalic = on ? 1 : 0; }
    void SetFontSize(double points) { FFontSize = points; }
    // Colours as 0xRRGGBB.
    void SetFontColor(uint32_t rgb) { FFontColor = qint64(rgb); }
    void SetFillColor(uint32_t rgb) { FFillColor = qint64(rgb); }
    void SetHorizAlignment(uint8_t value) { FHoriz = value; }
    // The index of a cell format with what was set: an equal one that
    // exists, or a new one.
    int Apply();
    // Gives the object that style.
    void Apply(TXLSFormattedObj& object);

private:
    TXc12DataStyleSheet& FStyles;
    int FBase = 0;
    QString FNumberFormat;
    int FBold = -1, FItalic = -1, FHoriz = -1;
    double FFontSize = 0;
    qint64 FFontColor = -1, FFillColor = -1;
};
