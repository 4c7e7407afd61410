/*
 * Keeps the counters and times of a conversion and calls the bound callbacks as it advances. Start
 * does its resets before OnStart fires, and Finish takes the end time before OnEnd, so handlers
 * see current values; an unbound event is skipped.
 */
#include "framework/core/UConvertStatus.h"

#include <QElapsedTimer>

namespace {
std::function<quint32()>& TickClock() {
    static std::function<quint32()> clock;
    return clock;
}

void Fire(const TStatusEvent& event, TConvertStatus* status) {
    if (event)
        event(status);
}
}  // namespace

quint32 TickCount() {
    if (const auto& clock = TickClock())
        return clock();
    static QElapsedTimer timer = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return quint32(quint64(timer.elapsed()));
}

void SetTickClock(std::function<quint32()> clock) { TickClock() = std::move(clock); }

void TConvertStatus::Start() {
    Converted = 0;
    Errors = 0;
    SourceFaults = 0;
    FirstSourceFault.clear();
    LimitText.clear();
    ErrorText.clear();
    StepText.clear();
    StepDone = 0;
    StartTick = TickCount();
    Fire(OnStart, this);
}

void TConvertStatus::Finish() {
    EndTick = TickCount();
    Fire(OnEnd, this);
}

void TConvertStatus::FireError() { Fire(OnError, this); }
void TConvertStatus::FireErrorLimit() { Fire(OnErrorLimit, this); }
void TConvertStatus::FireProgress() { Fire(OnProgress, this); }

void TConvertStatus::FireStepProgress(const QString& step, double done) {
    StepText = step;
    StepDone = done;
    Fire(OnStepProgress, this);
}

// After errors the gap between the total and the converted records is left to show.
void TConvertStatus::FixTotal() {
    if (TotalRows != Converted && Errors == 0)
        TotalRows = Converted;
}

// Unsigned subtraction stays right across one wrap of the clock: a start at 4294967290 and a
// present tick of 10 give 16 ms.
double TConvertStatus::ElapsedMs() const { return double(quint32(TickCount() - StartTick)); }
