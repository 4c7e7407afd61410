/*
 * Asks about a changed session and saves it under the name chosen in TSessionSaveDlg, keeping the
 * dialog's batch choice for the caller to read through MakeBatch.
 */
#include "framework/ui/USessionSaver.h"

#include <QApplication>
#include <QFileInfo>

#include "framework/model/UTaskSession.h"
#include "framework/ui/UFileNameEdit.h"
#include "framework/ui/USessionSaveDlg.h"
#include "framework/ui/UUiServices.h"

#include <QLabel>

// The order matters: the question comes last, so a blank or unchanged session never brings it up.
bool TSessionSaver::QueryShouldSave() { return !FSession->IsBlank() && FSession->IsModified() && ConfirmSave(); }

bool TSessionSaver::ConfirmSave() {
    return UiServices().Ask(QApplication::activeWindow(), TUiServices::TMessageKind::Confirmation,
                            QStringLiteral("Save changed session now?\r\n") + FSession->GetDescription()) ==
           TUiServices::TAnswer::Yes;
}

void TSessionSaver::SaveWithDialog() {
    TSessionSaveDlg dialog(QApplication::activeWindow());
    dialog.edtSessionFile->SetFileName(FSession->FileName());
    dialog.edtSessionFile->Filter = TFileNameEdit::QtFilter(FSession->Filter());
    dialog.edtSessionFile->DefaultExt = FSession->DefaultExt();
    dialog.lblSessionDesc->setText(
        QStringLiteral("Save Session (") +
        QString(FSession->GetDescription()).replace(QStringLiteral("\r\n"), QStringLiteral("  ")) +
        QStringLiteral(")"));
    // The name is read back from the field because CheckFileName may have added a folder and
    // extension to what was typed.
    if (dialog.Execute())
        FSession->SaveToFile(dialog.edtSessionFile->FileName());
    FMakeBatch = dialog.MakeBatch;
}
