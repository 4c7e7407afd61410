#pragma once
#include "framework/ui/UBatchFileCreateDlg.h"

class QPushButton;
class QWidget;
class TFileNameEdit;
class TAppLogonOption;
class TLogonBatchOptions;

// "Create Batch File": writes the script that runs the session, shows it, and
// can hand it to the new-task wizard.
class TLogonBatchFileCreateDlg : public TBatchFileCreateDlg {
public:
    explicit TLogonBatchFileCreateDlg(QWidget* parent = nullptr);
    ~TLogonBatchFileCreateDlg() override;
    bool Execute() override;
    bool WriteFiles();
    void btnOKClick();
    void btnScheduleTaskClick();
    void btnCancelClick();

    TLogonBatchOptions& Options() const;
    // The databases' logons (not owned; either may be absent): kept in the
    // options and shown on the two database panels.
    void SetLogons(TAppLogonOption* source, TAppLogonOption* target);

    QLabel* lblSessionFile;
    TFileNameEdit* edtSessionFile;
    QLabel* lblLogFile;
    TFileNameEdit* edtLogFile;
    QLabel* lblBatchFile;
    TFileNameEdit* edtBatchFile;
    QWidget* pnlSourceDB;
    QWidget* pnlDestDB;
    QLabel* lblSourceDBType;
    QLabel* lblSourceDBOptionString;
    QLabel* lblDestDBType;
    QLabel* lblDestDBOptionString;
    QPushButton* btnOK;
    QPushButton* btnScheduleTask;
    QPushButton* btnCancel;
};
