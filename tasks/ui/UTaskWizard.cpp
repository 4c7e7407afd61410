/*
 * Walks the user through five stacked pages and turns the answers into one task held by the
 * scheduler. The constructor builds the pages in index order, connects the signals and sets
 * defaults. GoNext and GoBack act on the page index: leaving page 1 creates or replaces the task,
 * page 2 stores the trigger details, and page 3 sets the account and saves. Event triggers have no
 * details, so they jump from page 1 to page 3 and back. FTask is the shared state: null until page
 * 1 is left, and dropped on the way back there.
 */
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
#include <QRadioButton>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QVBoxLayout>
#include <iterator>

#include "common/src/base/UException.h"
#include "tasks/UTaskScheduleText.h"
#include "tasks/UTaskScheduler.h"
#include "tasks/ui/UAccountDetails.h"
#include "tasks/ui/UTaskPropertiesDialog.h"
#include "tasks/ui/UTaskDialogs.h"
#include "tasks/ui/UTriggerPanels.h"

namespace {
// The trigger list: each item and the trigger type it stands for.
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
constexpr int kLogonItem = 5;
constexpr int kFirstInterfaceItems = kLogonItem + 1;
constexpr int kConnectItem = 7;
constexpr int kDisconnectItem = 8;

// A page's index is its place in the order of these calls, and the switches on PageIndex depend on
// it. The stack owns the page, which starts with an empty vertical layout.
QWidget* NewPage(QStackedWidget* pages, const QString& name) {
    auto* page = new QWidget(pages);
    page->setObjectName(name);
    new QVBoxLayout(page);
    pages->addWidget(page);
    return page;
}

// The cast holds only for pages made by NewPage, which gives them a QVBoxLayout.
QVBoxLayout* PageLayout(QWidget* page) { return static_cast<QVBoxLayout*>(page->layout()); }

// A word-wrapped note of what the scheduler here cannot keep, hidden when empty.
QLabel* NewNote(QWidget* parent, const QString& what, const QString& why) {
    auto* note = new QLabel(parent);
    note->setWordWrap(true);
    if (!why.isEmpty())
        note->setText(TaskDialogs::NotHeldText({TaskDialogs::NotHeldLine(what, why)}));
    note->setVisible(!why.isEmpty());
    return note;
}

// Leading and trailing blanks and control characters removed.
QString CleanText(const QString& text) {
    // Control characters, codes below 0x20, go wherever they stand, so a tab inside a pasted name
    // vanishes and joins its two halves. Blanks go only at the ends, and only after that, so one
    // hidden behind a control character is trimmed too.
    QString out;
    for (const QChar c : text)
        if (c.unicode() >= 0x20)
            out += c;
    return out.trimmed();
}
}  // namespace

// The pages are made in the order program 0, name 1, details 2, account 3, finish 4. ConnectEvents
// needs the buttons, the edits and the boxes of Panels to exist, and FormCreate comes last because
// the text it sets fires signals that reach btnNext.
TNewTaskWizard::TNewTaskWizard(TTaskScheduler* scheduler, QWidget* parent) : QDialog(parent), FScheduler(scheduler) {
    setWindowTitle(QStringLiteral("Scheduled task wizard"));
    setObjectName(QStringLiteral("NewTaskWizard"));
    auto* layout = new QVBoxLayout(this);
    Pages = new QStackedWidget(this);
    layout->addWidget(Pages);

    BuildProgramPage();
    BuildNamePage();
    QWidget* details = NewPage(Pages, QStringLiteral("Trigger Details"));
    Panels = new TTriggerPanels(TTriggerPanels::TStyle::Wizard, details);
    details->layout()->addWidget(Panels);
    BuildAccountAndFinishPages();
    layout->addLayout(BuildButtons());
    ConnectEvents();
    resize(438, 279);
    FormCreate();
}

TTaskStore* TNewTaskWizard::Store() const { return FScheduler->Store(); }

