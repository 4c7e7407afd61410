/*
 * Carries twelve flags, two idle times in minutes and a priority between a task and the widgets
 * that edit them. The constructor builds the widgets and marks what the scheduler or its store
 * cannot keep. Load must run before Save for the same task, because Save compares the idle times
 * with the minutes that Load remembered. Load, and a check changed outside it, end in
 * clbFlagsClickCheck, which decides whether the idle times can be edited. The scheduler is held by
 * pointer and asked again in these calls, so it must outlive them.
 */
#include "tasks/ui/UXPSettings.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QSpinBox>
#include <QVBoxLayout>

#include "tasks/UTaskScheduler.h"
#include "tasks/ui/UTaskDialogs.h"

namespace {
// The position is the meaning: row f of the list is read and written as TTaskFlag(f), so moving a
// caption would tie it to another flag's bit.
const char* const kFlagItems[kTaskFlagCount] = {"Interactive",
                                                "Delete When Done",
                                                "Disabled",
                                                "Hidden",
                                                "Run Only If Logged On",
                                                "Start Only If Idle",
                                                "System Required",
                                                "Kill On Idle End",
                                                "Restart On Idle Resume",
                                                "Dont Start If On Batteries",
                                                "Kill If Going On Batteries",
                                                "Run If Connected To Internet"};

// The idle times are kept as durations; whole minutes here, 0 for none.
int Minutes(const QString& duration) {
    // Rounds down and stops at the spin boxes' maximum: 90 seconds give 1, 30 seconds give 0 and
    // 20000 minutes give 10000.
    const qint64 seconds = IsoDurationSeconds(duration);
    return seconds > 0 ? int(qMin<qint64>(seconds / 60, 10000)) : 0;
}

// 0 becomes an empty string, and 15 the duration of 900 seconds.
QString Duration(int minutes) { return minutes > 0 ? IsoDurationFromSeconds(qint64(minutes) * 60) : QString(); }

// The grid must already be set on a widget, since that widget becomes the parent of the whole row.
QSpinBox* MinutesEdit(QGridLayout* grid, int row, const QString& caption) {
    QWidget* parent = grid->parentWidget();
    auto* edit = new QSpinBox(parent);
    edit->setRange(0, 10000);
    auto* label = new QLabel(caption, parent);
    label->setBuddy(edit);
    grid->addWidget(label, row, 0);
    grid->addWidget(edit, row, 1);
    grid->addWidget(new QLabel(QStringLiteral("minute(s)"), parent), row, 2);
    return edit;
}
}  // namespace

TXPSettingsPanel::TXPSettingsPanel(const TTaskScheduler* scheduler, QWidget* parent)
    : QWidget(parent), FScheduler(scheduler) {
    setObjectName(QStringLiteral("PanelXPSettings"));
    auto* layout = new QVBoxLayout(this);
    clbFlags = TaskDialogs::NewTwoColumnCheckList(this, kFlagItems, kTaskFlagCount);
    auto* caption = new QLabel(QStringLiteral("&Flags:"), this);
    caption->setBuddy(clbFlags);
    layout->addWidget(caption);
    layout->addWidget(clbFlags);
    auto* idle = new QGroupBox(QStringLiteral(" Idle Time: "), this);
    auto* grid = new QGridLayout(idle);
    spnIdleMinutes = MinutesEdit(grid, 0, QStringLiteral("Minimum idle time:"));
    spnDeadlineMinutes = MinutesEdit(grid, 1, QStringLiteral("Wait for idle-time:"));
    layout->addWidget(idle);
    auto* priority = new QHBoxLayout;
    cbPriority = new QComboBox(this);
    auto* priorityCaption = new QLabel(QStringLiteral("P&riority:"), this);
    priorityCaption->setBuddy(cbPriority);
    priority->addWidget(priorityCaption);
    priority->addWidget(cbPriority, 1);
    layout->addLayout(priority);
    lblNotHeld = new QLabel(this);
    lblNotHeld->setWordWrap(true);
    layout->addWidget(lblNotHeld);
    // Needs all the widgets above, and comes before the connect because changing an item's tooltip
    // or flags emits itemChanged too.
    ShowNotHeld();
    connect(clbFlags, &QListWidget::itemChanged, this, [this] {
        if (!FLoading)
            clbFlagsClickCheck();
    });
}

