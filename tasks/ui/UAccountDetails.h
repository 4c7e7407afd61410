#pragma once
#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;

// The account a task runs under. Tasks here always run as the user who
// schedules them: the dialog shows that user, and no password is asked for
// or stored.
class TfrmTaskAccount : public QDialog {
public:
    explicit TfrmTaskAccount(QWidget* parent = nullptr);

    QLineEdit* edtUserName = nullptr;
    QLineEdit* edtPassword = nullptr;
    QCheckBox* ckbShowPassword = nullptr;
    QCheckBox* ckbUseSystem = nullptr;
    QLabel* lblNote = nullptr;

    void ckbShowPasswordClick();
    void ckbUseSystemClick();
};

// The current user's login name.
QString CurrentUserName();

// Shows the dialog for the user name (and password, which stays empty); true
// when the user confirmed. On cancel both are unchanged.
bool EditTaskAccount(QWidget* parent, QString& userName, QString& password);
