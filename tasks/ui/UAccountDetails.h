#pragma once
#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class TTaskStore;

// The account a task runs under: a user name and a password; both empty
// stand for the SYSTEM account.
class TfrmTaskAccount : public QDialog {
public:
    explicit TfrmTaskAccount(QWidget* parent = nullptr);

    QLabel* lblUserName = nullptr;
    QLineEdit* edtUserName = nullptr;
    QLabel* lblPassword = nullptr;
    QLineEdit* edtPassword = nullptr;
    QCheckBox* ckbShowPassword = nullptr;
    QCheckBox* ckbUseSystem = nullptr;
    // Why the scheduler keeps no other account and no password; empty when it does.
    QLabel* lblNotHeld = nullptr;

    void ckbShowPasswordClick();
    void ckbUseSystemClick();
    // Disables what the store cannot keep, with its reason.
    void ShowNotHeld(const QString& why);

private:
    bool FHeld = true;
};

// The current user's login name.
QString CurrentUserName();

// Shows the dialog for the user name and password; true when the user
// confirmed, which sets both (empty for the SYSTEM account). On cancel both
// are unchanged. What the store cannot keep is shown disabled.
bool EditTaskAccount(QWidget* parent, QString& userName, QString& password, const TTaskStore* store = nullptr);
