#include <QAction>
#include <QMenu>
#include <QStatusBar>
#include <QToolBar>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include "tasks/UTaskScheduleText.h"
#include "tasks/ui/UTaskList.h"
#include "tests/tasks/ui/TaskFormsSupport.h"

using namespace taskforms;

namespace {
void SaveTask(TMemoryTaskStore& store, const QString& name, const QString& program) {
    TTaskDefinition d;
    d.Name = name;
    d.Actions = {TTaskAction::Program(program)};
    d.Triggers = {DailyAt(QTime(6, 0))};
    store.Save(d);
}
}  // namespace

// Each row shows the icon of the task's program (which need not exist) and
// its run times in the list's format; the long part of a hint goes to the
// status bar; a right click opens the menu of the selection, or of the view.
TEST(TaskListForm, IconsHintsAndMenus) {
    Answers answers;
    TMemoryTaskStore store;
    SaveTask(store, "a", "/nowhere/convert.sh");
    SaveTask(store, "b", "/nowhere/quorlane");
    store.Run("b");
    TTaskListForm form(nullptr, &store);
    form.show();
    ASSERT_EQ(form.ListView->topLevelItemCount(), 2);
    for (int i = 0; i < 2; ++i)
        EXPECT_FALSE(form.ListView->topLevelItem(i)->icon(0).isNull()) << i;
    QTreeWidgetItem* ran = form.ListView->topLevelItem(1);
    EXPECT_EQ(ran->text(3), RunTimeText(store.List().value(1).MostRecentRunTime));
    EXPECT_NE(ran->text(3), "Never");
    EXPECT_EQ(form.ListView->topLevelItem(0)->text(3), "Never");

    const struct {
        QAction* Action;
        QString Short, Long;
    } hints[] = {{form.acNew, "New", "Creates a new task"},
                 {form.acRun, "Run", "Runs the task immediately"},
                 {form.acDelete, "Delete", "Deletes the seleceted task(s)"},
                 {form.acProperties, "Properties", "Displays Properties Dialog"},
                 {form.acRefresh, "Refresh", "Refreshes the task list"}};
    for (const auto& h : hints) {
        EXPECT_EQ(h.Action->toolTip(), h.Short);
        EXPECT_FALSE(h.Action->icon().isNull()) << h.Short.toStdString();
        h.Action->showStatusText(form.ToolBar);
        EXPECT_EQ(form.StatusBar1->currentMessage(), h.Long);
    }

    form.ListView->clearSelection();
    form.ListViewMouseDown(Qt::RightButton, QPoint(5, 5));
    EXPECT_TRUE(form.popView->isVisible());
    EXPECT_FALSE(form.popSelected->isVisible());
    form.popView->close();
    ran->setSelected(true);
    form.ListViewMouseDown(Qt::LeftButton, QPoint(5, 5));
    EXPECT_FALSE(form.popSelected->isVisible());
    form.ListViewMouseDown(Qt::RightButton, QPoint(5, 5));
    EXPECT_TRUE(form.popSelected->isVisible());
    form.popSelected->close();
}

// A task whose deletion fails keeps its row; the other selected tasks are
// still deleted.
TEST(TaskListForm, FailedDeletionKeepsItsRow) {
    Answers answers;
    TMemoryTaskStore store;
    for (const char* name : {"a", "b", "c"})
        SaveTask(store, name, "/bin/true");
    TTaskListForm form(nullptr, &store);
    form.ListView->topLevelItem(0)->setSelected(true);
    form.ListView->topLevelItem(2)->setSelected(true);
    store.FailNext("busy");  // the last row is deleted first
    form.acDeleteExecute();
    ASSERT_EQ(form.ListView->topLevelItemCount(), 2);
    EXPECT_EQ(form.ListView->topLevelItem(0)->text(0), "b");
    EXPECT_EQ(form.ListView->topLevelItem(1)->text(0), "c");
    EXPECT_EQ(TTaskListForm::RowTask(form.ListView->topLevelItem(1))->Name(), "c");
    QStringList names;
    for (const TTaskDefinition& d : store.List())
        names << d.Name;
    EXPECT_EQ(names, (QStringList{"b", "c"}));
}