void TXPSettingsPanel::ShowNotHeld() {
    QStringList notHeld;
    for (int f = 0; f < kTaskFlagCount; ++f) {
        const QString why = FScheduler->FlagNotHeld(TTaskFlag(f));
        QListWidgetItem* item = clbFlags->item(f);
        item->setToolTip(why);
        if (!why.isEmpty()) {
            item->setFlags(item->flags() & ~Qt::ItemIsEnabled);
            notHeld << TaskDialogs::NotHeldLine(item->text(), why);
        }
    }
    // The one answer for tpIdleDuration stands for both idle fields, the wait included.
    const QString idle = FScheduler->Store()->TimePropertyNotHeld(tpIdleDuration);
    if (!idle.isEmpty())
        notHeld << TaskDialogs::NotHeldLine(QStringLiteral("Idle Time"), idle);
    for (QSpinBox* edit : {spnIdleMinutes, spnDeadlineMinutes})
        edit->setToolTip(idle);
    TaskDialogs::FillPriorities(cbPriority, FScheduler->Store(), notHeld);
    lblNotHeld->setText(TaskDialogs::NotHeldText(notHeld));
}

void TXPSettingsPanel::Load(const TTaskItem& task) {
    // setCheckState emits itemChanged; this holds the handler back until all values are in, and
    // the call at the end runs it once.
    FLoading = true;
    const quint32 flags = task.Flags();
    for (int f = 0; f < kTaskFlagCount; ++f) {
        // A setting the store cannot keep shows unchecked: it has no effect.
        const bool on = (flags & TaskFlagBit(TTaskFlag(f))) && FScheduler->FlagNotHeld(TTaskFlag(f)).isEmpty();
        clbFlags->item(f)->setCheckState(on ? Qt::Checked : Qt::Unchecked);
    }
    QStringList times;
    task.GetTimeProperties(times);
    // Already capped to the spin box's range, so setValue takes it as it is and an untouched field
    // compares equal in Save.
    FIdleMinutes = Minutes(times.value(tpIdleDuration));
    FDeadlineMinutes = Minutes(times.value(tpIdleWait));
    spnIdleMinutes->setValue(FIdleMinutes);
    spnDeadlineMinutes->setValue(FDeadlineMinutes);
    cbPriority->setCurrentIndex(task.Priority);
    FLoading = false;
    clbFlagsClickCheck();
}

void TXPSettingsPanel::Save(TTaskItem& task) const {
    quint32 flags = 0;
    for (int f = 0; f < kTaskFlagCount; ++f)
        if (clbFlags->item(f)->checkState() == Qt::Checked)
            flags |= TaskFlagBit(TTaskFlag(f));
    // The flags the store cannot keep stay as the task has them.
    for (int f = 0; f < kTaskFlagCount; ++f)
        if (!FScheduler->FlagNotHeld(TTaskFlag(f)).isEmpty())
            flags = (flags & ~TaskFlagBit(TTaskFlag(f))) | (task.Flags() & TaskFlagBit(TTaskFlag(f)));
    // Set only now, as the loop above still reads the task's old bits. Without that loop, a flag
    // shown unchecked because it cannot be kept would be cleared.
    task.SetFlags(flags);
    // currentIndex is -1 when no row is chosen, so it is brought into range before the cast.
    task.Priority = TTaskPriority(qBound(int(tpIdle), cbPriority->currentIndex(), int(tpRealTime)));
    QStringList times;
    task.GetTimeProperties(times);
    // A stored 90 seconds shows as 1 minute: left at 1 it stays 90 seconds, set to 5 it becomes
    // 300.
    if (spnIdleMinutes->value() != FIdleMinutes)
        times[tpIdleDuration] = Duration(spnIdleMinutes->value());
    if (spnDeadlineMinutes->value() != FDeadlineMinutes)
        times[tpIdleWait] = Duration(spnDeadlineMinutes->value());
    task.SetTimeProperties(times);
}

void TXPSettingsPanel::clbFlagsClickCheck() {
    const bool idle = clbFlags->item(tfStartOnlyIfIdle)->checkState() == Qt::Checked &&
                      FScheduler->Store()->TimePropertyNotHeld(tpIdleDuration).isEmpty();
    for (QSpinBox* edit : {spnIdleMinutes, spnDeadlineMinutes}) {
        edit->setEnabled(idle);
        // The window colour when enabled, the button face when not.
        QPalette colours = edit->palette();
        // Taken from the panel's palette, not the edit's, whose Base may still be the button
        // colour from an earlier call.
        colours.setColor(QPalette::Base, palette().color(idle ? QPalette::Base : QPalette::Button));
        edit->setPalette(colours);
    }
}
