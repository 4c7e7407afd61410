/*
 * Keeps parsed XML documents in one list for the process and parses a file again only when its
 * stamp no longer matches. GetDocument returns, reloads or loads a document, while Find only looks
 * and Put takes one parsed elsewhere. New entries go in through Store, at the back, so the front
 * is the oldest to evict.
 */
#include "formats/xml/UXmlDocCache.h"

#include <QFileInfo>
#include <list>

#include "common/src/base/UException.h"
#include "common/src/xml/UXmlDocument.h"

namespace {

struct TEntry {
    QString Path;
    TFileStamp Stamp;
    std::shared_ptr<TXmlDocument> Document;
};

struct TCache {
    std::list<TEntry> Entries;  // in the order of first load
    int Loads = 0;
};

TCache& Cache() {
    static TCache cache;
    return cache;
}

QString AbsolutePath(const QString& fileName) { return QFileInfo(fileName).absoluteFilePath(); }

// The document of the file and the stamp of the read that parsed it.
std::shared_ptr<TXmlDocument> Load(const QString& fileName, TFileStamp& stamp) {
    // Taken before the read: a file that changes during the parse then differs from its stamp and
    // is loaded again at the next lookup.
    stamp = TFileStamp::Of(fileName);
    auto doc = TXmlDocCache::NewDocument();
    doc->OnRead = [&stamp](const char* data, int64_t size) { stamp.AddRead(data, size); };
    try {
        doc->LoadFromFile(fileName);
    } catch (const Exception& e) {
        throw Exception(QStringLiteral("File \"") + fileName + QStringLiteral("\": ") + e.Message());
    } catch (const std::bad_alloc&) {
        throw Exception(QStringLiteral("File \"") + fileName + QStringLiteral("\": out of memory"));
    }
    // The callback refers to the caller's stamp, which may be moved from or gone while the
    // document lives on in the cache.
    doc->OnRead = nullptr;
    // Reached only after a successful parse, so failed loads are not counted.
    ++Cache().Loads;
    return doc;
}

void Store(const QString& path, TFileStamp stamp, std::shared_ptr<TXmlDocument> doc) {
    auto& entries = Cache().Entries;
    // The old entry of the path goes first, so replacing one of 21 documents leaves 20 and evicts
    // nothing.
    for (auto it = entries.begin(); it != entries.end(); ++it)
        if (it->Path == path) {
            entries.erase(it);
            break;
        }
    while (int(entries.size()) >= TXmlDocCache::MaxDocuments)
        TXmlDocCache::EvictOldest();
    entries.push_back({path, std::move(stamp), std::move(doc)});
}

}  // namespace

std::shared_ptr<TXmlDocument> TXmlDocCache::NewDocument() {
    auto doc = std::make_shared<TXmlDocument>(nullptr, false, false);
    doc->SupplyDefaultAttributes = true;
    return doc;
}

std::shared_ptr<TXmlDocument> TXmlDocCache::GetDocument(const QString& fileName) {
    const QString path = AbsolutePath(fileName);
    auto& entries = Cache().Entries;
    for (auto it = entries.begin(); it != entries.end(); ++it) {
        if (it->Path != path)
            continue;
        if (it->Stamp.Unchanged(fileName))
            return it->Document;
        try {
            // Reloading in place keeps the entry's position, so a refreshed document is no younger
            // for eviction.
            it->Document = Load(fileName, it->Stamp);
        } catch (...) {
            // Load has already overwritten the stamp. If the entry stayed, the old document would
            // pass as fresh for the new file.
            entries.erase(it);
            throw;
        }
        return it->Document;
    }
    TFileStamp stamp;
    auto doc = Load(fileName, stamp);
    Store(path, std::move(stamp), doc);
    return doc;
}

// A stale entry gives null but stays in the list for GetDocument to reload.
std::shared_ptr<TXmlDocument> TXmlDocCache::Find(const QString& fileName) {
    const QString path = AbsolutePath(fileName);
    for (TEntry& e : Cache().Entries)
        if (e.Path == path)
            return e.Stamp.Unchanged(fileName) ? e.Document : nullptr;
    return nullptr;
}

void TXmlDocCache::Put(const QString& fileName, std::shared_ptr<TXmlDocument> document, TFileStamp stamp) {
    ++Cache().Loads;
    Store(AbsolutePath(fileName), std::move(stamp), std::move(document));
}

void TXmlDocCache::EvictOldest() {
    if (!Cache().Entries.empty())
        Cache().Entries.pop_front();
}

void TXmlDocCache::Clear() { Cache().Entries.clear(); }
int TXmlDocCache::Count() { return int(Cache().Entries.size()); }
int TXmlDocCache::LoadCount() { return Cache().Loads; }
