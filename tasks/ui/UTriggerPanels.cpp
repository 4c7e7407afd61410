/*
 * Holds one form for each kind of time trigger, stacked so that ShowFor can bring up the fitting
 * one, and moves values between the forms and a TTaskTrigger. Load spreads a trigger over the
 * controls and Save gathers them back; both choose the form by the trigger's own TriggerType, so
 * that must be right beforehand. Days, weekdays and months travel as bit masks, and the weekday
 * and month boxes carry their own bit. The style given to the constructor decides whether the
 * monthly form offers single choices or check lists; the controls of the other style stay null.
 */
#include "tasks/ui/UTriggerPanels.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace {
const char* const kHeading = "Select the time and day you want this task to start.";

QTimeEdit* NewTime(QWidget* parent) {
    auto* t = new QTimeEdit(QTime::currentTime(), parent);
    t->setDisplayFormat(QStringLiteral("HH:mm"));
    return t;
}

QDateEdit* NewDate(QWidget* parent) {
    auto* d = new QDateEdit(QDate::currentDate(), parent);
    d->setCalendarPopup(true);
    d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    return d;
}

QSpinBox* NewCount(int low, int high, int start, QWidget* parent) {
    auto* s = new QSpinBox(parent);
    // The range goes first because setValue clamps to the range in force.
    s->setRange(low, high);
    s->setValue(start);
    return s;
}

QCheckBox* NewFlag(const QString& caption, int value, QWidget* parent) {
    auto* c = new QCheckBox(caption, parent);
    // The bit this box stands for travels with it as a property, so SumChecked and CheckByMask
    // need no table and do not depend on the order of the boxes.
    c->setProperty("value", value);
    return c;
}

// Joins the bits of the ticked boxes: Monday (2) and Friday (32) give 34, and no ticked box gives
// 0, which Complete takes as unfinished.
int SumChecked(const QList<QCheckBox*>& boxes) {
    int sum = 0;
    for (const QCheckBox* c : boxes)
        if (c->isChecked())
            sum |= c->property("value").toInt();
    return sum;
}

// The reverse of SumChecked: a mask of 34 ticks Monday and Friday and clears the other days, so
// nothing remains from an earlier trigger.
void CheckByMask(const QList<QCheckBox*>& boxes, int mask) {
    for (QCheckBox* c : boxes)
        c->setChecked(mask & c->property("value").toInt());
}
// A labelled row of a panel's grid; the label's shortcut moves to its field.
void AddRow(QGridLayout* grid, int row, const QString& caption, QWidget* field) {
    auto* label = new QLabel(caption, field->parentWidget());
    label->setBuddy(field);
    grid->addWidget(label, row, 0);
    grid->addWidget(field, row, 1);
}
}  // namespace

// The panels are added in the order that ShowFor and the build methods index them: 0 once, 1
// daily, 2 weekly, 3 monthly. The stretch is added after the build methods, so that it lies below
// their grids and pushes the controls to the top.
TTriggerPanels::TTriggerPanels(TStyle style, QWidget* parent) : QStackedWidget(parent), FStyle(style) {
    for (QWidget*& panel : FPanels) {
        panel = new QWidget(this);
        auto* layout = new QVBoxLayout(panel);
        layout->addWidget(new QLabel(QLatin1String(kHeading), panel));
        addWidget(panel);
    }
    BuildOnce();
    BuildDaily();
    BuildWeekly();
    BuildMonthly();
    for (QWidget* panel : FPanels)
        static_cast<QVBoxLayout*>(panel->layout())->addStretch(1);
}

void TTriggerPanels::BuildOnce() {
    QWidget* p = FPanels[0];
    auto* grid = new QGridLayout;
    OnceTime = NewTime(p);
    OnceDate = NewDate(p);
    AddRow(grid, 0, QStringLiteral("Start &time:"), OnceTime);
    AddRow(grid, 1, QStringLiteral("Start &date:"), OnceDate);
    static_cast<QVBoxLayout*>(p->layout())->addLayout(grid);
}

