#include "tasks/ui/UTaskWizard.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "common/src/base/UException.h"
#include "tasks/UTaskScheduleText.h"
#include "tasks/UTaskScheduler.h"
#include "tasks/ui/UAccountDetails.h"
#include "tasks/ui/UProps.h"
#include "tasks/ui/UTaskDialogs.h"
#include "tasks/ui/UTriggerPanels.h"

namespace {
const QPair<const char*, TTriggerType> kTriggerItems[] = {
    {"One time only", ttOnce},
    {"Daily", ttDaily},
    {"Weekly", ttWeekly},
    {"Monthly", ttMonthlyDate},
    {"Wen my computer starts", ttAtStartup},
    {"When I log on", ttAtLogon},
    {"Wnen Idle", ttOnIdle},
    {"On connection to user session", ttOnConnect},
    {"On disconnect from user session", ttOnDisconnect},
    {"On workstation lock", ttOnLock},
    {"On workstation unlock", ttOnUnlock},
};

QWidget* NewPage(QStackedWidget* pages, const QString& name) {
    auto* page = new QWidget(pages);
    page->setObjectName(name);
    new QVBoxLayout(page);
    pages->addWidget(page);
    return page;
}

QString CleanText(const QString& text) {
    QString out;
    for (const QChar c : text)
        if (c.unicode() >= 0x20)
            out += c;
    return out.trimmed();
}
}  // namespace

TNewTaskWizard::TNewTaskWizard(TTaskScheduler* scheduler, QWidget* parent) : QDialog(parent), FScheduler(scheduler) {
    setWindowTitle(QStringLiteral("Scheduled task wizard"));
    setObjectName(QStringLiteral("NewTaskWizard"));
    auto* layout = new QVBoxLayout(this);
    Pages = new QStackedWidget(this);
    layout->addWidget(Pages);

    BuildProgramPage();
    BuildTriggerPages();
    BuildAccountAndFinishPages();
    layout->addLayout(BuildButtons());
    ConnectEvents();

    edtUserName->setText(CurrentUserName());
    edtCreator->setText(CurrentUserName());
    edtApplication->setText(QCoreApplication::applicationFilePath());
    Pages->setCurrentIndex(0);
    ComboBox1->setCurrentIndex(0);
    resize(438, 279);
    UpdateButtons();
}

void TNewTaskWizard::BuildProgramPage() {
    // 1 Custom Data
    QWidget* custom = NewPage(Pages, QStringLiteral("Custom Data"));
    auto* form = new QFormLayout;
    edtApplication = new QLineEdit(custom);
    btnBrowse = new QPushButton(QStringLiteral("&Browse..."), custom);
    auto* appRow = new QHBoxLayout;
    appRow->addWidget(edtApplication);
    appRow->addWidget(btnBrowse);
    form->addRow(QStringLiteral("&Application:"), appRow);
    edtParameters = new QLineEdit(custom);
    form->addRow(QStringLiteral("&Parameters:"), edtParameters);
    edtWorkDir = new QLineEdit(custom);
    form->addRow(QStringLiteral("&Work Dir:"), edtWorkDir);
    edtCreator = new QLineEdit(custom);
    form->addRow(QStringLiteral("&Creator:"), edtCreator);
    memComments = new QPlainTextEdit(QStringLiteral("Type your comments here..."), custom);
    form->addRow(QStringLiteral("C&omments:"), memComments);
    // Enabled only where the scheduler can run a task with highest privileges;
    // else unchecked, with the reason as its tip.
    chkHighest = new QCheckBox(QStringLiteral("Run with highest privileges"), custom);
    {
        const QString why = FScheduler && FScheduler->Store() ? FScheduler->Store()->RunLevelNotHeld() : QString();
        chkHighest->setEnabled(why.isEmpty());
        chkHighest->setToolTip(why);
    }
    form->addRow(QString(), chkHighest);
    static_cast<QVBoxLayout*>(custom->layout())->addLayout(form);
}

void TNewTaskWizard::BuildTriggerPages() {
    // 2 Task Name
    QWidget* name = NewPage(Pages, QStringLiteral("Task Name"));
    name->layout()->addWidget(new QLabel(
        QStringLiteral("&Type a name for this task.  The task name can be the same name as the program name."), name));
    edtTaskName = new QLineEdit(name);
    name->layout()->addWidget(edtTaskName);
    name->layout()->addWidget(new QLabel(QStringLiteral("Perform this task:"), name));
    ComboBox1 = new QComboBox(name);
    // Only the triggers the scheduler can keep are offered.
    const QList<TTriggerType> supported = FScheduler->SupportedTriggers();
    for (const auto& [caption, type] : kTriggerItems)
        if (supported.contains(type)) {
            ComboBox1->addItem(QString::fromLatin1(caption));
            FListTypes << type;
        }
    name->layout()->addWidget(ComboBox1);

    // 3 Trigger Details
    QWidget* details = NewPage(Pages, QStringLiteral("Trigger Details"));
    Panels = new TTriggerPanels(TTriggerPanels::TStyle::Wizard, details);
    details->layout()->addWidget(Panels);
}

