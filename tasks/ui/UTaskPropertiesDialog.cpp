/*
 * Shows one task's triggers and settings on tabs and writes them back on OK or Apply. Trigger
 * edits are made in a copied list, FTriggers, while FShown records which entry the panels
 * currently display. Switching triggers saves the panels into the old entry before loading the new
 * one, and applying puts the whole copy back into the task. The settings page works on the task
 * directly, through its own load and save.
 */
#include "tasks/ui/UTaskPropertiesDialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "common/src/base/UException.h"
#include "tasks/UTaskScheduleText.h"
#include "tasks/UTaskScheduler.h"
#include "tasks/ui/UTaskDialogs.h"
#include "tasks/ui/UTriggerPanels.h"
#include "tasks/ui/UXPSettings.h"

TTaskPropertiesDialog::TTaskPropertiesDialog(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("TaskPropertiesDialog"));
}

// TaskScheduler, TaskName, Pages and ShowIcon must be set beforehand, as they are read only while
// the pages are built here. A missing scheduler is reported like a missing task, before any widget
// is made.
bool TTaskPropertiesDialog::Execute() {
    FTask = TaskScheduler ? TaskScheduler->ActivateTask(TaskName) : nullptr;
    if (!FTask)
        throw Exception(QStringLiteral("The task \"%1\" does not exist.").arg(TaskName));
    setWindowTitle(QStringLiteral("%1 Properties").arg(TaskName));
    auto* layout = new QVBoxLayout(this);
    auto* heading = new QHBoxLayout;
    imgIcon = new QLabel(this);
    imgIcon->setVisible(ShowIcon);
    if (ShowIcon)
        imgIcon->setPixmap(TaskDialogs::ApplicationIcon(FTask->ApplicationName(), style()).pixmap(32));
    heading->addWidget(imgIcon);
    heading->addWidget(new QLabel(TaskName, this), 1);
    layout->addLayout(heading);
    Tabs = new QTabWidget(this);
    layout->addWidget(Tabs);
    if (Pages & ppSchedule)
        BuildSchedulePage();
    if (Pages & ppSettings) {
        Settings = new TXPSettingsPanel(TaskScheduler, Tabs);
        Settings->Load(*FTask);
        Tabs->addTab(Settings, QStringLiteral("Settings"));
    }
    auto* buttons =
        new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Apply, this);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        Apply();
        accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(buttons->button(QDialogButtonBox::Apply), &QPushButton::clicked, this, [this] { Apply(); });
    return exec() == QDialog::Accepted;
}

void TTaskPropertiesDialog::BuildSchedulePage() {
    auto* page = new QWidget(Tabs);
    auto* layout = new QVBoxLayout(page);
    cbSchedule = new QComboBox(page);
    layout->addWidget(cbSchedule);
    Panels = new TTriggerPanels(TTriggerPanels::TStyle::Properties, page);
    layout->addWidget(Panels);
    layout->addStretch(1);
    Tabs->addTab(page, QStringLiteral("Schedule"));
    // Needs both the combo box and the panels, since it ends by showing the selected trigger.
    LoadSchedule();
    connect(cbSchedule, &QComboBox::currentIndexChanged, this, [this] { ShowTrigger(); });
}

void TTaskPropertiesDialog::LoadSchedule() {
    FTriggers = FTask->Triggers().Items();
    // Marks the panels as showing nothing, so that ShowTrigger does not save their contents over
    // the fresh copy.
    FShown = -1;
    QStringList lines;
    GetTaskTriggerTexts(*FTask, lines);
    // Clearing and refilling the box would otherwise signal index changes and run ShowTrigger on a
    // half-filled list; it is called once at the end instead.
    const QSignalBlocker quiet(cbSchedule);
    const int at = qMax(0, cbSchedule->currentIndex());
    cbSchedule->clear();
    cbSchedule->addItems(lines);
    // Keeps the previous position where possible: index 2 becomes 1 if only two triggers remain,
    // and an empty list selects nothing.
    cbSchedule->setCurrentIndex(lines.isEmpty() ? -1 : qMin(at, int(lines.size()) - 1));
    ShowTrigger();
}

void TTaskPropertiesDialog::ShowTrigger() {
    // The panel being left keeps its edits until they are applied.
    if (FShown >= 0)
        Panels->Save(FTriggers[FShown]);
    const int row = cbSchedule->currentIndex();
    // Any row outside the copied list counts as no trigger, which hides the panels and keeps later
    // saves from indexing FTriggers.
    FShown = row >= 0 && row < FTriggers.size() ? row : -1;
    Panels->setVisible(FShown >= 0 && Panels->ShowFor(FTriggers[FShown].TriggerType));
    if (FShown >= 0)
        Panels->Load(FTriggers[FShown]);
}

void TTaskPropertiesDialog::Apply() {
    // Panels and Settings stay null when their page was not asked for, so that part of the task is
    // left alone.
    if (Panels) {
        // The visible trigger's latest edits are still only in the panels and must be collected
        // before the copy is written back.
        if (FShown >= 0)
            Panels->Save(FTriggers[FShown]);
        FTask->Triggers().Items() = FTriggers;
        FTask->Triggers().UpdateTriggers();
        // Reads the triggers back from the task, so the descriptions in the box match what was
        // just applied.
        LoadSchedule();
    }
    if (Settings)
        Settings->Save(*FTask);
    if (OnApply)
        OnApply();
}
