#pragma once
#include "framework/core/UConvertOutputer.h"

// Writes a run's errors, the error limit and each item's summary to the log file.
class TLogConvertOutputer : public TConvertOutputer {
    QUORLANE_CLASS(TLogConvertOutputer)
public:
    TLogConvertOutputer() = default;

    void OnError() override;
    void OnErrorLimit() override;
    void OnStart() override {}
    // Source and destination descriptions (when both are known), then
    // "<n> records    Elapsed: hh:mm:ss.zzz", with ".  <e> rows can not convert."
    // after it when records failed.
    void OnEnd() override;
    void OnProgress() override {}
};
