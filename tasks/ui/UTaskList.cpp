#include "tasks/ui/UTaskList.h"

#include <QAction>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QStatusBar>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "common/src/base/UException.h"
#include "tasks/UTaskScheduleText.h"
#include "tasks/UTaskScheduler.h"
#include "tasks/ui/UProps.h"
#include "tasks/ui/UTaskDialogs.h"
#include "tasks/ui/UTaskWizard.h"

namespace {
QAction* NewAction(QWidget* owner, const QString& caption, const QString& hint) {
    auto* action = new QAction(caption, owner);
    const qsizetype bar = hint.indexOf(QLatin1Char('|'));
    action->setToolTip(hint.left(bar));
    action->setStatusTip(hint.mid(bar + 1));
    return action;
}
}  // namespace

QString TTaskListForm::StatusText(int status) {
    static const char* const texts[] = {"Ready",        "Running",       "Disabled",   "Has not run",
                                        "No more runs", "Not scheduled", "Terminated", "No valid triggers",
                                        "Unknown",      "Disabled",      "Queued",     "Ready",
                                        "Running"};
    return status >= 0 && status < 13 ? QString::fromLatin1(texts[status]) : QString();
}

TTaskListForm::TTaskListForm(QWidget* parent, TTaskStore* store)
    : QDialog(parent), FScheduler(std::make_unique<TTaskScheduler>(store)) {
    setWindowTitle(QStringLiteral("Task Scheduler (Velmorra Software)"));
    setObjectName(QStringLiteral("TaskListForm"));
    auto* layout = new QVBoxLayout(this);
    ToolBar = new QToolBar(this);
    ToolBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    acNew = NewAction(this, QStringLiteral("New Task"), QStringLiteral("New|Creates a new task"));
    acRun = NewAction(this, QStringLiteral("Run"), QStringLiteral("Run|Runs the task immediately"));
    acDelete = NewAction(this, QStringLiteral("Delete"), QStringLiteral("Delete|Deletes the selected task(s)"));
    acProperties =
        NewAction(this, QStringLiteral("Properties"), QStringLiteral("Properties|Displays Properties Dialog"));
    acRefresh = NewAction(this, QStringLiteral("Refresh"), QStringLiteral("Refresh|Refreshes the task list"));
    ToolBar->addAction(acNew);
    ToolBar->addSeparator();
    ToolBar->addAction(acRun);
    ToolBar->addSeparator();
    ToolBar->addAction(acDelete);
    ToolBar->addAction(acProperties);
    ToolBar->addSeparator();
    ToolBar->addAction(acRefresh);
    layout->addWidget(ToolBar);
    pnlTarget = new QLabel(this);
    pnlTarget->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    // The scheduler's advice when it cannot work here is a paragraph: it wraps.
    pnlTarget->setWordWrap(true);
    QFont bold = pnlTarget->font();
    bold.setBold(true);
    pnlTarget->setFont(bold);
    layout->addWidget(pnlTarget);
    ListView = new QTreeWidget(this);
    ListView->setRootIsDecorated(false);
    ListView->setSelectionMode(QAbstractItemView::ExtendedSelection);
    ListView->setHeaderLabels({QStringLiteral("Name"), QStringLiteral("Schedule"), QStringLiteral("Next Run Time"),
                               QStringLiteral("Last Run Time"), QStringLiteral("Status"), QStringLiteral("Creator")});
    const int widths[] = {148, 200, 123, 123, 80, 90};
    for (int i = 0; i < 6; ++i)
        ListView->setColumnWidth(i, widths[i]);
    ListView->setContextMenuPolicy(Qt::CustomContextMenu);
    layout->addWidget(ListView);
    StatusBar1 = new QStatusBar(this);
    layout->addWidget(StatusBar1);

    connect(acNew, &QAction::triggered, this, [this] { NewTaskForBatchFile(QString()); });
    connect(acRun, &QAction::triggered, this, [this] { acRunExecute(); });
    connect(acDelete, &QAction::triggered, this, [this] { acDeleteExecute(); });
    connect(acProperties, &QAction::triggered, this, [this] { acPropertiesExecute(); });
    connect(acRefresh, &QAction::triggered, this, [this] { TaskSchedulerRefresh(); });
    connect(ListView, &QTreeWidget::itemSelectionChanged, this, [this] { UpdateActionStates(); });
    connect(ListView, &QTreeWidget::itemDoubleClicked, this, [this] {
        if (acProperties->isEnabled())
            acPropertiesExecute();
    });
    connect(ListView, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        UpdateActionStates();
        QMenu menu(this);
        if (!ListView->selectedItems().isEmpty()) {
            menu.addAction(acRun);
            menu.addSeparator();
            menu.addAction(acDelete);
            menu.addAction(acProperties);
        } else {
            menu.addAction(acNew);
            menu.addSeparator();
            menu.addAction(acRefresh);
        }
        menu.exec(ListView->viewport()->mapToGlobal(at));
    });
    resize(768, 516);
    TaskSchedulerRefresh();
}

