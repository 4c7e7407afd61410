#pragma once
#include <QString>
#include <memory>

#include "common/src/base/UObject.h"

class TBatchFileCreateDlg;
class TObject;

// Offers the batch file of a saved session.
class TBatchFileCreator : public TObject {
    QUORLANE_CLASS(TBatchFileCreator)
public:
    virtual std::unique_ptr<TBatchFileCreateDlg> CreateDialog() = 0;
    // Shows the dialog for the session file; true when a batch file was made.
    bool Execute(const QString& sessionFile);
};

// The creator of this program: keeps the database logons of the application
// (none in this product).
class TLogonBatchFileCreator : public TBatchFileCreator {
    QUORLANE_CLASS(TLogonBatchFileCreator)
public:
    TLogonBatchFileCreator();
    std::unique_ptr<TBatchFileCreateDlg> CreateDialog() override;
    TObject* SourceDBLogon = nullptr;
    TObject* TargetDBLogon = nullptr;
};
