/*
 * Shows and edits the properties of one task in a tabbed dialog. ShowTaskProperties is the entry:
 * it activates the task, the constructor builds the tabs and loads the task into them, and after
 * OK the matching save method writes the controls back before Deactivate(true) stores the task.
 * FVista, read once at construction, chooses between the two faces for loading, and the caller
 * asks the scheduler again to choose the save method. One set of trigger panels serves all
 * triggers, so its edits move into the task whenever another trigger is shown.
 */
#include "tasks/ui/UProps.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "tasks/UTaskScheduleText.h"
#include "tasks/UTaskScheduler.h"
#include "tasks/ui/UTaskDialogs.h"
#include "tasks/ui/UTaskPropertiesDialog.h"
#include "tasks/ui/UTriggerPanels.h"
#include "tasks/ui/UXPSettings.h"

namespace {
// The style hint makes the font system pick another fixed-width font where the named one is not
// installed.
QPlainTextEdit* NewCustomText(QWidget* parent) {
    auto* text = new QPlainTextEdit(parent);
    QFont font(QStringLiteral("Courier New"), 9);
    font.setStyleHint(QFont::Monospace);
    text->setFont(font);
    return text;
}
}  // namespace

TPropsDlg::TPropsDlg(TTaskItem* task, QWidget* parent)
    : QDialog(parent), FTask(task), FVista(task->TaskScheduler()->RunningVistaOrLater()) {
    setObjectName(QStringLiteral("PropsDlg"));
    auto* layout = new QVBoxLayout(this);
    Tabs = new QTabWidget(this);
    layout->addWidget(Tabs);
    // All tabs have to exist before FormCreate, which shows, hides and fills their controls.
    BuildTaskTab();
    BuildScheduleTab();
    BuildSettingsTab();
    BuildCustomTab();
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    resize(416, 442);
    FormCreate();
    FitSettingsTab();
}

// The controls of both faces exist at this point and only one set is made visible. The state of
// chkHighest must be settled before loading, because LoadVistaTask reads whether the box is
// enabled.
void TPropsDlg::FormCreate() {
    Tabs->setCurrentIndex(0);
    PanelVistaSettings->setVisible(FVista);
    PanelVistaTasks->setVisible(FVista);
    PanelXPSettings->setVisible(!FVista);
    PanelXPTask->setVisible(!FVista);
    btnEdit->setVisible(!FVista);
    // Run with the highest privileges: an administrator's choice, where the scheduler keeps it.
    chkHighest->setEnabled(TaskDialogs::IsUserAnAdmin() && FTask->Store()->RunLevelNotHeld().isEmpty());
    if (FVista)
        LoadVistaTask();
    else
        LoadXPTask();
}

void TPropsDlg::BuildScheduleTab() {
    auto* tab = new QWidget(Tabs);
    auto* layout = new QVBoxLayout(tab);
    auto* runs = new QFormLayout;
    lblLastRun = new QLabel(tab);
    lblNextRun = new QLabel(tab);
    runs->addRow(QStringLiteral("Last Run Time:"), lblLastRun);
    runs->addRow(QStringLiteral("Next Run Time:"), lblNextRun);
    layout->addLayout(runs);
    auto* line = new QFrame(tab);
    line->setFrameShape(QFrame::HLine);
    layout->addWidget(line);
    cbSchedule = new QComboBox(tab);
    auto* caption = new QLabel(QStringLiteral("&Schedule:"), tab);
    caption->setBuddy(cbSchedule);
    layout->addWidget(caption);
    layout->addWidget(cbSchedule);
    btnEdit = new QPushButton(QStringLiteral("&Edit..."), tab);
    layout->addWidget(btnEdit, 0, Qt::AlignRight);
    Panels = new TTriggerPanels(TTriggerPanels::TStyle::Properties, tab);
    layout->addWidget(Panels);
    layout->addStretch(1);
    Tabs->addTab(tab, QStringLiteral("Schedule"));
    connect(cbSchedule, &QComboBox::currentIndexChanged, this, [this] { cbScheduleChange(); });
    connect(btnEdit, &QPushButton::clicked, this, [this] { btnEditClick(); });
}

void TPropsDlg::BuildCustomTab() {
    auto* tab = new QWidget(Tabs);
    auto* layout = new QVBoxLayout(tab);
    memComments = NewCustomText(tab);
    auto* comments = new QLabel(QStringLiteral("&Comments:"), tab);
    comments->setBuddy(memComments);
    layout->addWidget(comments);
    layout->addWidget(memComments);
    memBinaryData = NewCustomText(tab);
    memBinaryData->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    auto* binary = new QLabel(QStringLiteral("&Binary Data:"), tab);
    binary->setBuddy(memBinaryData);
    layout->addWidget(binary);
    layout->addWidget(memBinaryData);
    Tabs->addTab(tab, QStringLiteral("Custom"));
}

