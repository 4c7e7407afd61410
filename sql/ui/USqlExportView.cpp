/*
 * Gives the controller one set of getters and setters over pages that may lack the table, mode or
 * key controls; a value without a control is kept in a field of the view. The mode decides whether
 * an update key is needed, and the column grid decides whether it is typed or picked from a list.
 * Changing the database type adjusts the modes on offer, and changing the mode shows or hides the
 * key controls. Setting the table resets the mode, and setting the mode fills the key list, so
 * values are loaded in the order table, mode, key.
 */
#include "sql/ui/USqlExportView.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>

#include "framework/ui/UUIUtil.h"
#include "framework/ui/UUiServices.h"
#include "sql/USqlExportOptions.h"
#include "sql/ui/USqlExportUIPackage.h"

namespace {

// Positions in the column grid: the first holds the check mark that includes a column, the third
// its destination name.
constexpr int ColInclude = 0;
constexpr int ColDest = 2;

// Always returns false, so that Validate can report, move the focus and fail in one statement.
bool Refuse(QWidget* control, const QString& message) {
    UiServices().ShowMessage(control->window(), TUiServices::TMessageKind::Warning, message);
    UIUtil::SetFocusSafely(control);
    return false;
}

// MatchFixedString ignores case, so "mysql" selects "MySQL". A text without an item leaves the
// selection as it was.
void SelectItem(QComboBox* combo, const QString& text) {
    const int index = combo->findText(text, Qt::MatchFixedString);
    if (index >= 0)
        combo->setCurrentIndex(index);
}

bool IsKeyMode(const QString& mode) {
    const QString m = mode.toLower();
    return m == QLatin1String("update") || m == QLatin1String("upsert");
}

}  // namespace

// The package is held by reference and must outlive the view.
TSqlExportView::TSqlExportView(TSqlExportUIPackage& package) : FPackage(package) {
    SetEvent(package.cbbDBType, QStringLiteral("OnChange"), [this](QObject* s) { DBTypeChange(s); });
    if (package.cbbMode)
        SetEvent(package.cbbMode, QStringLiteral("OnChange"), [this](QObject* s) {
            ModeChange();
            DoChange(s);
        });
    for (QLineEdit* edit : {package.edtTable, package.edtUpdateKey})
        if (edit)
            SetEvent(edit, QStringLiteral("OnChange"), [this](QObject* s) { DoChange(s); });
    if (package.cbbUpdateKey)
        SetEvent(package.cbbUpdateKey, QStringLiteral("OnChange"), [this](QObject* s) { DoChange(s); });
    // Loading fills the controls without hearing itself.
    for (QObject* control : std::initializer_list<QObject*>{package.cbbDBType, package.cbbMode, package.edtTable,
                                                            package.edtUpdateKey, package.cbbUpdateKey})
        if (control)
            RegisterEvent(control, QStringLiteral("OnChange"));
    ShowKeyControls(false);
}

// The grid may lie outside the bound form, so it is then searched for from the window, starting at
// the one control that is always present. The result can still be null.
QTableWidget* TSqlExportView::Grid() const {
    if (FPackage.grdFields)
        return FPackage.grdFields;
    return qobject_cast<QTableWidget*>(
        UIUtil::FindComponentByName(FPackage.cbbDBType->window(), QStringLiteral("grdFields")));
}

// The key is picked from a list when the destination names cannot be edited, either because the
// grid allows no editing or because the name cell of the first row is read-only. That cell stands
// for the whole column; a grid without rows that allows editing means a typed key.
bool TSqlExportView::KeyFromList() const {
    const QTableWidget* grid = Grid();
    if (!grid || grid->columnCount() <= ColDest)
        return false;
    if (!grid->editTriggers())  // a grid nobody can edit
        return true;
    const QTableWidgetItem* item = grid->rowCount() > 0 ? grid->item(0, ColDest) : nullptr;
    return item && !(item->flags() & Qt::ItemIsEditable);
}

void TSqlExportView::ShowKeyControls(bool show) {
    if (FPackage.lblUpdateKey)
        FPackage.lblUpdateKey->setVisible(show);
    // At most one of the two key controls is visible: the list for fixed names, the edit for free
    // ones.
    const bool fromList = show && KeyFromList();
    if (FPackage.edtUpdateKey)
        FPackage.edtUpdateKey->setVisible(show && !fromList);
    if (FPackage.cbbUpdateKey)
        FPackage.cbbUpdateKey->setVisible(fromList);
}

void TSqlExportView::FillKeyList() {
    QComboBox* keys = FPackage.cbbUpdateKey;
    const QTableWidget* grid = Grid();
    // A list that already has items is left alone, which keeps the user's choice when the mode
    // changes back and forth. SetTableName empties it, so the next key mode fills it again.
    if (!keys || !grid || keys->count() > 0)
        return;
    for (int row = 0; row < grid->rowCount(); ++row) {
        const QTableWidgetItem* item = grid->item(row, ColDest);
        keys->addItem(item ? item->text() : QString());
    }
}

bool TSqlExportView::KeyMode() const { return IsKeyMode(GetMode()); }

void TSqlExportView::DBTypeChange(QObject* sender) {
    UpdateModeItems();
    DoChange(sender);
}

