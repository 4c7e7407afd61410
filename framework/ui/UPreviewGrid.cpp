/*
 * Fills a table widget with the first records of a source, taken either from an open reader or
 * from rows in memory. Both ways size the grid with one extra row and column, write the names into
 * row 0, and then write each record with its number in column 0. SetName and SetValue take data
 * columns counted from 0 and add 1 themselves, while SetCell takes grid positions.
 */
#include "framework/ui/UPreviewGrid.h"

#include <QFontInfo>
#include <QTableWidget>

#include "common/src/base/UException.h"
#include "framework/engine/UDataReader.h"

namespace PreviewGrid {

namespace {

// Serves as a rough width of one character in pixels. QFontInfo gives a point size even where the
// font was set in pixels, for which QFont itself returns -1.
int FontSize(const QTableWidget* grid) { return QFontInfo(grid->font()).pointSize(); }

// Characters up to the first NUL.
int TextLength(const QString& text) {
    const qsizetype nul = text.indexOf(QChar(0));
    return static_cast<int>(nul < 0 ? text.size() : nul);
}

void SetCell(QTableWidget* grid, int row, int column, const QString& text) {
    if (QTableWidgetItem* item = grid->item(row, column))
        item->setText(text);
    else
        grid->setItem(row, column, new QTableWidgetItem(text));
}

void Layout(QTableWidget* grid, int columns, int rows) {
    grid->clear();
    grid->setColumnCount(columns + 1);
    grid->setRowCount(rows + 1);
}

void SetName(QTableWidget* grid, int column, const QString& name) {
    SetCell(grid, 0, column + 1, name);
    if (!name.isEmpty())
        grid->setColumnWidth(column + 1, FontSize(grid) * TextLength(name) + 5);
}

// Columns only widen for longer values. At font size 9 a value of 20 characters needs 180, so a
// column of 100 becomes 185, and a shorter value later leaves it so.
void SetValue(QTableWidget* grid, int row, int column, const QString& value) {
    SetCell(grid, row, column + 1, value);
    const int length = TextLength(value);
    const int width = grid->columnWidth(column + 1);
    if (width < MaxWidth && width < length * FontSize(grid))
        grid->setColumnWidth(column + 1, FontSize(grid) * length + 5);
    else if (width >= MaxWidth)
        grid->setColumnWidth(column + 1, MaxWidth);
}

// A value the run would send to the bad-row file with its record shows the
// reason in its cell: the page still shows the file, as a run still converts it.
QString PreviewValue(TDataReader& reader, int column) {
    try {
        return reader.GetColumnValue(column).left(MaxValueLength);
    } catch (const Exception& e) {
        return QStringLiteral("(") + e.Message() + QLatin1Char(')');
    }
}

}  // namespace

void FillGridFromReader(QTableWidget* grid, TDataReader& reader, int rowLimit) {
    const int total = reader.GetTotalRows();
    // A negative total means that the count is not known; the limit is then used and the spare
    // rows are removed at the end.
    const int rows = total < 0 ? rowLimit : qMin(total, rowLimit);
    const int columns = reader.GetColumnCount();
    Layout(grid, columns, rows);
    if (reader.GetHeader())
        for (int i = 0; i < columns; ++i)
            SetName(grid, i, reader.GetColumnName(i));
    int r = 1;
    for (; r <= rows && reader.HasMore(); ++r) {
        reader.Next();
        SetCell(grid, r, 0, QString::number(r));
        for (int i = 0; i < columns; ++i)
            SetValue(grid, r, i, PreviewValue(reader, i));
    }
    // The loop leaves r one past the last record, which is the row count including the name row: 3
    // records end with r at 4.
    grid->setRowCount(r);
}

void FillGridFromRows(QTableWidget* grid, const QStringList& names, const QList<QStringList>& records, int rowLimit) {
    const int rows = qMin(static_cast<int>(records.size()), rowLimit);
    const int columns = static_cast<int>(names.size());
    Layout(grid, columns, rows);
    for (int i = 0; i < columns; ++i)
        SetName(grid, i, names[i]);
    for (int r = 1; r <= rows; ++r) {
        SetCell(grid, r, 0, QString::number(r));
        // value(i) gives an empty text where a record has fewer fields than there are names.
        for (int i = 0; i < columns; ++i)
            SetValue(grid, r, i, records[r - 1].value(i));
    }
}

}  // namespace PreviewGrid
