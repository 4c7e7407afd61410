/*
 * Shows the scheduler's tasks as rows of a tree and lets the user create, run, delete and edit
 * them. Each row stores a raw pointer to a task object held by the scheduler, and the commands
 * reach the task through that pointer. A refresh empties the list, asks the scheduler whether it
 * is available, reloads it and fills one row per task. Availability and the number of selected
 * rows then decide which actions are enabled, and the toolbar and both context menus share those
 * same actions.
 */
#include "tasks/ui/UTaskList.h"

#include <QAction>
#include <QEvent>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QMenu>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QStyle>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "common/src/base/UException.h"
#include "framework/core/UMakerServer.h"
#include "platform/USettingsStore.h"
#include "tasks/UTaskScheduleText.h"
#include "tasks/UTaskScheduler.h"
#include "tasks/ui/UProps.h"
#include "tasks/ui/UTaskDialogs.h"
#include "tasks/ui/UTaskWizard.h"

namespace {
// The hint has a short and a long part divided by a bar: "Run|Runs the task immediately" gives the
// tool tip "Run" and the status tip "Runs the task immediately". Without a bar, indexOf returns
// -1, so left(-1) and mid(0) both yield the whole hint.
QAction* NewAction(QWidget* owner, const QString& caption, const QString& hint, QStyle::StandardPixmap icon) {
    auto* action = new QAction(owner->style()->standardIcon(icon), caption, owner);
    const qsizetype bar = hint.indexOf(QLatin1Char('|'));
    action->setToolTip(hint.left(bar));
    action->setStatusTip(hint.mid(bar + 1));
    return action;
}

}  // namespace

// The status is an index into the 13 texts: 12 gives "Running", while 13 or a negative value gives
// an empty string. Some texts occur twice, such as "Ready" at 0 and 11, so a text cannot be turned
// back into its status. A new text also needs the bound raised.
QString TTaskListForm::StatusText(int status) {
    static const char* const texts[] = {"Ready",        "Running",       "Disabled",   "Has not run",
                                        "No more runs", "Not scheduled", "Terminated", "No valid triggers",
                                        "Unknown",      "Disabled",      "Queued",     "Ready",
                                        "Running"};
    return status >= 0 && status < 13 ? QString::fromLatin1(texts[status]) : QString();
}

