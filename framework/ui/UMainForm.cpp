#include "framework/ui/UMainForm.h"

#include <QApplication>

TMainForm::TMainForm(QWidget* parent) : QMainWindow(parent) {
    setObjectName(QStringLiteral("MainForm"));
    setWindowTitle(QStringLiteral("Quorlane"));
    resize(800, 600);
}

int RunMainForm() {
    QApplication::setApplicationDisplayName(QStringLiteral("Quorlane"));
    TMainForm form;
    form.show();
    return QApplication::exec();
}
