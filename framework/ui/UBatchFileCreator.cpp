/*
 * Offers a batch file for a saved session: Execute has the subclass create the dialog, fills in
 * the file names and then shows it.
 */
#include "framework/ui/UBatchFileCreator.h"

#include "common/src/base/UException.h"
#include "framework/app/UConvertApp.h"
#include "framework/engine/UAppDatabase.h"
#include "framework/ui/ULogonBatchFileCreateDlg.h"
#include "sql/UDBLogonOption.h"

bool TBatchFileCreator::Execute(const QString& sessionFile) {
    std::unique_ptr<TBatchFileCreateDlg> dialog = CreateDialog();
    dialog->SetSessionFile(sessionFile);
    return dialog->Execute();
}

TLogonBatchFileCreator::TLogonBatchFileCreator() {
    // The logons of the application's databases; none without an application.
    try {
        // If this throws, the logons not yet set stay null and construction still succeeds.
        const TConvertApp* app = TConvertApp::Instance();
        SourceDBLogon = app->GetSourceDBLogon();
        TargetDBLogon = app->GetTargetDBLogon();
    } catch (const Exception&) {
    }
}

std::unique_ptr<TBatchFileCreateDlg> TLogonBatchFileCreator::CreateDialog() {
    auto dialog = std::make_unique<TLogonBatchFileCreateDlg>();
    // The casts turn a null logon, or one of another type, into null.
    dialog->SetLogons(dynamic_cast<TAppLogonOption*>(SourceDBLogon), dynamic_cast<TAppLogonOption*>(TargetDBLogon));
    return dialog;
}
