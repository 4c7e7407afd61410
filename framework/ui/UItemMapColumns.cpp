/*
 * Runs the grid that maps source items to destination items in conversions of many items. Column 0
 * holds the check box and column 1 the source item name; the destination view only arranges
 * columns. Loading fills the rows and applies the saved selection, the user changes checks in the
 * grid alone, and saving writes them back to the options. RefreshItems replaces the rows when the
 * source changes but carries unchecked items over by name. Each controller hands its view to
 * SetView and keeps a plain pointer to it.
 */
#include "framework/ui/UItemMapColumns.h"

#include <QPushButton>
#include <cmath>
#include <QTableWidget>

#include "framework/model/UItemMapSourceColumnOptions.h"
#include "framework/model/UNItemSourceSetOptions.h"
#include "framework/model/UNToNItemMapOptions.h"
#include "framework/ui/UItemMapUIPackage.h"
#include "framework/ui/UUIUtil.h"
#include "framework/ui/UUiServices.h"

using namespace UIUtil;

void TItemMapUIPackage::Bind(QWidget* form) {
    grdTables = FindRequired<QTableWidget>(form, QStringLiteral("grdTables"));
    btnSelectAll = FindRequired<QPushButton>(form, QStringLiteral("btnSelectAll"));
    btnSelectNone = FindRequired<QPushButton>(form, QStringLiteral("btnSelectNone"));
}

// The button handlers capture this view, so it has to live as long as they can fire.
TItemMapSourceColumnView::TItemMapSourceColumnView(TItemMapUIPackage& package) : FGrid(package.grdTables) {
    // The checks reach the options when the page is saved.
    SetEvent(package.btnSelectAll, QStringLiteral("OnClick"), [this](QObject*) { CheckAllItems(true); });
    SetEvent(package.btnSelectNone, QStringLiteral("OnClick"), [this](QObject*) {
        for (int row = 0; row < FGrid->rowCount(); ++row)
            SetRowChecked(row, false);
    });
}

bool TItemMapSourceColumnView::IsRowChecked(int row) const {
    const QTableWidgetItem* item = FGrid->item(row, 0);
    return item && item->checkState() == Qt::Checked;
}

void TItemMapSourceColumnView::SetRowChecked(int row, bool checked) {
    QTableWidgetItem* item = FGrid->item(row, 0);
    // The check cell is made on demand: the user can tick it but not type in it. The grid owns it
    // from setItem on.
    if (!item) {
        item = new QTableWidgetItem();
        item->setFlags((item->flags() | Qt::ItemIsUserCheckable) & ~Qt::ItemIsEditable);
        FGrid->setItem(row, 0, item);
    }
    item->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
}

// A grid without rows fails as well, since nothing in it is checked.
bool TItemMapSourceColumnView::Validate() {
    for (int row = 0; row < FGrid->rowCount(); ++row)
        if (IsRowChecked(row))
            return true;
    UiServices().ShowMessage(FGrid->window(), TUiServices::TMessageKind::Warning,
                             QStringLiteral("please select items"));
    SetFocusSafely(FGrid);
    return false;
}

void TItemMapSourceColumnView::FillItems(const QStringList& names) {
    // Going through zero rows deletes all old items, so no check or text from an earlier list
    // survives in any column.
    FGrid->setRowCount(0);
    FGrid->setRowCount(static_cast<int>(names.size()));
    for (int row = 0; row < names.size(); ++row) {
        auto* item = new QTableWidgetItem(names[row]);
        item->setFlags(item->flags() & ~Qt::ItemIsEditable);
        FGrid->setItem(row, 1, item);
        SetRowChecked(row, true);
    }
}

