#pragma once
#include "common/src/base/UObject.h"

class QTableWidget;
class TSourceOptions;

// Shows the sample records of a source in a grid: a header row of column
// names, a first column of record numbers, columns as wide as their texts
// (at most 200 pixels, measured as the font size per character).
class TSourceDataGridMapper : public TObject {
    QUORLANE_CLASS(TSourceDataGridMapper)
public:
    static constexpr int MaxColumnWidth = 200;

    void ShowData();

    QTableWidget* Grid = nullptr;             // not owned
    TSourceOptions* SourceOptions = nullptr;  // not owned
};
