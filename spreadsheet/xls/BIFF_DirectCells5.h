#pragma once
// Worksheet cells made into BIFF8 cell records as they come, with the shared
// strings those records name. A writer that has every cell of its new sheets
// before the workbook is written hands them to the workbook writer
// (TBIFF5::SetDirectCells), which writes them in place of the cell store.
#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QString>
#include <QStringView>

#include <cstdint>
#include <memory>
#include <vector>

// Cell records of one row after another. RK numbers or blanks in consecutive
// columns of a row: a run of two or more is one MULRK or MULBLANK record, a
// single cell its own RK or BLANK.
class TBiffCellRecords {
public:
    explicit TBiffCellRecords(QByteArray& out) : FOut(out) {}
    // A record of its own for one cell: header, row, column and XF; the value follows.
    void Record(uint16_t id, int length, int row, int col, int xf);
    void Blank(int row, int col, int xf) { AddToRun(rkBlank, row, col, xf); }
    void Number(int row, int col, int xf, double v);
    void BoolErr(int row, int col, int xf, uint8_t v, uint8_t isError);
    void LabelSst(int row, int col, int xf, uint32_t index);
    // Ends a pending run: due before the records are read or a row ends.
    void Flush();

private:
    enum TRunKind { rkNone, rkNumber, rkBlank };
    void AddToRun(TRunKind kind, int row, int col, int xf);
    QByteArray& FOut;
    TRunKind FRunKind = rkNone;
    int FRunRow = 0, FRunFirst = 0, FRunLast = 0, FRunCount = 0;
    QByteArray FRunCells;  // per cell: xf, then the RK value for numbers
};

// One row with cells: its number, first and last column, and where its cell
// records lie in the sheet's records.
struct TBiffCellRow {
    int Row = 0, First = 0, Last = 0;
    qsizetype At = 0, Size = 0;
};

// The rows of one sheet, in row order, and their cell records one after the other.
struct TBiffSheetCells {
    std::vector<TBiffCellRow> Rows;
    QByteArray Records;
    uint32_t Texts = 0;  // text cells: uses of shared strings
};

// The shared strings of a file in the order they were added, their UTF-16
// code units one after the other, with an index by text built on first need.
class TBiffSharedStrings {
public:
    // The index of the text, added when new; one more use. The hash, when
    // given, is the text's Hash().
    int Add(QStringView text);
    int Add(QStringView text, size_t hash);
    static size_t Hash(QStringView text) { return qHash(text, 0); }
    // A text known to be new (its index built on first need); one more use.
    int Append(QStringView text);
    // One more use of a string added before.
    void Use() { ++FUses; }
    // Uses given back (cells dropped).
    void Unuse(uint32_t count) { FUses -= count; }
    // The index of an equal text added before; 0 when there is none.
    int IndexOf(QStringView text);
    bool Indexed() const { return !FSlots.empty(); }
    int Count() const { return int(FStarts.size()) - 1; }
    uint32_t Uses() const { return FUses; }
    QStringView Text(int index) const {
        const qsizetype at = FStarts[size_t(index)];
        return QStringView(FUnits.data() + at, FStarts[size_t(index) + 1] - at);
    }

private:
    // The index of the text, -1 when not there; Slot the place it would take.
    int Find(QStringView text, size_t hash, size_t& slot) const;
    int Push(QStringView text, size_t hash);
    void Place(int index);
    void Index(size_t places);
    std::vector<char16_t> FUnits;
    std::vector<qsizetype> FStarts{0};
    std::vector<size_t> FHashes;
    std::vector<int> FSlots;  // 1 + index of a text, 0 for none; a power of two long
    uint32_t FUses = 0;
};

// The UTF-16 code units of UTF-8 text as QString::fromUtf8 gives them, into
// a reused buffer (which may be longer); returns their count.
qsizetype BiffUtf8ToUtf16(QByteArrayView text, std::vector<char16_t>& units);

// Builds the rows of one sheet. Rows come in rising order (a cell of a later
// row ends the row before), the cells of a row in rising columns; the cell
// format is the workbook's first cell format.
class TBiffRowBuilder {
public:
    TBiffRowBuilder(TBiffSheetCells& sheet, TBiffSharedStrings& strings)
        : FSheet(sheet), FStrings(strings), FOut(sheet.Records) {}
    // Rows and columns beyond the format's grid raise, as do cells out of order.
    void Number(int row, int col, double v);
    void Text(int row, int col, QStringView text);
    // A text with its TBiffSharedStrings::Hash.
    void Text(int row, int col, QStringView text, size_t hash);
    // A text given as UTF-8.
    void TextUtf8(int row, int col, QByteArrayView text);
    // Ends the row of the cells given since the last end; a row without cells is not kept.
    void EndRow();

private:
    void Place(int row, int col);
    TBiffSheetCells& FSheet;
    TBiffSharedStrings& FStrings;
    TBiffCellRecords FOut;
    bool FInRow = false;
    TBiffCellRow FRow;
    std::vector<char16_t> FUnits;  // a UTF-8 text decoded
};

// What the workbook writer takes: the cells of some sheets by worksheet
// index (an empty place: that sheet's cells come from the cell store), and
// the shared strings their records name.
struct TBiffDirectCells {
    std::vector<std::unique_ptr<TBiffSheetCells>> Sheets;
    TBiffSharedStrings Strings;
};
