#include "framework/ui/UFieldMapController.h"

#include "framework/dates/UColumnTests.h"
#include "framework/dates/UDateFormatMatcher.h"
#include "framework/model/UDestOptions.h"
#include "framework/model/USourceOptions.h"
#include "framework/ui/UFieldMapView.h"

void TFieldMapController::SetFieldMapView(std::unique_ptr<TFieldMapView> view) {
    FFieldMapView = view.get();
    SetView(std::move(view));
}

bool TFieldMapController::DateMatchingOn() const {
    return FDestOptions && FDestOptions->DateFormatMatcher() && FDestOptions->DateFormatMatcher()->IsEnabled();
}

QString TFieldMapController::MatchDateFormat(const QString& columnName, int column) {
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
    FFieldMapView->SetRowFlag(row, FSourceOptions && IsNumberColumn(FSourceOptions->SampleRows, row));
}

void TFieldMapController::RefreshDateFormatChoices() {
    if (FFieldMapView && FDestOptions && FDestOptions->DateFormatMatcher())
        FFieldMapView->SetDateFormats(FDestOptions->DateFormatMatcher()->GetFormatNames());
}

void TFieldMapController::DoSaveSessionOptions() {
    if (!FFieldMapView || !FSourceOptions || !FDestOptions)
        return;
    FSourceOptions->MapColumns = FFieldMapView->GetMapColumns();
    if (!FSourceOptions->MapColumns)
        return;
    FSourceOptions->ClearSelection();
    FDestOptions->ClearFields();
    for (int row : FFieldMapView->GetSelectedRows()) {
        // The source's own name of the column: the grid names columns of a
        // source without a header by place.
        FSourceOptions->AddSelectedColumn(row,
                                          FSourceOptions->ColumnNames.value(row, FFieldMapView->GetSourceName(row)));
        TDestItemInfo info;
        info.Name = FFieldMapView->GetDestName(row);
        info.DateFormat = FFieldMapView->GetDateFormat(row);
        info.NullIf = FFieldMapView->GetNullIf(row);
        info.IsNumeric = FFieldMapView->GetRowFlag(row);
        FDestOptions->AddFieldInfo(info);
    }
}

void TFieldMapController::DoLoadSessionOptions() {
    if (!FFieldMapView || !FSourceOptions || !FDestOptions)
        return;
    FFieldMapView->SetMapColumns(FSourceOptions->MapColumns);
    if (!FFieldMapView->GetMapColumns())
        return;
    FillRows();
    AfterFillRows();
    FSourceOptions->SyncColumnsFromNames();
    const int rows = FFieldMapView->RowCount();
    const int items = FDestOptions->GetFieldCount();
    const bool hasSelection = FSourceOptions->SelectedCount() > 0;
    int k = 0;
    for (int j = 0; j < rows; ++j) {
        if (hasSelection && !FSourceOptions->IsColumnSelected(j)) {
            FFieldMapView->SetRowChecked(j, false);
            FFieldMapView->SetDestName(j, QString());
            continue;
        }
        FFieldMapView->SetRowChecked(j, true);
        // With an item per row or more, a row takes the item of its own column.
        const int item = items >= rows ? FSourceOptions->SelectedIndexOf(j) : k;
        if (items > 0 && item >= 0 && item < items) {
            FFieldMapView->SetDestName(j, FDestOptions->GetFieldName(item));
            FFieldMapView->SetDateFormat(j, FDestOptions->GetFieldDateFormat(item));
            FFieldMapView->SetNullIf(j, FDestOptions->GetFieldNullIf(item));
            FFieldMapView->SetRowFlag(j, FDestOptions->IsFieldNumeric(item));
        }
        ++k;
    }
}