void TPropsDlg::LoadVistaTask() {
    setWindowTitle(QStringLiteral("%1 Properties").arg(FTask->Name()));
    LoadActions();
    LoadSettings();
    LoadScheduleTab();
    memComments->setPlainText(FTask->Comment);
    LoadBinaryData();
    // A disabled box shows unchecked even for a task with run level 1; SaveVistaTask then skips
    // it, so the task keeps its level.
    chkHighest->setChecked(chkHighest->isEnabled() && FTask->TaskDefinition().RunLevel == 1);
    RefreshStates();
}

void TPropsDlg::SaveVistaTask() {
    FTask->Comment = memComments->toPlainText();
    if (chkHighest->isEnabled())
        FTask->RunLevel = chkHighest->isChecked() ? 1 : 0;
    SaveSettings();  // the time properties and the priority
    SaveAllActions();
    quint32 flags = 0;
    // The row number is taken as the flag's value, so the rows of the list must stay in the order
    // of TTaskVistaFlag.
    for (int i = 0; i < clbFlags->count(); ++i)
        if (clbFlags->item(i)->checkState() == Qt::Checked)
            flags |= TaskFlagBit(TTaskVistaFlag(i));
    if (!(flags & TaskFlagBit(tfvNeedLogon))) {
        // The task runs whether or not its user is logged on: under which account?
        QString user = FTask->AccountName();
        // If the account dialog is cancelled, the task keeps its account and the rest is still
        // saved.
        QString password;
        if (TaskDialogs::EditAccount(this, user, password, FTask->Store()))
            FTask->SetAccountInformation(user, password);
    }
    FTask->VistaFlags = flags;
    FTask->SetCurrentAction(1);
    SaveBinaryData();
    // Ends in UpdateTriggers, which raises unless the task is active, so this method has to run
    // before Deactivate.
    SaveSchedule();
}

void TPropsDlg::LoadXPTask() {
    setWindowTitle(QStringLiteral("%1 Properties").arg(FTask->Name()));
    edtTaskName->setText(FTask->Name());
    // The first program the task starts; its other actions stay as they are.
    QStringList details;
    QStringList kinds;
    FTask->GetTasksLists(details, kinds);
    // Counted from 1, with 0 for no program: kinds "Send e-mail", "Start a programm" give index 1
    // and so action 2, while a failed search gives -1 + 1 = 0. Action 0 does not exist, so the
    // fields below then load as empty.
    FXPAction = int(kinds.indexOf(QStringLiteral("Start a programm"))) + 1;
    FTask->SetCurrentAction(FXPAction);
    edtApplication->setText(FTask->ApplicationName());
    edtParameters->setText(FTask->Parameters());
    edtWorkDir->setText(FTask->WorkingDirectory());
    ShowApplicationIcon();
    edtCreator->setText(FTask->Creator);
    memComments->setPlainText(FTask->Comment);
    PanelXPSettings->Load(*FTask);
    LoadBinaryData();
    LoadScheduleTab();
}

void TPropsDlg::SaveXPTask() {
    const bool program =
        !(edtApplication->text().isEmpty() && edtParameters->text().isEmpty() && edtWorkDir->text().isEmpty());
    // A task without a program gets one only if a field was filled in. Current action is set one
    // past the end so that InsertAction appends: with two actions it becomes number 3, and the
    // other actions keep their numbers.
    if (FXPAction == 0 && program) {
        FTask->SetCurrentAction(FTask->ActionCount() + 1);
        FTask->InsertAction(taExec);
        FXPAction = FTask->CurrentAction();
    }
    if (FXPAction != 0) {
        // Other code may have moved the current action since loading, so it is set again before
        // the fields are written.
        FTask->SetCurrentAction(FXPAction);
        FTask->SetApplicationName(edtApplication->text());
        FTask->SetParameters(edtParameters->text());
        FTask->SetWorkingDirectory(edtWorkDir->text());
    }
    ShowApplicationIcon();
    FTask->Creator = edtCreator->text();
    FTask->Comment = memComments->toPlainText();
    PanelXPSettings->Save(*FTask);  // flags, priority and idle times
    SaveBinaryData();
}

void TPropsDlg::LoadBinaryData() {
    // Shown as UTF-8 lines; written back only when edited.
    QByteArray binary;
    FTask->GetBinaryData(binary);
    memBinaryData->setPlainText(QString::fromUtf8(binary));
    // From here on only the user's typing marks the text as modified, which SaveBinaryData relies
    // on.
    memBinaryData->document()->setModified(false);
}

