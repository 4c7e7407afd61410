#pragma once
#include <QString>
#include <QStringList>

// Runs a program without a shell: the program and its arguments as a list, in the
// given folder (the current one when empty), standard input empty, standard
// output and standard error merged. A run that outlasts the time limit is killed.
namespace Process {

struct TRunResult {
    bool Started = false;
    bool TimedOut = false;
    int ExitCode = -1;  // -1 when it crashed, was killed or did not start
    QString Output;     // UTF-8 when valid, else the ANSI code page
};

TRunResult Run(const QString& program, const QStringList& arguments, const QString& folder, int timeoutMs);

}  // namespace Process
