#pragma once
#include <QString>

#include "framework/core/ULogger.h"

// The program-wide registry of named loggers (names compared without case).
// The logger "Global" always carries the in-memory debug log.
class TLog {
public:
    static TLogger* GetLogger(const QString& name);
    static TLogger* Global();
};

// A step of the work, in the debug log of the logger "Global".
inline void LogStep(const QString& text) { TLog::Global()->Debug(text); }
