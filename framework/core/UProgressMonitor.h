#pragma once
#include <QString>

#include "common/src/base/UObject.h"

// The program-wide cap of the progress step (set by the application at start-up).
extern int ProgressStepCap;

// Draws the progress of counted work; redraws only at multiples of Step.
class TProgressMonitor : public TObject {
    QUORLANE_CLASS(TProgressMonitor)
public:
    TProgressMonitor() = default;

    virtual void SetTotal(int count) = 0;
    virtual void Progress(int count) = 0;
    virtual void Finish(int count) = 0;
    virtual void Reset() = 0;
    virtual void SetNotifyText(const QString& text) = 0;
    virtual void SetMessageText(const QString& text) = 0;

    void SetStep(int step) { Step = step == 0 ? 1 : step; }
    void SetEstimated(bool estimated) { Estimated = estimated; }
    // The count with the unit, whatever the count: "1 records", "2 records".
    QString UnitCount(qint64 count) const;
    // The share done as a whole percent, rounded; the bar and the label show this one.
    static int PercentOf(qint64 count, qint64 total);

    double StartTick = 0;  // set by the owner when the measured work begins
    int Step = 1;
    QString UnitName;
    bool Estimated = false;
};

// The redraw step for a total: 1 below 100, 10 below 1000, 100 below 10000,
// else a hundredth of the total rounded up; never above ProgressStepCap. An
// unknown total (-1) gives 1.
int ProgressStepForTotal(int total);
void SetProgressStep(TProgressMonitor& monitor, int total);