void TItemMapSourceColumnView::SetCheckedItems(const QStringList& names) {
    // With no rows yet, the saved names themselves become the rows, all checked.
    if (FGrid->rowCount() == 0) {
        FillItems(names);
        return;
    }
    QList<bool> checked(FGrid->rowCount(), false);
    auto text = [this](int row) {
        const QTableWidgetItem* item = FGrid->item(row, 1);
        return item ? item->text() : QString();
    };
    // An exact match wins; only then is case ignored, and a row whose exact text is itself in the
    // list is left for that name. With rows "Orders" and "orders" and the names "ORDERS" and
    // "Orders", the first name takes row 1 and the second row 0. Names without a row are passed
    // over.
    for (const QString& name : names) {
        int found = -1;
        for (int row = 0; row < FGrid->rowCount() && found < 0; ++row)
            if (text(row) == name)
                found = row;
        for (int row = 0; row < FGrid->rowCount() && found < 0; ++row)
            if (text(row).compare(name, Qt::CaseInsensitive) == 0 && !names.contains(text(row)))
                found = row;
        if (found >= 0)
            checked[found] = true;
    }
    // Rows no name has claimed are unchecked here.
    for (int row = 0; row < FGrid->rowCount(); ++row)
        SetRowChecked(row, checked[row]);
}

QStringList TItemMapSourceColumnView::GetCheckedItems() const {
    QStringList names;
    for (int row = 0; row < FGrid->rowCount(); ++row)
        if (IsRowChecked(row))
            names << (FGrid->item(row, 1) ? FGrid->item(row, 1)->text() : QString());
    return names;
}

QStringList TItemMapSourceColumnView::ItemNames() const {
    QStringList names;
    // One entry per row, empty where the name cell is missing, so list positions equal row
    // numbers.
    for (int row = 0; row < FGrid->rowCount(); ++row) {
        const QTableWidgetItem* item = FGrid->item(row, 1);
        names << (item ? item->text() : QString());
    }
    return names;
}

bool TItemMapSourceColumnView::AllItemsChecked() const {
    for (int row = 0; row < FGrid->rowCount(); ++row)
        if (!IsRowChecked(row))
            return false;
    // An empty grid counts as all checked.
    return true;
}

void TItemMapSourceColumnView::CheckAllItems(bool all) {
    // False leaves the checks alone rather than clearing them, so a loaded selection survives the
    // call.
    if (!all)
        return;
    for (int row = 0; row < FGrid->rowCount(); ++row)
        SetRowChecked(row, true);
}

void TItemMapSourceColumnController::SetOptions(TDataConvertModel* options) {
    TDataConvertController::SetOptions(options);
    FMapOptions = DeclaredCast<TNToNItemMapOptions>(options, QStringLiteral("TDataConvertModel"));
    // Without map options both pointers are null, and loading and saving then do nothing.
    FColumnOptions = FMapOptions ? FMapOptions->SourceColumnOptions() : nullptr;
}

void TItemMapSourceColumnController::RefreshItems() {
    if (!FSourceView || !FMapOptions)
        return;
    auto* set = DeclaredCast<TNItemSourceSetOptions>(FMapOptions->SourceSet(), QStringLiteral("TSourceSetOptions"));
    const QStringList names = set ? set->GetItemNames() : QStringList();
    // Read the old rows before FillItems discards them. All names minus the checked ones leaves
    // the excluded ones; removeOne takes a single copy, so repeated names are counted properly.
    QStringList excluded = FSourceView->ItemNames();
    for (const QString& name : FSourceView->GetCheckedItems())
        excluded.removeOne(name);
    FSourceView->FillItems(names);
    // Every new row starts checked. If B was unchecked among A, B, C and the source now has A, B,
    // D, then B is unchecked again and D stays checked. Whatever remains in the list no longer
    // exists in the source.
    for (int row = 0; row < names.size(); ++row)
        if (excluded.removeOne(names[row]))
            FSourceView->SetRowChecked(row, false);
    for (const QString& name : excluded) {
        const QString note = QStringLiteral("The source has no item \"") + name +
                             QStringLiteral("\" any more: its exclusion on the Map page was dropped.");
        // Repeated refreshes add the same note only once until the notes are taken.
        if (!FResetNotes.contains(note))
            FResetNotes << note;
    }
}

