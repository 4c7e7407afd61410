/*
 * Keeps a process-wide table of line counts by file name, each entry stamped with the file's
 * version. Both lookups take the current stamp first and use the stored entry only when the two
 * match; otherwise they count again. Callers get a result object of their own, so changing it does
 * not touch the table.
 */
#include "framework/engine/UFileLineCountCache.h"

#include <QFile>
#include <QHash>

#include "framework/core/UFileUtil.h"

namespace {
struct TCacheEntry {
    qint64 Count = 0;
    bool Estimated = false;
    TFileVersion Stamp;
};

QHash<QString, TCacheEntry>& Cache() {
    static QHash<QString, TCacheEntry> cache;
    return cache;
}

TFileLineCountCache::TCounter& Counter() {
    static TFileLineCountCache::TCounter counter;
    return counter;
}

std::unique_ptr<TCountLineResult> MakeResult(const TCacheEntry& entry) {
    auto result = std::make_unique<TCountLineResult>();
    result->Count = entry.Count;
    result->Estimated = entry.Estimated;
    return result;
}
}  // namespace

std::unique_ptr<TCountLineResult> TFileLineCountCache::GetLineCount(const QString& fileName) {
    const TFileVersion stamp = FileVersionOf(fileName);
    auto it = Cache().constFind(fileName);
    // A stamp with a negative size is never a hit, even when it equals the stored one, so such a
    // file is counted on each call.
    if (it != Cache().constEnd() && it->Stamp == stamp && stamp.Size >= 0)
        return MakeResult(*it);
    const std::unique_ptr<TCountLineResult> counted = Counter() ? Counter()(fileName) : CountFileLines(fileName);
    const TCacheEntry entry{counted->Count, counted->Estimated, stamp};
    // The stamp was taken before counting, so a file that changes during the count no longer
    // matches it and is counted again.
    Cache().insert(fileName, entry);
    return MakeResult(entry);
}

std::unique_ptr<TCountLineResult> TFileLineCountCache::GetQuickLineCount(const QString& fileName, qint64 scanLimit) {
    const TFileVersion stamp = FileVersionOf(fileName);
    auto it = Cache().constFind(fileName);
    if (it != Cache().constEnd() && it->Stamp == stamp && stamp.Size >= 0)
        return MakeResult(*it);
    TTxtFileLineCounter counter(fileName, scanLimit);
    std::unique_ptr<TCountLineResult> counted = counter.Count();
    // An estimate stays out of the table, because GetLineCount would hand it out as its own
    // answer.
    if (!counted->Estimated)
        Cache().insert(fileName, TCacheEntry{counted->Count, false, stamp});
    return counted;
}

void TFileLineCountCache::Remember(const QString& fileName, const TCountLineResult& count) {
    Cache().insert(fileName, TCacheEntry{count.Count, count.Estimated, FileVersionOf(fileName)});
}

void TFileLineCountCache::Clear() { Cache().clear(); }

void TFileLineCountCache::SetCounter(TCounter counter) { Counter() = std::move(counter); }
