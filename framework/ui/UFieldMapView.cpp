/*
 * Keeps the field map in the grid's own cells: the getters and setters read and write table items,
 * so there is no second copy of the rows to hold in step. The constructor takes its widgets from
 * the package, which must be bound by then, and installs a drop-down for the date format column.
 * Subclasses supply the destination name and may add a numeric flag. Validate checks the ticked
 * rows and puts the focus on the row the user has to correct.
 */
#include "framework/ui/UFieldMapView.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableWidget>

#include "framework/model/UConvertSessionObjectFactory.h"
#include "framework/ui/UFieldMapUIPackage.h"
#include "framework/ui/UUIUtil.h"
#include "framework/ui/UUiServices.h"

// An editable drop-down of choices for the cells of one column.
class TChoiceDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // Read each time an editor opens, so a new list applies from the next edit on without
    // installing the delegate again.
    QStringList Choices;

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const override {
        auto* combo = new QComboBox(parent);
        combo->setEditable(true);
        combo->addItems(Choices);
        return combo;
    }
    // The cell's text goes into the edit line even when it is not among the choices, so a format
    // typed by hand survives reopening the editor.
    void setEditorData(QWidget* editor, const QModelIndex& index) const override {
        static_cast<QComboBox*>(editor)->setEditText(index.data(Qt::EditRole).toString());
    }
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override {
        model->setData(index, static_cast<QComboBox*>(editor)->currentText(), Qt::EditRole);
    }
};

TFieldMapView::TFieldMapView(TFieldMapUIPackage& package)
    : FMapColumns(package.cbMapColumns), FGrid(package.grdFields), FSelectAll(package.btnSelectAll),
      FSelectNone(package.btnSelectNone) {
    // The grid is the parent and deletes the delegate with itself; the QPointer then turns null,
    // which the destructor relies on.
    FDelegate = new TChoiceDelegate(FGrid);
    FGrid->setItemDelegateForColumn(ColDateFormat, FDelegate);
    SetEvent(FSelectAll, QStringLiteral("OnClick"), [this](QObject* sender) {
        // The rows are ticked before DoChange, so whoever listens sees the finished selection.
        CheckAll(true);
        DoChange(sender);
    });
    SetEvent(FSelectNone, QStringLiteral("OnClick"), [this](QObject* sender) {
        CheckAll(false);
        DoChange(sender);
    });
    if (FMapColumns) {
        SetEvent(FMapColumns, QStringLiteral("OnClick"), [this](QObject*) { ShowGrid(FMapColumns->isChecked()); });
        // With a check box on the page, the grid and its two buttons stay hidden until the box is
        // ticked.
        ShowGrid(false);
    }
    if (SessionObjectFactory) {
        if (auto* factory = dynamic_cast<TConvertSessionObjectFactory*>(SessionObjectFactory);
            factory && !factory->ShowAllFieldMapColumns())
            HideNullIfColumn();
    }
}

TFieldMapView::~TFieldMapView() {
    // The page may already be gone; the grid owns the delegate.
    if (FGrid && FDelegate) {
        // The grid must let go of the delegate before it is deleted, or it would paint and edit
        // through a dangling pointer.
        FGrid->setItemDelegateForColumn(ColDateFormat, nullptr);
        delete FDelegate.data();
    }
}

void TFieldMapView::ShowGrid(bool show) {
    FGrid->setVisible(show);
    FSelectAll->setVisible(show);
    FSelectNone->setVisible(show);
}

void TFieldMapView::CheckAll(bool checked) {
    for (int row = 0; row < RowCount(); ++row)
        SetRowChecked(row, checked);
}

void TFieldMapView::FocusRow(int row) {
    UIUtil::SetFocusSafely(FGrid);
    FGrid->selectRow(row);
    if (QTableWidgetItem* item = FGrid->item(row, ColSource))
        FGrid->scrollToItem(item);
}

// The checks run from the general to the particular and stop at the first failure, so the user
// sees one message at a time. A page with its map-columns box unticked passes at once, since its
// hidden grid is not in use.
bool TFieldMapView::Validate() {
    if (FMapColumns && !FMapColumns->isChecked())
        return true;
    const QList<int> rows = GetSelectedRows();
    if (rows.isEmpty()) {
        UiServices().ShowMessage(FGrid->window(), TUiServices::TMessageKind::Warning,
                                 QStringLiteral("please select table fields."));
        UIUtil::SetFocusSafely(FGrid);
        return false;
    }
    // The function may be unset, and calling an empty std::function throws, so it is tested first.
    if (KeepsSessionMap && KeepsSessionMap())
        return true;
    if (!AllowEmptyDestNames)
        for (int row : rows)
            if (GetDestName(row).isEmpty()) {
                UiServices().ShowMessage(FGrid->window(), TUiServices::TMessageKind::Warning,
                                         QStringLiteral("please config field #") + QString::number(row + 1));
                FocusRow(row);
                return false;
            }
    // Names are compared exactly, including case. The later row of a pair gets the blame and the
    // focus: if rows 1 and 4 share a name, the message says field #5 should not be the same as
    // field #2, and row 4 is selected.
    for (int a : rows)
        for (int b : rows)
            if (a != b && GetDestName(a) == GetDestName(b)) {
                const int first = qMin(a, b), later = qMax(a, b);
                UiServices().ShowMessage(FGrid->window(), TUiServices::TMessageKind::Warning,
                                         QStringLiteral("field #") + QString::number(later + 1) +
                                             QStringLiteral(" should not same as field #") +
                                             QString::number(first + 1) + QStringLiteral(" please change it."));
                FocusRow(later);
                return false;
            }
    return true;
}

