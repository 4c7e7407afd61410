/*
 * Turns worksheet cells into BIFF8 cell records and gathers their texts in a table of shared
 * strings. TBiffRowBuilder checks the order of the cells and hands them to TBiffCellRecordsOf,
 * which holds back runs of neighbouring RK numbers or blanks until Flush. Texts are brought to
 * their byte form, looked up by hash in TBiffSharedStrings and named in the records by index.
 * TBiffRowMaker prepares a row apart from the sheet, and MadeRow later fills in its row number and
 * string indexes. EndRow must follow a sheet's last cell, or its row is not listed.
 */
#include "spreadsheet/xls/BIFF_DirectCells5.h"

#include "common/src/base/UException.h"
#include "spreadsheet/xls/BIFF_RecordIds5.h"
#include "spreadsheet/xls/BIFF_Utils5.h"

#include <QStringDecoder>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {
constexpr int DirectMaxCol = 255;
constexpr int DirectMaxRow = 65535;
constexpr int DirectCellXF = 15;

// Room for n more bytes at the end of a buffer: where they start.
char* GrowBy(TBiffBytes& b, qsizetype n) { return b.Grow(n); }
char* GrowBy(QByteArray& b, qsizetype n) {
    b.resize(b.size() + n);
    return b.data() + b.size() - n;
}

// Appends 16-bit values in one step (the cell records' hot path).
template <typename Buffer, typename... T>
void PutCellWords(Buffer& b, T... values) {
    // Each value is cut to its low 16 bits and stored low byte first: 0x0203 becomes 03 02.
    char* p = GrowBy(b, qsizetype(2 * sizeof...(values)));
    ((p[0] = char(uint16_t(values) & 0xFF), p[1] = char(uint16_t(values) >> 8), p += 2), ...);
}
}  // namespace

TBiffBytes& TBiffBytes::operator=(TBiffBytes&& other) noexcept {
    // Without this test a self-assignment would free the buffer it is about to keep. The other
    // object is left empty, with no buffer to free.
    if (this != &other) {
        std::free(FData);
        FData = std::exchange(other.FData, nullptr);
        FSize = std::exchange(other.FSize, 0);
        FCapacity = std::exchange(other.FCapacity, 0);
    }
    return *this;
}

TBiffBytes::~TBiffBytes() { std::free(FData); }

void TBiffBytes::append(const char* bytes, qsizetype n) {
    // Grow needs at least 1 byte, and an empty source may have a null pointer, which memcpy must
    // not get.
    if (n > 0)
        std::memcpy(Grow(n), bytes, size_t(n));
}

void TBiffBytes::Reserve(qsizetype size) {
    // At least doubles, so that many small appends cause few moves: 257 bytes asked of a capacity
    // of 256 give 512. Pointers into the buffer end here.
    const qsizetype capacity = std::max({size, 2 * FCapacity, qsizetype(256)});
    char* const data = static_cast<char*>(std::realloc(FData, size_t(capacity)));
    // A failed realloc leaves the old block in place, so FData still owns it when this throws.
    if (!data)
        throw std::bad_alloc();
    FData = data;
    FCapacity = capacity;
}

template <typename Buffer>
void TBiffCellRecordsOf<Buffer>::Record(uint16_t id, int length, int row, int col, int xf) {
    // The pending run holds earlier cells, so it goes out first to keep the records in the order
    // given. The length excludes the 4-byte header but counts the 6 bytes of row, column and XF:
    // 14 for an 8-byte number.
    Flush();
    PutCellWords(FOut, id, length, row, col, xf);
}

template <typename Buffer>
void TBiffCellRecordsOf<Buffer>::Number(int row, int col, int xf, double v) {
    uint32_t rk;
    // An RK value takes 4 bytes instead of 8 and can join a run; a Float ends the run before it.
    if (EncodeRK(v, rk))
        Rk(row, col, xf, rk);
    else
        Float(row, col, xf, v);
}

