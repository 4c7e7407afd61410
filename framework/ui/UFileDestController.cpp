/*
 * Ties together two sub-controllers, one for the output file and one for the format's export
 * settings, and gives each its part of the destination options. AfterConstruction must run before
 * options and packages are set, because the export controller is made there. A change of source
 * leads to a new proposed file name, which is saved to the options and then passed to the export
 * controller. That controller exists only for a non-empty destination type, so each use tests for
 * it.
 */
#include "framework/ui/UFileDestController.h"

#include <QApplication>

#include "framework/core/UFileUtil.h"
#include "framework/model/UConvertSessionObjectFactory.h"
#include "framework/model/UDestFileOptions.h"
#include "framework/model/UFileExportOptions.h"
#include "framework/model/UFileDestOptions.h"
#include "framework/model/UFileSourceOptions.h"
#include "framework/ui/UDestFileController.h"
#include "framework/ui/UFileExportController.h"
#include "framework/ui/UFileViewerForm.h"
#include "framework/ui/UUIUtil.h"
#include "framework/ui/UUiServices.h"

TFileDestController::TFileDestController(const QString& destType)
    : FDestType(destType), FDestFile(std::make_unique<TDestFileController>()) {}

// The list holds plain pointers to objects owned by the unique_ptr members. Those die before the
// base class destructor runs, so the list is emptied first to leave it no dangling entries.
TFileDestController::~TFileDestController() { FSubControllers.clear(); }

void TFileDestController::AfterConstruction() {
    FSubControllers.append(FDestFile.get());
    // The new name is read from the options, not from the sender, so the export controller learns
    // what the options hold at that moment.
    FDestFile->OnChange = [this](QObject*) {
        if (FExport && FileDestOptions())
            FExport->DestFileChanged(FileDestOptions()->GetDestFile());
    };
    if (FDestType.isEmpty())
        return;
    FExport = TRttiUtil::CheckedCast<TFileExportController>(ConvertFactory().NewFileExportController(FDestType));
    FSubControllers.append(FExport.get());
    FExport->OnChange = [this](QObject* sender) { ViewChanged(sender); };
}

void TFileDestController::SetOptions(TDataConvertModel* options) {
    TDestController::SetOptions(options);
    FFileDestOptions = DeclaredCast<TFileDestOptions>(options, QStringLiteral("TDataConvertModel"));
    FDestFile->SetOptions(FileDestOptions() ? FileDestOptions()->DestFileOptions() : nullptr);
    if (FExport)
        FExport->SetOptions(FileDestOptions() ? FileDestOptions()->ExportOptions() : nullptr);
}

void TFileDestController::InitUIForSubControllers() {
    auto* bundle = DeclaredCast<TFileDestUIPackage>(Package(), QStringLiteral("TPartUIPackage"));
    FDestFile->Init(&bundle->DestFile());
    if (FExport)
        FExport->Init(bundle->Export());
    // Export settings that choose an output file type switch the file edit to it.
    const TFileExportOptions* exportOptions = FileDestOptions() ? FileDestOptions()->ExportOptions() : nullptr;
    // An empty file type means the export settings have no say, and the file edit keeps its own
    // type. The type is set before the first name is proposed.
    const QString fileType = exportOptions ? exportOptions->GetFileType() : QString();
    if (!fileType.isEmpty())
        FDestFile->SetFileType(fileType);
    FDestFile->ProposeFileName(QStringLiteral("query"));
}

// The order matters: propose a name, save it to the options, compare it with the source, and only
// then tell the export controller, which so hears just the final name.
void TFileDestController::SourceChanged() {
    if (!FSourceOptions)
        return;
    auto* fileSource = dynamic_cast<TFileSourceOptions*>(FSourceOptions);
    const QString baseName =
        fileSource ? ExtractFileBaseName(fileSource->GetFileName()) : FSourceOptions->GetItemName();
    const bool nTo1 = FileDestOptions() && FileDestOptions()->InNTo1Run;
    // A file source's item name carries its extension; the proposal replaces it.
    FDestFile->ProposeFileName(nTo1 && !fileSource ? FSourceOptions->GetItemName() : baseName);
    // The comparison below reads the name from the options, so the proposal has to be saved there
    // first.
    FDestFile->SaveSessionOptions();
    // Never propose to overwrite the source itself.
    if (fileSource && FileDestOptions() && FileDestOptions()->GetDestFile() == fileSource->GetFileName()) {
        // A source "orders.csv" leads to the proposal "orders_1". A "*" in the source name is
        // replaced, as it cannot stand in an output name: "log*" gives "log__1".
        FDestFile->ProposeFileName(QString(baseName).replace(u'*', u'_') + QStringLiteral("_1"), true);
        FDestFile->SaveSessionOptions();
    }
    if (FExport) {
        FExport->DestFileChanged(FileDestOptions() ? FileDestOptions()->GetDestFile() : QString());
        FExport->SourceChanged(FSourceOptions);
    }
}

void TFileDestController::ViewOutput() {
    const QString file = FileDestOptions() ? FileDestOptions()->GetDestFile() : QString();
    // Excel and Html output opens in the desktop's program for it; every other type goes to the
    // built-in viewer.
    if (FDestType != QStringLiteral("Excel") && FDestType != QStringLiteral("Html"))
        ShowFileViewer(file);
    else
        OpenWithDesktopOrTell(QApplication::activeWindow(), file);
}

void TFileDestController::ShowFileViewer(const QString& fileName) {
    TFileViewerForm::ShowFile(fileName, QApplication::activeWindow());
}
