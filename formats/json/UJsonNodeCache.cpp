/*
 * Shares one object reader among the callers that ask for the same file, for as long as the file's
 * stamp stays the same. GetReader looks the absolute path up in a single process-wide list,
 * returns the stored reader when its stamp still matches, and otherwise builds a new one and hands
 * it to Put. Put replaces the entry in place or appends it, making room first at the front of the
 * list.
 */
#include "formats/json/UJsonNodeCache.h"

#include <QFile>
#include <QFileInfo>
#include <vector>

#include "formats/json/UJsonObjectReader.h"
#include "framework/core/UFileUtil.h"

namespace {

struct TEntry {
    QString Key;
    TFileVersion Stamp;
    std::shared_ptr<TJsonObjectReader> Reader;
};

std::vector<TEntry>& Entries() {
    static std::vector<TEntry> entries;
    return entries;
}

QString KeyOf(const QString& fileName) { return QFileInfo(fileName).absoluteFilePath(); }

std::vector<TEntry>::iterator Find(const QString& key) {
    auto& entries = Entries();
    for (auto it = entries.begin(); it != entries.end(); ++it)
        if (it->Key == key)
            return it;
    return entries.end();
}

}  // namespace

std::shared_ptr<TJsonObjectReader> TJsonNodeCache::GetReader(const QString& fileName) {
    const QString key = KeyOf(fileName);
    // Taken before the file is read: a change made during the load then leaves a stamp that no
    // longer matches, and the next call reads the file again.
    const TFileVersion stamp = FileVersionOf(fileName);
    auto it = Find(key);
    if (it != Entries().end() && IsFresh(fileName))
        return it->Reader;
    std::shared_ptr<TJsonObjectReader> reader;
    try {
        reader = TJsonObjectReader::CreateForFile(fileName);
    } catch (...) {
        // Looked up again, because an iterator kept across the load would dangle if the list had
        // changed meanwhile.
        it = Find(key);
        if (it != Entries().end())
            Entries().erase(it);
        throw;
    }
    Put(fileName, reader, stamp);
    return reader;
}

void TJsonNodeCache::Put(const QString& fileName, std::shared_ptr<TJsonObjectReader> reader,
                         const TFileVersion& stamp) {
    const QString key = KeyOf(fileName);
    const auto it = Find(key);
    if (it != Entries().end()) {
        // A stale entry keeps its place.
        it->Stamp = stamp;
        it->Reader = std::move(reader);
        return;
    }
    if (int(Entries().size()) >= kCapacity)
        EvictOldest();
    Entries().push_back(TEntry{key, stamp, std::move(reader)});
}

void TJsonNodeCache::EvictOldest() {
    // A hit or a replacement never moves an entry, so the front is the one inserted first, not the
    // one least recently used.
    if (!Entries().empty())
        Entries().erase(Entries().begin());
}

bool TJsonNodeCache::IsFresh(const QString& fileName) {
    const auto it = Find(KeyOf(fileName));
    // A stamp with a negative size is never fresh, even when it equals the current one, so such a
    // file is read again on each call.
    return it != Entries().end() && it->Stamp == FileVersionOf(fileName) && it->Stamp.Size >= 0;
}

int TJsonNodeCache::Count() { return int(Entries().size()); }

void TJsonNodeCache::Clear() { Entries().clear(); }
