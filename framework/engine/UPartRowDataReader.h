#pragma once
#include "framework/engine/UFilterDataReader.h"

// Shows a window of the inner reader's records: inner data record FirstRow
// (1-based) becomes record 0, and at most LoadRows records are delivered. The
// window ends by itself, so it holds also when the inner total is unknown or
// only estimated.
class TPartRowDataReader : public TFilterDataReader {
    QUORLANE_CLASS(TPartRowDataReader)
public:
    TPartRowDataReader(TDataReader* inner, int firstRow, int loadRows)
        : TFilterDataReader(inner), FirstRow(firstRow), LoadRows(loadRows) {}

    int GetFirstRow() const { return FirstRow; }
    int GetLoadRows() const { return LoadRows; }

    void Open() override;
    // Inner total - FirstRow + 1, capped at LoadRows, at least 0; -1 while the
    // inner total is unknown.
    int GetTotalRows() override;
    // The same window of the inner reader's progress total.
    int GetProgressTotal(bool& estimated) override;
    void GotoIndex(int index) override;
    int GetRowIndex() override;
    bool HasMore() override;
    void Next() override;

private:
    // Moves the inner reader to the window's start unless a GotoIndex did.
    void EnsurePositioned();
    int Window(int innerTotal) const;

    int FirstRow;
    int LoadRows;
    int FPosition = 0;       // window index of the record the next Next reads
    bool FNeedsSeek = true;  // the inner reader still stands at its own start
};
