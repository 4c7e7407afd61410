#include "spreadsheet/xls/BIFF_DirectCells5.h"

#include "common/src/base/UException.h"
#include "spreadsheet/xls/BIFF_Utils5.h"

#include <QStringDecoder>

#include <algorithm>

namespace {
constexpr int DirectMaxCol = 255;
constexpr int DirectMaxRow = 65535;
constexpr int DirectCellXF = 15;

// Appends 16-bit values in one step (the cell records' hot path).
template <typename... T>
void PutCellWords(QByteArray& b, T... values) {
    const qsizetype at = b.size();
    b.resize(at + qsizetype(2 * sizeof...(values)));
    char* p = b.data() + at;
    ((p[0] = char(uint16_t(values) & 0xFF), p[1] = char(uint16_t(values) >> 8), p += 2), ...);
}
}  // namespace

void TBiffCellRecords::Record(uint16_t id, int length, int row, int col, int xf) {
    Flush();
    PutCellWords(FOut, id, length, row, col, xf);
}

void TBiffCellRecords::Number(int row, int col, int xf, double v) {
    uint32_t rk;
    if (EncodeRK(v, rk)) {
        AddToRun(rkNumber, row, col, xf);
        PutCellWords(FRunCells, rk & 0xFFFF, rk >> 16);
    } else {
        Record(0x0203, 14, row, col, xf);
        PutF64(FOut, v);
    }
}

void TBiffCellRecords::BoolErr(int row, int col, int xf, uint8_t v, uint8_t isError) {
    Record(0x0205, 8, row, col, xf);
    Put8(FOut, v);
    Put8(FOut, isError);
}

void TBiffCellRecords::LabelSst(int row, int col, int xf, uint32_t index) {
    Record(0x00FD, 10, row, col, xf);
    PutCellWords(FOut, index & 0xFFFF, index >> 16);
}

void TBiffCellRecords::Flush() {
    if (FRunKind == rkNone)
        return;
    const bool single = FRunCount == 1;
    PutCellWords(FOut, FRunKind == rkNumber ? (single ? 0x027E : 0x00BD) : (single ? 0x0201 : 0x00BE),
                 4 + FRunCells.size() + (single ? 0 : 2), FRunRow, FRunFirst);
    FOut.append(FRunCells);
    if (!single)
        Put16(FOut, uint16_t(FRunLast));
    FRunKind = rkNone;
    FRunCells.resize(0);
    FRunCount = 0;
}

void TBiffCellRecords::AddToRun(TRunKind kind, int row, int col, int xf) {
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

void TBiffRowBuilder::Place(int row, int col) {
    if (row < 0 || row > DirectMaxRow || col < 0 || col > DirectMaxCol)
        throw Exception(QStringLiteral("The cell %1 lies outside the 65,536 rows and 256 columns of an .xls sheet")
                            .arg(ColRowToRefStr(std::max(col, 0), std::max(row, 0))));
    if (FInRow && row > FRow.Row)
        EndRow();
    if (!FInRow) {
        if (!FSheet.Rows.empty() && row <= FSheet.Rows.back().Row)
            throw Exception(QStringLiteral("Row %1 of a sheet is written after row %2")
                                .arg(row + 1)
                                .arg(FSheet.Rows.back().Row + 1));
        FInRow = true;
        FRow.Row = row;
        FRow.First = col;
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

void TBiffRowBuilder::Text(int row, int col, QStringView text) { Text(row, col, text, TBiffSharedStrings::Hash(text)); }

void TBiffRowBuilder::Text(int row, int col, QStringView text, size_t hash) {
    Place(row, col);
    ++FSheet.Texts;
    FOut.LabelSst(row, col, DirectCellXF, uint32_t(FStrings.Add(text, hash)));
}

qsizetype BiffUtf8ToUtf16(QByteArrayView text, std::vector<char16_t>& units) {
    const qsizetype n = text.size();
    units.resize(size_t(n));
    const char* p = text.data();
    qsizetype i = 0;
    while (i < n && uchar(p[i]) < 0x80) {
        units[size_t(i)] = char16_t(p[i]);
        ++i;
    }
    if (i == n)
        return n;
    // A byte order mark stays a character, as in QString::fromUtf8.
    QStringDecoder decoder(QStringDecoder::Utf8,
                           QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    units.resize(size_t(i + decoder.requiredSpace(n - i)));
    const QChar* end = decoder.appendToBuffer(reinterpret_cast<QChar*>(units.data() + i), QByteArrayView(p + i, n - i));
    return end - reinterpret_cast<const QChar*>(units.data());
}

void TBiffRowBuilder::TextUtf8(int row, int col, QByteArrayView text) {
    const qsizetype units = BiffUtf8ToUtf16(text, FUnits);
    Text(row, col, QStringView(FUnits.data(), units));
}

int TBiffSharedStrings::Find(QStringView text, size_t hash, size_t& slot) const {
    const size_t mask = FSlots.size() - 1;
    for (slot = hash & mask;; slot = (slot + 1) & mask) {
        const int e = FSlots[slot];
        if (e == 0)
            return -1;
        if (FHashes[size_t(e - 1)] == hash && Text(e - 1) == text)
            return e - 1;
    }
}

int TBiffSharedStrings::Push(QStringView text, size_t hash) {
    FUnits.insert(FUnits.end(), text.utf16(), text.utf16() + text.size());
    FStarts.push_back(qsizetype(FUnits.size()));
    FHashes.push_back(hash);
    return Count() - 1;
}

// Into the index, which stays at most half full.
void TBiffSharedStrings::Place(int index) {
    if (size_t(Count()) * 2 > FSlots.size()) {
        Index(FSlots.size() * 2);
        return;
    }
    size_t slot;
    if (Find(Text(index), FHashes[size_t(index)], slot) < 0)
        FSlots[slot] = index + 1;
}

// The index built anew with that many places (at least enough).
void TBiffSharedStrings::Index(size_t places) {
    places = std::max<size_t>(places, 1024);
    while (places < size_t(Count()) * 2)
        places *= 2;
    FSlots.assign(places, 0);
    const size_t mask = places - 1;
    for (int k = 0; k < Count(); ++k) {
        size_t slot;
        if (Find(Text(k), FHashes[size_t(k)], slot) < 0)
            FSlots[slot & mask] = k + 1;
    }
}

int TBiffSharedStrings::Add(QStringView text) { return Add(text, Hash(text)); }

int TBiffSharedStrings::Add(QStringView text, size_t hash) {
    ++FUses;
    if (FSlots.empty())
        Index(0);
    size_t slot;
    if (const int found = Find(text, hash, slot); found >= 0)
        return found;
    const int index = Push(text, hash);
    if (size_t(Count()) * 2 > FSlots.size())
        Index(FSlots.size() * 2);
    else
        FSlots[slot] = index + 1;
    return index;
}

int TBiffSharedStrings::Append(QStringView text) {
    ++FUses;
    const int index = Push(text, Hash(text));
    if (!FSlots.empty())
        Place(index);
    return index;
}

int TBiffSharedStrings::IndexOf(QStringView text) {
    if (FSlots.empty())
        Index(0);
    size_t slot;
    return std::max(0, Find(text, Hash(text), slot));
}

void TBiffRowBuilder::EndRow() {
    if (!FInRow)
        return;
    FOut.Flush();
    FRow.Size = FSheet.Records.size() - FRow.At;
    FSheet.Rows.push_back(FRow);
    FInRow = false;
}
