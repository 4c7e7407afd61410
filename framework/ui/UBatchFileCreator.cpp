#include "framework/ui/UBatchFileCreator.h"

#include "framework/ui/ULogonBatchFileCreateDlg.h"

bool TBatchFileCreator::Execute(const QString& sessionFile) {
    std::unique_ptr<TBatchFileCreateDlg> dialog = CreateDialog();
    dialog->SetSessionFile(sessionFile);
    return dialog->Execute();
}

std::unique_ptr<TBatchFileCreateDlg> TLogonBatchFileCreator::CreateDialog() {
    return std::make_unique<TLogonBatchFileCreateDlg>();
}