void TNewTaskWizard::FormCreate() {
    // The panels' date and time pickers start at the current date and time.
    Pages->setCurrentIndex(0);
    // The account page needs a user name before Next is enabled. Filling it in here lets that page
    // pass even where the store keeps no account and the field is greyed out.
    edtUserName->setText(CurrentUserName());
    edtCreator->setText(CurrentUserName());
    // Until another program is picked, the task runs this application itself, and
    // CreateTaskFromPages then adds the task name to the parameters. RunNewTaskWizard overwrites
    // this with a preset path.
    edtApplication->setText(QCoreApplication::applicationFilePath());
    // The scheduler's own property pages belong to its first interface.
    btnAdvanced->setVisible(!FScheduler->RunningVistaOrLater());
    lblAdvanced->setVisible(!FScheduler->RunningVistaOrLater());
    ComboBox1->setCurrentIndex(0);
    UpdateButtons();
}

void TNewTaskWizard::BuildProgramPage() {
    // 1 Custom Data
    QWidget* custom = NewPage(Pages, QStringLiteral("Custom Data"));
    auto* form = new QFormLayout;
    PageLayout(custom)->addLayout(form);
    // AddFileRow returns the edit and also sets btnBrowse, which ConnectEvents needs later.
    edtApplication =
        TaskDialogs::AddFileRow(form, QStringLiteral("&Application:"), QStringLiteral("&Browse..."), btnBrowse);
    edtParameters = new QLineEdit(custom);
    form->addRow(QStringLiteral("&Parameters:"), edtParameters);
    edtWorkDir = new QLineEdit(custom);
    form->addRow(QStringLiteral("&Work Dir:"), edtWorkDir);
    edtCreator = new QLineEdit(custom);
    form->addRow(QStringLiteral("&Creator:"), edtCreator);
    memComments = new QPlainTextEdit(QStringLiteral("Type your comments here..."), custom);
    form->addRow(QStringLiteral("C&omments:"), memComments);
    chkHighest = new QCheckBox(QStringLiteral("Run with highest privileges"), custom);
    // The tooltip is the store's reason for not keeping the run level; UpdateButtons decides
    // whether the box is shown and enabled.
    chkHighest->setToolTip(Store()->RunLevelNotHeld());
    form->addRow(QString(), chkHighest);
}

void TNewTaskWizard::BuildNamePage() {
    // 2 Task Name
    QWidget* name = NewPage(Pages, QStringLiteral("Task Name"));
    edtTaskName = new QLineEdit(name);
    auto* nameLabel = new QLabel(
        QStringLiteral("&Type a name for this task.  The task name can be the same name as the program name."), name);
    nameLabel->setWordWrap(true);
    nameLabel->setBuddy(edtTaskName);
    name->layout()->addWidget(nameLabel);
    name->layout()->addWidget(edtTaskName);
    name->layout()->addWidget(new QLabel(QStringLiteral("Perform this task:"), name));
    ComboBox1 = new QComboBox(name);
    // The first interface lists the time triggers, start-up and log-on only.
    // Those the scheduler cannot keep are greyed out with the reason.
    const int listed = FScheduler->RunningVistaOrLater() ? int(std::size(kTriggerItems)) : kFirstInterfaceItems;
    // Ends up with the reason of the last greyed-out item, for the note under the list; each such
    // item also carries its own reason as a tooltip.
    QString why;
    for (int i = 0; i < listed; ++i) {
        // A row of the list must match the same row of kTriggerItems, since GetTriggerType maps
        // the selected index straight back to the table. Leaving out a trigger the store cannot
        // keep would shift the rows after it, so it is disabled instead.
        const auto& [caption, type] = kTriggerItems[i];
        ComboBox1->addItem(QString::fromLatin1(caption));
        const QString notHeld = Store()->TriggerNotHeld(type);
        if (notHeld.isEmpty())
            continue;
        // A QComboBox uses a QStandardItemModel unless another model is set, so the cast succeeds.
        // The item just added is the last row.
        auto* items = qobject_cast<QStandardItemModel*>(ComboBox1->model());
        QStandardItem* item = items->item(ComboBox1->count() - 1);
        item->setEnabled(false);
        item->setToolTip(notHeld);
        why = notHeld;
    }
    name->layout()->addWidget(ComboBox1);
    BuildTriggerGroups(name);
    lblTriggerNotHeld = NewNote(name, QStringLiteral("The triggers greyed out"), why);
    name->layout()->addWidget(lblTriggerNotHeld);
    PageLayout(name)->addStretch(1);
}

