#pragma once
#include "framework/core/UProgressMonitor.h"

// A silent monitor: the progress of work that has no display (a download run
// from the command line).
class TMockProgressMonitor : public TProgressMonitor {
    QUORLANE_CLASS(TMockProgressMonitor)
public:
    TMockProgressMonitor() = default;
    void SetTotal(int) override {}
    void Progress(int) override {}
    void Finish(int) override {}
    void Reset() override {}
    void SetNotifyText(const QString&) override {}
    void SetMessageText(const QString&) override {}
};
