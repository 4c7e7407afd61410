#pragma once
#include <QString>
#include <QStringList>
#include <functional>

#include "common/src/base/UObject.h"

class TDBConnection;

// A text of SQL statements run one after the other on a connection. The text
// is split at semicolons outside quotes, quoted names, comments and
// PostgreSQL dollar-quoted bodies; a line that holds only "GO" ends a
// statement too. A failing statement calls OnError with the database's
// message; when OnError does not raise, the run stops there with an Exception
// carrying that message. The statements after it never run. On SQLite,
// consecutive data changes run in one transaction, committed before any other
// statement and before a failure is reported; inserts of literals in such a
// run share one prepared statement per shape, their values bound.
class TDBScript : public TObject {
    QUORLANE_CLASS(TDBScript)
public:
    void SetConnection(TDBConnection* connection) { FConnection = connection; }
    TDBConnection* Connection() const { return FConnection; }
    QString SQL;
    std::function<void(const QString& message)> OnError;

    void Execute();
    // The statements of a script, each without its closing semicolon and trimmed.
    static QStringList SplitStatements(const QString& text);
    // The same statements handed over one at a time.
    // A backslash escapes the next character of a quoted literal only where
    // the database reads it so (MySQL, MariaDB); a name in brackets is one
    // where it names (SQLite: up to the first closing bracket).
    static void ForEachStatement(const QString& text, const std::function<void(const QString&)>& each,
                                 bool backslashEscapes = true, bool bracketNames = false);

private:
    TDBConnection* FConnection = nullptr;
};