TTaskListForm::TTaskListForm(QWidget* parent, TTaskStore* store)
    : QDialog(parent), FScheduler(std::make_unique<TTaskScheduler>(store)) {
    // The setting "UseTaskScheduler1Only" = 1 under the product key gives the
    // task forms the scheduler's first interface's face.
    FScheduler->UseTaskScheduler1Only =
        SettingsStore::ReadString(MakerServer::ProductKey(), QStringLiteral("UseTaskScheduler1Only")) ==
        QLatin1String("1");
    setWindowTitle(QStringLiteral("Task Scheduler (Velmorra Software)"));
    setObjectName(QStringLiteral("TaskListForm"));
    auto* layout = new QVBoxLayout(this);
    // Creates the actions, so it must run before BuildMenus puts them in the menus and before the
    // connections below.
    BuildToolBar();
    layout->addWidget(ToolBar);
    pnlTarget = new QLabel(this);
    pnlTarget->setObjectName(QStringLiteral("pnlTarget"));
    pnlTarget->setFrameStyle(QFrame::Panel | QFrame::Raised);
    pnlTarget->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // Its own background, the colour of an inactive title bar.
    pnlTarget->setAutoFillBackground(true);
    // Each channel is mixed from one part highlight and two parts window colour: a highlight red
    // of 30 on a window red of 240 gives (30 + 480) / 3 = 170. The result keeps the highlight's
    // tint but stays close to the window.
    QPalette colours = pnlTarget->palette();
    const QColor highlight = colours.color(QPalette::Inactive, QPalette::Highlight);
    const QColor window = colours.color(QPalette::Window);
    colours.setColor(QPalette::Window,
                     QColor((highlight.red() + 2 * window.red()) / 3, (highlight.green() + 2 * window.green()) / 3,
                            (highlight.blue() + 2 * window.blue()) / 3));
    pnlTarget->setPalette(colours);
    // The scheduler's advice when it cannot work here is a paragraph: it wraps.
    pnlTarget->setWordWrap(true);
    QFont bold = pnlTarget->font();
    bold.setBold(true);
    pnlTarget->setFont(bold);
    layout->addWidget(pnlTarget);
    ListView = new QTreeWidget(this);
    ListView->setRootIsDecorated(false);
    ListView->setSelectionMode(QAbstractItemView::ExtendedSelection);
    ListView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ListView->setHeaderLabels({QStringLiteral("Name"), QStringLiteral("Schedule"), QStringLiteral("Next Run Time"),
                               QStringLiteral("Last Run Time"), QStringLiteral("Status"), QStringLiteral("Creator")});
    // One width per header label, in the same order; a new column needs an entry here and a higher
    // loop bound.
    const int widths[] = {148, 200, 123, 123, 80, 90};
    for (int i = 0; i < 6; ++i)
        ListView->setColumnWidth(i, widths[i]);
    // With this policy the list emits customContextMenuRequested instead of showing a menu itself;
    // the position it passes is in viewport coordinates, as ListViewMouseDown expects.
    ListView->setContextMenuPolicy(Qt::CustomContextMenu);
    layout->addWidget(ListView);
    StatusBar1 = new QStatusBar(this);
    layout->addWidget(StatusBar1);
    BuildMenus();

    connect(acNew, &QAction::triggered, this, [this] { acNewExecute(); });
    connect(acRun, &QAction::triggered, this, [this] { acRunExecute(); });
    connect(acDelete, &QAction::triggered, this, [this] { acDeleteExecute(); });
    connect(acProperties, &QAction::triggered, this, [this] { acPropertiesExecute(); });
    connect(acRefresh, &QAction::triggered, this, [this] { acRefreshExecute(); });
    connect(ListView, &QTreeWidget::itemSelectionChanged, this, [this] { UpdateActionStates(); });
    connect(ListView, &QTreeWidget::itemDoubleClicked, this, [this] { ListViewDblClick(); });
    connect(ListView, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { ListViewMouseDown(Qt::RightButton, at); });
    resize(768, 516);
    // Comes last because the first refresh writes to the list and the panel and enables or
    // disables the actions, all of which must exist by then.
    FormCreate();
}

// Defined here and not in the header, where TTaskScheduler is only declared: unique_ptr needs the
// complete type to delete it.
TTaskListForm::~TTaskListForm() = default;

void TTaskListForm::BuildToolBar() {
    ToolBar = new QToolBar(this);
    ToolBar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    ToolBar->setIconSize(QSize(24, 24));
    acNew = NewAction(this, QStringLiteral("New Task"), QStringLiteral("New|Creates a new task"), QStyle::SP_FileIcon);
    acRun =
        NewAction(this, QStringLiteral("Run"), QStringLiteral("Run|Runs the task immediately"), QStyle::SP_MediaPlay);
    acDelete = NewAction(this, QStringLiteral("Delete"), QStringLiteral("Delete|Deletes the seleceted task(s)"),
                         QStyle::SP_TrashIcon);
    acProperties =
        NewAction(this, QStringLiteral("Properties"), QStringLiteral("Properties|Displays Properties Dialog"),
                  QStyle::SP_FileDialogDetailedView);
    acRefresh = NewAction(this, QStringLiteral("Refresh"), QStringLiteral("Refresh|Refreshes the task list"),
                          QStyle::SP_BrowserReload);
    ToolBar->addAction(acNew);
    ToolBar->addSeparator();
    ToolBar->addAction(acRun);
    ToolBar->addSeparator();
    ToolBar->addAction(acDelete);
    ToolBar->addAction(acProperties);
    ToolBar->addSeparator();
    ToolBar->addAction(acRefresh);
    // Separators have widgets in the toolbar too; they are skipped so that only real buttons get
    // the minimum size.
    for (QAction* action : ToolBar->actions())
        if (QWidget* button = ToolBar->widgetForAction(action); button && !action->isSeparator())
            button->setMinimumSize(56, 44);
}

