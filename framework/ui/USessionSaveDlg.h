#pragma once
#include <QDialog>

class QLabel;
class QPushButton;
class TFileNameEdit;

// "Save Session": the session file, saved alone or with a batch file.
class TSessionSaveDlg : public QDialog {
public:
    explicit TSessionSaveDlg(QWidget* parent = nullptr);
    // Shows the dialog modally; true when the person saved.
    bool Execute();
    // Completes the name (folder, extension), checks it can be written.
    bool CheckFileName();
    void btnSaveClick();
    void btnBatchClick();
    void btnCancelClick();

    QLabel* lblSessionDesc;
    QLabel* lblSessionFile;
    TFileNameEdit* edtSessionFile;
    QPushButton* btnSave;
    QPushButton* btnBatch;
    QPushButton* btnCancel;
    bool Saved = false;
    bool MakeBatch = false;
};
