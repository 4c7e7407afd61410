/*
 * Carries the SQL settings between the export options and the view of the page. SetOptions and
 * InitUI supply the two ends, in either order, and loading, saving and a change of source do
 * nothing until both are there. A new source renames the table on the page and in the options
 * together.
 */
#include "sql/ui/USqlExportController.h"

#include "framework/model/USourceOptions.h"
#include "framework/ui/UUIUtil.h"
#include "sql/USqlExportOptions.h"
#include "sql/ui/USqlExportUIPackage.h"
#include "sql/ui/USqlExportView.h"

namespace {
// The source's item name: the file's base name for a file source.
QString SourceItemName(const TSourceOptions& source) {
    // An item name that is already set wins; the source is asked to work one out only when it is
    // empty.
    return source.ItemName.isEmpty() ? source.GetItemName() : source.ItemName;
}
}  // namespace

void TSqlExportController::SetOptions(TDataConvertModel* options) {
    TFileExportController::SetOptions(options);
    FSqlOptions = DeclaredCast<TSqlExportOptions>(options, QStringLiteral("TDataConvertModel"));
}

void TSqlExportController::InitUI(TPartUIPackage* package) {
    auto* bundle = DeclaredCast<TSqlExportUIPackage>(package, QStringLiteral("TPartUIPackage"));
    auto view = std::make_unique<TSqlExportView>(*bundle);
    // The plain pointer is taken before the move, which leaves the local unique_ptr empty; SetView
    // receives the ownership.
    FExportView = view.get();
    SetView(std::move(view));
}

void TSqlExportController::DoLoadSessionOptions() {
    if (!FExportView || !FSqlOptions)
        return;
    // The table first: setting it selects "Insert", which the loaded mode replaces.
    FExportView->Quietly([this] {
        FExportView->SetDBType(FSqlOptions->DBType);
        FExportView->SetTableName(FSqlOptions->TableName);
        FExportView->SetMode(FSqlOptions->Mode);
        FExportView->SetUpdateKey(FSqlOptions->UpdateKey);
    });
}

void TSqlExportController::DoSaveSessionOptions() {
    if (!FExportView || !FSqlOptions)
        return;
    FSqlOptions->SetDBType(FExportView->GetDBType());
    FSqlOptions->TableName = FExportView->GetTableName();
    FSqlOptions->Mode = FExportView->GetMode();
    FSqlOptions->UpdateKey = FExportView->GetUpdateKey();
}

void TSqlExportController::SourceChanged(TSourceOptions* source) {
    if (!FExportView || !FSqlOptions || !source)
        return;
    const QString name = SourceItemName(*source);
    // The page is changed quietly, so the options it affects are written directly below.
    FExportView->Quietly([this, &name] { FExportView->SetTableName(name); });
    FSqlOptions->TableName = name;
    // Naming the table selected "Insert" on the page.
    FSqlOptions->Mode = FExportView->GetMode();
}
