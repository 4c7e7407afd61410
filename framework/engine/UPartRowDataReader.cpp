/*
 * Window indices become inner ones by adding FirstRow - 1, while FPosition counts against LoadRows
 * to end the window. Open only marks the seek as pending. The first HasMore within the limit or
 * the first Next carries it out, unless GotoIndex has positioned the inner reader before.
 */
#include "framework/engine/UPartRowDataReader.h"

#include <algorithm>

void TPartRowDataReader::Open() {
    TFilterDataReader::Open();
    FPosition = 0;
    FNeedsSeek = true;
}

int TPartRowDataReader::Window(int innerTotal) const {
    if (innerTotal < 0)
        return -1;
    // With 100 inner rows, FirstRow 96 and LoadRows 50, rest is 5; with FirstRow 11 it is 90,
    // capped to 50.
    qint64 rest = qint64(innerTotal) - FirstRow + 1;
    rest = std::min<qint64>(rest, LoadRows);
    return int(std::max<qint64>(rest, 0));
}

int TPartRowDataReader::GetTotalRows() { return Window(Inner->GetTotalRows()); }

int TPartRowDataReader::GetProgressTotal(bool& estimated) { return Window(Inner->GetProgressTotal(estimated)); }

void TPartRowDataReader::GotoIndex(int index) {
    Inner->GotoIndex(index + FirstRow - 1);
    FPosition = index;
    FNeedsSeek = false;
}

int TPartRowDataReader::GetRowIndex() { return Inner->GetRowIndex() - FirstRow + 1; }

void TPartRowDataReader::EnsurePositioned() {
    if (!FNeedsSeek)
        return;
    FNeedsSeek = false;
    if (FirstRow > 1)
        Inner->GotoIndex(FirstRow - 1);
}

// The limit is tested first, so a used-up window does not touch the inner reader.
bool TPartRowDataReader::HasMore() {
    if (FPosition >= LoadRows)
        return false;
    EnsurePositioned();
    return Inner->HasMore();
}

void TPartRowDataReader::Next() {
    EnsurePositioned();
    Inner->Next();
    ++FPosition;
}