void TNewTaskWizard::BuildTriggerGroups(QWidget* page) {
    // Radio buttons exclude each other within one parent, so the user pair and the connection pair
    // each need a widget of their own. With a shared parent, choosing a connection would clear the
    // choice of user.
    grpUser = new QWidget(page);
    grpUser->setObjectName(QStringLiteral("grpUser"));
    auto* user = new QHBoxLayout(grpUser);
    user->setContentsMargins(0, 0, 0, 0);
    RadioButton7 = new QRadioButton(QStringLiteral("Any User"), grpUser);
    RadioButton8 = new QRadioButton(QStringLiteral("Specific User"), grpUser);
    edtTriggerUser = new QLineEdit(grpUser);
    user->addWidget(RadioButton7);
    user->addWidget(RadioButton8);
    user->addWidget(edtTriggerUser);
    // An empty reason means that the store can keep an account: any user is then the default and
    // both choices stay open.
    const QString why = Store()->AccountNotHeld();
    if (why.isEmpty()) {
        RadioButton7->setChecked(true);
    } else {
        // Only the current user's own events can start the task.
        RadioButton8->setChecked(true);
        edtTriggerUser->setText(CurrentUserName());
        // The casts give the list one element type, which could not be deduced from a mix of
        // QRadioButton and QLineEdit pointers.
        for (QWidget* w : {static_cast<QWidget*>(RadioButton7), static_cast<QWidget*>(RadioButton8),
                           static_cast<QWidget*>(edtTriggerUser)}) {
            w->setEnabled(false);
            w->setToolTip(why);
        }
    }
    grpConnection = new QWidget(page);
    grpConnection->setObjectName(QStringLiteral("grpConnection"));
    auto* connection = new QHBoxLayout(grpConnection);
    connection->setContentsMargins(0, 0, 0, 0);
    rbRemote = new QRadioButton(QStringLiteral("Connection from remote computer"), grpConnection);
    rbRemote->setChecked(true);
    rbLocal = new QRadioButton(QStringLiteral("Connection from local computer"), grpConnection);
    connection->addWidget(rbRemote);
    connection->addWidget(rbLocal);
    page->layout()->addWidget(grpUser);
    page->layout()->addWidget(grpConnection);
    // The list starts on its first row, a time trigger that needs neither group; ComboBox1Select
    // shows them when they apply.
    grpUser->hide();
    grpConnection->hide();
}

// Builds pages 3 and 4. The numbers in the page comments of the build methods count from one,
// while PageIndex counts from zero.
void TNewTaskWizard::BuildAccountAndFinishPages() {
    // 4 Account Info
    QWidget* account = NewPage(Pages, QStringLiteral("Account Info"));
    auto* intro = new QLabel(QStringLiteral("Enter the name and password of a user.  The task will run as if it was "
                                            "started by that user."),
                             account);
    intro->setWordWrap(true);
    account->layout()->addWidget(intro);
    auto* accountForm = new QFormLayout;
    edtUserName = new QLineEdit(account);
    accountForm->addRow(QStringLiteral("Enter the user n&ame:"), edtUserName);
    edtPassword = new QLineEdit(account);
    edtPassword->setEchoMode(QLineEdit::Password);
    accountForm->addRow(QStringLiteral("Enter the &password:"), edtPassword);
    PageLayout(account)->addLayout(accountForm);
    const QString why = Store()->AccountNotHeld();
    lblAccountNotHeld = NewNote(account, QStringLiteral("Another user, a password"), why);
    account->layout()->addWidget(lblAccountNotHeld);
    // Disabling the user name does not empty it: NextFromAccount still reads the text that
    // FormCreate put there.
    for (QLineEdit* edit : {edtUserName, edtPassword}) {
        edit->setEnabled(why.isEmpty());
        edit->setToolTip(why);
    }
    PageLayout(account)->addStretch(1);

    // 5 Finish
    QWidget* finish = NewPage(Pages, QStringLiteral("Finish"));
    finish->layout()->addWidget(
        new QLabel(QStringLiteral("You have successfully scheduled the following task:"), finish));
    lblTaskName = new QLabel(finish);
    finish->layout()->addWidget(lblTaskName);
    finish->layout()->addWidget(new QLabel(QStringLiteral("The computer will perform this task:"), finish));
    lblSchedule = new QLabel(finish);
    lblSchedule->setWordWrap(true);
    finish->layout()->addWidget(lblSchedule);
    lblAdvanced = new QLabel(QStringLiteral("Click Advanced to set up additional properties for this task."), finish);
    finish->layout()->addWidget(lblAdvanced);
    btnAdvanced = new QPushButton(QStringLiteral("&Advanced..."), finish);
    finish->layout()->addWidget(btnAdvanced);
    finish->layout()->addWidget(new QLabel(QStringLiteral("Click Finish to add this task to your schedule."), finish));
    PageLayout(finish)->addStretch(1);
}

