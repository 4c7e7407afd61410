#pragma once
#include <QWidget>

class QComboBox;
class QLabel;
class QListWidget;
class QSpinBox;
class TTaskItem;
class TTaskScheduler;

// The settings of the scheduler's first interface: its flags, the idle times
// and the priority. What the store cannot keep is disabled with its reason.
class TXPSettingsPanel : public QWidget {
public:
    TXPSettingsPanel(const TTaskScheduler* scheduler, QWidget* parent);

    void Load(const TTaskItem& task);
    // Writes the flags and the priority, and each idle time that was changed.
    void Save(TTaskItem& task) const;
    // The idle times are enabled only while "Start Only If Idle" is checked.
    void clbFlagsClickCheck();

    QListWidget* clbFlags = nullptr;
    QSpinBox* spnIdleMinutes = nullptr;      // "Minimum idle time:"
    QSpinBox* spnDeadlineMinutes = nullptr;  // "Wait for idle-time:"
    QComboBox* cbPriority = nullptr;
    QLabel* lblNotHeld = nullptr;

private:
    void ShowNotHeld();

    const TTaskScheduler* FScheduler;
    int FIdleMinutes = 0;  // as loaded: an idle time is written only when changed
    int FDeadlineMinutes = 0;
    bool FLoading = false;
};
