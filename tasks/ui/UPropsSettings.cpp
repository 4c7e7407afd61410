// The "Settings" tab of the task properties: run settings, idle, restart,
// stop and delete times, and priority; what the store cannot keep is disabled
// with its reason.
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

#include "tasks/UTaskScheduler.h"
#include "tasks/ui/UProps.h"
#include "tasks/ui/UTaskDialogs.h"
#include "tasks/ui/UXPSettings.h"

namespace {

// Shows a task's flags, idle, restart, stop and delete times and priority, and writes the times
// and the priority back to the task. A duration is held as the chosen item of a combo box, where
// index -1 means none; the check boxes beside the lists only mirror that choice. LoadSettings sets
// the lists and flags, and RefreshStates must follow it to set the boxes and enable the controls.
// FRefreshing marks changes made by the code, so that the change handlers do not take them for the
// user's. BuildSettingsTab has to come before all of these.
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
    // Qt selects the first item added to an empty combo box. Clearing that keeps a list from
    // showing a duration that nobody chose.
    list->setCurrentIndex(-1);
    return list;
}

}  // namespace

// Splits at the first blank and looks only at the letter after it: "3 days" gives n = 3 and d,
// hence P3D; "12 hours" gives PT12H. Any other letter counts as minutes, so a new unit needs its
// own case. "Immediately" has no blank and comes back as it is.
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

// Compares the texts of the durations, not their lengths: PT1H finds "1 hour", PT60M does not. An
// empty value gives -1, since none of the items is empty.
int TPropsDlg::GetTimeIndex(const QComboBox* list, const QString& value) {
    for (int i = 0; i < list->count(); ++i)
        if (DurationFromText(list->itemText(i)) == value)
            return i;
    return -1;
}

void TPropsDlg::BuildSettingsTab() {
    // The reasons of what cannot be kept may be long: the tab scrolls.
    auto* scroll = FSettingsScroll = new QScrollArea(Tabs);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // Nothing can be scrolled sideways, so FitSettingsTab has to give the area enough width.
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // One of the two interfaces' panels shows.
    auto* settings = new QWidget(scroll);
    auto* panels = new QVBoxLayout(settings);
    panels->setContentsMargins(0, 0, 0, 0);
    PanelVistaSettings = new QWidget(settings);
    PanelXPSettings = new TXPSettingsPanel(FTask->TaskScheduler(), settings);
    panels->addWidget(PanelVistaSettings);
    panels->addWidget(PanelXPSettings);
    panels->addStretch(1);
    QWidget* tab = PanelVistaSettings;
    tab->setObjectName(QStringLiteral("PanelVistaSettings"));
    auto* layout = new QVBoxLayout(tab);
    layout->addWidget(new QLabel(QStringLiteral("Flags"), tab));
    clbFlags = TaskDialogs::NewTwoColumnCheckList(tab, kFlagItems, kTaskVistaFlagCount);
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
    // Must come before ShowSettingsNotHeld and the connections below, which use the priority list
    // and the check boxes made here.
    BuildSettingsTimes(tab);

    lblNotHeld = new QLabel(tab);
    lblNotHeld->setObjectName(QStringLiteral("lblNotHeld"));
    lblNotHeld->setWordWrap(true);
    layout->addWidget(lblNotHeld);
    scroll->setWidget(settings);
    Tabs->addTab(scroll, QStringLiteral("Settings"));
    ShowSettingsNotHeld();

    // Connected after ShowSettingsNotHeld because setting an item's tool tip raises itemChanged
    // too. So does setFlags in RefreshStates, which would call itself again through this handler
    // if FRefreshing were not tested.
    connect(clbFlags, &QListWidget::itemChanged, this, [this] {
        if (!FRefreshing)
            clbFlagsClickCheck();
    });
    connect(CheckTaskFails, &QCheckBox::toggled, this, [this] { CheckTaskFailsClick(); });
    connect(CheckStopRuning, &QCheckBox::toggled, this, [this] { CheckStopRuningClick(); });
    connect(CheckDeleteAfter, &QCheckBox::toggled, this, [this] { CheckDeleteAfterClick(); });
}

