#pragma once
#include <QString>
#include <functional>
#include <memory>

#include "framework/core/UTxtFileLineCounter.h"

// Remembers the line count of each file until the file's size or last-write time
// changes, so the readers and options that open one file count it once.
class TFileLineCountCache {
public:
    using TCounter = std::function<std::unique_ptr<TCountLineResult>(const QString&)>;

    // A new result, owned by the caller.
    static std::unique_ptr<TCountLineResult> GetLineCount(const QString& fileName);
    // The cached count when there is one; else the lines of an 8-bit file are
    // counted over its first scanLimit bytes only, extrapolated beyond. A count
    // of the whole file is kept in the cache.
    static std::unique_ptr<TCountLineResult> GetQuickLineCount(const QString& fileName, qint64 scanLimit);
    // Keeps a count taken by the caller from the file's current contents.
    static void Remember(const QString& fileName, const TCountLineResult& count);
    static void Clear();
    // The counter for files not in the cache (tests count the calls); an empty
    // function restores the line counter.
    static void SetCounter(TCounter counter);
};
