#pragma once
// Hands cells over to the write-cell event of a direct write, row by row, as
// the Excel destination does: a row's first cell may lie on a later row, the
// end of a row is told by the last column.
#include "spreadsheet/model/Xc12Manager.h"

#include <functional>
#include <map>
#include <utility>
#include <vector>

// Cell has Col and Row; Put gives its value to the event.
template <class Cell>
class TDirectFeeder {
public:
    explicit TDirectFeeder(std::function<void(const Cell&, TXLSEventCell&)> put) : FPut(std::move(put)) {}

    // The cells of each direct sheet by its index, in row order.
    std::map<int, std::vector<Cell>> Sheets;

    void operator()(TXLSEventCell& e) {
        if (e.SheetIndex != FSheet) {
            FSheet = e.SheetIndex;
            FNext = 0;
            FRow = -1;
        }
        const std::vector<Cell>& cells = Sheets[FSheet];
        if (FNext >= cells.size()) {
            e.Stopped = true;
            return;
        }
        const Cell& w = cells[FNext];
        if (FRow < 0) {
            FRow = w.Row;
            e.Row = w.Row;
        } else if (w.Row != FRow) {
            e.Col = e.LastCol;
            FRow = -1;
            return;
        }
        ++FNext;
        e.Col = w.Col;
        if (w.Col >= e.LastCol)
            FRow = -1;  // the last column ends the row by itself
        FPut(w, e);
    }

private:
    std::function<void(const Cell&, TXLSEventCell&)> FPut;
    int FSheet = -1;
    size_t FNext = 0;
    int FRow = -1;
};