// Text that was not edited is not written back, because bytes that are not valid UTF-8 would not
// survive the round trip through the text box. An emptied box is not written either, and the task
// keeps its data.
void TPropsDlg::SaveBinaryData() {
    if (!memBinaryData->toPlainText().isEmpty() && memBinaryData->document()->isModified())
        FTask->SetBinaryData(memBinaryData->toPlainText().toUtf8());
}

// Only the settings panel is written to the task beforehand; the other controls keep their text in
// this dialog. Both Apply and OK in the pages lead to the same reload.
void TPropsDlg::btnEditClick() {
    // The pages start from this dialog's settings and show their own afterwards.
    PanelXPSettings->Save(*FTask);
    TTaskPropertiesDialog pages(this);
    pages.TaskScheduler = FTask->TaskScheduler();
    pages.TaskName = FTask->Name();
    pages.Pages = TTaskPropertiesDialog::ppSchedule | TTaskPropertiesDialog::ppSettings;
    pages.ShowIcon = true;
    pages.OnApply = [this] { TaskPropertiesDialog1Apply(); };
    if (pages.Execute())
        TaskPropertiesDialog1Apply();
}

// Reloads just what the pages can change, so unsaved typing on the other tabs is not lost.
void TPropsDlg::TaskPropertiesDialog1Apply() {
    LoadScheduleTab();
    PanelXPSettings->Load(*FTask);
}

void TPropsDlg::LoadScheduleTab() {
    lblLastRun->setText(LongRunTimeText(FTask->MostRecentRunTime()));
    lblNextRun->setText(LongRunTimeText(FTask->NextRunTime()));
    QStringList lines;
    GetTaskTriggerTexts(*FTask, lines);
    // Forgets the shown trigger first. Otherwise ShowSchedulePanel would save the old panel
    // contents over a trigger that has just been changed elsewhere.
    FShownTrigger = -1;
    {
        // Clearing and filling the box would send index changes and show panels halfway through;
        // with the signals blocked, the single call below does it once.
        const QSignalBlocker quiet(cbSchedule);
        cbSchedule->clear();
        cbSchedule->addItems(lines);
        cbSchedule->setCurrentIndex(lines.isEmpty() ? -1 : 0);
    }
    ShowSchedulePanel();
}

void TPropsDlg::cbScheduleChange() { ShowSchedulePanel(); }

// Switching from row 0 to row 1 saves the panel into trigger 0, then loads trigger 1 into it. A
// task without triggers still has one placeholder row, but row 0 is not below a count of 0, so no
// panel appears.
void TPropsDlg::ShowSchedulePanel() {
    // The panel being left keeps its edits in its trigger.
    if (FShownTrigger >= 0 && FShownTrigger < FTask->Triggers().Count())
        Panels->Save(FTask->Triggers().Item(FShownTrigger));
    Panels->hide();
    const int row = cbSchedule->currentIndex();
    // The first interface shows the schedule as text only.
    FShownTrigger = FVista && row >= 0 && row < FTask->Triggers().Count() ? row : -1;
    if (FShownTrigger < 0)
        return;
    const TTaskTrigger& trigger = FTask->Triggers().Item(FShownTrigger);
    // The panel for the trigger's type is chosen before the values are loaded into it.
    Panels->setVisible(Panels->ShowFor(trigger.TriggerType));
    Panels->Load(trigger);
}

// Only the trigger on screen can have edits left in the panel, as the others were saved when the
// user moved away from them. In the first interface no trigger is ever shown here, so this returns
// at once.
void TPropsDlg::SaveSchedule() {
    if (FShownTrigger < 0 || FShownTrigger >= FTask->Triggers().Count())
        return;
    Panels->Save(FTask->Triggers().Item(FShownTrigger));
    FTask->Triggers().UpdateTriggers();
}

bool ShowTaskProperties(TTaskItem* task, QWidget* parent) {
    // The task stays active for as long as the dialog is open.
    task->Activate();
    bool saved = false;
    try {
        TPropsDlg dialog(task, parent);
        if (dialog.exec() == QDialog::Accepted) {
            if (task->TaskScheduler()->RunningVistaOrLater())
                dialog.SaveVistaTask();
            else
                dialog.SaveXPTask();
            task->Deactivate(true);
            saved = true;
        } else {
            task->Deactivate(false);
        }
    } catch (...) {
        // A failed save leaves the task active, so it is closed here without saving, which gives a
        // stored task its last definition back. The exception then goes on to the caller.
        if (task->IsActive())
            task->Deactivate(false);
        throw;
    }
    // True only if the user confirmed and the store accepted the task.
    return saved;
}
