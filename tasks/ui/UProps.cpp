#include "tasks/ui/UProps.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QSpinBox>
#include <QStandardItemModel>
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
    chkHighest = new QCheckBox(QStringLiteral("Run with highest privileges"), taskTab);
    form->addRow(QString(), chkHighest);
    lblTaskNotHeld = new QLabel(taskTab);
    lblTaskNotHeld->setObjectName(QStringLiteral("lblTaskNotHeld"));
    lblTaskNotHeld->setWordWrap(true);
    form->addRow(QString(), lblTaskNotHeld);
    {
        // What the store cannot keep is disabled, with the reason beside it.
        TTaskStore* store = FTask->Store();
        const QString highest = store->RunLevelNotHeld();
        const QString actions = store->OtherActionsNotHeld();
        chkHighest->setEnabled(highest.isEmpty());
        chkHighest->setToolTip(highest);
        QStringList notHeld;
        if (!highest.isEmpty())
            notHeld << QStringLiteral("\u2022 Run with highest privileges: ") + highest;
        if (!actions.isEmpty())
            notHeld << QStringLiteral("\u2022 Send E-mail, Display message: ") + actions;
        if (!notHeld.isEmpty())
            lblTaskNotHeld->setText(QStringLiteral("Not kept by the scheduler here:\n") +
                                    notHeld.join(QLatin1Char('\n')));
    }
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

    BuildSettingsTab();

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

namespace {

const char* const kFlagItems[kTaskVistaFlagCount] = {"Allow task to be run on demand",
                                                     "Force stop runing task",
                                                     "Start if the computer is on AC power",
                                                     "Stop if switches to battery power",
                                                     "Enabled",
                                                     "Hiden",
                                                     "Start if the computer is idle",
                                                     "Stop on idle end",
                                                     "Restart if the idle resume",
                                                     "Start if the connection Avaible",
                                                     "Start as soon as possible",
                                                     "Wake the computer to run task",
                                                     "Start Only when user logged on"};

QComboBox* DurationList(QWidget* parent, std::initializer_list<const char*> items) {
    auto* list = new QComboBox(parent);
    for (const char* item : items)
        list->addItem(QString::fromLatin1(item));
    list->setCurrentIndex(-1);
    return list;
}

}  // namespace

QString TPropsDlg::DurationFromText(const QString& text) {
    if (text.isEmpty())
        return {};
    const qsizetype blank = text.indexOf(QLatin1Char(' '));
    if (blank < 0)
        return text;
    const QString n = text.left(blank);
    const QChar c = blank + 1 < text.size() ? text[blank + 1] : QChar();
    if (c == u'd')
        return QStringLiteral("P") + n + QStringLiteral("D");
    if (c == u'h')
        return QStringLiteral("PT") + n + QStringLiteral("H");
    return QStringLiteral("PT") + n + QStringLiteral("M");
}

int TPropsDlg::GetTimeIndex(const QComboBox* list, const QString& value) {
    for (int i = 0; i < list->count(); ++i)
        if (DurationFromText(list->itemText(i)) == value)
            return i;
    return -1;
}

