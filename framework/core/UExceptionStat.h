#pragma once
#include <QString>
#include <functional>

// The error memory log of a window run: tells whether an error was logged since
// the last exception report.
class TExceptionStat {
public:
    static void Start();  // level error, MaxSize 1024, on the Global logger
    static void Stop();
    static bool HasErrors();
    static void Clear();
    // When HasErrors: the report hook with the message, then Clear.
    static void ReportIfAny(const QString& message);
    // The exception report (set by the desktop layer); none on the command line.
    static void SetReportHook(std::function<void(const QString&)> hook);
};
