#include "framework/ui/UMainForm.h"

#include <QApplication>
#include <QMenuBar>

#include "tasks/ui/UTaskList.h"

TMainForm::TMainForm(QWidget* parent) : QMainWindow(parent) {
    setObjectName(QStringLiteral("MainForm"));
    setWindowTitle(QStringLiteral("Quorlane"));
    QMenu* tools = menuBar()->addMenu(QStringLiteral("&Tools"));
    QAction* tasks = tools->addAction(QStringLiteral("Scheduled Tasks"));
    tasks->setObjectName(QStringLiteral("acScheduledTasks"));
    connect(tasks, &QAction::triggered, this, [] {
        TTaskListForm form;
        form.exec();
    });
    resize(800, 600);
}

int RunMainForm() {
    QApplication::setApplicationDisplayName(QStringLiteral("Quorlane"));
    TMainForm form;
    form.show();
    return QApplication::exec();
}