void TPropsDlg::BuildSettingsTab() {
    auto* tab = new QWidget(Tabs);
    tab->setObjectName(QStringLiteral("SettingsTab"));
    auto* layout = new QVBoxLayout(tab);
    layout->addWidget(new QLabel(QStringLiteral("Flags"), tab));
    clbFlags = new QListWidget(tab);
    clbFlags->setFlow(QListView::TopToBottom);
    clbFlags->setWrapping(true);
    clbFlags->setResizeMode(QListView::Adjust);
    for (const char* item : kFlagItems) {
        auto* entry = new QListWidgetItem(QString::fromLatin1(item), clbFlags);
        entry->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
        entry->setCheckState(Qt::Unchecked);
    }
    clbFlags->setMinimumHeight(120);
    layout->addWidget(clbFlags);

    grpIdle = new QGroupBox(QStringLiteral(" Idle "), tab);
    auto* idle = new QGridLayout(grpIdle);
    cbIdleDuration =
        DurationList(grpIdle, {"1 minute", "5 minutes", "10 minutes", "15 minutes", "30 minutes", "1 hour"});
    cbIdleWait = DurationList(
        grpIdle, {"0 minutes", "1 minute", "5 minutes", "10 minutes", "15 minutes", "30 minutes", "1 hour", "2 hours"});
    idle->addWidget(new QLabel(QStringLiteral("Start if the computer is idle for"), grpIdle), 0, 0);
    idle->addWidget(cbIdleDuration, 0, 1);
    idle->addWidget(new QLabel(QStringLiteral("Wait idle for"), grpIdle), 1, 0);
    idle->addWidget(cbIdleWait, 1, 1);
    layout->addWidget(grpIdle);

    auto* times = new QGridLayout;
    CheckTaskFails = new QCheckBox(QStringLiteral("If task fails, restart every"), tab);
    cbRestartEvery = DurationList(tab, {"1 minute", "5 minutes", "10 minutes", "15 minutes", "30 minutes", "1 hour"});
    times->addWidget(CheckTaskFails, 0, 0);
    times->addWidget(cbRestartEvery, 0, 1);
    times->addWidget(new QLabel(QStringLiteral("Attempt to restart up to"), tab), 1, 0);
    spnRestartCount = new QSpinBox(tab);
    spnRestartCount->setRange(0, 1000);
    spnRestartCount->setValue(0);
    times->addWidget(spnRestartCount, 1, 1);
    CheckStopRuning = new QCheckBox(QStringLiteral("Stop the task, if it runs longer than"), tab);
    cbStopAfter = DurationList(tab, {"1 hour", "2 hours", "4 hours", "8 hours", "12 hours", "1 day", "3 days"});
    times->addWidget(CheckStopRuning, 2, 0);
    times->addWidget(cbStopAfter, 2, 1);
    CheckDeleteAfter = new QCheckBox(QStringLiteral("If the task not scheduled to run again, delete after"), tab);
    cbDeleteAfter = DurationList(tab, {"Immediately", "30 days", "90 days", "180 days", "365 days"});
    times->addWidget(CheckDeleteAfter, 3, 0);
    times->addWidget(cbDeleteAfter, 3, 1);
    times->addWidget(new QLabel(QStringLiteral("P&riority:"), tab), 4, 0);
    cbPriority = new QComboBox(tab);
    cbPriority->addItems(
        {QStringLiteral("Idle"), QStringLiteral("Normal"), QStringLiteral("High"), QStringLiteral("Real Time")});
    times->addWidget(cbPriority, 4, 1);
    layout->addLayout(times);

    lblNotHeld = new QLabel(tab);
    lblNotHeld->setObjectName(QStringLiteral("lblNotHeld"));
    lblNotHeld->setWordWrap(true);
    layout->addWidget(lblNotHeld);
    layout->addStretch(1);
    Tabs->addTab(tab, QStringLiteral("Settings"));

    // What the store cannot keep is disabled, with the reason beside it.
    TTaskStore* store = FTask->Store();
    QStringList notHeld;
    auto note = [&notHeld](const QString& what, const QString& why) {
        if (!why.isEmpty())
            notHeld << QStringLiteral("\u2022 ") + what + QStringLiteral(": ") + why;
    };
    for (int i = 0; i < kTaskVistaFlagCount; ++i) {
        const QString why = store->FlagNotHeld(TTaskVistaFlag(i));
        clbFlags->item(i)->setToolTip(why);
        note(clbFlags->item(i)->text(), why);
    }
    note(QStringLiteral("Idle times"), store->TimePropertyNotHeld(tpIdleDuration));
    note(QStringLiteral("Delete after"), store->TimePropertyNotHeld(tpDeleteDelay));
    note(QStringLiteral("Restart"), store->TimePropertyNotHeld(tpRestartInterval));
    note(QStringLiteral("Stop after"), store->TimePropertyNotHeld(tpRunTimeLimit));
    auto* priorities = qobject_cast<QStandardItemModel*>(cbPriority->model());
    for (int p = tpIdle; p <= tpRealTime; ++p) {
        const QString why = store->PriorityNotHeld(TTaskPriority(p));
        if (why.isEmpty())
            continue;
        if (QStandardItem* item = priorities ? priorities->item(p) : nullptr) {
            item->setEnabled(false);
            item->setToolTip(why);
        }
        note(QStringLiteral("Priority ") + cbPriority->itemText(p), why);
    }
    if (!notHeld.isEmpty())
        lblNotHeld->setText(QStringLiteral("Not kept by the scheduler here:\n") + notHeld.join(QLatin1Char('\n')));

    connect(clbFlags, &QListWidget::itemChanged, this, [this] {
        if (!FRefreshing)
            RefreshStates();
    });
    auto checkClick = [this](QCheckBox* check, QComboBox* list) {
        connect(check, &QCheckBox::toggled, this, [this, check, list] {
            if (FRefreshing)
                return;
            list->setCurrentIndex(check->isChecked() ? 3 : -1);
            RefreshStates();
        });
    };
    checkClick(CheckTaskFails, cbRestartEvery);
    checkClick(CheckStopRuning, cbStopAfter);
    checkClick(CheckDeleteAfter, cbDeleteAfter);
}

