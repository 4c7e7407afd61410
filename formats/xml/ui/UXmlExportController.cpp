/*
 * Keeps the XML export page and the export options in step. InitUI supplies the view and
 * SetOptions the options; loading, saving and source changes do nothing until both are there.
 * SourceChanged also proposes root and record names.
 */
#include "formats/xml/ui/UXmlExportController.h"

#include "formats/xml/UXmlExportOptions.h"
#include "formats/xml/ui/UXmlExportUIPackage.h"
#include "formats/xml/ui/UXmlExportView.h"
#include "framework/model/USourceOptions.h"
#include "framework/ui/UUIUtil.h"

namespace {
// The source's item name: the file's base name for a file source.
QString SourceItemName(const TSourceOptions& source) {
    return source.ItemName.isEmpty() ? source.GetItemName() : source.ItemName;
}
}  // namespace

TXmlExportUIPackage* CastToXmlExportUIPackage(TPartUIPackage* package) {
    return DeclaredCast<TXmlExportUIPackage>(package, QStringLiteral("TPartUIPackage"));
}

void TXmlExportController::SetOptions(TDataConvertModel* options) {
    TFileExportController::SetOptions(options);
    // A second, typed pointer to the object the base class was just given.
    FXmlOptions = DeclaredCast<TXmlExportOptions>(options, QStringLiteral("TDataConvertModel"));
}

void TXmlExportController::InitUI(TPartUIPackage* package) {
    auto* bundle = CastToXmlExportUIPackage(package);
    auto view = std::make_unique<TXmlExportView>(*bundle);
    // The plain pointer is taken before the move, as SetView receives the ownership.
    FExportView = view.get();
    SetView(std::move(view));
}

void TXmlExportController::DoLoadSessionOptions() {
    if (!FExportView || !FXmlOptions)
        return;
    FExportView->Quietly([this] {
        // An empty node type leaves the page's present choice alone.
        if (!FXmlOptions->FieldNodeType.isEmpty())
            FExportView->SetNodeType(FXmlOptions->FieldNodeType);
        FExportView->SetRootName(FXmlOptions->RootName);
        FExportView->SetRecordName(FXmlOptions->RecordName);
    });
}

void TXmlExportController::DoSaveSessionOptions() {
    if (!FExportView || !FXmlOptions)
        return;
    FXmlOptions->FieldNodeType = FExportView->GetNodeType();
    FXmlOptions->RootName = FExportView->GetRootName();
    FXmlOptions->RecordName = FExportView->GetRecordName();
}

void TXmlExportController::SourceChanged(TSourceOptions* source) {
    if (!FExportView || !FXmlOptions || !source)
        return;
    const std::pair<QString, QString> current{FExportView->GetRootName(), FExportView->GetRecordName()};
    // Names are kept only if some were proposed before, the page's are not both empty, and they
    // differ from that proposal. The first source thus replaces whatever is there, and clearing
    // both fields brings the proposals back.
    if (FProposedNames && !(current.first.isEmpty() && current.second.isEmpty()) && current != *FProposedNames)
        return;
    FXmlOptions->SetItemName(SourceItemName(*source));
    FExportView->Quietly([this] {
        FExportView->SetRootName(FXmlOptions->RootName);
        FExportView->SetRecordName(FXmlOptions->RecordName);
    });
    // Read back from the view, so that the next comparison is with the text as the page returns
    // it.
    FProposedNames = std::make_pair(FExportView->GetRootName(), FExportView->GetRecordName());
}