void TPropsDlg::FitSettingsTab() {
    // Wide enough for the shown panel, and tall enough for the whole tab, its
    // reasons included, where a screen of 800 rows has room.
    QWidget* settings = FSettingsScroll->widget();
    const int width = settings->minimumSizeHint().width();
    // Room for the vertical scroll bar is added, so that its appearance does not cut off the
    // panel's right edge.
    FSettingsScroll->setMinimumWidth(width + FSettingsScroll->verticalScrollBar()->sizeHint().width());
    // The height is taken at the panel's narrowest width, where the wrapped reasons need the most
    // lines. The dialog grows by what the scroll area's own hint lacks: with a hint of 500 and 300
    // wanted, the sum of 800 is cut to 740.
    const int wanted = settings->heightForWidth(width) - FSettingsScroll->sizeHint().height();
    if (wanted > 0)
        resize(qMax(this->width(), minimumSizeHint().width()), qMin(740, sizeHint().height() + wanted));
}

void TPropsDlg::BuildSettingsTimes(QWidget* tab) {
    auto* times = new QGridLayout;
    CheckTaskFails = new QCheckBox(QStringLiteral("If task fails, restart every"), tab);
    // The item texts are also the data: DurationFromText parses them on loading and saving. Each
    // needs the form number, blank, unit, and the fourth item of this list and of the two below is
    // what ticking the box selects.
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
    cbPriority = new QComboBox(tab);
    auto* priority = new QLabel(QStringLiteral("P&riority:"), tab);
    priority->setBuddy(cbPriority);
    times->addWidget(priority, 4, 0);
    times->addWidget(cbPriority, 4, 1);
    // The cast needs the tab to have its QVBoxLayout already, as BuildSettingsTab arranges.
    static_cast<QVBoxLayout*>(tab->layout())->addLayout(times);
}

void TPropsDlg::ShowSettingsNotHeld() {
    // What the store cannot keep is disabled, with the reason beside it.
    TTaskStore* store = FTask->Store();
    QStringList notHeld;
    // An empty reason means that the store keeps the setting, so only real reasons become lines.
    auto note = [&notHeld](const QString& what, const QString& why) {
        if (!why.isEmpty())
            notHeld << TaskDialogs::NotHeldLine(what, why);
    };
    // The row number in clbFlags is used as the TTaskVistaFlag, here and in RefreshStates and
    // LoadSettings, so kFlagItems must stay in the order of that enumeration.
    for (int i = 0; i < kTaskVistaFlagCount; ++i) {
        const QString why = store->FlagNotHeld(TTaskVistaFlag(i));
        clbFlags->item(i)->setToolTip(why);
        note(clbFlags->item(i)->text(), why);
    }
    note(QStringLiteral("Idle times"), store->TimePropertyNotHeld(tpIdleDuration));
    note(QStringLiteral("Delete after"), store->TimePropertyNotHeld(tpDeleteDelay));
    note(QStringLiteral("Restart"), store->TimePropertyNotHeld(tpRestartInterval));
    note(QStringLiteral("Stop after"), store->TimePropertyNotHeld(tpRunTimeLimit));
    // Gets the same list of reasons, so it has to run before the label's text is put together.
    TaskDialogs::FillPriorities(cbPriority, store, notHeld);
    if (!notHeld.isEmpty())
        lblNotHeld->setText(TaskDialogs::NotHeldText(notHeld));
}

// Checking one of the three boxes chooses the fourth item of its list;
// unchecking clears the list's choice.
void TPropsDlg::CheckClick(QCheckBox* check, QComboBox* list) {
    // RefreshStates ticks the boxes itself, which raises toggled. Without this test a loaded stop
    // time of "1 hour" would be replaced by the fourth item as soon as its box was ticked.
    if (FRefreshing)
        return;
    // Index 3 is "15 minutes" for restart, "8 hours" for stop and "180 days" for delete.
    // Reordering a list changes what its box selects.
    list->setCurrentIndex(check->isChecked() ? 3 : -1);
    RefreshStates();
}

void TPropsDlg::CheckTaskFailsClick() { CheckClick(CheckTaskFails, cbRestartEvery); }
void TPropsDlg::CheckStopRuningClick() { CheckClick(CheckStopRuning, cbStopAfter); }
void TPropsDlg::CheckDeleteAfterClick() { CheckClick(CheckDeleteAfter, cbDeleteAfter); }

void TPropsDlg::clbFlagsClickCheck() {
    RefreshStates();
    // RefreshStates can enable or disable rows other than the clicked one, so the whole list is
    // repainted.
    clbFlags->viewport()->update();
}

