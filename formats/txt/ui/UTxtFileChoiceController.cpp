/*
 * Takes the name of a data file from the page, checks it and carries it between the page and the
 * options. A change of the edit goes through CheckFile, and only a name that passes reaches
 * DoChange, so listeners hear of files that exist and are not empty. The controller copies the
 * name from the options to the view on load and back on save, and both steps do nothing until
 * SetOptions and InitUI have supplied their pointers.
 */
#include "formats/txt/ui/UTxtFileChoiceController.h"

#include <QFileInfo>
#include <QLabel>

#include "framework/core/UFileUtil.h"
#include "formats/txt/UTxtFileChoiceOptions.h"
#include "framework/ui/UFileNameEdit.h"
#include "formats/txt/ui/UTxtSourceUIPackage.h"
#include "framework/ui/UUIUtil.h"
#include "framework/ui/UUiServices.h"

TTxtFileChoiceView::TTxtFileChoiceView(TTxtFileChoiceUIPackage& package)
    : FFileEdit(package.edtDataFile), FSizeLabel(package.lblFileSize) {
    if (!FFileEdit)
        return;
    FFileEdit->DialogCaption = QStringLiteral("Select Data File");
    SetEvent(FFileEdit, QStringLiteral("OnChange"), [this](QObject* sender) {
        const QString name = FFileEdit->FileName().trimmed();
        if (name.isEmpty())
            return;
        // A name the user is typing is no file until it is whole: a missing
        // one is named when the page is left, not at every key.
        if (FFileEdit->hasFocus() && !QFileInfo(name).isFile())
            return;
        // A missing or empty file is reported here and not taken further.
        if (CheckFile(name))
            DoChange(sender);
    });
    RegisterEvent(FFileEdit, QStringLiteral("OnChange"));
}

bool TTxtFileChoiceView::CheckFile(const QString& name) {
    const QFileInfo info(name);
    QWidget* parent = FFileEdit ? FFileEdit->window() : nullptr;
    // A folder fails isFile and gets the same message as a missing name. The size label changes
    // only on success, so after a refusal it still shows its former text.
    if (info.isFile() && info.size() != 0) {
        if (FSizeLabel)
            FSizeLabel->setText(QStringLiteral("File Size: ") + SizeText(name));
        return true;
    }
    if (info.isFile()) {
        UiServices().ShowMessage(parent, TUiServices::TMessageKind::Warning,
                                 QStringLiteral("File ") + name + QStringLiteral(" is empty."));
        UIUtil::SetFocusSafely(FFileEdit);
    } else {
        UiServices().ShowMessage(parent, TUiServices::TMessageKind::Warning,
                                 QStringLiteral("File ") + name + QStringLiteral(" not exists."));
        UIUtil::SetFocusSafely(FFileEdit);
    }
    return false;
}

bool TTxtFileChoiceView::Validate() {
    // A page without the edit has no name to ask for, so it must not block the user.
    if (!FFileEdit)
        return true;
    const QString name = FileName();
    if (name.isEmpty()) {
        UiServices().ShowMessage(FFileEdit->window(), TUiServices::TMessageKind::Warning,
                                 QStringLiteral("select data file"));
        UIUtil::SetFocusSafely(FFileEdit);
        return false;
    }
    if (QFileInfo::exists(name))
        return true;
    UiServices().ShowMessage(FFileEdit->window(), TUiServices::TMessageKind::Warning,
                             QStringLiteral("File ") + name + QStringLiteral(" not exists."));
    UIUtil::SetFocusSafely(FFileEdit);
    return false;
}

QString TTxtFileChoiceView::FileName() const { return FFileEdit ? FFileEdit->FileName().trimmed() : QString(); }

void TTxtFileChoiceView::SetFileName(const QString& name) {
    if (!FFileEdit)
        return;
    // This must be worked out before the edit is set, because afterwards the text equals the name.
    // With events disabled, or with the same name given again, no handler runs and the check is
    // made below instead.
    const bool heard = !EventsDisabled() && FFileEdit->text() != name;
    FFileEdit->SetFileName(name);
    // A change the edit's own event heard has been checked there.
    if (!heard && !name.trimmed().isEmpty())
        CheckFile(name.trimmed());
}

void TTxtFileChoiceController::SetOptions(TDataConvertModel* options) {
    TDataConvertController::SetOptions(options);
    FFileOptions = DeclaredCast<TTxtFileChoiceOptions>(options, QStringLiteral("TDataConvertModel"));
}

void TTxtFileChoiceController::InitUI(TPartUIPackage* package) {
    auto* bundle = DeclaredCast<TTxtFileChoiceUIPackage>(package, QStringLiteral("TPartUIPackage"));
    auto view = std::make_unique<TTxtFileChoiceView>(*bundle);
    // The plain pointer is taken before the move, which leaves the unique_ptr empty.
    FFileView = view.get();
    SetView(std::move(view));
}

void TTxtFileChoiceController::DoLoadSessionOptions() {
    if (!FFileView || !FFileOptions)
        return;
    // Showing a stored name is no choice by the user, so the edit's event must not reach DoChange.
    // SetFileName still runs the check itself.
    FFileView->Quietly([this] { FFileView->SetFileName(FFileOptions->SourceFile); });
}

void TTxtFileChoiceController::DoSaveSessionOptions() {
    if (FFileView && FFileOptions)
        FFileOptions->SourceFile = FFileView->FileName();
}

void TTxtFileChoiceController::SetSourceFile(const QString& fileName) {
    if (FFileView)
        FFileView->SetFileName(fileName);
}