TTaskListForm::~TTaskListForm() = default;

TTaskItem* TTaskListForm::RowTask(QTreeWidgetItem* row) const {
    const int index = row ? row->data(0, Qt::UserRole).toInt() : -1;
    return index >= 0 && index < FScheduler->Count() ? FScheduler->Item(index) : nullptr;
}

void TTaskListForm::TaskSchedulerRefresh() {
    ListView->clear();
    const QString why = FScheduler->Unavailable();
    FAvailable = why.isEmpty();
    FScheduler->Refresh();
    for (int i = 0; i < FScheduler->Count(); ++i) {
        auto* row = new QTreeWidgetItem(ListView, {FScheduler->Item(i)->Name()});
        row->setData(0, Qt::UserRole, i);
        FillTaskRow(row);
    }
    pnlTarget->setText(FAvailable ? QStringLiteral(" Scheduled tasks on %1").arg(FScheduler->TargetComputer())
                                  : QLatin1Char(' ') + why);
    UpdateActionStates();
}

void TTaskListForm::FillTaskRow(QTreeWidgetItem* row) {
    TTaskItem* task = RowTask(row);
    if (!task)
        return;
    task->Activate();
    row->setText(1, GetTaskScheduleText(*task));
    row->setText(2, RunTimeText(task->NextRunTime()));
    row->setText(3, RunTimeText(task->MostRecentRunTime()));
    row->setText(4, StatusText(task->Status()));
    row->setText(5, task->Creator);
    task->Deactivate(false);
}

void TTaskListForm::NewTaskForBatchFile(const QString& fileName) {
    if (FAvailable)
        RunNewTaskWizard(FScheduler.get(), fileName, nullptr, this);
    TaskSchedulerRefresh();
}

void TTaskListForm::UpdateActionStates() {
    const int selected = int(ListView->selectedItems().size());
    acNew->setEnabled(FAvailable);
    acRun->setEnabled(FAvailable && selected >= 1);
    acDelete->setEnabled(selected >= 1);
    acProperties->setEnabled(FAvailable && selected == 1);
    acRefresh->setEnabled(true);
}

void TTaskListForm::acRunExecute() {
    for (int i = 0; i < ListView->topLevelItemCount(); ++i) {
        QTreeWidgetItem* row = ListView->topLevelItem(i);
        if (!row->isSelected())
            continue;
        TTaskItem* task = RowTask(row);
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
    QStringList names;
    for (int i = ListView->topLevelItemCount() - 1; i >= 0; --i) {
        QTreeWidgetItem* row = ListView->topLevelItem(i);
        if (!row->isSelected() || !RowTask(row))
            continue;
        try {
            FScheduler->Store()->Delete(RowTask(row)->Name());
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
    if (ShowTaskProperties(RowTask(selected.first()), this))
        FillTaskRow(selected.first());
    else
        TaskSchedulerRefresh();
}
