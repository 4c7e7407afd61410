#include "tasks/ui/UProps.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "tasks/UTaskScheduleText.h"
#include "tasks/UTaskScheduler.h"
#include "tasks/ui/UTaskDialogs.h"
#include "tasks/ui/UTriggerPanels.h"

QString RunTimeText(const QDateTime& time) {
    if (!time.isValid())
        return QStringLiteral("Never");
    return time.time() == QTime(0, 0) ? time.date().toString(Qt::ISODate)
                                      : time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

TPropsDlg::TPropsDlg(TTaskItem* task, QWidget* parent) : QDialog(parent), FTask(task) {
    setWindowTitle(QStringLiteral("%1 Properties").arg(task->Name()));
    setObjectName(QStringLiteral("PropsDlg"));
    auto* layout = new QVBoxLayout(this);
    Tabs = new QTabWidget(this);
    layout->addWidget(Tabs);

    auto* taskTab = new QWidget(Tabs);
    auto* form = new QFormLayout(taskTab);
    edtName = new QLineEdit(taskTab);
    edtName->setReadOnly(true);
    form->addRow(QString(), edtName);
    edtApplication = new QLineEdit(taskTab);
    auto* browse = new QPushButton(QStringLiteral("&Browse..."), taskTab);
    auto* appRow = new QHBoxLayout;
    appRow->addWidget(edtApplication);
    appRow->addWidget(browse);
    form->addRow(QStringLiteral("&Application:"), appRow);
    edtParameters = new QLineEdit(taskTab);
    form->addRow(QStringLiteral("&Parameters:"), edtParameters);
    edtWorkDir = new QLineEdit(taskTab);
    form->addRow(QStringLiteral("&Work Dir:"), edtWorkDir);
    edtCreator = new QLineEdit(taskTab);
    form->addRow(QStringLiteral("&Creator:"), edtCreator);
    Tabs->addTab(taskTab, QStringLiteral("Task"));

    auto* scheduleTab = new QWidget(Tabs);
    auto* scheduleLayout = new QVBoxLayout(scheduleTab);
    auto* runs = new QFormLayout;
    lblLastRun = new QLabel(scheduleTab);
    lblNextRun = new QLabel(scheduleTab);
    runs->addRow(QStringLiteral("Last Run Time:"), lblLastRun);
    runs->addRow(QStringLiteral("Next Run Time:"), lblNextRun);
    scheduleLayout->addLayout(runs);
    scheduleLayout->addWidget(new QLabel(QStringLiteral("&Schedule:"), scheduleTab));
    lstSchedule = new QListWidget(scheduleTab);
    lstSchedule->setMaximumHeight(60);
    scheduleLayout->addWidget(lstSchedule);
    Panels = new TTriggerPanels(TTriggerPanels::TStyle::Properties, scheduleTab);
    scheduleLayout->addWidget(Panels);
    Tabs->addTab(scheduleTab, QStringLiteral("Schedule"));

    auto* customTab = new QWidget(Tabs);
    auto* customLayout = new QVBoxLayout(customTab);
    customLayout->addWidget(new QLabel(QStringLiteral("&Comments:"), customTab));
    memComments = new QPlainTextEdit(customTab);
    customLayout->addWidget(memComments);
    Tabs->addTab(customTab, QStringLiteral("Custom"));

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(browse, &QPushButton::clicked, this, [this] {
        const QString file = TaskDialogs::PickFile(this, edtApplication->text(), QStringLiteral("All Files (*)"));
        if (!file.isEmpty())
            edtApplication->setText(file);
    });
    connect(lstSchedule, &QListWidget::currentRowChanged, this, [this] { ShowSelectedTrigger(); });
    resize(416, 442);
    LoadTask();
}

void TPropsDlg::LoadTask() {
    edtName->setText(FTask->Name());
    edtApplication->setText(FTask->ApplicationName);
    edtParameters->setText(FTask->Parameters);
    edtWorkDir->setText(FTask->WorkingDirectory);
    edtCreator->setText(FTask->Creator);
    memComments->setPlainText(FTask->Comment);
    LoadScheduleTab();
}

void TPropsDlg::LoadScheduleTab() {
    lblLastRun->setText(RunTimeText(FTask->MostRecentRunTime()));
    lblNextRun->setText(RunTimeText(FTask->NextRunTime()));
    QStringList lines;
    GetTaskTriggerTexts(*FTask, lines);
    FShownTrigger = -1;
    lstSchedule->clear();
    lstSchedule->addItems(lines);
    if (FTask->Triggers().Count() > 0)
        lstSchedule->setCurrentRow(0);
    else
        Panels->hide();
}

void TPropsDlg::ShowSelectedTrigger() {
    // The panel being left keeps its edits in the trigger.
    if (FShownTrigger >= 0 && FShownTrigger < FTask->Triggers().Count())
        Panels->Save(FTask->Triggers().Item(FShownTrigger));
    const int row = lstSchedule->currentRow();
    FShownTrigger = row < FTask->Triggers().Count() ? row : -1;
    if (FShownTrigger < 0)
        return;
    const TTaskTrigger& trigger = FTask->Triggers().Item(FShownTrigger);
    Panels->setVisible(Panels->ShowFor(trigger.TriggerType));
    Panels->Load(trigger);
}

void TPropsDlg::SaveSchedule() {
    if (FShownTrigger < 0 || FShownTrigger >= FTask->Triggers().Count())
        return;
    Panels->Save(FTask->Triggers().Item(FShownTrigger));
    FTask->Triggers().UpdateTriggers();
}

void TPropsDlg::SaveTask() {
    FTask->ApplicationName = edtApplication->text();
    FTask->Parameters = edtParameters->text();
    FTask->WorkingDirectory = edtWorkDir->text();
    FTask->Creator = edtCreator->text();
    FTask->Comment = memComments->toPlainText();
    SaveSchedule();
}

bool ShowTaskProperties(TTaskItem* task, QWidget* parent) {
    task->Activate();
    bool saved = false;
    try {
        TPropsDlg dialog(task, parent);
        if (dialog.exec() == QDialog::Accepted) {
            dialog.SaveTask();
            task->Deactivate(true);
            saved = true;
        } else {
            task->Deactivate(false);
        }
    } catch (...) {
        if (task->IsActive())
            task->Deactivate(false);
        throw;
    }
    return saved;
}
