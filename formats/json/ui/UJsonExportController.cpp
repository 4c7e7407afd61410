/*
 * Carries the JSON layout and the array name between the export options and the page's view.
 * SetOptions and InitUI each supply one of the two pointers, and loading or saving does nothing
 * until both are set. A change of source proposes an array name on the page.
 */
#include "formats/json/ui/UJsonExportController.h"

#include "formats/json/UJsonExportOptions.h"
#include "formats/json/ui/UJsonExportUIPackage.h"
#include "formats/json/ui/UJsonExportView.h"
#include "framework/model/USourceOptions.h"
#include "framework/ui/UUIUtil.h"

namespace {
// The source's item name: the file's base name for a file source.
QString SourceItemName(const TSourceOptions& source) {
    return source.ItemName.isEmpty() ? source.GetItemName() : source.ItemName;
}
}  // namespace

TJsonExportUIPackage* CastToJsonExportUIPackage(TPartUIPackage* package) {
    return DeclaredCast<TJsonExportUIPackage>(package, QStringLiteral("TPartUIPackage"));
}

void TJsonExportController::SetOptions(TDataConvertModel* options) {
    TFileExportController::SetOptions(options);
    FJsonOptions = DeclaredCast<TJsonExportOptions>(options, QStringLiteral("TDataConvertModel"));
}

void TJsonExportController::InitUI(TPartUIPackage* package) {
    auto* bundle = CastToJsonExportUIPackage(package);
    auto view = std::make_unique<TJsonExportView>(*bundle);
    // The plain pointer is taken before the move gives the view away. The view holds a reference
    // to the bundle, so the bundle must outlive it.
    FExportView = view.get();
    SetView(std::move(view));
}

void TJsonExportController::DoLoadSessionOptions() {
    if (!FExportView || !FJsonOptions)
        return;
    FExportView->Quietly([this] {
        FExportView->SelectJsonFormat(FJsonOptions->JsonFormat);
        FExportView->SetArrayName(FJsonOptions->ArrayName);
    });
}

void TJsonExportController::DoSaveSessionOptions() {
    if (!FExportView || !FJsonOptions)
        return;
    FJsonOptions->JsonFormat = FExportView->GetJsonFormat();
    FJsonOptions->ArrayName = FExportView->GetArrayName();
}

void TJsonExportController::SourceChanged(TSourceOptions* source) {
    if (!FExportView || !source)
        return;
    const QString current = FExportView->GetArrayName();
    // With "Orders" proposed last, an edit holding "Clients" is left alone, while "Orders" or an
    // empty edit takes the new name. Before the first proposal the name is replaced whatever the
    // edit holds.
    if (FProposedArrayName && !current.isEmpty() && current != *FProposedArrayName)
        return;
    FExportView->SetArrayName(SourceItemName(*source));
    // Read back from the edit, so that the next comparison is with the text as the edit holds it.
    FProposedArrayName = FExportView->GetArrayName();
}
