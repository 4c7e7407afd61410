#pragma once
#include <memory>

#include "sql/USqlExecutor.h"

class TDBConnection;
class TDBScript;

// Runs scripts on a connection that it does not own. A failing statement ends
// the run with an Exception carrying the database's message; the statements
// after it are not run. The script text is never logged, only its size.
class TUniSqlExecutor : public TSqlExecutor {
    QUORLANE_CLASS(TUniSqlExecutor)
public:
    TUniSqlExecutor();
    ~TUniSqlExecutor() override;

    void SetConnection(TDBConnection* connection) { FConnection = connection; }
    TDBConnection* Connection() const { return FConnection; }
    bool ExecuteScript(const QString& text) override;

private:
    void OnScriptError(const QString& message);

    std::unique_ptr<TDBScript> FScript;
    TDBConnection* FConnection = nullptr;
    bool FSuccess = false;
};
