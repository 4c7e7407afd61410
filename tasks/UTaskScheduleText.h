#pragma once
#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QStringList>

#include "platform/UTaskStore.h"

class TTaskItem;

// The repetition of a daily trigger: " every 2 hours", " every 90 minutes";
// empty for other triggers and without repetition.
QString GetTriggerRepeatText(const TTaskTrigger& trigger);
// One line that describes the task's schedule.
QString GetTaskScheduleText(const TTaskItem& task);
// One line per trigger.
void GetTaskTriggerTexts(const TTaskItem& task, QStringList& lines);

// A run time as the task list shows it: the user's short date, a blank and
// the long time (left out at midnight); "Never" for none.
QString RunTimeText(const QDateTime& time, const QLocale& locale = QLocale::system());
// As the task's properties show it: the long time, ", " and the long date.
QString LongRunTimeText(const QDateTime& time, const QLocale& locale = QLocale::system());
