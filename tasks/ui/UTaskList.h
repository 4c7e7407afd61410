#pragma once
#include <QDialog>
#include <memory>

class QAction;
class QLabel;
class QStatusBar;
class QToolBar;
class QTreeWidget;
class QTreeWidgetItem;
class TTaskItem;
class TTaskScheduler;
class TTaskStore;

// The window onto the user's scheduled tasks: lists them with their schedule,
// next and last run, status and creator; creates, runs, deletes and edits.
class TTaskListForm : public QDialog {
public:
    // The store of the tasks; the program's default when none is given.
    explicit TTaskListForm(QWidget* parent = nullptr, TTaskStore* store = nullptr);
    ~TTaskListForm() override;

    void TaskSchedulerRefresh();
    void FillTaskRow(QTreeWidgetItem* row);
    void NewTaskForBatchFile(const QString& fileName);
    void UpdateActionStates();
    void acRunExecute();
    void acDeleteExecute();
    void acPropertiesExecute();

    TTaskScheduler* Scheduler() const { return FScheduler.get(); }
    static QString StatusText(int status);

    QTreeWidget* ListView = nullptr;
    QLabel* pnlTarget = nullptr;
    QToolBar* ToolBar = nullptr;
    QStatusBar* StatusBar1 = nullptr;
    QAction* acNew = nullptr;
    QAction* acRun = nullptr;
    QAction* acDelete = nullptr;
    QAction* acProperties = nullptr;
    QAction* acRefresh = nullptr;

private:
    TTaskItem* RowTask(QTreeWidgetItem* row) const;
    std::unique_ptr<TTaskScheduler> FScheduler;
    bool FAvailable = true;
};
