/*
 * Appends run messages to the log file, if one is set, and keeps an Exception from the append away
 * from the caller.
 */
#include "framework/core/UOutputer.h"

#include <QFile>
#include <cstdio>

#include "common/src/base/UException.h"
#include "framework/core/UFileLogAppender.h"
#include "framework/core/ULog.h"

void TOutputer::Output(const QString& text) {
    if (FLogFile.isEmpty())
        return;
    try {
        AppendLogLine(FLogFile, text);
    } catch (const Exception& e) {
        if (FReportedFailure)
            return;
        // Never cleared again, so a later SetLogFile does not bring a second report.
        FReportedFailure = true;
        ReportLogWriteFailure(FLogFile, e.Message());
        TLog::Global()->Debug(QStringLiteral("Cannot write log file ") + FLogFile + QStringLiteral(": ") + e.Message());
    }
}