void TPropsDlg::RefreshStates() {
    FRefreshing = true;
    TTaskStore* store = FTask->Store();
    auto follow = [](QCheckBox* check, QComboBox* list, bool held) {
        const bool selected = list->currentIndex() >= 0;
        list->setEnabled(selected && held);
        check->setChecked(selected);
        check->setEnabled(held);
        if (!held)
            check->setToolTip(list->toolTip());
    };
    cbRestartEvery->setToolTip(store->TimePropertyNotHeld(tpRestartInterval));
    cbStopAfter->setToolTip(store->TimePropertyNotHeld(tpRunTimeLimit));
    cbDeleteAfter->setToolTip(store->TimePropertyNotHeld(tpDeleteDelay));
    follow(CheckTaskFails, cbRestartEvery, store->TimePropertyNotHeld(tpRestartInterval).isEmpty());
    spnRestartCount->setEnabled(cbRestartEvery->isEnabled());
    follow(CheckStopRuning, cbStopAfter, store->TimePropertyNotHeld(tpRunTimeLimit).isEmpty());
    follow(CheckDeleteAfter, cbDeleteAfter, store->TimePropertyNotHeld(tpDeleteDelay).isEmpty());

    const bool idle = clbFlags->item(tfvRunOnlyIfIdle)->checkState() == Qt::Checked;
    for (int i = 0; i < kTaskVistaFlagCount; ++i) {
        bool enabled = store->FlagNotHeld(TTaskVistaFlag(i)).isEmpty();
        if (i == tfvStopOnIdleEnd || i == tfvRestartOnIdle)
            enabled = enabled && idle;
        QListWidgetItem* item = clbFlags->item(i);
        item->setFlags(enabled ? item->flags() | Qt::ItemIsEnabled : item->flags() & ~Qt::ItemIsEnabled);
    }
    cbIdleDuration->setEnabled(idle && store->TimePropertyNotHeld(tpIdleDuration).isEmpty());
    cbIdleWait->setEnabled(idle && store->TimePropertyNotHeld(tpIdleWait).isEmpty());
    grpIdle->setToolTip(store->TimePropertyNotHeld(tpIdleDuration));
    FRefreshing = false;
}

void TPropsDlg::LoadSettings() {
    FRefreshing = true;
    TTaskStore* store = FTask->Store();
    for (int i = 0; i < kTaskVistaFlagCount; ++i) {
        // A setting the store cannot keep shows unchecked: it has no effect.
        const bool on =
            (FTask->VistaFlags & TaskFlagBit(TTaskVistaFlag(i))) && store->FlagNotHeld(TTaskVistaFlag(i)).isEmpty();
        clbFlags->item(i)->setCheckState(on ? Qt::Checked : Qt::Unchecked);
    }
    QStringList values;
    FTask->GetTimeProperties(values);
    cbStopAfter->setCurrentIndex(GetTimeIndex(cbStopAfter, values.value(tpRunTimeLimit)));
    cbRestartEvery->setCurrentIndex(GetTimeIndex(cbRestartEvery, values.value(tpRestartInterval)));
    cbDeleteAfter->setCurrentIndex(GetTimeIndex(cbDeleteAfter, values.value(tpDeleteDelay)));
    cbIdleWait->setCurrentIndex(GetTimeIndex(cbIdleWait, values.value(tpIdleWait)));
    cbIdleDuration->setCurrentIndex(GetTimeIndex(cbIdleDuration, values.value(tpIdleDuration)));
    if (!values.value(tpRestartCount).isEmpty())
        spnRestartCount->setValue(values.value(tpRestartCount).toInt());
    cbPriority->setCurrentIndex(FTask->Priority);
    FRefreshing = false;
    RefreshStates();
}

void TPropsDlg::SaveSettings() {
    // A list without a selection gives an empty value.
    FTask->SetTimeProperties(
        {DurationFromText(cbStopAfter->currentText()), DurationFromText(cbRestartEvery->currentText()),
         cbRestartEvery->currentIndex() >= 0 ? QString::number(spnRestartCount->value()) : QString(),
         DurationFromText(cbDeleteAfter->currentText()), DurationFromText(cbIdleWait->currentText()),
         DurationFromText(cbIdleDuration->currentText())});
    quint32 flags = 0;
    for (int i = 0; i < kTaskVistaFlagCount; ++i)
        if (clbFlags->item(i)->checkState() == Qt::Checked)
            flags |= TaskFlagBit(TTaskVistaFlag(i));
    FTask->VistaFlags = flags;
    FTask->Priority = TTaskPriority(qBound(int(tpIdle), cbPriority->currentIndex(), int(tpRealTime)));
}

void TPropsDlg::LoadTask() {
    edtName->setText(FTask->Name());
    edtApplication->setText(FTask->ApplicationName);
    edtParameters->setText(FTask->Parameters);
    edtWorkDir->setText(FTask->WorkingDirectory);
    edtCreator->setText(FTask->Creator);
    chkHighest->setChecked(chkHighest->isEnabled() && FTask->RunLevel == 1);
    memComments->setPlainText(FTask->Comment);
    LoadSettings();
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
    if (chkHighest->isEnabled())
        FTask->RunLevel = chkHighest->isChecked() ? 1 : 0;
    FTask->Comment = memComments->toPlainText();
    SaveSettings();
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