void TNewTaskWizard::BuildAccountAndFinishPages() {
    // 4 Account Info
    QWidget* account = NewPage(Pages, QStringLiteral("Account Info"));
    account->layout()->addWidget(new QLabel(
        QStringLiteral("The task will run as if it was started by this user; no password is needed or stored."),
        account));
    auto* accountForm = new QFormLayout;
    edtUserName = new QLineEdit(account);
    edtUserName->setReadOnly(true);
    accountForm->addRow(QStringLiteral("User n&ame:"), edtUserName);
    static_cast<QVBoxLayout*>(account->layout())->addLayout(accountForm);

    // 5 Finish
    QWidget* finish = NewPage(Pages, QStringLiteral("Finish"));
    finish->layout()->addWidget(
        new QLabel(QStringLiteral("You have successfully scheduled the following task:"), finish));
    lblTaskName = new QLabel(finish);
    finish->layout()->addWidget(lblTaskName);
    finish->layout()->addWidget(new QLabel(QStringLiteral("The computer will perform this task:"), finish));
    lblSchedule = new QLabel(finish);
    finish->layout()->addWidget(lblSchedule);
    finish->layout()->addWidget(
        new QLabel(QStringLiteral("Click Advanced to set up additional properties for this task."), finish));
    btnAdvanced = new QPushButton(QStringLiteral("&Advanced..."), finish);
    finish->layout()->addWidget(btnAdvanced);
    finish->layout()->addWidget(new QLabel(QStringLiteral("Click Finish to add this task to your schedule."), finish));
}

QHBoxLayout* TNewTaskWizard::BuildButtons() {
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    btnBack = new QPushButton(QStringLiteral("< &Back"), this);
    btnNext = new QPushButton(QStringLiteral("&Next >"), this);
    btnNext->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    buttons->addWidget(btnBack);
    buttons->addWidget(btnNext);
    buttons->addWidget(btnCancel);
    return buttons;
}

void TNewTaskWizard::ConnectEvents() {
    connect(btnNext, &QPushButton::clicked, this, [this] {
        if (PageIndex() == Pages->count() - 1) {
            accept();
            return;
        }
        GoNext();
        UpdateButtons();
    });
    connect(btnBack, &QPushButton::clicked, this, [this] {
        GoBack();
        UpdateButtons();
    });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnBrowse, &QPushButton::clicked, this, [this] {
        const QString file =
            TaskDialogs::PickFile(this, edtApplication->text(), QStringLiteral("Programs and scripts (*)"));
        if (file.isEmpty())
            return;
        edtApplication->setText(file);
        edtWorkDir->setText(QFileInfo(file).absolutePath());
    });
    connect(btnAdvanced, &QPushButton::clicked, this, [this] {
        if (FTask && ShowTaskProperties(FTask, this))
            ShowTaskResult();
    });
    connect(ComboBox1, &QComboBox::activated, this, [this] { UpdateNextButton(); });
    connect(edtTaskName, &QLineEdit::textChanged, this, [this] { UpdateNextButton(); });
    for (QCheckBox* box : Panels->WeekDays + Panels->Months)
        connect(box, &QCheckBox::toggled, this, [this] { UpdateNextButton(); });
}

int TNewTaskWizard::PageIndex() const { return Pages->currentIndex(); }

bool TNewTaskWizard::IsEventTrigger(TTriggerType type) const {
    return type != ttOnce && type != ttDaily && type != ttWeekly && type != ttMonthlyDate && type != ttMonthlyDow;
}

TTriggerType TNewTaskWizard::GetTriggerType() const {
    const int i = ComboBox1->currentIndex();
    if (i < 0 || i >= FListTypes.size())
        return ttUnknown;
    const TTriggerType type = FListTypes[i];
    return type == ttMonthlyDate ? Panels->MonthlyType() : type;
}

void TNewTaskWizard::UpdateButtons() {
    btnBack->setEnabled(PageIndex() > 0);
    btnNext->setText(PageIndex() == Pages->count() - 1 ? QStringLiteral("&Finish") : QStringLiteral("&Next >"));
    UpdateNextButton();
}