// An empty list hides the column instead of offering an empty drop-down. Otherwise the list is
// stored before DateFormatsSet is called, so an override can read it through DateFormats() and
// extend it.
void TFieldMapView::SetDateFormats(const QStringList& formats) {
    if (formats.isEmpty()) {
        HideDateFormatColumn();
        return;
    }
    SetChoices(formats);
    DateFormatsSet();
}

void TFieldMapView::SetChoices(const QStringList& formats) {
    FDateFormats = formats;
    FDelegate->Choices = formats;
}

void TFieldMapView::HideDateFormatColumn() {
    if (FGrid->isColumnHidden(ColDateFormat))
        return;
    // The width is read before hiding, because a hidden column reports 0. Each name column gets
    // half, rounded: a width of 101 gives 51 to both.
    const int half = qRound(FGrid->columnWidth(ColDateFormat) / 2.0);
    FGrid->setColumnHidden(ColDateFormat, true);
    FGrid->setColumnWidth(ColSource, FGrid->columnWidth(ColSource) + half);
    FGrid->setColumnWidth(ColDest, FGrid->columnWidth(ColDest) + half);
}

// Does nothing when the grid has no such column or it is hidden already, so a repeated call cannot
// widen the other columns twice.
void TFieldMapView::HideNullIfColumn() {
    if (FGrid->columnCount() <= ColNullIf || FGrid->isColumnHidden(ColNullIf))
        return;
    const int half = FGrid->columnWidth(ColNullIf) / 2;
    FGrid->setColumnHidden(ColNullIf, true);
    FGrid->setColumnWidth(ColSource, FGrid->columnWidth(ColSource) + half);
    FGrid->setColumnWidth(ColDest, FGrid->columnWidth(ColDest) + half);
    // A visible date format column takes a little of the gain. With a NullIf width of 80, the
    // source and destination columns each grow by 40 - 5 = 35 and the date format column by 8.
    if (!FGrid->isColumnHidden(ColDateFormat)) {
        FGrid->setColumnWidth(ColSource, FGrid->columnWidth(ColSource) - 5);
        FGrid->setColumnWidth(ColDest, FGrid->columnWidth(ColDest) - 5);
        FGrid->setColumnWidth(ColDateFormat, FGrid->columnWidth(ColDateFormat) + 8);
    }
}

QString TFieldMapView::CellText(int row, int column) const {
    const QTableWidgetItem* item = FGrid->item(row, column);
    return item ? item->text() : QString();
}

// Columns beyond the grid are ignored, so callers need not know which optional columns a page has.
// Items are made on first use, and the source name is locked against editing at that moment only;
// later calls change just the text.
void TFieldMapView::SetCellText(int row, int column, const QString& text) {
    if (column >= FGrid->columnCount())
        return;
    QTableWidgetItem* item = FGrid->item(row, column);
    if (!item) {
        item = new QTableWidgetItem();
        if (column == ColSource)
            item->setFlags(item->flags() & ~Qt::ItemIsEditable);
        FGrid->setItem(row, column, item);
    }
    item->setText(text);
}

bool TFieldMapView::CellChecked(int row, int column) const {
    const QTableWidgetItem* item = FGrid->item(row, column);
    // A cell that has no item yet counts as unchecked.
    return item && item->checkState() == Qt::Checked;
}

void TFieldMapView::SetCellChecked(int row, int column, bool checked) {
    if (column >= FGrid->columnCount())
        return;
    QTableWidgetItem* item = FGrid->item(row, column);
    if (!item) {
        item = new QTableWidgetItem();
        // The user can tick the cell but not type text into it.
        item->setFlags((item->flags() | Qt::ItemIsUserCheckable) & ~Qt::ItemIsEditable);
        FGrid->setItem(row, column, item);
    }
    item->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
}

bool TFieldMapView::IsRowChecked(int row) const { return CellChecked(row, ColInclude); }
void TFieldMapView::SetRowChecked(int row, bool checked) { SetCellChecked(row, ColInclude, checked); }
QString TFieldMapView::GetSourceName(int row) const { return CellText(row, ColSource); }
void TFieldMapView::SetSourceName(int row, const QString& name) { SetCellText(row, ColSource, name); }
QString TFieldMapView::GetDateFormat(int row) const { return CellText(row, ColDateFormat); }
void TFieldMapView::SetDateFormat(int row, const QString& format) { SetCellText(row, ColDateFormat, format); }
QString TFieldMapView::GetNullIf(int row) const { return CellText(row, ColNullIf); }
void TFieldMapView::SetNullIf(int row, const QString& text) { SetCellText(row, ColNullIf, text); }
int TFieldMapView::RowCount() const { return FGrid->rowCount(); }

// Rows that remain keep their contents and ticks. New rows get an unticked include item, because a
// cell without an item shows no check box for the user to click.
void TFieldMapView::SetRowCount(int count) {
    FGrid->setRowCount(count);
    for (int row = 0; row < count; ++row)
        if (!FGrid->item(row, ColInclude))
            SetRowChecked(row, false);
}

// A page without the check box always maps its columns.
bool TFieldMapView::GetMapColumns() const { return FMapColumns ? FMapColumns->isChecked() : true; }

void TFieldMapView::SetMapColumns(bool flag) {
    if (FMapColumns)
        FMapColumns->setChecked(flag);
}

// Row numbers come back in ascending order, counted from 0; messages add 1 for the user.
QList<int> TFieldMapView::GetSelectedRows() const {
    QList<int> rows;
    for (int row = 0; row < RowCount(); ++row)
        if (IsRowChecked(row))
            rows.append(row);
    return rows;
}