// Derives the boxes and the enabled states from the lists, the idle flag and the store. It clears
// FRefreshing at its end, so it must not be called from inside another refresh.
void TPropsDlg::RefreshStates() {
    FRefreshing = true;
    TTaskStore* store = FTask->Store();
    // The list's choice decides the tick, not the reverse. The list can be used only with a choice
    // made and kept by the store; the box stays usable without a choice, as it is the way to make
    // one.
    auto follow = [](QCheckBox* check, QComboBox* list, bool held) {
        const bool selected = list->currentIndex() >= 0;
        list->setEnabled(selected && held);
        check->setChecked(selected);
        check->setEnabled(held);
        if (!held)
            check->setToolTip(list->toolTip());
    };
    // The tool tips have to be set before the calls of follow, which copies them to the boxes of
    // settings that the store cannot keep.
    cbRestartEvery->setToolTip(store->TimePropertyNotHeld(tpRestartInterval));
    cbStopAfter->setToolTip(store->TimePropertyNotHeld(tpRunTimeLimit));
    cbDeleteAfter->setToolTip(store->TimePropertyNotHeld(tpDeleteDelay));
    follow(CheckTaskFails, cbRestartEvery, store->TimePropertyNotHeld(tpRestartInterval).isEmpty());
    // Reads the state that follow has just given the restart list: a number of attempts has no use
    // without an interval.
    spnRestartCount->setEnabled(cbRestartEvery->isEnabled());
    follow(CheckStopRuning, cbStopAfter, store->TimePropertyNotHeld(tpRunTimeLimit).isEmpty());
    follow(CheckDeleteAfter, cbDeleteAfter, store->TimePropertyNotHeld(tpDeleteDelay).isEmpty());

    const bool idle = clbFlags->item(tfvRunOnlyIfIdle)->checkState() == Qt::Checked;
    for (int i = 0; i < kTaskVistaFlagCount; ++i) {
        bool enabled = store->FlagNotHeld(TTaskVistaFlag(i)).isEmpty();
        // These two flags depend on the idle start. When it is unchecked they are greyed but keep
        // their ticks.
        if (i == tfvStopOnIdleEnd || i == tfvRestartOnIdle)
            enabled = enabled && idle;
        QListWidgetItem* item = clbFlags->item(i);
        // Changes the enabled bit alone, so the item stays checkable when it is enabled again.
        item->setFlags(enabled ? item->flags() | Qt::ItemIsEnabled : item->flags() & ~Qt::ItemIsEnabled);
    }
    cbIdleDuration->setEnabled(idle && store->TimePropertyNotHeld(tpIdleDuration).isEmpty());
    cbIdleWait->setEnabled(idle && store->TimePropertyNotHeld(tpIdleWait).isEmpty());
    grpIdle->setToolTip(store->TimePropertyNotHeld(tpIdleDuration));
    FRefreshing = false;
}

void TPropsDlg::LoadSettings() {
    // Keeps the check state changes below from running clbFlagsClickCheck while the lists still
    // hold old values.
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
    // The values are found by their tp constants. One that is missing or not in its list gives -1,
    // and RefreshStates then shows its box unticked.
    cbStopAfter->setCurrentIndex(GetTimeIndex(cbStopAfter, values.value(tpRunTimeLimit)));
    cbRestartEvery->setCurrentIndex(GetTimeIndex(cbRestartEvery, values.value(tpRestartInterval)));
    cbDeleteAfter->setCurrentIndex(GetTimeIndex(cbDeleteAfter, values.value(tpDeleteDelay)));
    cbIdleWait->setCurrentIndex(GetTimeIndex(cbIdleWait, values.value(tpIdleWait)));
    cbIdleDuration->setCurrentIndex(GetTimeIndex(cbIdleDuration, values.value(tpIdleDuration)));
    // An empty count leaves the number in the box as it was.
    if (!values.value(tpRestartCount).isEmpty())
        spnRestartCount->setValue(values.value(tpRestartCount).toInt());
    // The priority's number serves as the row, so cbPriority must list the priorities in the order
    // of TTaskPriority; SaveSettings turns the row back in the same way.
    cbPriority->setCurrentIndex(FTask->Priority);
    FRefreshing = false;
}

void TPropsDlg::SaveSettings() {
    // A list without a selection gives an empty value.
    FTask->SetTimeProperties(
        {DurationFromText(cbStopAfter->currentText()), DurationFromText(cbRestartEvery->currentText()),
         cbRestartEvery->currentIndex() >= 0 ? QString::number(spnRestartCount->value()) : QString(),
         DurationFromText(cbDeleteAfter->currentText()), DurationFromText(cbIdleWait->currentText()),
         DurationFromText(cbIdleDuration->currentText())});
    // A list without a choice has index -1, which qBound raises to tpIdle, so the cast gets a
    // number within the enumeration's range.
    FTask->Priority = TTaskPriority(qBound(int(tpIdle), cbPriority->currentIndex(), int(tpRealTime)));
}