void TTriggerPanels::BuildDaily() {
    QWidget* p = FPanels[1];
    auto* grid = new QGridLayout;
    DailyDate = NewDate(p);
    DailyTime = NewTime(p);
    AddRow(grid, 0, QStringLiteral("Start &date:"), DailyDate);
    AddRow(grid, 1, QStringLiteral("Start &time:"), DailyTime);
    grid->addWidget(new QLabel(QStringLiteral("Perform this task:"), p), 2, 0);
    rbEveryDay = new QRadioButton(QStringLiteral("Every d&ay"), p);
    rbEveryDay->setChecked(true);
    grid->addWidget(rbEveryDay, 3, 0);
    auto* repeat = new QHBoxLayout;
    chkRepeatTask = new QCheckBox(QStringLiteral("Repeat task every "), p);
    // Disabled at first because the repeat box starts unticked; rbEveryDayClick keeps the two in
    // step later.
    RepeatCount = NewCount(1, 60, 5, p);
    RepeatCount->setEnabled(false);
    RepeatUnit = new QComboBox(p);
    RepeatUnit->addItems({QStringLiteral("minute(s)"), QStringLiteral("hour(s)")});
    repeat->addWidget(chkRepeatTask);
    repeat->addWidget(RepeatCount);
    repeat->addWidget(RepeatUnit);
    grid->addLayout(repeat, 4, 0, 1, 2);
    auto* every = new QHBoxLayout;
    rbEvery = new QRadioButton(QStringLiteral("&Every"), p);
    // The count starts at 2, as an interval of one day is what "Every day" stands for.
    DayCount = NewCount(2, 7, 2, p);
    DayCount->setEnabled(false);
    every->addWidget(rbEvery);
    every->addWidget(DayCount);
    lblDays = new QLabel(QStringLiteral("days"), p);
    lblDays->setEnabled(false);
    every->addWidget(lblDays);
    grid->addLayout(every, 5, 0, 1, 2);
    static_cast<QVBoxLayout*>(p->layout())->addLayout(grid);
    // Connected only now, when the controls these handlers use exist; the setChecked call above
    // therefore ran no handler.
    connect(rbEveryDay, &QRadioButton::toggled, this, [this] { rbEveryDayClick(); });
    connect(rbEvery, &QRadioButton::toggled, this, [this] { rbEveryClick(); });
    connect(chkRepeatTask, &QCheckBox::toggled, this, [this] { chkRepeatTaskClick(); });
}

void TTriggerPanels::BuildWeekly() {
    QWidget* p = FPanels[2];
    auto* grid = new QGridLayout;
    WeeklyTime = NewTime(p);
    WeekCount = NewCount(1, 52, 1, p);
    AddRow(grid, 0, QStringLiteral("Start &time:"), WeeklyTime);
    grid->addWidget(new QLabel(QStringLiteral("Every"), p), 1, 0);
    grid->addWidget(WeekCount, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("weeks"), p), 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Select the week day below:"), p), 2, 0, 1, 3);
    // The values are bits counted from Sunday, so Sunday is 1 although it is shown last. They must
    // agree with the weekday order in BuildMonthly, where row k stands for bit k.
    const QPair<const char*, int> days[] = {{"&Monday", 2},  {"Tuesda&y", 4},   {"&Wednesday", 8}, {"T&hursday", 16},
                                            {"&Friday", 32}, {"&Saturday", 64}, {"S&unday", 1}};
    int i = 0;
    for (const auto& [caption, value] : days) {
        WeekDays << NewFlag(QString::fromLatin1(caption), value, p);
        // Four boxes to a row: Friday, at i = 4, starts the second one, in grid row 4, column 0.
        grid->addWidget(WeekDays.last(), 3 + i / 4, i % 4);
        ++i;
    }
    static_cast<QVBoxLayout*>(p->layout())->addLayout(grid);
}

