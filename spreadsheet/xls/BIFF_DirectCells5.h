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
#include <utility>
#include <vector>

// Bytes that grow at their end with few checks (the cell records' hot path).
class TBiffBytes {
public:
    TBiffBytes() = default;
    TBiffBytes(TBiffBytes&& other) noexcept { *this = std::move(other); }
    TBiffBytes& operator=(TBiffBytes&& other) noexcept;
    TBiffBytes(const TBiffBytes&) = delete;
    TBiffBytes& operator=(const TBiffBytes&) = delete;
    ~TBiffBytes();
    qsizetype size() const { return FSize; }
    const char* constData() const { return FData; }
    char* data() { return FData; }
    // Room for n (at least 1) more bytes at the end: where they start.
    char* Grow(qsizetype n) {
        if (FCapacity - FSize < n)
            Reserve(FSize + n);
        char* const p = FData + FSize;
        FSize += n;
        return p;
    }
    void append(const char* bytes, qsizetype n);
    // Bytes beyond the size held before are to be filled in.
    void resize(qsizetype size) {
        if (size > FCapacity)
            Reserve(size);
        FSize = size;
    }
    void clear() { FSize = 0; }

private:
    void Reserve(qsizetype size);
    char* FData = nullptr;
    qsizetype FSize = 0, FCapacity = 0;
};

// Cell records of one row after another, into a TBiffBytes or QByteArray.
// RK numbers or blanks in consecutive columns of a row: a run of two or more
// is one MULRK or MULBLANK record, a single cell its own RK or BLANK.
template <typename Buffer>
class TBiffCellRecordsOf {
public:
    explicit TBiffCellRecordsOf(Buffer& out) : FOut(out) {}
    // A record of its own for one cell: header, row, column and XF; the value follows.
    void Record(uint16_t id, int length, int row, int col, int xf);
    void Blank(int row, int col, int xf) { AddToRun(rkBlank, row, col, xf); }
    void Number(int row, int col, int xf, double v);
    // A number in its RK form (EncodeRK), and one that has none.
    void Rk(int row, int col, int xf, uint32_t rk);
    void Float(int row, int col, int xf, double v);
    void BoolErr(int row, int col, int xf, uint8_t v, uint8_t isError);
    void LabelSst(int row, int col, int xf, uint32_t index);
    // Ends a pending run: due before the records are read or a row ends.
    void Flush();

private:
    enum TRunKind { rkNone, rkNumber, rkBlank };
    void AddToRun(TRunKind kind, int row, int col, int xf);
    Buffer& FOut;
    TRunKind FRunKind = rkNone;
    int FRunRow = 0, FRunFirst = 0, FRunLast = 0, FRunCount = 0;
    TBiffBytes FRunCells;  // per cell: xf, then the RK value for numbers
};
using TBiffCellRecords = TBiffCellRecordsOf<TBiffBytes>;

// One row with cells: its number, first and last column, and where its cell
// records lie in the sheet's records.
struct TBiffCellRow {
    int Row = 0, First = 0, Last = 0;
    qsizetype At = 0, Size = 0;
};

// The rows of one sheet, in row order, and their cell records one after the other.
struct TBiffSheetCells {
    std::vector<TBiffCellRow> Rows;
    TBiffBytes Records;
    uint32_t Texts = 0;  // text cells: uses of shared strings
};

// A text in its BIFF8 form: one byte a character when every character is
// Latin-1 (the compressed form), else its UTF-16LE code units. Equal texts
// have equal forms.
// Appends the form of the text; returns whether it is wide (UTF-16).
bool AppendBiffForm(QStringView text, TBiffBytes& out);
// The same for UTF-8 text, decoded as QString::fromUtf8 decodes it, but a
// leading byte order mark stays a character (as the readers keep it).
bool AppendBiffFormUtf8(QByteArrayView text, TBiffBytes& out);

