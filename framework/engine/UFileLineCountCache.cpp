#include "framework/engine/UFileLineCountCache.h"

#include <QFile>
#include <QHash>
#include <chrono>
#include <filesystem>

namespace {
// What tells one version of a file from the next: a rewrite within the
// resolution of the clock that stamps it keeps the time, so the size counts too.
struct TFileStamp {
    qint64 Size = -1;
    qint64 ModifiedNs = 0;
    bool operator==(const TFileStamp&) const = default;
};

TFileStamp StampOf(const QString& fileName) {
    std::error_code ec;
    const std::filesystem::path path(QFile::encodeName(fileName).toStdString());
    TFileStamp stamp;
    const auto size = std::filesystem::file_size(path, ec);
    if (ec)
        return stamp;
    const auto time = std::filesystem::last_write_time(path, ec);
    if (ec)
        return stamp;
    stamp.Size = qint64(size);
    stamp.ModifiedNs = qint64(std::chrono::duration_cast<std::chrono::nanoseconds>(time.time_since_epoch()).count());
    return stamp;
}

struct TCacheEntry {
    qint64 Count = 0;
    bool Estimated = false;
    TFileStamp Stamp;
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
    const TFileStamp stamp = StampOf(fileName);
    auto it = Cache().constFind(fileName);
    if (it != Cache().constEnd() && it->Stamp == stamp && stamp.Size >= 0)
        return MakeResult(*it);
    const std::unique_ptr<TCountLineResult> counted =
        Counter() ? Counter()(fileName) : TTxtFileLineCounter::CountLines(fileName);
    const TCacheEntry entry{counted->Count, counted->Estimated, stamp};
    Cache().insert(fileName, entry);
    return MakeResult(entry);
}

std::unique_ptr<TCountLineResult> TFileLineCountCache::GetQuickLineCount(const QString& fileName, qint64 scanLimit) {
    const TFileStamp stamp = StampOf(fileName);
    auto it = Cache().constFind(fileName);
    if (it != Cache().constEnd() && it->Stamp == stamp && stamp.Size >= 0)
        return MakeResult(*it);
    TTxtFileLineCounter counter(fileName, scanLimit);
    std::unique_ptr<TCountLineResult> counted = counter.Count();
    if (!counted->Estimated)
        Cache().insert(fileName, TCacheEntry{counted->Count, false, stamp});
    return counted;
}

void TFileLineCountCache::Remember(const QString& fileName, const TCountLineResult& count) {
    Cache().insert(fileName, TCacheEntry{count.Count, count.Estimated, StampOf(fileName)});
}

void TFileLineCountCache::Clear() { Cache().clear(); }

void TFileLineCountCache::SetCounter(TCounter counter) { Counter() = std::move(counter); }