void TTriggerPanels::BuildMonthly() {
    QWidget* p = FPanels[3];
    auto* grid = new QGridLayout;
    MonthlyTime = NewTime(p);
    AddRow(grid, 0, QStringLiteral("Start &time:"), MonthlyTime);
    rbDay = new QRadioButton(QStringLiteral("&Day"), p);
    rbDay->setChecked(true);
    rbThe = new QRadioButton(QStringLiteral("T&he"), p);
    grid->addWidget(rbDay, 1, 0);
    // Only one control of each pair is made, MonthDay or MonthDays here and WeekDay or
    // MonthWeekDays below. The other pointer stays null, which is why the methods further down
    // test them before use.
    if (FStyle == TStyle::Wizard) {
        MonthDay = NewCount(1, 31, 1, p);
        grid->addWidget(MonthDay, 1, 1);
    } else {
        MonthDays = new QListWidget(p);
        for (int n = 1; n <= 31; ++n) {
            // An item made with the list as its parent adds itself at the end, so day n lies in
            // row n - 1.
            auto* item = new QListWidgetItem(QString::number(n), MonthDays);
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(Qt::Unchecked);
        }
        grid->addWidget(MonthDays, 1, 1);
    }
    grid->addWidget(rbThe, 2, 0);
    WhichWeek = new QComboBox(p);
    WhichWeek->addItems({QStringLiteral("First"), QStringLiteral("Second"), QStringLiteral("Third"),
                         QStringLiteral("Forth"), QStringLiteral("Last")});
    // No week is chosen at first; the combo box would otherwise start on "First".
    WhichWeek->setCurrentIndex(-1);
    grid->addWidget(WhichWeek, 2, 1);
    // Sunday must come first: Load and Save turn row k into bit k of the weekday mask.
    const QStringList weekdayNames = {
        QStringLiteral("Sunday"),   QStringLiteral("Monday"), QStringLiteral("Tuesday"), QStringLiteral("Wednesday"),
        QStringLiteral("Thursday"), QStringLiteral("Friday"), QStringLiteral("Saturday")};
    if (FStyle == TStyle::Wizard) {
        WeekDay = new QComboBox(p);
        WeekDay->addItems(weekdayNames);
        WeekDay->setCurrentIndex(-1);
        grid->addWidget(WeekDay, 2, 2);
    } else {
        MonthWeekDays = new QListWidget(p);
        for (const QString& name : weekdayNames) {
            auto* item = new QListWidgetItem(name, MonthWeekDays);
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(Qt::Unchecked);
        }
        grid->addWidget(MonthWeekDays, 2, 2);
    }
    grid->addWidget(new QLabel(QStringLiteral("of the month(s):"), p), 3, 0);
    const char* const months[] = {"&Jan", "&Feb", "&Mar", "&Apr", "Ma&y", "J&un",
                                  "Ju&l", "Au&g", "&Sep", "&Oct", "No&v", "D&ec"};
    for (int m = 0; m < 12; ++m) {
        // January is bit 0 with value 1, December bit 11 with value 2048. Six boxes fill a row, so
        // July, at m = 6, starts the second one.
        Months << NewFlag(QString::fromLatin1(months[m]), 1 << m, p);
        grid->addWidget(Months.last(), 4 + m / 6, m % 6);
    }
    static_cast<QVBoxLayout*>(p->layout())->addLayout(grid);
    // Connecting one radio button is enough, since the two share a parent and checking either one
    // toggles the other. The direct call sets the first state, because rbDay was checked before
    // the connection existed.
    connect(rbDay, &QRadioButton::toggled, this, [this] { ChangeMonthlyClick(); });
    ChangeMonthlyClick();
}

void TTriggerPanels::rbEveryDayClick() {
    const bool everyDay = rbEveryDay->isChecked();
    DayCount->setEnabled(!everyDay);
    lblDays->setEnabled(!everyDay);
    chkRepeatTask->setEnabled(everyDay);
    RepeatUnit->setEnabled(everyDay);
    // The count needs both conditions: a ticked repeat box has no effect on it while "Every" n
    // days is chosen.
    RepeatCount->setEnabled(everyDay && chkRepeatTask->isChecked());
}

void TTriggerPanels::ChangeMonthlyClick() {
    const bool day = rbDay->isChecked();
    if (MonthDay)
        MonthDay->setEnabled(day);
    if (MonthDays)
        MonthDays->setEnabled(day);
    WhichWeek->setEnabled(!day);
    if (WeekDay)
        WeekDay->setEnabled(!day);
    if (MonthWeekDays)
        MonthWeekDays->setEnabled(!day);
}

// Both monthly types share panel 3. For a type without a panel the result is false and the panel
// shown before stays up.
bool TTriggerPanels::ShowFor(TTriggerType type) {
    switch (type) {
    case ttOnce: setCurrentIndex(0); return true;
    case ttDaily: setCurrentIndex(1); return true;
    case ttWeekly: setCurrentIndex(2); return true;
    case ttMonthlyDate:
    case ttMonthlyDow: setCurrentIndex(3); return true;
    default: return false;
    }
}

