#pragma once
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>
#include <memory>

#include "platform/UMemoryTaskStore.h"
#include "platform/USystemdTaskStore.h"
#include "tasks/UTaskScheduler.h"
#include "tasks/ui/UTaskDialogs.h"
#include "tasks/ui/UTaskWizard.h"

namespace taskforms {

// One application object for the widgets of every test.
class TApplicationEnvironment : public ::testing::Environment {
public:
    void SetUp() override { FApp = std::make_unique<QApplication>(FArgc, FArgv); }
    void TearDown() override { FApp.reset(); }

private:
    int FArgc = 1;
    char FArg0[9] = "quorlane";
    char* FArgv[2] = {FArg0, nullptr};
    std::unique_ptr<QApplication> FApp;
};
inline ::testing::Environment* const kApplication = ::testing::AddGlobalTestEnvironment(new TApplicationEnvironment);

// Records the questions, the account asked for and answers them as set; the
// user is an administrator unless Admin says otherwise.
struct Answers {
    QStringList Asked;
    bool Yes = true;
    QStringList AccountsAsked;  // the user name each account question was given
    bool AccountYes = true;
    QString AccountUser;  // the name the account question gives back; empty: as given
    bool Admin = true;
    Answers() {
        TaskDialogs::SetHandlers(
            [this](QWidget*, TaskDialogs::TKind, const QString& text) {
                Asked << text;
                return Yes;
            },
            [](QWidget*, const QString&, const QString&) { return QString(); });
        TaskDialogs::SetAccountHandlers(
            [this](QWidget*, QString& user, QString& password, const TTaskStore*) {
                AccountsAsked << user;
                if (AccountYes && !AccountUser.isEmpty()) {
                    user = AccountUser;
                    password.clear();
                }
                return AccountYes;
            },
            [this] { return Admin; });
    }
    ~Answers() {
        TaskDialogs::SetHandlers({}, {});
        TaskDialogs::SetAccountHandlers({}, {});
    }
};

// A systemd store over a folder whose systemctl always succeeds.
inline std::unique_ptr<TSystemdTaskStore> WorkingSystemd(const QString& folder) {
    return std::make_unique<TSystemdTaskStore>(folder, [](const QStringList&) {
        Process::TRunResult r;
        r.Started = true;
        r.ExitCode = 0;
        return r;
    });
}

// The one task of the store, opened for the dialog.
inline TTaskItem* OpenOnly(TTaskScheduler& scheduler) {
    scheduler.Refresh();
    TTaskItem* task = scheduler.Item(0);
    task->Activate();
    return task;
}

inline void Next(TNewTaskWizard& w) { w.btnNext->click(); }

// Walks the wizard past the task-name page for a new task of the trigger item.
inline void FillToDetails(TNewTaskWizard& w, const QString& name, const QString& triggerItem) {
    w.edtApplication->setText("/usr/bin/true");
    Next(w);
    w.edtTaskName->setText(name);
    w.ComboBox1->setCurrentIndex(w.ComboBox1->findText(triggerItem));
    Next(w);
}

inline TTaskTrigger SavedTrigger(TTaskStore& store, const QString& name) {
    for (const TTaskDefinition& d : store.List())
        if (d.Name == name && !d.Triggers.isEmpty())
            return d.Triggers.first();
    ADD_FAILURE() << "no task " << name.toStdString();
    return {};
}

inline TTaskDefinition SavedTask(TTaskStore& store, const QString& name) {
    for (const TTaskDefinition& d : store.List())
        if (d.Name == name)
            return d;
    ADD_FAILURE() << "no task " << name.toStdString();
    return {};
}

inline TTaskTrigger DailyAt(const QTime& time) {
    TTaskTrigger daily;
    daily.TriggerType = ttDaily;
    daily.StartTime = time;
    daily.BeginDate = QDate(2027, 1, 2);
    daily.Details.DaysInterval = 1;
    return daily;
}

}  // namespace taskforms