void TSqlExportView::UpdateModeItems() {
    QComboBox* mode = FPackage.cbbMode;
    if (!mode)
        return;
    const QString type = FPackage.cbbDBType->currentText().toLower();
    const int upsert = mode->findText(QStringLiteral("Upsert"));
    // Access and DBF are not offered "Upsert". If it was the selected item, removing it makes the
    // combo box choose another, so the key controls are matched to the new mode.
    if (type == QLatin1String("access") || type == QLatin1String("dbf")) {
        if (upsert >= 0) {
            mode->removeItem(upsert);
            ShowKeyControls(KeyMode());
        }
    } else if (upsert < 0) {
        // Puts the item back right after "Update": with "Insert" at 0 and "Update" at 1 it goes to
        // 2.
        mode->insertItem(mode->findText(QStringLiteral("Update")) + 1, QStringLiteral("Upsert"));
    }
}

void TSqlExportView::ModeChange() {
    if (!KeyMode()) {
        ShowKeyControls(false);
        return;
    }
    // The list is filled before it is shown, and only if the key really comes from it.
    if (KeyFromList())
        FillKeyList();
    ShowKeyControls(true);
}

// Checks in the order type, table, key and stops at the first refusal, so the user sees one
// message at a time. A page without a mode control, or a mode without a key, passes after the
// first two.
bool TSqlExportView::Validate() {
    if (FPackage.cbbDBType->currentText().isEmpty())
        return Refuse(FPackage.cbbDBType, QStringLiteral("Choice DB Type"));
    if (FPackage.edtTable && FPackage.edtTable->text().isEmpty())
        return Refuse(FPackage.edtTable, QStringLiteral("Input Table Name"));
    if (!FPackage.cbbMode || !KeyMode())
        return true;
    if (KeyFromList()) {
        if (FPackage.cbbUpdateKey && FPackage.cbbUpdateKey->currentText().isEmpty())
            return Refuse(FPackage.cbbUpdateKey, QStringLiteral("Choice Update Key"));
        return true;
    }
    if (!FPackage.edtUpdateKey)
        return true;
    const QString key = FPackage.edtUpdateKey->text();
    if (key.isEmpty())
        return Refuse(FPackage.edtUpdateKey, QStringLiteral("Input Update Key"));
    const QTableWidget* grid = Grid();
    if (!grid)
        return true;
    // A typed key must equal the destination name of a checked row, and case counts: with "ID"
    // checked in the grid, "id" is refused, and so is "ID" once its row is unchecked.
    for (int row = 0; row < grid->rowCount(); ++row) {
        const QTableWidgetItem* include = grid->item(row, ColInclude);
        const QTableWidgetItem* dest = grid->item(row, ColDest);
        if (include && include->checkState() == Qt::Checked && dest && dest->text() == key)
            return true;
    }
    return Refuse(FPackage.edtUpdateKey, QStringLiteral("The update key Must in selected Destination Columns"));
}

QString TSqlExportView::GetDBType() const { return FPackage.cbbDBType->currentText(); }
void TSqlExportView::SetDBType(const QString& type) { SelectItem(FPackage.cbbDBType, type); }

QString TSqlExportView::GetTableName() const { return FPackage.edtTable ? FPackage.edtTable->text() : FTableName; }

void TSqlExportView::SetTableName(const QString& name) {
    if (!FPackage.edtTable) {
        FTableName = name;
        return;
    }
    FPackage.edtTable->setText(name);
    // The listed names belong to the previous table's columns.
    if (FPackage.cbbUpdateKey && KeyFromList())
        FPackage.cbbUpdateKey->clear();
    // A new table starts in "Insert", so a caller that wants another mode has to set it after the
    // name.
    SetMode(QStringLiteral("Insert"));
}

QString TSqlExportView::GetMode() const { return FPackage.cbbMode ? FPackage.cbbMode->currentText() : FMode; }

void TSqlExportView::SetMode(const QString& mode) {
    if (!FPackage.cbbMode) {
        // The page of a set of files always inserts; an empty saved mode
        // must not turn it into a replace with its delete head.
        if (!mode.isEmpty())
            FMode = mode;
        return;
    }
    // The item of the mode as a run reads the text.
    if (!mode.isEmpty())
        SelectItem(FPackage.cbbMode, TSqlExportOptions::LoadModeOf(mode));
    // Called directly, so the key controls also follow when the selection did not change or its
    // event is held back.
    ModeChange();
}

QString TSqlExportView::GetUpdateKey() const {
    // The label tells whether the page has key controls at all; without it the key only passes
    // through the view's field.
    if (!FPackage.lblUpdateKey)
        return FUpdateKey;
    if (KeyFromList())
        return FPackage.cbbUpdateKey ? FPackage.cbbUpdateKey->currentText() : QString();
    return FPackage.edtUpdateKey ? FPackage.edtUpdateKey->text() : QString();
}

void TSqlExportView::SetUpdateKey(const QString& key) {
    if (!FPackage.lblUpdateKey) {
        FUpdateKey = key;
        return;
    }
    // ModeChange fills the list, so the mode must be set before the key, or the list has no item
    // to match.
    if (FPackage.cbbUpdateKey && FPackage.cbbUpdateKey->findText(key, Qt::MatchFixedString) >= 0)
        SelectItem(FPackage.cbbUpdateKey, key);
    else if (FPackage.edtUpdateKey)
        FPackage.edtUpdateKey->setText(key);
}
