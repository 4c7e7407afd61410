/*
 * Runs a script through the owned script object, whose error callback marks the run as failed and
 * throws the message on as an exception; the connection is handed over anew on each run.
 */
#include "sql/UUniSqlExecutor.h"

#include "common/src/base/UException.h"
#include "framework/core/ULog.h"
#include "sql/UDBConnection.h"
#include "sql/UDBScript.h"

TUniSqlExecutor::TUniSqlExecutor() : FScript(std::make_unique<TDBScript>()) {
    FScript->OnError = [this](const QString& message) { OnScriptError(message); };
}

// Defined here, where TDBScript is a complete type, because the header only declares it and the
// unique_ptr has to delete it.
TUniSqlExecutor::~TUniSqlExecutor() = default;

bool TUniSqlExecutor::ExecuteScript(const QString& text) {
    TLog::Global()->Debug(QStringLiteral("execute script of %1 characters").arg(text.size()));
    FSuccess = true;
    FScript->SetConnection(FConnection);
    FScript->SQL = text;
    FScript->Execute();
    if (FConnection)
        ReconnectIfDbf(*FConnection);
    return FSuccess;
}

void TUniSqlExecutor::OnScriptError(const QString& message) {
    FSuccess = false;
    throw Exception(message);
}