TTriggerType TTriggerPanels::MonthlyType() const { return rbThe->isChecked() ? ttMonthlyDow : ttMonthlyDate; }

// A weekly trigger needs at least one day and a monthly one at least one month. The other types
// have nothing that can be left empty here.
bool TTriggerPanels::Complete(TTriggerType type) const {
    if (type == ttWeekly)
        return SumChecked(WeekDays) != 0;
    if (type == ttMonthlyDate || type == ttMonthlyDow)
        return SumChecked(Months) != 0;
    return true;
}

namespace {

// The type-specific part of the trigger as its type reads it.
TTriggerDetails TypeDetails(const TTaskTrigger& t) {
    switch (t.TriggerType) {
    case ttDaily: return t.GetDailyTrigger();
    case ttWeekly: return t.GetWeeklyTrigger();
    case ttMonthlyDate: return t.GetMonthlyTrigger();
    case ttMonthlyDow: return t.GetMonthlyDOWTrigger();
    // A one-time trigger has no details beyond its start, so it gets an empty set, as do the event
    // types.
    default: return TTriggerDetails();
    }
}

}  // namespace

void TTriggerPanels::Load(const TTaskTrigger& t) {
    const TTriggerDetails d = TypeDetails(t);
    const QDateTime start = t.GetStartVistaDateTime();
    switch (t.TriggerType) {
    case ttOnce:
        OnceTime->setTime(start.time());
        OnceDate->setDate(start.date());
        break;
    case ttDaily:
        DailyTime->setTime(start.time());
        DailyDate->setDate(start.date());
        // Cleared first because the branch for several days does not touch it, and a tick from an
        // earlier trigger would otherwise remain.
        chkRepeatTask->setChecked(false);
        // An interval of 0 or 1 counts as every day; from 2 upwards it is shown as "Every" n days.
        if (d.DaysInterval > 1) {
            rbEvery->setChecked(true);
            DayCount->setValue(d.DaysInterval);
        } else {
            rbEveryDay->setChecked(true);
            chkRepeatTask->setChecked(t.Interval > 0);
            // The interval is in minutes, and whole hours are shown as hours: 120 becomes 2 hours,
            // while 45 stays 45 minutes. A repeat saved as 60 minutes comes back as 1 hour.
            if (t.Interval > 0 && t.Interval % 60 == 0) {
                RepeatUnit->setCurrentIndex(1);
                RepeatCount->setValue(t.Interval / 60);
            } else if (t.Interval > 0) {
                RepeatUnit->setCurrentIndex(0);
                RepeatCount->setValue(t.Interval);
            }
        }
        // The toggled signals fire only when a button changes, so the enabled states are set
        // directly for the case where it was already checked.
        rbEveryDayClick();
        break;
    case ttWeekly:
        WeeklyTime->setTime(start.time());
        CheckByMask(WeekDays, d.rgfDaysOfTheWeek);
        // The control counts from 1, so an interval of 0 is shown as every week.
        WeekCount->setValue(qMax(1, d.WeeksInterval));
        break;
    case ttMonthlyDate:
    case ttMonthlyDow:
        MonthlyTime->setTime(start.time());
        CheckByMask(Months, d.rgfMonths);
        (t.TriggerType == ttMonthlyDate ? rbDay : rbThe)->setChecked(true);
        if (FStyle == TStyle::Properties) {
            // The kind of a monthly trigger is not changed here.
            rbDay->setEnabled(t.TriggerType == ttMonthlyDate);
            rbThe->setEnabled(t.TriggerType == ttMonthlyDow);
        }
        if (t.TriggerType == ttMonthlyDate) {
            // Day n is bit n - 1: a mask of 16385, bits 0 and 14, ticks days 1 and 15.
            if (MonthDays)
                for (int n = 1; n <= 31; ++n)
                    MonthDays->item(n - 1)->setCheckState(d.rgfDays & (1u << (n - 1)) ? Qt::Checked : Qt::Unchecked);
            // The single picker can show only one day, so it takes the lowest bit set: 16385 shows
            // day 1. With no bit set it keeps its value.
            if (MonthDay)
                for (int n = 1; n <= 31; ++n)
                    if (d.rgfDays & (1u << (n - 1))) {
                        MonthDay->setValue(n);
                        break;
                    }
        } else {
            // The stored week counts from 1, the rows from 0: 5 selects "Last", and 0 gives -1, no
            // selection.
            WhichWeek->setCurrentIndex(d.wWhichWeek - 1);
            if (MonthWeekDays)
                for (int k = 0; k < 7; ++k)
                    MonthWeekDays->item(k)->setCheckState(d.rgfDaysOfTheWeek & (1 << k) ? Qt::Checked : Qt::Unchecked);
            // As with the day, only the first weekday in the mask can be shown, counted from
            // Sunday.
            if (WeekDay)
                for (int k = 0; k < 7; ++k)
                    if (d.rgfDaysOfTheWeek & (1 << k)) {
                        WeekDay->setCurrentIndex(k);
                        break;
                    }
        }
        // Called directly for the same reason as in the daily case: no signal comes if the radio
        // button was already checked.
        ChangeMonthlyClick();
        break;
    default: break;
    }
    ShowFor(t.TriggerType);
}