QHBoxLayout* TNewTaskWizard::BuildButtons() {
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    btnBack = new QPushButton(QStringLiteral("< &Back"), this);
    btnNext = new QPushButton(QStringLiteral("&Next >"), this);
    // Enter presses the default button, so it moves the wizard on while Next is enabled.
    btnNext->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    buttons->addWidget(btnBack);
    buttons->addWidget(btnNext);
    buttons->addWidget(btnCancel);
    return buttons;
}

void TNewTaskWizard::ConnectEvents() {
    connect(btnNext, &QPushButton::clicked, this, [this] { btnNextClick(); });
    connect(btnBack, &QPushButton::clicked, this, [this] { btnBackClick(); });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnBrowse, &QPushButton::clicked, this, [this] { btnBrowseClick(); });
    connect(btnAdvanced, &QPushButton::clicked, this, [this] { btnAdvancedClick(); });
    connect(ComboBox1, &QComboBox::currentIndexChanged, this, [this] { ComboBox1Select(); });
    connect(RadioButton7, &QRadioButton::clicked, this, [this] { RadioButton7Click(); });
    connect(RadioButton8, &QRadioButton::clicked, this, [this] { RadioButton8Click(); });
    connect(edtTaskName, &QLineEdit::textChanged, this, [this] { UpdateNextButton(); });
    connect(edtUserName, &QLineEdit::textChanged, this, [this] { UpdateNextButton(); });
    // Complete depends on these boxes. The monthly radio buttons need no connection to
    // UpdateNextButton, since Complete tests the months in the same way for both monthly types.
    for (QCheckBox* box : Panels->WeekDays + Panels->Months)
        connect(box, &QCheckBox::toggled, this, [this] { UpdateNextButton(); });
}

void TNewTaskWizard::btnNextClick() {
    GoNext();
    UpdateButtons();
}

void TNewTaskWizard::btnBackClick() {
    GoBack();
    UpdateButtons();
}

void TNewTaskWizard::btnBrowseClick() {
    const QString file = TaskDialogs::PickFile(
        this, edtApplication->text(), QStringLiteral("Programs and scripts (*);;Batch Files (*.sh);;All Files (*)"));
    if (file.isEmpty())
        return;
    edtApplication->setText(file);
    // The working directory follows the program: picking /opt/tool/run.sh sets it to /opt/tool,
    // replacing whatever was typed there.
    edtWorkDir->setText(QFileInfo(file).absolutePath());
}

void TNewTaskWizard::btnAdvancedClick() {
    if (!FTask)
        return;
    // The scheduler's own pages of the saved task; Finish saves what they change.
    TTaskPropertiesDialog pages(this);
    pages.TaskScheduler = FScheduler;
    pages.TaskName = FTask->Name();
    pages.Pages = TTaskPropertiesDialog::ppSchedule | TTaskPropertiesDialog::ppSettings;
    pages.Execute();
    // The dialog may have changed the schedule, so the summary text is made again.
    ShowTaskResult();
}

void TNewTaskWizard::ComboBox1Select() {
    // Hiding both groups first means that a switch from a connection trigger to a plain one leaves
    // nothing behind.
    grpUser->hide();
    grpConnection->hide();
    const int i = ComboBox1->currentIndex();
    // Row 5 and rows 7 to 10 concern a user, so they show the user group; start-up (4) and idle
    // (6) do not. Only rows 7 and 8 add the connection group, so "On workstation lock", row 9,
    // shows the user group alone.
    if (FScheduler->RunningVistaOrLater() && (i == kLogonItem || i >= kConnectItem)) {
        grpUser->show();
        RadioButton8Click();
        grpConnection->setVisible(i == kConnectItem || i == kDisconnectItem);
    }
    UpdateNextButton();
}

void TNewTaskWizard::RadioButton7Click() { RadioButton8Click(); }