// The shared strings of a file in the order they were added, each in its
// BIFF8 form, one after the other, with an index by form built on first need.
class TBiffSharedStrings {
public:
    // The index of the text, added when new; one more use.
    int Add(QStringView text);
    // The same for a text in its form, with its Hash.
    int Add(const char* bytes, qsizetype size, bool wide, size_t hash);
    static size_t Hash(const char* bytes, qsizetype size, bool wide);
    // A text known to be new (its index built on first need); one more use.
    int Append(QStringView text);
    // A text with formatting runs, each its first character in the low 16
    // bits and its file font in the high ones; never merged with an equal
    // text. One more use.
    int AppendRich(QStringView text, std::vector<uint32_t> runs);
    // The runs of a string; none for a plain one.
    const std::vector<uint32_t>* Runs(int index) const;
    // One more use of a string added before.
    void Use() { ++FUses; }
    // Uses given back (cells dropped).
    void Unuse(uint32_t count) { FUses -= count; }
    // The index of an equal text added before; 0 when there is none.
    int IndexOf(QStringView text);
    bool Indexed() const { return !FSlots.empty(); }
    int Count() const { return int(FWide.size()); }
    uint32_t Uses() const { return FUses; }
    // A string's form: whether it is wide, its bytes and their count.
    bool Wide(int index) const { return (FWide[size_t(index)] & 1) != 0; }
    const char* Bytes(int index) const { return FBytes.size() == 0 ? "" : FBytes.constData() + FStarts[size_t(index)]; }
    qsizetype ByteSize(int index) const { return FStarts[size_t(index) + 1] - FStarts[size_t(index)]; }
    // The bytes of all forms.
    qsizetype FormBytes() const { return FBytes.size(); }

private:
    // 1 + the index of a text (0 for none) and the low half of its hash.
    struct TSlot {
        uint32_t Index = 0;
        uint32_t Hash = 0;
    };
    // The index of the text, -1 when not there; Slot the place it would take.
    int Find(const char* bytes, qsizetype size, bool wide, size_t hash, size_t& slot) const;
    int Push(const char* bytes, qsizetype size, bool wide, size_t hash);
    void Place(int index);
    void Index(size_t places);
    // The form of a text into FForm; whether it is wide.
    bool Form(QStringView text);
    TBiffBytes FBytes;
    std::vector<qsizetype> FStarts{0};
    std::vector<uint8_t> FWide;                                // bit 0: UTF-16; bit 1: rich (kept out of the index)
    std::vector<std::pair<int, std::vector<uint32_t>>> FRuns;  // by rising index
    std::vector<size_t> FHashes;
    std::vector<TSlot> FSlots;  // a power of two long
    TBiffBytes FForm;
    uint32_t FUses = 0;
};

// The cell records of one row made ahead, on any thread, before its row
// number and the indexes of its shared strings are known: row 0 in every
// record and index 0 in every LABELSST record (TBiffRowBuilder::MadeRow
// puts them in). The row's bytes: its first and last column (16 bits each,
// 0xFFFF and 0 for a row without cells), the byte count of its records and
// the count of its texts (32 bits each), the records, then per text where its
// index lies in the records and its form's byte count (32 bits each),
// whether it is wide (8 bits), its TBiffSharedStrings::Hash and its form.
class TBiffRowMaker {
public:
    TBiffRowMaker() : FCells(FRecords) {}
    TBiffRowMaker(const TBiffRowMaker&) = delete;
    TBiffRowMaker& operator=(const TBiffRowMaker&) = delete;
    // Cells in rising columns.
    void Number(int col, double v);
    void TextUtf8(int col, QByteArrayView text);
    // Appends the row to out and starts the next one.
    void End(std::vector<char>& out);
    // Drops the cells given since the last end.
    void Clear();

private:
    void Cell(int col);
    TBiffBytes FRecords;
    TBiffCellRecords FCells;
    TBiffBytes FTexts;
    int FFirst = -1, FLast = -1;
    uint32_t FTextCount = 0;
};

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
    // A text in its BIFF8 form (AppendBiffForm), with its TBiffSharedStrings::Hash.
    void TextForm(int row, int col, const char* bytes, qsizetype size, bool wide, size_t hash);
    // A text given as UTF-8.
    void TextUtf8(int row, int col, QByteArrayView text);
    // The cells of a row that TBiffRowMaker made, at data; returns the end of its bytes.
    const char* MadeRow(int row, const char* data);
    // Ends the row of the cells given since the last end; a row without cells is not kept.
    void EndRow();

private:
    void Place(int row, int col);
    TBiffSheetCells& FSheet;
    TBiffSharedStrings& FStrings;
    TBiffCellRecords FOut;
    bool FInRow = false;
    TBiffCellRow FRow;
    TBiffBytes FForm;  // a UTF-8 text in its form
};

// What the workbook writer takes: the cells of some sheets by worksheet
// index (an empty place: that sheet's cells come from the cell store), and
// the shared strings their records name.
struct TBiffDirectCells {
    std::vector<std::unique_ptr<TBiffSheetCells>> Sheets;
    TBiffSharedStrings Strings;
};