template <typename Buffer>
void TBiffCellRecordsOf<Buffer>::Rk(int row, int col, int xf, uint32_t rk) {
    AddToRun(rkNumber, row, col, xf);
    // Follows the XF that AddToRun has just added, so each number takes 6 bytes in the run: XF,
    // then RK value, low half first.
    PutCellWords(FRunCells, rk & 0xFFFF, rk >> 16);
}

template <typename Buffer>
void TBiffCellRecordsOf<Buffer>::Float(int row, int col, int xf, double v) {
    Record(ridNUMBER, 14, row, col, xf);
    std::memcpy(GrowBy(FOut, 8), &v, 8);
}

template <typename Buffer>
void TBiffCellRecordsOf<Buffer>::BoolErr(int row, int col, int xf, uint8_t v, uint8_t isError) {
    Record(ridBOOLERR, 8, row, col, xf);
    char* const p = GrowBy(FOut, 2);
    p[0] = char(v);
    p[1] = char(isError);
}

template <typename Buffer>
void TBiffCellRecordsOf<Buffer>::LabelSst(int row, int col, int xf, uint32_t index) {
    Record(ridLABELSST, 10, row, col, xf);
    // The index forms the last 4 bytes of the output; TBiffRowMaker::TextUtf8 finds its place by
    // that.
    PutCellWords(FOut, index & 0xFFFF, index >> 16);
}

template <typename Buffer>
void TBiffCellRecordsOf<Buffer>::Flush() {
    if (FRunKind == rkNone)
        return;
    const bool single = FRunCount == 1;
    // The length counts row, first column and cells, and for a run also the last column. Three
    // numbers give 4 + 18 + 2 = 24, a single one 4 + 6 = 10.
    PutCellWords(FOut, FRunKind == rkNumber ? (single ? ridRK : ridMULRK) : (single ? ridBLANK : ridMULBLANK),
                 4 + FRunCells.size() + (single ? 0 : 2), FRunRow, FRunFirst);
    FOut.append(FRunCells.constData(), FRunCells.size());
    if (!single)
        PutCellWords(FOut, FRunLast);
    FRunKind = rkNone;
    FRunCells.clear();
    FRunCount = 0;
}

template <typename Buffer>
void TBiffCellRecordsOf<Buffer>::AddToRun(TRunKind kind, int row, int col, int xf) {
    // A run goes on only with the same kind in the next column of the same row. With nothing
    // pending the kinds differ, and Flush returns at once.
    if (FRunKind != kind || FRunRow != row || FRunLast + 1 != col)
        Flush();
    if (FRunKind == rkNone) {
        FRunKind = kind;
        FRunRow = row;
        FRunFirst = col;
    }
    FRunLast = col;
    ++FRunCount;
    PutCellWords(FRunCells, xf);
}

// The member bodies are in this .cpp, so a further buffer type needs its own line here to link.
template class TBiffCellRecordsOf<TBiffBytes>;
template class TBiffCellRecordsOf<QByteArray>;

// Runs before a cell's record is written, so a refused cell leaves no record of its own.
void TBiffRowBuilder::Place(int row, int col) {
    if (row < 0 || row > DirectMaxRow || col < 0 || col > DirectMaxCol)
        throw Exception(QStringLiteral("The cell %1 lies outside the 65,536 rows and 256 columns of an .xls sheet")
                            .arg(ColRowToRefStr(std::max(col, 0), std::max(row, 0))));
    if (FInRow && row > FRow.Row)
        EndRow();
    if (!FInRow) {
        // Finished rows cannot be reopened: after rows 3 and 5, row 4 is refused. The message
        // counts rows from 1.
        if (!FSheet.Rows.empty() && row <= FSheet.Rows.back().Row)
            throw Exception(QStringLiteral("Row %1 of a sheet is written after row %2")
                                .arg(row + 1)
                                .arg(FSheet.Rows.back().Row + 1));
        FInRow = true;
        FRow.Row = row;
        FRow.First = col;
        // The row's records start here. EndRow has flushed the run of the row before, so none of
        // its bytes can land after this point.
        FRow.At = FSheet.Records.size();
    } else if (row < FRow.Row || col <= FRow.Last) {
        throw Exception(QStringLiteral("The cell %1 is written out of order").arg(ColRowToRefStr(col, row)));
    }
    FRow.Last = col;
}