void TTaskListForm::BuildMenus() {
    popSelected = new QMenu(this);
    popSelected->setObjectName(QStringLiteral("popSelected"));
    popSelected->addAction(acRun);
    popSelected->addSeparator();
    popSelected->addAction(acDelete);
    popSelected->addAction(acProperties);
    popView = new QMenu(this);
    popView->setObjectName(QStringLiteral("popView"));
    popView->addAction(acNew);
    popView->addSeparator();
    popView->addAction(acRefresh);
}

void TTaskListForm::FormCreate() {
    ListView->setIconSize(QSize(16, 16));
    acRefreshExecute();
}

// Status tips from the actions and child widgets arrive here as events. Returning true marks the
// tip as handled, so it does not travel on to a parent window. An empty tip clears the message.
bool TTaskListForm::event(QEvent* event) {
    if (event->type() == QEvent::StatusTip) {
        StatusBar1->showMessage(static_cast<QStatusTipEvent*>(event)->tip());
        return true;
    }
    return QDialog::event(event);
}

// The pointer is kept as an integer in the first column's user data. A row without that data
// yields 0 and therefore null, which callers must check. The row does not own the task.
TTaskItem* TTaskListForm::RowTask(QTreeWidgetItem* row) {
    return row ? reinterpret_cast<TTaskItem*>(row->data(0, Qt::UserRole).value<quintptr>()) : nullptr;
}

void TTaskListForm::TaskSchedulerRefresh() {
    // The rows go before the scheduler is refreshed, so none of them carries a task pointer from
    // before the refresh.
    ListView->clear();
    const QString why = FScheduler->Unavailable();
    // An empty reason means that the scheduler can be used. The flag is read later by
    // UpdateActionStates and NewTaskForBatchFile, so it changes only with a refresh.
    FAvailable = why.isEmpty();
    FScheduler->Refresh();
    for (int i = 0; i < FScheduler->Count(); ++i) {
        TTaskItem* task = FScheduler->Item(i);
        auto* row = new QTreeWidgetItem(ListView, {task->Name()});
        // Must be set before FillTaskRow, which finds the task through this data and returns at
        // once without it.
        row->setData(0, Qt::UserRole, QVariant::fromValue(reinterpret_cast<quintptr>(task)));
        FillTaskRow(row);
    }
    pnlTarget->setText(FAvailable ? QStringLiteral(" Scheduled tasks on %1").arg(FScheduler->TargetComputer())
                                  : QLatin1Char(' ') + why);
    UpdateActionStates();
}

// Reads the task between Activate and Deactivate(false), and both the normal and the failing path
// end the activation. It can also be called again for an existing row, as acPropertiesExecute does
// after an edit.
void TTaskListForm::FillTaskRow(QTreeWidgetItem* row) {
    TTaskItem* task = RowTask(row);
    if (!task)
        return;
    task->Activate();
    try {
        // Blanks the old values first, so that a read failing halfway leaves empty cells and not a
        // mix of old and new ones. Column 0 keeps the name.
        for (int column = 1; column < ListView->columnCount(); ++column)
            row->setText(column, QString());
        // The program the task starts: its first action.
        task->SetCurrentAction(1);
        row->setIcon(0, TaskDialogs::ApplicationIcon(task->ApplicationName(), style()));
        row->setText(1, GetTaskScheduleText(*task));
        row->setText(2, RunTimeText(task->NextRunTime()));
        row->setText(3, RunTimeText(task->MostRecentRunTime()));
        row->setText(4, StatusText(task->Status()));
        row->setText(5, task->Creator);
    } catch (...) {
        task->Deactivate(false);
        throw;
    }
    task->Deactivate(false);
}

