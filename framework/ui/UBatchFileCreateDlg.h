#pragma once
#include <QDialog>
#include <memory>

class QLabel;
class QLineEdit;
class TBatchOptions;

// Base of the batch-file dialogs: the session, log and batch file names.
class TBatchFileCreateDlg : public QDialog {
public:
    explicit TBatchFileCreateDlg(QWidget* parent = nullptr);
    ~TBatchFileCreateDlg() override;
    // Shows the dialog; true when a batch file was written or scheduled.
    virtual bool Execute() = 0;
    void SetSessionFile(const QString& fileName);
    // The log and batch names: the session name with its last extension replaced.
    void DeriveFileNames();

    QLabel* SessionFileLabel = nullptr;
    QLineEdit* SessionFileEdit = nullptr;
    QLineEdit* LogFileEdit = nullptr;
    QLineEdit* BatchFileEdit = nullptr;
    bool Created = false;

protected:
    std::unique_ptr<TBatchOptions> FBatchOptions;
};
