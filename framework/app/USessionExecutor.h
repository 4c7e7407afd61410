/*
 * Base of a session runner: it holds the session and the outputer as plain pointers and leaves
 * Execute and Stop to subclasses.
 */
#pragma once
#include "common/src/base/UObject.h"

class TTaskSession;
class TOutputer;

// Runs a whole session and reports it through an outputer.
class TSessionExecutor : public TObject {
    QUORLANE_CLASS(TSessionExecutor)
public:
    virtual void SetSession(TTaskSession* session) { FSession = session; }
    virtual bool Execute() = 0;
    virtual void Stop() = 0;
    void SetOutputer(TOutputer* outputer) { FOutputer = outputer; }

    TTaskSession* Session() const { return FSession; }
    TOutputer* Outputer() const { return FOutputer; }

protected:
    // Not deleted here; null until SetSession is called.
    TTaskSession* FSession = nullptr;
    TOutputer* FOutputer = nullptr;
};
