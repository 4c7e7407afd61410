#pragma once
#include <QString>
#include <memory>

class TJsonObjectReader;
struct TFileVersion;

// Keeps the object readers of up to 50 JSON files so that the readers opened
// on one file (page, sample, conversion) share one parse. An entry is keyed by
// the file's absolute path as written (case matters) and is fresh while the
// file's size and modification time (to the nanosecond) are unchanged. Readers
// are shared: evicting or replacing an entry never frees a reader that someone
// still holds. A reload that fails drops the entry.
class TJsonNodeCache {
public:
    static constexpr int kCapacity = 50;

    // The cached reader when fresh, else a new one (TJsonObjectReader::CreateForFile).
    static std::shared_ptr<TJsonObjectReader> GetReader(const QString& fileName);
    static bool IsFresh(const QString& fileName);
    // Keeps the reader of the file, read when the file had the stamp: in place
    // of a stale entry, else appended (evicting the oldest entry when the
    // cache is full).
    static void Put(const QString& fileName, std::shared_ptr<TJsonObjectReader> reader, const TFileVersion& stamp);
    // Drops the entry stored first.
    static void EvictOldest();
    static int Count();
    static void Clear();
};
