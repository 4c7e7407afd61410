#pragma once
#include <QDialog>
#include <memory>

class QAction;
class QLabel;
class QMenu;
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
    void acNewExecute();
    void acRunExecute();
    void acDeleteExecute();
    void acPropertiesExecute();
    void acRefreshExecute();
    void ListViewDblClick();
    // The right button opens popSelected over a selection, else popView, at
    // the position (in the list's viewport).
    void ListViewMouseDown(Qt::MouseButton button, const QPoint& at);

    TTaskScheduler* Scheduler() const { return FScheduler.get(); }
    static QString StatusText(int status);
    // The row's task object; none for a row without one.
    static TTaskItem* RowTask(QTreeWidgetItem* row);

    QTreeWidget* ListView = nullptr;
    QLabel* pnlTarget = nullptr;
    QToolBar* ToolBar = nullptr;
    QStatusBar* StatusBar1 = nullptr;
    QMenu* popSelected = nullptr;
    QMenu* popView = nullptr;
    QAction* acNew = nullptr;
    QAction* acRun = nullptr;
    QAction* acDelete = nullptr;
    QAction* acProperties = nullptr;
    QAction* acRefresh = nullptr;

protected:
    // The long part of a hint goes to the status bar.
    bool event(QEvent* event) override;

private:
    void FormCreate();
    void BuildToolBar();
    void BuildMenus();
    std::unique_ptr<TTaskScheduler> FScheduler;
    bool FAvailable = true;
};