// Serves both radio buttons and ComboBox1Select by reading the state afresh: the user field is
// editable only while "Specific User" is checked and the store can keep an account.
void TNewTaskWizard::RadioButton8Click() {
    edtTriggerUser->setEnabled(RadioButton8->isChecked() && Store()->AccountNotHeld().isEmpty());
}

int TNewTaskWizard::PageIndex() const { return Pages->currentIndex(); }

// Whatever is not a time trigger counts as an event, ttUnknown included, and skips the details
// page.
bool TNewTaskWizard::IsEventTrigger(TTriggerType type) const {
    return type != ttOnce && type != ttDaily && type != ttWeekly && type != ttMonthlyDate && type != ttMonthlyDow;
}

// The index is -1 while nothing is selected, which gives ttUnknown. The list has one monthly row
// for two types, and the radio buttons of the monthly panel decide between them, so the result can
// change while page 2 is open.
TTriggerType TNewTaskWizard::GetTriggerType() const {
    const int i = ComboBox1->currentIndex();
    if (i < 0 || i >= int(std::size(kTriggerItems)))
        return ttUnknown;
    const TTriggerType type = kTriggerItems[i].second;
    return type == ttMonthlyDate ? Panels->MonthlyType() : type;
}

void TNewTaskWizard::UpdateButtons() {
    // Run with the highest privileges: an administrator's choice, where the scheduler keeps it.
    chkHighest->setVisible(FScheduler->RunningVistaOrLater());
    chkHighest->setEnabled(TaskDialogs::IsUserAnAdmin() && Store()->RunLevelNotHeld().isEmpty());
    // CreateTaskFromPages reads the checked state, so a box that cannot be used must not stay
    // ticked.
    if (!chkHighest->isEnabled())
        chkHighest->setChecked(false);
    btnBack->setEnabled(PageIndex() > 0);
    // On the last page, index 4 of 5, Next becomes Finish, and GoNext accepts the dialog there.
    btnNext->setText(PageIndex() == Pages->count() - 1 ? QStringLiteral("&Finish") : QStringLiteral("&Next >"));
    UpdateNextButton();
}

// NextFromName and NextFromDetails do not test their input again, so they count on the button
// being disabled here. Pages 0 and 4 set no condition.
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

// Returns false only when the user declines to replace a task of the same name, and FTask is then
// still null. A task already in hand is kept as it is.
bool TNewTaskWizard::CreateTaskFromPages() {
    if (FTask)
        return true;
    const QString name = edtTaskName->text();
    if (TTaskItem* existing = FScheduler->ActivateTask(name)) {
        if (!TaskDialogs::Ask(
                this, TaskDialogs::TKind::Confirmation,
                QStringLiteral("A task with the name %1 already exists.  Do you want to replace it?").arg(name))) {
            // ActivateTask has opened the existing task, so a refusal closes it again without
            // saving.
            existing->Deactivate(false);
            return false;
        }
        FTask = existing;
        // With the old triggers gone, the one added below becomes item 0, which the later pages
        // edit.
        FTask->Triggers().Clear();
        // Replaced: the old program no longer runs beside the new one.
        FTask->ClearActions();
    } else {
        FTask = FScheduler->CreateNewItem(name);
    }
    FTask->Triggers().Add(FTriggerType);
    FTask->SetCurrentAction(1);
    FTask->InsertAction(taExec);
    FTask->SetApplicationName(edtApplication->text());
    // When the task starts this same application, the task's name follows the user's own
    // parameters, so the started program receives it. Comparing QFileInfo objects rather than
    // texts lets different spellings of one path match.
    QString parameters = edtParameters->text();
    if (QFileInfo(edtApplication->text()) == QFileInfo(QCoreApplication::applicationFilePath()))
        parameters += QLatin1Char(' ') + JoinArguments({name});  // one argument, whatever it holds
    FTask->SetParameters(parameters);
    FTask->SetWorkingDirectory(edtWorkDir->text());
    if (FScheduler->RunningVistaOrLater() && chkHighest->isChecked() && TaskDialogs::IsUserAnAdmin())
        FTask->RunLevel = 1;
    FTask->Comment = memComments->toPlainText();
    FTask->Creator = edtCreator->text();
    return true;
}

