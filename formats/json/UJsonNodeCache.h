#pragma once
#include <QString>
#include <memory>

class TJsonObjectReader;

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
    static int Count();
    static void Clear();
};
