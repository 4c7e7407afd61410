/*
 * Sends one message to both the global and the "cmdline" logger.
 */
#include "framework/core/URunLog.h"

#include "framework/core/ULog.h"

void LogToRun(int level, const QString& message) {
    TLog::Global()->Log(level, message);
    TLog::GetLogger(QStringLiteral("cmdline"))->Log(level, message);
}