void TBiffRowBuilder::Number(int row, int col, double v) {
    Place(row, col);
    FOut.Number(row, col, DirectCellXF, v);
}

void TBiffRowBuilder::Text(int row, int col, QStringView text) {
    Place(row, col);
    ++FSheet.Texts;
    FOut.LabelSst(row, col, DirectCellXF, uint32_t(FStrings.Add(text)));
}

void TBiffRowBuilder::TextForm(int row, int col, const char* bytes, qsizetype size, bool wide, size_t hash) {
    Place(row, col);
    ++FSheet.Texts;
    FOut.LabelSst(row, col, DirectCellXF, uint32_t(FStrings.Add(bytes, size, wide, hash)));
}

void TBiffRowBuilder::TextUtf8(int row, int col, QByteArrayView text) {
    FForm.clear();
    const bool wide = AppendBiffFormUtf8(text, FForm);
    const qsizetype size = FForm.size();
    // FForm is reused for the next text, which is possible because the string table copies the
    // bytes of a new text.
    TextForm(row, col, FForm.constData(), size, wide, TBiffSharedStrings::Hash(FForm.constData(), size, wide));
}

// Notes the column range and checks nothing: rising columns are up to the caller.
void TBiffRowMaker::Cell(int col) {
    if (FFirst < 0)
        FFirst = col;
    FLast = col;
}

void TBiffRowMaker::Number(int col, double v) {
    Cell(col);
    FCells.Number(0, col, DirectCellXF, v);
}

void TBiffRowMaker::TextUtf8(int col, QByteArrayView text) {
    Cell(col);
    FCells.LabelSst(0, col, DirectCellXF, 0);
    // The LABELSST record just written ends in its index, so the 4 bytes to fill in later start 4
    // before the end.
    const uint32_t indexAt = uint32_t(FRecords.size() - 4);
    // The fixed part before each form: 4 + 4 + 1 + 8 = 17 bytes where size_t has 8. MadeRow reads
    // the same layout, so both must change together.
    constexpr qsizetype head = 2 * sizeof(uint32_t) + 1 + sizeof(size_t);
    const qsizetype at = FTexts.size();
    FTexts.Grow(head);
    const bool wide = AppendBiffFormUtf8(text, FTexts);
    const uint32_t size = uint32_t(FTexts.size() - at - head);
    const size_t hash = TBiffSharedStrings::Hash(FTexts.data() + at + head, qsizetype(size), wide);
    // Taken only now, as appending the form may have moved the buffer. The fields are copied by
    // memcpy because they are not aligned.
    char* p = FTexts.data() + at;
    std::memcpy(p, &indexAt, sizeof indexAt);
    std::memcpy(p + 4, &size, sizeof size);
    p[8] = char(wide ? 1 : 0);
    std::memcpy(p + 9, &hash, sizeof hash);
    ++FTextCount;
}

void TBiffRowMaker::End(std::vector<char>& out) {
    // A run still pending must reach FRecords before its size is taken.
    FCells.Flush();
    const uint16_t first = FFirst < 0 ? 0xFFFF : uint16_t(FFirst), last = FLast < 0 ? 0 : uint16_t(FLast);
    const uint32_t size = uint32_t(FRecords.size());
    const size_t at = out.size();
    // The 12 bytes are the row's head: two columns of 2 bytes, then two counts of 4.
    out.resize(at + 12 + size + size_t(FTexts.size()));
    char* p = out.data() + at;
    std::memcpy(p, &first, 2);
    std::memcpy(p + 2, &last, 2);
    std::memcpy(p + 4, &size, 4);
    std::memcpy(p + 8, &FTextCount, 4);
    if (size > 0)
        std::memcpy(p + 12, FRecords.constData(), size);
    if (FTexts.size() > 0)
        std::memcpy(p + 12 + size, FTexts.constData(), size_t(FTexts.size()));
    Clear();
}

