#pragma once
#include <QString>
#include <functional>

// The line count of a text file and whether it is an estimate.
struct TCountLineResult {
    qint64 Count = 0;
    bool Estimated = false;
};

// Remembers the line count of each file until the file's last-write time
// changes, so the readers and options that open one file count it once.
class TFileLineCountCache {
public:
    static TCountLineResult GetLineCount(const QString& fileName);
    static void Clear();
    // The counter used for files not in the cache; an empty function restores
    // the built-in one (UTF-16 by its byte-order mark, else line feeds, with an
    // estimate past 256 MiB).
    static void SetCounter(std::function<TCountLineResult(const QString&)> counter);
    static TCountLineResult CountFileLines(const QString& fileName);
};
