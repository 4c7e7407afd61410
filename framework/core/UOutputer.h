#pragma once
#include <QString>

#include "common/src/base/UObject.h"

// The sink of a run's messages. Output appends a time-stamped line (no level
// prefix) to the log file when one is set.
class TOutputer : public TObject {
    QUORLANE_CLASS(TOutputer)
public:
    TOutputer() = default;

    virtual void BindStatusEvents() = 0;
    virtual void BeginItem() {}
    // A log file that cannot be written never fails the run: the first failure
    // is reported once on stderr and in the debug log, later lines are tried again.
    virtual void Output(const QString& text);

    void SetLogFile(const QString& fileName) { FLogFile = fileName; }
    const QString& LogFile() const { return FLogFile; }

private:
    QString FLogFile;
    bool FReportedFailure = false;
};
