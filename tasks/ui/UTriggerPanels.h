#pragma once
#include <QList>
#include <QStackedWidget>

#include "platform/UTaskStore.h"

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QListWidget;
class QRadioButton;
class QSpinBox;
class QTimeEdit;

// The four panels that edit a trigger's time and days: one time, daily,
// weekly and monthly. The wizard picks one monthly day with a count; the
// properties dialog checks any days in a list.
class TTriggerPanels : public QStackedWidget {
public:
    enum class TStyle { Wizard, Properties };
    TTriggerPanels(TStyle style, QWidget* parent = nullptr);

    // Shows the panel of the type (none for the other types); false when the
    // type has no panel.
    bool ShowFor(TTriggerType type);
    // Loads the trigger's values into its panel and shows it.
    void Load(const TTaskTrigger& trigger);
    // The trigger type that the monthly panel stands for.
    TTriggerType MonthlyType() const;
    // Fills the trigger's start, dates and details from the panel of its type,
    // as the wizard (new trigger) or the properties dialog (existing) does.
    void Save(TTaskTrigger& trigger) const;
    // Whether Next may go on: a weekday for weekly, a month for monthly.
    bool Complete(TTriggerType type) const;

    // The daily panel: "Every day" with its repetition, or "Every" n days.
    void rbEveryDayClick();
    void rbEveryClick() { rbEveryDayClick(); }
    void chkRepeatTaskClick() { rbEveryDayClick(); }
    // The monthly panel: "Day" with its days, or "The" with a week and weekday.
    void ChangeMonthlyClick();

    // One time
    QTimeEdit* OnceTime = nullptr;
    QDateEdit* OnceDate = nullptr;
    // Daily
    QDateEdit* DailyDate = nullptr;
    QTimeEdit* DailyTime = nullptr;
    QRadioButton* rbEveryDay = nullptr;
    QCheckBox* chkRepeatTask = nullptr;
    QSpinBox* RepeatCount = nullptr;
    QComboBox* RepeatUnit = nullptr;
    QRadioButton* rbEvery = nullptr;
    QSpinBox* DayCount = nullptr;
    QLabel* lblDays = nullptr;
    // Weekly
    QTimeEdit* WeeklyTime = nullptr;
    QSpinBox* WeekCount = nullptr;
    QList<QCheckBox*> WeekDays;  // with their bit values as the "value" property
    // Monthly
    QTimeEdit* MonthlyTime = nullptr;
    QRadioButton* rbDay = nullptr;
    QRadioButton* rbThe = nullptr;
    QSpinBox* MonthDay = nullptr;      // wizard
    QListWidget* MonthDays = nullptr;  // properties: "1" to "31"
    QComboBox* WhichWeek = nullptr;
    QComboBox* WeekDay = nullptr;          // wizard: one weekday
    QListWidget* MonthWeekDays = nullptr;  // properties: "Sunday" to "Saturday"
    QList<QCheckBox*> Months;

private:
    void BuildOnce();
    void BuildDaily();
    void BuildWeekly();
    void BuildMonthly();
    TStyle FStyle;
    QWidget* FPanels[4] = {};
};
