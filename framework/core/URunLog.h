#pragma once

#include <QString>

// Writes the message to the program's log and to the run's own log (the
// command line's log file), so that a user of either reads it.
void LogToRun(int level, const QString& message);
