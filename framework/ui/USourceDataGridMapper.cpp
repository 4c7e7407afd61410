/*
 * Writes a source's sample records into a table whose row 0 holds the column names and whose
 * column 0 holds the record numbers, so data cells are shifted by one both ways. ShowData does
 * nothing until both pointers are set.
 */
#include "framework/ui/USourceDataGridMapper.h"

#include <QTableWidget>

#include "framework/model/USourceOptions.h"

namespace {

void SetCell(QTableWidget& grid, int column, int row, const QString& text) {
    QTableWidgetItem* item = grid.item(row, column);
    if (!item) {
        item = new QTableWidgetItem;
        grid.setItem(row, column, item);
    }
    item->setText(text);
}

// pointSize is -1 for a font sized in pixels, so the pixel size steps in.
int FontSize(const QTableWidget& grid) {
    const QFont font = grid.font();
    return font.pointSize() > 0 ? font.pointSize() : font.pixelSize();
}

}  // namespace

void TSourceDataGridMapper::ShowData() {
    if (!Grid || !SourceOptions)
        return;
    QTableWidget& grid = *Grid;
    const QList<QStringList>& records = SourceOptions->SampleRows;
    const QStringList& names = SourceOptions->ColumnNames;
    const int r = int(records.size());
    const int c = int(names.size());
    grid.setColumnCount(c == 0 ? 2 : c + 1);
    grid.setRowCount(r == 0 ? 2 : r + 1);
    const int fontSize = FontSize(grid);
    for (int i = 0; i < c; ++i) {
        SetCell(grid, i + 1, 0, names[i]);
        // Starts the width afresh from the name: at font size 9, "Quantity" gives 72, and a value
        // of 12 characters then widens it to 108.
        if (!names[i].isEmpty())
            grid.setColumnWidth(i + 1, fontSize * int(names[i].size()));
    }
    for (int j = 0; j < r; ++j) {
        SetCell(grid, 0, j + 1, QString::number(j + 1));
        const QStringList& record = records[j];
        for (int i = 0; i < c; ++i) {
            // A short record is filled up with empty texts, which also wipe what an earlier
            // display left in those cells; fields beyond the named columns are not shown.
            const QString value = i < record.size() ? record[i] : QString();
            SetCell(grid, i + 1, j + 1, value);
            const int width = grid.columnWidth(i + 1);
            if (width <= MaxColumnWidth) {
                const int wanted = fontSize * int(value.size());
                if (wanted > width)
                    grid.setColumnWidth(i + 1, wanted);
            } else {
                grid.setColumnWidth(i + 1, MaxColumnWidth);
            }
        }
    }
}
