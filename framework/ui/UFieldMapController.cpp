/*
 * Carries the field map between the grid and the source and destination options. Loading builds
 * the rows, remembers the session's output order and lays the session's settings over the rows;
 * saving reads the grid back in that order and rebuilds the column selection and the field list
 * side by side. A session without fields is special: its filled grid is kept as a snapshot, and
 * saving leaves the map alone while the grid still equals it. Neither direction does anything
 * until the view and both options are set.
 */
#include "framework/ui/UFieldMapController.h"

#include "framework/dates/UColumnTests.h"
#include "framework/dates/UDateFormatMatcher.h"
#include "framework/model/UDestOptions.h"
#include "framework/model/USourceOptions.h"
#include "framework/ui/UFieldMapView.h"

void TFieldMapController::SetFieldMapView(std::unique_ptr<TFieldMapView> view) {
    FFieldMapView = view.get();
    // The same test as in DoSaveSessionOptions, offered to the view; the two have to change
    // together, or the view would answer differently from what a save does.
    FFieldMapView->KeepsSessionMap = [this] { return FSessionHasNoFields && GridRows() == FSessionGrid; };
    SetView(std::move(view));
}

bool TFieldMapController::DateMatchingOn() const {
    return FDestOptions && FDestOptions->DateFormatMatcher() && FDestOptions->DateFormatMatcher()->IsEnabled();
}

QString TFieldMapController::MatchDateFormat(const QString& columnName, int column) {
    // Lacking options or a matcher gives an empty text, which FillDateFormat writes into the row
    // as no format.
    if (!FDestOptions || !FSourceOptions || !FDestOptions->DateFormatMatcher())
        return QString();
    return FDestOptions->DateFormatMatcher()->Match(columnName, column, FSourceOptions->SampleRows);
}

void TFieldMapController::SetDestOptions(TDestOptions* options) {
    FDestOptions = options;
    if (DateMatchingOn())
        RefreshDateFormatChoices();
}

void TFieldMapController::FillDateFormat(const QString& columnName, int row) {
    FFieldMapView->SetDateFormat(row, MatchDateFormat(columnName, row));
}

void TFieldMapController::FillNumericFlag(const QString& columnName, int row) {
    (void)columnName;
    // The grid row number doubles as the source column index, here as in FillDateFormat.
    FFieldMapView->SetRowFlag(row, SampleIsNumeric(row));
}

bool TFieldMapController::SampleIsNumeric(int column) const {
    return FSourceOptions && IsNumberColumn(FSourceOptions->SampleRows, column);
}

void TFieldMapController::RefreshDateFormatChoices() {
    if (FFieldMapView && FDestOptions && FDestOptions->DateFormatMatcher())
        FFieldMapView->SetDateFormats(FDestOptions->DateFormatMatcher()->GetFormatNames());
}

// Tries the old position first, then the name. If column 1 was chosen as "City" and the source now
// has Id, Zip, City, row 1 fails the name test and row 2 is returned, provided it is in free.
// Without usable names only the position counts, and -1 means no row fits. FSourceOptions must be
// set.
int TFieldMapController::RowOfChosenColumn(int column, const QString& name, const QList<int>& free) const {
    const QStringList& names = FSourceOptions->ColumnNames;
    const bool byName = FSourceOptions->UseColumnNames() && !name.isEmpty();
    if (free.contains(column) && (!byName || names.value(column).compare(name, Qt::CaseInsensitive) == 0))
        return column;
    if (!byName)
        return -1;
    // The exact spelling gets a full pass first, so that with both "name" and "Name" in the source
    // the right one wins over a match that ignores case.
    for (int row : free)
        if (names.value(row) == name)
            return row;
    for (int row : free)
        if (names.value(row).compare(name, Qt::CaseInsensitive) == 0)
            return row;
    return -1;
}

QList<int> TFieldMapController::RowsInOutputOrder() const {
    QList<int> free = FFieldMapView->GetSelectedRows();
    QList<int> rows;
    for (const TChosenColumn& chosen : FOutputOrder) {
        const int row = RowOfChosenColumn(chosen.Column, chosen.Name, free);
        if (row >= 0) {
            rows << row;
            // A row once taken leaves the list, so two chosen columns cannot claim it. With rows
            // 0, 2 and 3 checked and the session order 3, 0, the result is 3, 0, 2.
            free.removeOne(row);
        }
    }
    return rows + free;
}

// Covers unchecked rows too, so any difference in what the user can edit makes the comparison with
// FSessionGrid fail.
QList<TFieldMapController::TGridRow> TFieldMapController::GridRows() const {
    QList<TGridRow> rows;
    for (int row = 0; row < FFieldMapView->RowCount(); ++row)
        rows.append({FFieldMapView->IsRowChecked(row), FFieldMapView->GetDestName(row),
                     FFieldMapView->GetDateFormat(row), FFieldMapView->GetNullIf(row), FFieldMapView->GetRowFlag(row)});
    return rows;
}