// An empty file name starts the wizard without a batch file, which is how acNewExecute uses it.
// The list is reloaded whatever the wizard returns, and also when the scheduler is unavailable and
// no wizard was shown.
void TTaskListForm::NewTaskForBatchFile(const QString& fileName) {
    if (FAvailable)
        RunNewTaskWizard(FScheduler.get(), fileName, nullptr, this);
    acRefreshExecute();
}

void TTaskListForm::acNewExecute() { NewTaskForBatchFile(QString()); }

void TTaskListForm::acRefreshExecute() { TaskSchedulerRefresh(); }

// Run accepts one or more rows, Properties exactly one. Refresh stays enabled even when the
// scheduler is unavailable, because only a refresh tests its availability again.
void TTaskListForm::UpdateActionStates() {
    const int selected = int(ListView->selectedItems().size());
    acNew->setEnabled(FAvailable);
    acRun->setEnabled(FAvailable && selected >= 1);
    acDelete->setEnabled(selected >= 1);
    acProperties->setEnabled(FAvailable && selected == 1);
    acRefresh->setEnabled(true);
}

// Follows the action's state, so a double click does nothing when several rows are selected or the
// scheduler is unavailable.
void TTaskListForm::ListViewDblClick() {
    if (acProperties->isEnabled())
        acPropertiesExecute();
}

void TTaskListForm::ListViewMouseDown(Qt::MouseButton button, const QPoint& at) {
    if (button != Qt::RightButton)
        return;
    UpdateActionStates();
    const QPoint screen = ListView->viewport()->mapToGlobal(at);
    (ListView->selectedItems().isEmpty() ? popView : popSelected)->popup(screen);
}

// Runs the selected tasks from top to bottom, each within its own activation. An exception ends
// that activation and then leaves the method, so the selected tasks further down are not started;
// acDeleteExecute, in contrast, carries on after an Exception.
void TTaskListForm::acRunExecute() {
    for (int i = 0; i < ListView->topLevelItemCount(); ++i) {
        QTreeWidgetItem* row = ListView->topLevelItem(i);
        TTaskItem* task = row->isSelected() ? RowTask(row) : nullptr;
        if (!task)
            continue;
        task->Activate();
        try {
            task->Run();
        } catch (...) {
            task->Deactivate(false);
            throw;
        }
        task->Deactivate(false);
    }
}

void TTaskListForm::acDeleteExecute() {
    if (!TaskDialogs::Ask(this, TaskDialogs::TKind::Warning,
                          QStringLiteral("Are you sure you want to delete the selected task(s)?")))
        return;
    // Goes from the bottom up because deleting a row shifts the indexes of those below it. With
    // rows 1 and 2 selected, removing row 2 first leaves row 1 in place; going upwards in index
    // would skip one.
    for (int i = ListView->topLevelItemCount() - 1; i >= 0; --i) {
        QTreeWidgetItem* row = ListView->topLevelItem(i);
        TTaskItem* task = row->isSelected() ? RowTask(row) : nullptr;
        if (!task)
            continue;
        try {
            FScheduler->DeleteTask(task->Name());
            // Reached only if DeleteTask did not throw, so a row vanishes only along with its
            // task. Deleting the item also takes it out of the tree.
            delete row;
        } catch (const Exception&) {
            // the row stays; the other selected tasks are still deleted
        }
    }
    UpdateActionStates();
}

void TTaskListForm::acPropertiesExecute() {
    const QList<QTreeWidgetItem*> selected = ListView->selectedItems();
    if (selected.isEmpty() || !RowTask(selected.first()))
        return;
    // A true result refills just the edited row, keeping the selection. Otherwise the whole list
    // is rebuilt, after which the old row pointers are invalid.
    if (ShowTaskProperties(RowTask(selected.first()), this))
        FillTaskRow(selected.first());
    else
        acRefreshExecute();
}
