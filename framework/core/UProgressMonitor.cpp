/*
 * Works out how coarsely progress is redrawn and how a count reads as text or percent.
 */
#include "framework/core/UProgressMonitor.h"

#include <algorithm>

int ProgressStepCap = 10000;

// In the last branch 12345 gives 124; qint64 keeps the added 99 from overflowing.
int ProgressStepForTotal(int total) {
    int step;
    if (total < 100)
        step = 1;
    else if (total < 1000)
        step = 10;
    else if (total < 10000)
        step = 100;
    else
        step = int((qint64(total) + 99) / 100);
    if (ProgressStepCap > 0 && step > ProgressStepCap)
        step = ProgressStepCap;
    return step;
}

void SetProgressStep(TProgressMonitor& monitor, int total) { monitor.SetStep(ProgressStepForTotal(total)); }

QString TProgressMonitor::UnitCount(qint64 count) const { return QString::number(count) + u' ' + UnitName; }

int TProgressMonitor::PercentOf(qint64 count, qint64 total) {
    if (total <= 0)
        return 0;
    // Adding half the divisor rounds: 1 of 8 gives (200 + 8) / 16 = 13.
    return int(std::clamp<qint64>((count * 200 + total) / (total * 2), 0, 100));
}
