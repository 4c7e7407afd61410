/*
 * Shows the progress of a run over many items, either as cells in a table row or as a second
 * progress bar. Both outputers take the same calls: Start, then for each item BeginItem followed
 * by its state, count and destination. BeginItem sets the current item that the later calls work
 * on, so it has to come before them. The grid one writes through SetCell into the current row; the
 * bar one counts items and passes the count to its monitor.
 */
#include "framework/ui/UBatchOutputers.h"

#include "framework/core/UConvertStatus.h"
#include "framework/ui/UItemMapUIPackage.h"

TGridBatchOutputer::~TGridBatchOutputer() = default;

void TGridBatchOutputer::SetGrid(QTableWidget* grid) { FGrid = grid; }

void TGridBatchOutputer::SetColumns(const TItemMapColumnConfig& config) {
    SourceColumn = config.SourceColumn;
    StateColumn = config.StateColumn;
    ConvertedColumn = config.ConvertedColumn;
    DestColumn = config.DestColumn;
}

// The match is exact and case-sensitive; any other text, the empty one included, gets the last
// colour.
QColor TGridBatchOutputer::GetStateColor(const QString& state) {
    if (state == QStringLiteral("Failed"))
        return QColor(255, 0, 0);
    if (state == QStringLiteral("Partly"))
        return QColor(128, 0, 128);
    if (state == QStringLiteral("Success"))
        return QColor(0, 128, 0);
    return QColor(128, 128, 0);
}

void TGridBatchOutputer::BeginItem(const QString& sourceName) {
    if (!FGrid)
        return;
    // A row without a source cell reads as empty text, so the loops need no null test of their
    // own.
    auto text = [this](int row) {
        const QTableWidgetItem* item = FGrid->item(row, SourceColumn);
        return item ? item->text() : QString();
    };
    // An exact match in any row wins over one that differs in case. With rows "ABC" and "abc", the
    // name "abc" selects the second row, though the first would also pass the looser test below.
    for (int row = 0; row < FGrid->rowCount(); ++row)
        if (text(row) == sourceName) {
            CurrentRow = row;
            return;
        }
    for (int row = 0; row < FGrid->rowCount(); ++row)
        if (text(row).compare(sourceName, Qt::CaseInsensitive) == 0) {
            CurrentRow = row;
            return;
        }
}

// Writes nothing when there is no grid or when the row or column is out of range, so callers need
// not check their column numbers. An invalid colour, the default, leaves the cell's foreground as
// it is.
void TGridBatchOutputer::SetCell(int column, const QString& text, const QColor& colour) {
    if (!FGrid || CurrentRow < 0 || CurrentRow >= FGrid->rowCount() || column < 0 || column >= FGrid->columnCount())
        return;
    QTableWidgetItem* item = FGrid->item(CurrentRow, column);
    if (!item) {
        item = new QTableWidgetItem();
        // The table takes ownership of the new item here, so it is not deleted by this class.
        FGrid->setItem(CurrentRow, column, item);
    }
    item->setText(text);
    if (colour.isValid())
        item->setForeground(colour);
}

void TGridBatchOutputer::SetState(const QString& state) { SetCell(StateColumn, state, GetStateColor(state)); }

void TGridBatchOutputer::SetConverted(int count) { SetCell(ConvertedColumn, QString::number(count)); }

void TGridBatchOutputer::SetDest(const QString& destName) {
    if (DestColumn >= 0)
        SetCell(DestColumn, destName);
}

void TGridBatchOutputer::Start() {
    if (!FGrid)
        return;
    // Empties just the state and count cells; source names stay, since BeginItem finds its row by
    // them. Missing cells are left missing.
    for (int row = 0; row < FGrid->rowCount(); ++row)
        for (int column : {StateColumn, ConvertedColumn})
            if (QTableWidgetItem* item = FGrid->item(row, column))
                item->setText(QString());
}

TProgressBatchOutputer::TProgressBatchOutputer() : FMonitor(std::make_unique<TGUIProgressMonitor>()) {}

void TProgressBatchOutputer::SetControls(QProgressBar* bar, QLabel* message, QLabel* notify, QLabel* percent,
                                         const QString& itemsWord) {
    FMonitor->SetControls(bar, message, notify, percent);
    FMonitor->UnitName = itemsWord;
    FMonitor->SetStep(1);
}

void TProgressBatchOutputer::Start() {
    FMonitor->Reset();
    FMonitor->StartTick = TickCount();
    CurrentSource.clear();
    CurrentDest.clear();
    DoneCount = 0;
}

void TProgressBatchOutputer::SetTotal(int itemCount) {
    FMonitor->SetTotal(itemCount);
    TotalItems = itemCount;
    // Above 1000 items the step grows to about a hundredth of the total, rounded up: 1001 items
    // give 1100 / 100 = 11, and 2500 give 2599 / 100 = 25.
    if (itemCount > 1000)
        FMonitor->SetStep((itemCount + 99) / 100);
}

void TProgressBatchOutputer::BeginItem(const QString& sourceName) {
    CurrentSource = sourceName;
    CurrentDest.clear();
}

// "Partly" counts as done, "Failed" does not: Success, Failed, Partly leaves DoneCount at 2.
void TProgressBatchOutputer::SetState(const QString& state) {
    if (state != QStringLiteral("Failed"))
        ++DoneCount;
    Refresh();
}

void TProgressBatchOutputer::SetConverted(int) { Refresh(); }

void TProgressBatchOutputer::SetDest(const QString& destName) {
    CurrentDest = destName;
    Refresh();
}

// BeginItem empties the destination, so nothing is passed on for an item until SetDest has named
// it. A count raised before that goes out with the next refresh.
void TProgressBatchOutputer::Refresh() {
    if (!CurrentSource.isEmpty() && !CurrentDest.isEmpty())
        FMonitor->Progress(DoneCount);
}

void TProgressBatchOutputer::Finish(int totalRecords) {
    FMonitor->AppendMessageText(QStringLiteral("Total Records: ") + QString::number(totalRecords));
}

void TProgressBatchOutputer::SetNotifyText(const QString& text) { FMonitor->SetNotifyText(text); }