void TBiffRowMaker::Clear() {
    // Empties the pending run, whose records are dropped on the next line. Since each made row is
    // numbered 0, a run left at column 3 would otherwise go on with column 4 of the next row.
    FCells.Flush();
    FRecords.clear();
    FTexts.clear();
    FFirst = FLast = -1;
    FTextCount = 0;
}

const char* TBiffRowBuilder::MadeRow(int row, const char* data) {
    uint16_t first, last;
    uint32_t size, texts;
    std::memcpy(&first, data, 2);
    std::memcpy(&last, data + 2, 2);
    std::memcpy(&size, data + 4, 4);
    std::memcpy(&texts, data + 8, 4);
    const char* p = data + 12;
    if (size == 0)
        return p;  // no cells: the row is not kept
    // Placing the first and the last column checks both against the grid and sets the row's range.
    // For a single cell the second call is left out, as Place refuses a column that does not rise.
    Place(row, first);
    if (last != first)
        Place(row, last);
    const qsizetype at = FSheet.Records.size();
    FSheet.Records.append(p, size);
    p += size;
    // Taken after the append, which may move the buffer; nothing below adds to the records, so it
    // holds to the end.
    char* const r = FSheet.Records.data() + at;
    // Steps from record to record by the length at offset 2 and writes the row number at offset 4.
    // An RK record of length 10 puts the next one 14 bytes on.
    for (uint32_t k = 0; k < size;) {
        r[k + 4] = char(row & 0xFF);
        r[k + 5] = char(row >> 8);
        k += 4 + (uint8_t(r[k + 2]) | (uint32_t(uint8_t(r[k + 3])) << 8));
    }
    for (uint32_t t = 0; t < texts; ++t) {
        uint32_t indexAt, bytes;
        size_t hash;
        std::memcpy(&indexAt, p, 4);
        std::memcpy(&bytes, p + 4, 4);
        const bool wide = p[8] != 0;
        std::memcpy(&hash, p + 9, sizeof hash);
        p += 9 + sizeof hash;
        // New strings get their index here, so their order follows the calls of MadeRow and not
        // the order in which the rows were made.
        const uint32_t index = uint32_t(FStrings.Add(p, bytes, wide, hash));
        p += bytes;
        for (int i = 0; i < 4; ++i)
            r[indexAt + uint32_t(i)] = char((index >> (8 * i)) & 0xFF);
    }
    FSheet.Texts += texts;
    return p;
}

bool AppendBiffForm(QStringView text, TBiffBytes& out) {
    const char16_t* const u = text.utf16();
    const qsizetype n = text.size();
    // An empty text counts as narrow and adds nothing; Grow must not be called with 0.
    if (n == 0)
        return false;
    bool wide = false;
    // One character above 0xFF makes the whole text wide: U+00E9 alone is the byte E9, U+20AC
    // alone is AC 20.
    for (qsizetype i = 0; i < n && !wide; ++i)
        wide = u[i] > 0xFF;
    char* const p = out.Grow(n * (wide ? 2 : 1));
    if (wide) {
        for (qsizetype i = 0; i < n; ++i) {
            p[2 * i] = char(u[i] & 0xFF);
            p[2 * i + 1] = char(u[i] >> 8);
        }
    } else {
        for (qsizetype i = 0; i < n; ++i)
            p[i] = char(u[i]);
    }
    return wide;
}

