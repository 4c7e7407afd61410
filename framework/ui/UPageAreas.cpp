/*
 * Builds the widgets of the conversion pages in code: each constructor names its area, creates its
 * child controls through the shared helpers and lays them out. No signals are connected and no
 * data is loaded here. The object names are what ties these areas to the code that drives them, so
 * changing one breaks the lookup without a compile error. The two mapping areas share AddCheckGrid
 * for their grid and selection buttons.
 */
#include "framework/ui/UPageAreas.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>
#include <limits>

#include "framework/ui/UFileNameEdit.h"
#include "framework/ui/UNamedWidgets.h"

namespace {

using namespace named_widgets;

// Upper limit of the row and error boxes, so that the control sets no bound of its own below the
// range of int.
constexpr int MaxInt = std::numeric_limits<int>::max();

// A grid of checkable rows with its headers and column widths, then Select All / Select None.
void AddCheckGrid(QWidget* parent, QVBoxLayout* layout, QTableWidget* grid, const QStringList& headers,
                  const int* widths) {
    // The column count comes first: QTableWidget labels only columns that exist, and the loop
    // below runs up to this count.
    grid->setColumnCount(static_cast<int>(headers.size()));
    grid->setHorizontalHeaderLabels(headers);
    grid->verticalHeader()->hide();
    // The widths come as a plain pointer without a length, so the array needs at least one entry
    // for each header; further entries are not read.
    for (int c = 0; c < grid->columnCount(); ++c)
        grid->setColumnWidth(c, widths[c]);
    layout->addWidget(grid, 1);
    auto* buttons = new QHBoxLayout;
    // Both mapping areas use these same two button names, so on a page that holds both, a search
    // by name has to start from the area meant.
    buttons->addWidget(Named<QPushButton>(parent, "btnSelectAll", QStringLiteral("Select All")));
    buttons->addWidget(Named<QPushButton>(parent, "btnSelectNone", QStringLiteral("Select None")));
    buttons->addStretch(1);
    layout->addLayout(buttons);
}

}  // namespace

// The numeric column is appended last, so leaving it out does not shift the numbers of the other
// columns.
TFieldMapPageArea::TFieldMapPageArea(QWidget* parent, bool withMapColumns, bool withNumericColumn) : QWidget(parent) {
    setObjectName(QStringLiteral("FieldMapPageArea"));
    auto* layout = new QVBoxLayout(this);
    if (withMapColumns)
        layout->addWidget(Named<QCheckBox>(this, "cbMapColumns", QStringLiteral("Map Columns For Similar Files")));
    auto* grid = Named<QTableWidget>(this, "grdFields");
    QStringList headers{QStringLiteral("Include"), QStringLiteral("Source Column"),
                        QStringLiteral("Destination Column"), QStringLiteral("Date Format"), QStringLiteral("NullIf")};
    if (withNumericColumn)
        headers << QStringLiteral("IsNumeric");
    // Holds the width of the optional sixth column too; with five headers the final 72 is not
    // used.
    const int widths[] = {50, 135, 135, 110, 60, 72};
    AddCheckGrid(this, layout, grid, headers, widths);
}

TItemMapPageArea::TItemMapPageArea(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("ItemMapPageArea"));
    auto* layout = new QVBoxLayout(this);
    auto* grid = Named<QTableWidget>(this, "grdTables");
    // One width for each header below. The last two belong to columns that are hidden rather than
    // left out, so columns 4 and 5 can still hold cells.
    const int widths[] = {50, 135, 135, 60, 58, 60};
    AddCheckGrid(this, layout, grid,
                 {QStringLiteral("Include"), QStringLiteral("Source Item"), QStringLiteral("Destination Item"),
                  QStringLiteral("Fields"), QStringLiteral("Result"), QStringLiteral("Rows")},
                 widths);
    // "Result" and "Rows" hold the state and count of a run, not shown here.
    grid->setColumnHidden(4, true);
    grid->setColumnHidden(5, true);
}

// The choice between All and Part is not linked to the count box here; whoever binds these
// controls has to do that.
TRowsSelectPageArea::TRowsSelectPageArea(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("RowsSelectPageArea"));
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(Named<QLabel>(this, "lbl2", QStringLiteral("Convert Rows ")));
    layout->addWidget(Combo(this, "cbbConvertRows", {QStringLiteral("All"), QStringLiteral("Part")}, false));
    layout->addWidget(Spin(this, "edtConvertRows", 0, MaxInt));
    layout->addWidget(Named<QLabel>(this, "lblSkipRows", QStringLiteral("Skip Rows")));
    layout->addWidget(Spin(this, "edtSkipRows", 0, MaxInt));
    layout->addStretch(1);
}

TMiscPageArea::TMiscPageArea(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("MiscPageArea"));
    auto* layout = new QFormLayout(this);
    layout->addRow(Named<QLabel>(this, "lblErrorsToAllow", QStringLiteral("Errors to allow")),
                   Spin(this, "edtErrorsToAllow", 0, MaxInt));
    layout->addRow(Named<QLabel>(this, "Label1", QStringLiteral("Log File")), Named<TFileNameEdit>(this, "edtLogFile"));
}

// Supplies the bar, the three labels and the memo, the same set of controls that
// TProgressConvertOutputer::SetControls takes.
TExecutePageArea::TExecutePageArea(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("ExecutePageArea"));
    auto* layout = new QVBoxLayout(this);
    auto* bar = Named<QProgressBar>(this, "pbConvert");
    // A new QProgressBar has no progress set and shows no percentage; 0 makes it start as an empty
    // bar.
    bar->setValue(0);
    layout->addWidget(bar);
    auto* labels = new QHBoxLayout;
    labels->addWidget(Named<QLabel>(this, "lblMessage"), 1);
    labels->addWidget(Named<QLabel>(this, "lblPercent"));
    layout->addLayout(labels);
    layout->addWidget(Named<QLabel>(this, "lblNotify"));
    auto* memo = Named<QPlainTextEdit>(this, "memOutput");
    memo->setReadOnly(true);
    layout->addWidget(memo, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(Named<QPushButton>(this, "btnView", QStringLiteral("View")));
    layout->addLayout(buttons);
}

// Both headers are hidden because PreviewGrid writes the column names into row 0 and the record
// numbers into column 0 as ordinary cells.
TGridPreviewPageArea::TGridPreviewPageArea(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("GridPreviewPageArea"));
    auto* layout = new QVBoxLayout(this);
    auto* grid = Named<QTableWidget>(this, "grdPreview");
    grid->horizontalHeader()->hide();
    grid->verticalHeader()->hide();
    layout->addWidget(grid);
}
