#pragma once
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