void TNewTaskWizard::GoNext() {
    switch (PageIndex()) {
    case 0: Pages->setCurrentIndex(1); break;
    case 1: NextFromName(); break;
    case 2: NextFromDetails(); break;
    case 3: NextFromAccount(); break;
    default: accept(); break;
    }
}

void TNewTaskWizard::NextFromName() {
    FTriggerType = GetTriggerType();
    if (!CreateTaskFromPages())
        return;  // replacing was declined: the page stays
    TTaskTrigger& trigger = FTask->Triggers().Item(0);
    trigger.TriggerType = FTriggerType;
    // Today is only the starting value; the details page overwrites it for a one-time or daily
    // trigger.
    trigger.BeginDate = QDate::currentDate();
    Panels->ShowFor(FTriggerType);
    // An event has no panel, so its trigger is completed here from the groups on the name page. An
    // empty user name stands for any user, and the connection type is 1 for local and 2 for
    // remote. The groups are read even while hidden, so an untouched connection group gives 2.
    if (IsEventTrigger(FTriggerType)) {
        trigger.StartTime = QTime::currentTime();
        trigger.UserName = RadioButton8->isChecked() ? edtTriggerUser->text() : QString();
        trigger.ConnectionType = rbLocal->isChecked() ? 1 : 2;
        Pages->setCurrentIndex(3);
    } else {
        Pages->setCurrentIndex(2);
    }
    ShowTaskResult();
}

void TNewTaskWizard::NextFromDetails() {
    // The type is read again because the user may have switched between "Day" and "The" on this
    // page.
    FTriggerType = GetTriggerType();
    if (FScheduler->RunningVistaOrLater()) {
        FTask->Triggers().Clear();
        FTask->Triggers().Add(FTriggerType);
    }
    // The reference is taken only now, since one taken before Clear would refer to a removed
    // trigger.
    TTaskTrigger& trigger = FTask->Triggers().Item(0);
    // Save chooses the panel to read by TriggerType, so the type must be set before it.
    trigger.TriggerType = FTriggerType;
    Panels->Save(trigger);
    FTask->Triggers().UpdateTriggers();
    Pages->setCurrentIndex(3);
    ShowTaskResult();
}

void TNewTaskWizard::NextFromAccount() {
    const QString user = CleanText(edtUserName->text());
    const QString password = CleanText(edtPassword->text());
    // Next is enabled for any text, so a name made only of blanks gets this far and is stopped
    // here.
    if (user.isEmpty())
        return;
    FTask->SetAccountInformation(user, password);
    // Each interface has its own flag set; either branch changes a single bit and leaves the
    // others as they were.
    if (FScheduler->RunningVistaOrLater())
        FTask->VistaFlags &= ~TaskFlagBit(tfvNeedLogon);
    else
        FTask->SetFlags(FTask->Flags() | TaskFlagBit(tfRunOnlyIfLoggedOn));
    // Deactivate(true) does the saving. A failure must not lead to the last page, which tells the
    // user that the task is scheduled.
    try {
        FTask->Deactivate(true);
    } catch (const Exception&) {
        return;  // the page stays; the task is not saved
    }
    // Saved, the task can still be read, shown and saved again.
    FTask->Activate();
    Pages->setCurrentIndex(4);
    ShowTaskResult();
}

// Returning to page 1 gives up the task, so that CreateTaskFromPages runs in full for the new name
// and trigger. An event trigger skipped page 2 and therefore goes from 3 to 1. The other steps
// back keep the task, and on page 0 nothing happens.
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

// Saves again after Finish, which takes in what the Advanced pages changed. If that fails the task
// is deleted, and an Exception from the deletion is swallowed as well, so neither reaches the
// caller.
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

// Also runs on the way back to page 1. FTask must be null afterwards, or CreateTaskFromPages would
// return early and keep using the old task.
void TNewTaskWizard::CancelTask() {
    if (!FTask)
        return;
    FScheduler->Refresh();
    FTask = nullptr;
}

bool RunNewTaskWizard(TTaskScheduler* scheduler, const QString& presetPath, TTaskItem** task, QWidget* parent) {
    // The dialog itself neither saves nor drops the task when it closes; that happens here,
    // according to the result of exec. The wizard is gone after the return, but the task it hands
    // out is the scheduler's item, not a part of the dialog.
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
