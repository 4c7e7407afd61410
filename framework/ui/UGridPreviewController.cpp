/*
 * Fills the preview grid with sample records under the destination field names. Grid row 0 holds
 * the names and column 0 the record numbers, so source column c sits in grid column c + 1 and
 * record r in row r + 1. ShowRows rebuilds the grid from a small size and takes the names from
 * FHeaders, which SetCell keeps filled. Columns that are not selected stay in the grid with width
 * 0, so these offsets hold for them too.
 */
#include "framework/ui/UGridPreviewController.h"

#include <QFontInfo>
#include <QHeaderView>
#include <QScrollBar>
#include <QTableWidget>

#include "framework/model/UDestOptions.h"
#include "framework/model/USourceOptions.h"
#include "framework/ui/UUIUtil.h"

void TGridPreviewUIPackage::Bind(QWidget* form) {
    grdPreview = UIUtil::FindRequired<QTableWidget>(form, QStringLiteral("grdPreview"));
}

void TGridPreviewController::InitUI(TPartUIPackage* package) {
    FGrid = DeclaredCast<TGridPreviewUIPackage>(package, QStringLiteral("TPartUIPackage"))->grdPreview;
}

// The order matters: ShowHeader fills the header texts that ShowRows puts back after its reset,
// and HideUnselected comes last because AutoWidth would widen a column of width 0 again.
void TGridPreviewController::DoLoadSessionOptions() {
    ShowHeader();
    ShowRows();
    HideUnselected();
}

void TGridPreviewController::FieldMapChanged() {
    ShowHeader();
    HideUnselected();
}

// Row 0 of the grid is the header row; cells are (column, row) as on the page.
QString TGridPreviewController::Cell(int column, int row) const {
    const QTableWidgetItem* item = FGrid->item(row, column);
    return item ? item->text() : QString();
}

void TGridPreviewController::SetCell(int column, int row, const QString& text) {
    // Header texts are also stored apart from the grid, because shrinking the grid deletes its
    // items.
    if (row == 0) {
        while (FHeaders.size() <= column)
            FHeaders.append(QString());
        FHeaders[column] = text;
    }
    if (row < 0 || column < 0)
        return;
    // The grid drops (and leaks) items set outside its size: grow it first.
    if (row >= FGrid->rowCount())
        FGrid->setRowCount(row + 1);
    if (column >= FGrid->columnCount())
        FGrid->setColumnCount(column + 1);
    if (QTableWidgetItem* item = FGrid->item(row, column))
        item->setText(text);
    else
        FGrid->setItem(row, column, new QTableWidgetItem(text));
}

void TGridPreviewController::ShowColumn(int column) {
    if (!FGrid || column >= FGrid->columnCount() || column < 0)
        return;
    // Selecting comes before the scroll, which is needed only when the columns together are wider
    // than the visible area.
    FGrid->selectColumn(column);
    int total = 0;
    for (int c = 0; c < FGrid->columnCount(); ++c)
        total += FGrid->columnWidth(c);
    if (total > FGrid->viewport()->width()) {
        // Scrolled by whole columns, the scroll value is the left-most column.
        FGrid->setHorizontalScrollMode(QAbstractItemView::ScrollPerItem);
        FGrid->horizontalScrollBar()->setValue(column);
    }
}

// The header texts outlive the columns, as the preview's grid keeps them.
void TGridPreviewController::ResetGrid() {
    FGrid->setColumnCount(2);
    FGrid->setRowCount(2);
    FGrid->setColumnWidth(1, 64);
}

void TGridPreviewController::ShowRows() {
    if (!FGrid)
        return;
    ResetGrid();
    const int n = FSourceOptions ? FSourceOptions->ColumnCount() : 0;
    if (n == 0)
        return;
    FGrid->setColumnCount(n + 1);
    for (int c = 1; c <= n; ++c) {
        // The reset keeps columns 0 and 1, so their header items may still exist; only missing
        // ones are created. value() gives an empty text for a column that never had a header.
        const QString header = FHeaders.value(c);
        if (!header.isEmpty() && !FGrid->item(0, c))
            FGrid->setItem(0, c, new QTableWidgetItem(header));
        if (!header.isEmpty())
            AutoWidth(c, header);
        // Row 1 survives the reset. Blanking it keeps an old first record from showing when there
        // are no samples.
        SetCell(c, 1, QString());
    }
    const QList<QStringList>& rows = FSourceOptions->SampleRows;
    for (int r = 0; r < rows.size(); ++r) {
        FGrid->setRowCount(r + 2);
        FGrid->setColumnWidth(0, 20);
        SetCell(0, r + 1, QString::number(r + 1));
        for (int c = 0; c < n; ++c) {
            // value() yields an empty text when a record has fewer fields than there are columns.
            const QString value = rows[r].value(c);
            SetCell(c + 1, r + 1, value);
            AutoWidth(c + 1, value);
        }
    }
}

void TGridPreviewController::ShowHeader() {
    if (!FGrid || !FSourceOptions || !FDestOptions)
        return;
    const int d = FDestOptions->GetFieldCount();
    const int n = FSourceOptions->ColumnCount();
    if (FGrid->columnCount() < n + 1)
        FGrid->setColumnCount(n + 1);
    // With equal counts each column takes a name without a look at its selection. Otherwise every
    // header is blanked first and only selected columns get one: if SelectedIndexOf gives 1 for
    // source column 2, grid column 3 shows destination field 1. With no destination fields but
    // some source columns, the old headers stay.
    if (d == n) {
        for (int c = 0; c < n; ++c) {
            const QString name = FDestOptions->GetFieldName(FSourceOptions->SelectedIndexOf(c));
            SetCell(c + 1, 0, name);
            AutoWidth(c + 1, name);
        }
    } else if (d > 0 && n > 0) {
        for (int i = 0; i < n; ++i) {
            SetCell(i + 1, 0, QString());
            if (FSourceOptions->IsColumnSelected(i)) {
                const QString name = FDestOptions->GetFieldName(FSourceOptions->SelectedIndexOf(i));
                SetCell(i + 1, 0, name);
                AutoWidth(i + 1, name);
            }
        }
    }
}

void TGridPreviewController::HideUnselected() {
    if (!FGrid || !FSourceOptions)
        return;
    // The field map can change while the grid has fewer columns than the source, hence the bounds
    // check.
    for (int i = 0; i < FSourceOptions->ColumnCount(); ++i)
        if (i + 1 < FGrid->columnCount() && !FSourceOptions->IsColumnSelected(i))
            FGrid->setColumnWidth(i + 1, 0);
}

void TGridPreviewController::AutoWidth(int column, const QString& text) {
    if (!FGrid || column < 0 || column >= FGrid->columnCount())
        return;
    const int width = FGrid->columnWidth(column);
    // The wanted width is estimated as characters times point size, and a shorter text does not
    // shrink the column: 12 characters at 10 points turn a width of 64 into 120, and a later text
    // of 5 characters leaves it there. QFontInfo reports points even for a font set in pixels,
    // where QFont gives -1.
    const int wanted = static_cast<int>(text.size()) * QFontInfo(FGrid->font()).pointSize();
    if (width <= MaxAutoWidth && width < wanted)
        FGrid->setColumnWidth(column, wanted);
    else if (width > MaxAutoWidth)
        FGrid->setColumnWidth(column, MaxAutoWidth);
}