void TFieldMapController::DoSaveSessionOptions() {
    if (!FFieldMapView || !FSourceOptions || !FDestOptions)
        return;
    // Stored before the early return below, so switching the mapping off is saved even though the
    // map itself is left untouched.
    FSourceOptions->MapColumns = FFieldMapView->GetMapColumns();
    // A grid without rows (no source read yet) shows nothing of the map, and a
    // session without Fields whose grid nobody changed converts as it says:
    // the session's map stays as it is.
    if (!FSourceOptions->MapColumns || FFieldMapView->RowCount() == 0 ||
        (FSessionHasNoFields && GridRows() == FSessionGrid))
        return;
    // From here on the map is written from the grid, so the snapshot no longer protects it.
    FSessionHasNoFields = false;
    const QList<int> rows = RowsInOutputOrder();
    // Copied before ClearFields, because the loop still asks which fields were text.
    const QStringList wasText = FDestOptions->TextFields;
    QList<TChosenColumn> chosen;
    // Both lists are emptied and then refilled in one loop, so the nth field belongs to the nth
    // selected column. Loading relies on that pairing.
    FSourceOptions->ClearSelection();
    FDestOptions->ClearFields();
    for (int row : rows) {
        // The source's own name of the column (the grid names columns of a
        // source without a header by place), or the session's spelling of it.
        QString name = FSourceOptions->ColumnNames.value(row, FFieldMapView->GetSourceName(row));
        for (const TChosenColumn& c : std::as_const(FOutputOrder))
            if (c.Column == row && !c.Name.isEmpty() && c.Name.compare(name, Qt::CaseInsensitive) == 0)
                name = c.Name;
        FSourceOptions->AddSelectedColumn(row, name);
        chosen.append({row, name});
        TDestItemInfo info;
        info.Name = FFieldMapView->GetDestName(row);
        info.DateFormat = FFieldMapView->GetDateFormat(row);
        info.NullIf = FFieldMapView->GetNullIf(row);
        info.IsNumeric = FFieldMapView->GetRowFlag(row);
        // The flag unticked over numbers writes them as text; a grid without
        // the flag keeps what the session said.
        info.AsText = FFieldMapView->HasRowFlag() ? !info.IsNumeric && SampleIsNumeric(row)
                                                  : wasText.contains(info.Name, Qt::CaseInsensitive);
        FDestOptions->AddFieldInfo(info);
    }
    // Replaced only after the loop, which still looks up the session's spellings in the old order.
    // The next save then starts from the order just written.
    FOutputOrder = chosen;
}

void TFieldMapController::DoLoadSessionOptions() {
    if (!FFieldMapView || !FSourceOptions || !FDestOptions)
        return;
    FFieldMapView->SetMapColumns(FSourceOptions->MapColumns);
    if (!FFieldMapView->GetMapColumns())
        return;
    // The rows have to exist before the session is laid over them; what the session does not set
    // stays as filled here.
    FillRows();
    AfterFillRows();
    FSourceOptions->SyncColumnsFromNames();
    FOutputOrder.clear();
    for (qsizetype i = 0; i < FSourceOptions->Columns.size(); ++i) {
        bool ok = false;
        // An entry that is not a number becomes -1, which matches no row, so RowOfChosenColumn can
        // find that column by its name only.
        const int column = FSourceOptions->Columns[i].trimmed().toInt(&ok);
        FOutputOrder.append({ok ? column : -1, FSourceOptions->SelectedColumnNames.value(i)});
    }
    const int rows = FFieldMapView->RowCount();
    const int items = FDestOptions->GetFieldCount();
    const bool hasSelection = FSourceOptions->SelectedCount() > 0;
    int k = 0;
    for (int j = 0; j < rows; ++j) {
        // With no selection at all, each row counts as chosen and this branch is skipped.
        if (hasSelection && !FSourceOptions->IsColumnSelected(j)) {
            FFieldMapView->SetRowChecked(j, false);
            FFieldMapView->SetDestName(j, QString());
            continue;
        }
        FFieldMapView->SetRowChecked(j, true);
        // A chosen column takes the item of its place in the output order;
        // without a selection the items follow the rows.
        const int item = hasSelection ? FSourceOptions->SelectedIndexOf(j) : k;
        // If columns 3 and 0 were selected in that order, row 3 takes item 0 and row 0 takes item
        // 1. A row whose item lies past the end of the fields keeps the values it was filled with.
        if (items > 0 && item >= 0 && item < items) {
            FFieldMapView->SetDestName(j, FDestOptions->GetFieldName(item));
            FFieldMapView->SetDateFormat(j, FDestOptions->GetFieldDateFormat(item));
            FFieldMapView->SetNullIf(j, FDestOptions->GetFieldNullIf(item));
            // Either the flag already in the row or the session can mark the field numeric, but a
            // field the session keeps as text ends up unticked.
            const bool numeric = FFieldMapView->GetRowFlag(j) || FDestOptions->IsFieldNumeric(item);
            FFieldMapView->SetRowFlag(j, numeric && !FDestOptions->IsFieldText(item));
        } else if (items == 0) {
            // Without Fields a run writes each column under the source's own
            // name, with no NullIf text and no date format: the proposals of a
            // map made anew are not the session's.
            FFieldMapView->SetDestName(j, FSourceOptions->UseColumnNames() ? FSourceOptions->ColumnNames.value(j)
                                                                           : FFieldMapView->GetSourceName(j));
            FFieldMapView->SetDateFormat(j, QString());
            FFieldMapView->SetNullIf(j, QString());
        }
        ++k;
    }
    FSessionHasNoFields = items == 0;
    // Taken after the loop, so it holds the finished grid; a later save compares against it to
    // tell whether anything was edited. With fields present it stays empty and unused.
    FSessionGrid = FSessionHasNoFields ? GridRows() : QList<TGridRow>();
    if (FSessionHasNoFields)
        RowsFilledBySession();
}