void TNewTaskWizard::UpdateNextButton() {
    bool enabled = true;
    switch (PageIndex()) {
    case 1: enabled = ComboBox1->currentIndex() >= 0 && !edtTaskName->text().isEmpty(); break;
    case 2: enabled = Panels->Complete(GetTriggerType()); break;
    case 3: enabled = !edtUserName->text().isEmpty(); break;
    default: break;
    }
    btnNext->setEnabled(enabled);
}

bool TNewTaskWizard::CreateTaskFromPages() {
    if (FTask)
        return true;
    const QString name = edtTaskName->text();
    if (TTaskItem* existing = FScheduler->ActivateTask(name)) {
        if (!TaskDialogs::Ask(
                this, TaskDialogs::TKind::Confirmation,
                QStringLiteral("A task with the name %1 already exists.  Do you want to replace it?").arg(name))) {
            existing->Deactivate(false);
            return false;
        }
        FTask = existing;
        FTask->Triggers().Clear();
        FTask->Triggers().Add(FTriggerType);
    } else {
        FTask = FScheduler->CreateNewItem(name);
        FTask->Triggers().Add(FTriggerType);
    }
    FTask->ApplicationName = edtApplication->text();
    FTask->Parameters = edtParameters->text();
    if (QFileInfo(edtApplication->text()) == QFileInfo(QCoreApplication::applicationFilePath()))
        FTask->Parameters += QLatin1Char(' ') + name;
    FTask->WorkingDirectory = edtWorkDir->text();
    FTask->Comment = memComments->toPlainText();
    FTask->Creator = edtCreator->text();
    FTask->RunLevel = chkHighest->isEnabled() && chkHighest->isChecked() ? 1 : 0;
    return true;
}

void TNewTaskWizard::GoNext() {
    switch (PageIndex()) {
    case 0: Pages->setCurrentIndex(1); break;
    case 1: {
        FTriggerType = GetTriggerType();
        if (!CreateTaskFromPages())
            return;
        TTaskTrigger& trigger = FTask->Triggers().Item(0);
        trigger.TriggerType = FTriggerType;
        trigger.BeginDate = QDate::currentDate();
        if (IsEventTrigger(FTriggerType)) {
            trigger.StartTime = QTime::currentTime();
            Pages->setCurrentIndex(3);
        } else {
            Panels->ShowFor(FTriggerType);
            Pages->setCurrentIndex(2);
        }
        ShowTaskResult();
        break;
    }
    case 2: {
        FTriggerType = GetTriggerType();
        TTaskTrigger& trigger = FTask->Triggers().Item(0);
        trigger.TriggerType = FTriggerType;
        Panels->Save(trigger);
        FTask->Triggers().UpdateTriggers();
        Pages->setCurrentIndex(3);
        ShowTaskResult();
        break;
    }
    case 3: {
        if (CleanText(edtUserName->text()).isEmpty())
            return;
        try {
            FTask->Deactivate(true);
        } catch (const Exception&) {
            return;  // the page stays; the task is not saved
        }
        FTask->Activate();
        Pages->setCurrentIndex(4);
        ShowTaskResult();
        break;
    }
    default: break;
    }
}

void TNewTaskWizard::GoBack() {
    const int page = PageIndex();
    if (page == 2 || (page == 3 && IsEventTrigger(FTriggerType))) {
        CancelTask();
        Pages->setCurrentIndex(1);
    } else if (page > 0) {
        Pages->setCurrentIndex(page - 1);
    }
}

void TNewTaskWizard::ShowTaskResult() {
    if (!FTask)
        return;
    lblTaskName->setText(edtTaskName->text());
    lblSchedule->setText(GetTaskScheduleText(*FTask));
}

void TNewTaskWizard::SaveTask() {
    if (!FTask)
        return;
    try {
        FTask->Deactivate(true);
    } catch (const Exception&) {
        try {
            FScheduler->DeleteTask(FTask->Name());
        } catch (const Exception&) {
        }
    }
}

void TNewTaskWizard::CancelTask() {
    if (!FTask)
        return;
    FScheduler->Refresh();
    FTask = nullptr;
}

bool RunNewTaskWizard(TTaskScheduler* scheduler, const QString& presetPath, TTaskItem** task, QWidget* parent) {
    TNewTaskWizard wizard(scheduler, parent);
    if (!presetPath.isEmpty())
        wizard.edtApplication->setText(presetPath);
    wizard.UpdateButtons();
    const bool ok = wizard.exec() == QDialog::Accepted;
    if (ok)
        wizard.SaveTask();
    else
        wizard.CancelTask();
    if (task)
        *task = ok ? wizard.Task() : nullptr;
    return ok;
}
