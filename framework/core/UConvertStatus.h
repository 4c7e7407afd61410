#pragma once
#include <QString>
#include <functional>

#include "common/src/base/UObject.h"

// Milliseconds of a steady clock, wrapping at 2^32 like the system tick count.
quint32 TickCount();
// Tests replace the clock; an empty function restores the real one.
void SetTickClock(std::function<quint32()> clock);

class TConvertStatus;
using TStatusEvent = std::function<void(TConvertStatus*)>;

// Counts, times and texts of the item being converted, with the events that an
// outputer binds. One object per converter, reset by Start for every item.
class TConvertStatus : public TObject {
    QUORLANE_CLASS(TConvertStatus)
public:
    TConvertStatus() = default;

    TStatusEvent OnStart, OnEnd, OnError, OnErrorLimit, OnProgress;
    // A long step after the records (saving a workbook): its name and the share done, 0 to 1.
    TStatusEvent OnStepProgress;
    QString StepText;
    double StepDone = 0;

    bool TotalEstimated = false;
    int TotalRows = -1;  // -1 while unknown
    int Converted = 0;
    int Errors = 0;
    // Faults of the source that the reader tolerated (a parse that stopped
    // early, bytes it could not decode): no record went to the bad-row file
    // for them, but the item is only partly converted.
    int SourceFaults = 0;
    QString FirstSourceFault;
    quint32 StartTick = 0;
    quint32 EndTick = 0;
    QString LimitText;
    QString ErrorText;
    QString SourceDesc;
    QString DestDesc;

    // Counts and texts cleared, StartTick taken, then OnStart.
    void Start();
    // EndTick taken, then OnEnd.
    void Finish();
    void FireError();
    void FireErrorLimit();
    void FireProgress();
    void FireStepProgress(const QString& step, double done);
    // An error-free run that delivered another number of records than announced
    // takes the number it delivered as its total.
    void FixTotal();
    double ElapsedMs() const;
};
