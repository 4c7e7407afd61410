#pragma once
#include <QString>

#include "common/src/base/UObject.h"

// Runs a text of SQL statements.
class TSqlExecutor : public TObject {
    QUORLANE_CLASS(TSqlExecutor)
public:
    // True when every statement ran; a failing statement raises.
    virtual bool ExecuteScript(const QString& text) = 0;
};