void TTriggerPanels::Save(TTaskTrigger& t) const {
    // Starts empty and replaces the trigger's details as a whole at the end, so no bits of an
    // earlier setting survive.
    TTriggerDetails d;
    switch (t.TriggerType) {
    case ttOnce:
        t.StartTime = OnceTime->time();
        t.BeginDate = OnceDate->date();
        break;
    case ttDaily:
        t.StartTime = DailyTime->time();
        t.BeginDate = DailyDate->date();
        if (rbEvery->isChecked()) {
            d.DaysInterval = DayCount->value();
        } else {
            d.DaysInterval = 1;
            if (chkRepeatTask->isChecked()) {
                // Hours are turned into minutes, the unit Load expects: 3 hours give 180.
                t.Interval = RepeatUnit->currentIndex() == 1 ? RepeatCount->value() * 60 : RepeatCount->value();
                // The Wizard style sets the duration each time; the Properties style keeps one
                // that the trigger already has and fills it in only when it is 0.
                if (FStyle == TStyle::Wizard || t.Duration == 0)
                    t.Duration = 1440;
            } else {
                // Without a repeat the interval is a whole day, 24 times 60 minutes.
                t.Interval = 1440;
                t.Duration = 1440;
            }
        }
        break;
    case ttWeekly:
        t.StartTime = WeeklyTime->time();
        // This form has no date field, so the trigger begins today.
        t.BeginDate = QDate::currentDate();
        d.WeeksInterval = WeekCount->value();
        d.rgfDaysOfTheWeek = SumChecked(WeekDays);
        break;
    case ttMonthlyDate:
        t.StartTime = MonthlyTime->time();
        t.BeginDate = QDate::currentDate();
        d.rgfMonths = SumChecked(Months);
        // Day 31 becomes bit 30. In the other style the ticked rows are joined into the same mask,
        // so a trigger can hold several days.
        if (MonthDay)
            d.rgfDays = 1u << (MonthDay->value() - 1);
        if (MonthDays)
            for (int n = 1; n <= 31; ++n)
                if (MonthDays->item(n - 1)->checkState() == Qt::Checked)
                    d.rgfDays |= 1u << (n - 1);
        break;
    case ttMonthlyDow:
        t.StartTime = MonthlyTime->time();
        d.rgfMonths = SumChecked(Months);
        // Turns the row back into a week counted from 1: "First" gives 1 and "Last" gives 5.
        d.wWhichWeek = WhichWeek->currentIndex() + 1;
        // The index is -1 while no weekday is chosen, and shifting by a negative number is
        // undefined, so the test must come first. Friday, row 5, gives 32.
        if (WeekDay && WeekDay->currentIndex() >= 0)
            d.rgfDaysOfTheWeek = 1 << WeekDay->currentIndex();
        if (MonthWeekDays)
            for (int k = 0; k < 7; ++k)
                if (MonthWeekDays->item(k)->checkState() == Qt::Checked)
                    d.rgfDaysOfTheWeek |= 1 << k;
        break;
    // Returns before the assignment below, so the details of an event trigger stay untouched.
    default: return;
    }
    t.Details = d;
}