QStringList TItemMapSourceColumnController::TakeResetNotes() {
    QStringList notes;
    // The swap hands the notes over and empties the store, so each is delivered once.
    notes.swap(FResetNotes);
    return notes;
}

void TItemMapSourceColumnController::DoLoadSessionOptions() {
    if (!FSourceView || !FColumnOptions)
        return;
    LoadItems();
    // The saved names need the rows in place. The include-all flag comes last and overrides them,
    // so items added to the source since saving are checked too.
    FSourceView->SetCheckedItems(FColumnOptions->GetSelectedItems());
    FSourceView->CheckAllItems(FColumnOptions->IncludeAllSourceItems);
}

void TItemMapSourceColumnController::DoSaveSessionOptions() {
    if (!FSourceView || !FColumnOptions)
        return;
    FColumnOptions->SetSelectedItems(FSourceView->GetCheckedItems());
    // The flag is derived from the checks, so unchecking a single row turns it off.
    FColumnOptions->IncludeAllSourceItems = FSourceView->AllItemsChecked();
}

TItemMapDestColumnView::TItemMapDestColumnView(TItemMapUIPackage& package) : FGrid(package.grdTables) {}

void TItemMapDestColumnView::HideDestItemColumn() {
    // The width must be read before hiding, because Qt reports 0 for a hidden column. A width of
    // 101 gives 50 and 103 gives 52.
    const int half = static_cast<int>(std::nearbyint(FGrid->columnWidth(2) / 2.0));  // halves to even
    FGrid->setColumnHidden(2, true);
    FGrid->setColumnWidth(1, FGrid->columnWidth(1) + half);
    FGrid->setColumnWidth(3, FGrid->columnWidth(3) + half);
}

void TItemMapDestColumnView::HideFieldsColumn() {
    const int half = static_cast<int>(std::nearbyint(FGrid->columnWidth(3) / 2.0));
    FGrid->setColumnHidden(3, true);
    FGrid->setColumnWidth(1, FGrid->columnWidth(1) + half);
    FGrid->setColumnWidth(4, FGrid->columnWidth(4) + half);
}

void TItemMapDestColumnController::SetOptions(TDataConvertModel* options) {
    TDataConvertController::SetOptions(options);
    FMapOptions = DeclaredCast<TNToNItemMapOptions>(options, QStringLiteral("TDataConvertModel"));
}

void TItemMapDestColumnController::InitUI(TPartUIPackage* package) {
    auto* bundle = DeclaredCast<TItemMapUIPackage>(package, QStringLiteral("TPartUIPackage"));
    auto view = MakeView(*bundle);
    view->InitColumns();
    // Take the pointer before the move, which leaves the local one null.
    FDestView = view.get();
    SetView(std::move(view));
    // Both hide flags must be set before this call. The order affects the widths, as the first
    // step widens column 3, which the second then shares out: from 100 each, columns 1 and 3
    // become 150, then column 1 becomes 225 and column 4 becomes 175.
    if (HideDestItem)
        FDestView->HideDestItemColumn();
    if (HideFields)
        FDestView->HideFieldsColumn();
}

void TFileItemMapSourceColumnController::InitUI(TPartUIPackage* package) {
    // The bundle is kept by pointer, not copied, so it must outlive its use here.
    FItemMapPackage = DeclaredCast<TItemMapUIPackage>(package, QStringLiteral("TPartUIPackage"));
    auto view = std::make_unique<TFileItemMapSourceColumnView>(*FItemMapPackage);
    view->InitColumns();
    FSourceView = view.get();
    SetView(std::move(view));
}

// InitUI of the destination controller gets its view from MakeView; this one supplies the file
// view and remembers the bundle on the way.
std::unique_ptr<TItemMapDestColumnView> TFileItemMapDestColumnController::MakeView(TItemMapUIPackage& package) {
    FItemMapPackage = &package;
    return std::make_unique<TFileItemMapDestColumnView>(package);
}