bool AppendBiffFormUtf8(QByteArrayView text, TBiffBytes& out) {
    const auto* const p = reinterpret_cast<const uchar*>(text.data());
    const qsizetype n = text.size();
    if (n == 0)
        return false;
    const qsizetype at = out.size();
    // Every character takes at most as many bytes in the narrow form as in UTF-8.
    char* const q = out.Grow(n);
    qsizetype i = 0, k = 0;
    while (i < n) {
        const uchar c = p[i];
        if (c < 0x80) {
            q[k++] = char(c);
            ++i;
        } else if ((c == 0xC2 || c == 0xC3) && i + 1 < n && (p[i + 1] & 0xC0) == 0x80) {
            q[k++] = char(((c & 0x03) << 6) | (p[i + 1] & 0x3F));
            i += 2;
        } else {
            break;
        }
    }
    if (i == n) {
        // Gives back the room not used, as two-byte characters shrink to one.
        out.resize(at + k);
        return false;
    }
    // Beyond Latin-1, or not UTF-8 at all: decoded as QString::fromUtf8 does,
    // a byte order mark staying a character.
    thread_local std::vector<char16_t> units;
    // The decoder starts from the first byte again, because the width holds for the whole text.
    // Its buffer is kept per thread, so rows can be made on several threads at once.
    QStringDecoder decoder(QStringDecoder::Utf8,
                           QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    units.resize(size_t(decoder.requiredSpace(n)));
    const QChar* const begin = reinterpret_cast<QChar*>(units.data());
    const qsizetype count = decoder.appendToBuffer(reinterpret_cast<QChar*>(units.data()), text) - begin;
    // Drops what the narrow pass wrote, so that the wide form starts where the text began.
    out.resize(at);
    return AppendBiffForm(QStringView(units.data(), count), out);
}

size_t TBiffSharedStrings::Hash(const char* bytes, qsizetype size, bool wide) {
    constexpr uint64_t K = 0x9E3779B97F4A7C15ull;
    // Size and width go in first, so the narrow text 41 42 and the single wide character U+4241,
    // equal in bytes, start from different values.
    uint64_t h = (uint64_t(size) << 1 | (wide ? 1 : 0)) * K;
    const char* p = bytes;
    qsizetype n = size;
    for (; n >= 8; n -= 8, p += 8) {
        uint64_t v;
        std::memcpy(&v, p, 8);
        h = (h ^ v) * K;
        h ^= h >> 29;
    }
    if (n > 0) {
        uint64_t v = 0;
        // The last 1 to 7 bytes are filled up with zeros; the size in the start value tells them
        // from real zero bytes.
        std::memcpy(&v, p, size_t(n));
        h = (h ^ v) * K;
    }
    // Every bit of the input reaches the low bits the index uses.
    h ^= h >> 33;
    h *= 0xFF51AFD7ED558CCDull;
    h ^= h >> 33;
    h *= 0xC4CEB9FE1A85EC53ull;
    h ^= h >> 33;
    return size_t(h);
}

bool TBiffSharedStrings::Form(QStringView text) {
    FForm.clear();
    return AppendBiffForm(text, FForm);
}

// Needs a built index with a free place, since a search for a missing text ends only there. On -1,
// slot is that free place, valid until the index changes.
int TBiffSharedStrings::Find(const char* bytes, qsizetype size, bool wide, size_t hash, size_t& slot) const {
    // The length is a power of two, so the mask works as a remainder: 1024 places give 1023.
    const size_t mask = FSlots.size() - 1;
    const uint32_t low = uint32_t(hash);
    for (slot = hash & mask;; slot = (slot + 1) & mask) {
        const TSlot e = FSlots[slot];
        if (e.Index == 0)
            return -1;
        // The stored half of the hash rules out most other texts before their bytes are read;
        // equal hashes still need the full comparison.
        if (e.Hash == low) {
            const size_t k = e.Index - 1;
            const qsizetype at = FStarts[k];
            if (FStarts[k + 1] - at == size && (FWide[k] & 1) == (wide ? 1 : 0) &&
                (size == 0 || std::memcmp(FBytes.constData() + at, bytes, size_t(size)) == 0))
                return int(k);
        }
    }
}

int TBiffSharedStrings::Push(const char* bytes, qsizetype size, bool wide, size_t hash) {
    FBytes.append(bytes, size);
    // FStarts holds one entry more than there are strings: the end of this one is the start of the
    // next, which is how ByteSize works.
    FStarts.push_back(FBytes.size());
    FWide.push_back(wide ? 1 : 0);
    FHashes.push_back(hash);
    return Count() - 1;
}

// Into the index, which stays at most half full.
void TBiffSharedStrings::Place(int index) {
    // Push has already counted the string, so the rebuild enters it as well and nothing is left to
    // do.
    if (size_t(Count()) * 2 > FSlots.size()) {
        Index(FSlots.size() * 2);
        return;
    }
    size_t slot;
    // When an equal text is already indexed, it keeps the place, so lookups give the earliest
    // index.
    if (Find(Bytes(index), ByteSize(index), Wide(index), FHashes[size_t(index)], slot) < 0)
        FSlots[slot] = TSlot{uint32_t(index) + 1, uint32_t(FHashes[size_t(index)])};
}

// The index built anew with that many places (at least enough).
void TBiffSharedStrings::Index(size_t places) {
    places = std::max<size_t>(places, 1024);
    // Doubling from a power of two keeps the mask in Find valid: 3000 strings take 8192 places.
    while (places < size_t(Count()) * 2)
        places *= 2;
    FSlots.assign(places, TSlot());
    for (int k = 0; k < Count(); ++k) {
        // Rich strings stay out, so a plain text with the same characters never gets their
        // formatting.
        if (FWide[size_t(k)] & 2)
            continue;
        size_t slot;
        if (Find(Bytes(k), ByteSize(k), Wide(k), FHashes[size_t(k)], slot) < 0)
            FSlots[slot] = TSlot{uint32_t(k) + 1, uint32_t(FHashes[size_t(k)])};
    }
}

int TBiffSharedStrings::Add(QStringView text) {
    const bool wide = Form(text);
    const qsizetype size = FForm.size();
    return Add(FForm.constData(), size, wide, Hash(FForm.constData(), size, wide));
}

int TBiffSharedStrings::Add(const char* bytes, qsizetype size, bool wide, size_t hash) {
    ++FUses;
    if (FSlots.empty())
        Index(0);
    size_t slot;
    if (const int found = Find(bytes, size, wide, hash, slot); found >= 0)
        return found;
    const int index = Push(bytes, size, wide, hash);
    // With 1024 places the 513th string brings 2048. The rebuild enters the new string itself, and
    // the slot found before no longer applies.
    if (size_t(Count()) * 2 > FSlots.size())
        Index(FSlots.size() * 2);
    else
        FSlots[slot] = TSlot{uint32_t(index) + 1, uint32_t(hash)};
    return index;
}

int TBiffSharedStrings::Append(QStringView text) {
    ++FUses;
    const bool wide = Form(text);
    const qsizetype size = FForm.size();
    const int index = Push(FForm.constData(), size, wide, Hash(FForm.constData(), size, wide));
    // Without an index nothing is built here; the first Add or IndexOf enters the strings appended
    // so far.
    if (!FSlots.empty())
        Place(index);
    return index;
}

int TBiffSharedStrings::AppendRich(QStringView text, std::vector<uint32_t> runs) {
    ++FUses;
    const bool wide = Form(text);
    const qsizetype size = FForm.size();
    const int index = Push(FForm.constData(), size, wide, Hash(FForm.constData(), size, wide));
    FWide.back() |= 2;
    // The new index is the highest yet, so FRuns stays sorted, as the binary search in Runs
    // requires.
    FRuns.emplace_back(index, std::move(runs));
    return index;
}

const std::vector<uint32_t>* TBiffSharedStrings::Runs(int index) const {
    const auto it =
        std::lower_bound(FRuns.begin(), FRuns.end(), index, [](const auto& e, int i) { return e.first < i; });
    return it != FRuns.end() && it->first == index ? &it->second : nullptr;
}

int TBiffSharedStrings::IndexOf(QStringView text) {
    if (FSlots.empty())
        Index(0);
    const bool wide = Form(text);
    const qsizetype size = FForm.size();
    size_t slot;
    // Find's -1 becomes 0, so a result of 0 can mean the first string or no match.
    return std::max(0, Find(FForm.constData(), size, wide, Hash(FForm.constData(), size, wide), slot));
}

void TBiffRowBuilder::EndRow() {
    if (!FInRow)
        return;
    // The last run must be written before the size is taken, or its bytes would be missing from
    // this row.
    FOut.Flush();
    FRow.Size = FSheet.Records.size() - FRow.At;
    FSheet.Rows.push_back(FRow);
    FInRow = false;
}
