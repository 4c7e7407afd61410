/*
 * Declares two receivers for the per-item reports of a batch run, one writing to a table and one
 * to a progress bar. Both implement the same base interface, so a run can drive either without
 * knowing which it has. Neither owns the widgets it is given.
 */
#pragma once
#include <QColor>
#include <QPointer>
#include <QTableWidget>
#include <memory>

#include "framework/core/UBatchOutputer.h"
#include "framework/ui/UGUIProgressMonitor.h"

class TItemMapColumnConfig;

// Each item's state, count and destination in its row of the item grid; the
// state is coloured by its outcome.
class TGridBatchOutputer : public TBatchOutputer {
    QUORLANE_CLASS(TGridBatchOutputer)
public:
    ~TGridBatchOutputer() override;
    void SetGrid(QTableWidget* grid);
    void SetColumns(const TItemMapColumnConfig& config);
    void BeginItem(const QString& sourceName) override;
    void SetState(const QString& state) override;
    void SetConverted(int count) override;
    void SetDest(const QString& destName) override;
    void Start() override;
    // Totals and notices have no cell in the grid, so these three do nothing.
    void SetTotal(int) override {}
    void Finish(int) override {}
    void SetNotifyText(const QString&) override {}
    static QColor GetStateColor(const QString& state);

    // Zero-based columns, in force until SetColumns replaces them. A negative DestColumn means no
    // destination is shown.
    int SourceColumn = 1, StateColumn = 4, ConvertedColumn = 5, DestColumn = 2;
    // -1 until BeginItem finds a row; SetCell then writes nothing.
    int CurrentRow = -1;

private:
    void SetCell(int column, const QString& text, const QColor& colour = QColor());
    // Turns null by itself when the table is destroyed, which the null tests in the methods rely
    // on.
    QPointer<QTableWidget> FGrid;
};

// The progress over the items on a second bar.
class TProgressBatchOutputer : public TBatchOutputer {
    QUORLANE_CLASS(TProgressBatchOutputer)
public:
    TProgressBatchOutputer();
    void SetControls(QProgressBar* bar, QLabel* message, QLabel* notify, QLabel* percent, const QString& itemsWord);
    void BeginItem(const QString& sourceName) override;
    void SetState(const QString& state) override;
    void SetConverted(int count) override;
    void SetDest(const QString& destName) override;
    void Start() override;
    void SetTotal(int itemCount) override;
    void Finish(int totalRecords) override;
    void SetNotifyText(const QString& text) override;
    // The reference is good for as long as this outputer lives.
    TGUIProgressMonitor& Monitor() const { return *FMonitor; }

    QString CurrentSource, CurrentDest;
    // Items of this run whose state was not "Failed"; Start sets it back to 0.
    int DoneCount = 0;
    int TotalItems = 0;

private:
    void Refresh();
    std::unique_ptr<TGUIProgressMonitor> FMonitor;
};
