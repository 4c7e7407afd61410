#include "tasks/UTaskScheduleText.h"

#include "tasks/UTaskScheduler.h"

QString GetTriggerRepeatText(const TTaskTrigger& trigger) {
    const int interval = trigger.Interval;
    if (trigger.TriggerType != ttDaily || interval == 0)
        return {};
    if (interval % 60 == 0) {
        const int hours = interval / 60;
        return QStringLiteral(" every ") + QString::number(hours) + QStringLiteral(" hour") +
               (hours > 1 ? QStringLiteral("s") : QString());
    }
    return QStringLiteral(" every ") + QString::number(interval) + QStringLiteral(" minute") +
           (interval > 1 ? QStringLiteral("s") : QString());
}

QString GetTaskScheduleText(const TTaskItem& task) {
    QString text = task.TriggerString();
    if (task.Triggers().Count() > 0)
        text += GetTriggerRepeatText(task.Triggers().Item(0));
    return text;
}

void GetTaskTriggerTexts(const TTaskItem& task, QStringList& lines) {
    task.Triggers().GetTriggerStrings(lines);
    for (int i = 0; i < task.Triggers().Count() && i < lines.size(); ++i)
        lines[i] += GetTriggerRepeatText(task.Triggers().Item(i));
}
