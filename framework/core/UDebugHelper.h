#pragma once
#include <QString>

class TMemoryLogAppender;

// The in-memory debug log (every Global line, at most 524288 characters kept)
// and the key list that marks texts already logged in this run.
class TDebugHelper {
public:
    static TMemoryLogAppender* DebugLog();
    static QString GetLog();
    static void ClearLog();  // the debug log and the key list
    static void AddKey(const QString& key);
    static bool HasKey(const QString& key);
};
