#include "formats/xml/UXmlDocCache.h"

#include <QFileInfo>
#include <filesystem>
#include <list>

#include "common/src/base/UException.h"
#include "common/src/xml/UXmlDocument.h"

namespace {

struct TEntry {
    QString Path;
    std::uintmax_t Size = 0;
    std::filesystem::file_time_type Time;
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

std::shared_ptr<TXmlDocument> Load(const QString& fileName) {
    auto doc = std::make_shared<TXmlDocument>(nullptr, false, false);
    try {
        doc->LoadFromFile(fileName);
    } catch (const Exception& e) {
        throw Exception(QStringLiteral("File \"") + fileName + QStringLiteral("\": ") + e.Message());
    } catch (const std::bad_alloc&) {
        throw Exception(QStringLiteral("File \"") + fileName + QStringLiteral("\": out of memory"));
    }
    ++Cache().Loads;
    return doc;
}

}  // namespace

namespace {

struct TFileStamp {
    QString Path;
    std::uintmax_t Size = 0;
    std::filesystem::file_time_type Time;
    bool Known = false;
};

TFileStamp StampOf(const QString& fileName) {
    TFileStamp stamp;
    stamp.Path = QFileInfo(fileName).absoluteFilePath();
    std::error_code ec;
    const std::filesystem::path fsPath(stamp.Path.toStdString());
    stamp.Size = std::filesystem::file_size(fsPath, ec);
    if (!ec)
        stamp.Time = std::filesystem::last_write_time(fsPath, ec);
    stamp.Known = !ec;
    return stamp;
}

void Store(const TFileStamp& stamp, std::shared_ptr<TXmlDocument> doc) {
    auto& entries = Cache().Entries;
    for (auto it = entries.begin(); it != entries.end(); ++it)
        if (it->Path == stamp.Path) {
            entries.erase(it);
            break;
        }
    while (int(entries.size()) >= TXmlDocCache::MaxDocuments)
        TXmlDocCache::EvictOldest();
    entries.push_back({stamp.Path, stamp.Size, stamp.Time, std::move(doc)});
}

}  // namespace

std::shared_ptr<TXmlDocument> TXmlDocCache::GetDocument(const QString& fileName) {
    const TFileStamp stamp = StampOf(fileName);
    auto& entries = Cache().Entries;
    for (auto it = entries.begin(); it != entries.end(); ++it) {
        if (it->Path != stamp.Path)
            continue;
        if (stamp.Known && it->Size == stamp.Size && it->Time == stamp.Time)
            return it->Document;
        try {
            it->Document = Load(fileName);
        } catch (...) {
            entries.erase(it);
            throw;
        }
        it->Size = stamp.Size;
        it->Time = stamp.Time;
        return it->Document;
    }
    auto doc = Load(fileName);
    Store(stamp, doc);
    return doc;
}

std::shared_ptr<TXmlDocument> TXmlDocCache::Find(const QString& fileName) {
    const TFileStamp stamp = StampOf(fileName);
    for (const TEntry& e : Cache().Entries)
        if (e.Path == stamp.Path && stamp.Known && e.Size == stamp.Size && e.Time == stamp.Time)
            return e.Document;
    return nullptr;
}

void TXmlDocCache::Put(const QString& fileName, std::shared_ptr<TXmlDocument> document) {
    ++Cache().Loads;
    Store(StampOf(fileName), std::move(document));
}

void TXmlDocCache::EvictOldest() {
    if (!Cache().Entries.empty())
        Cache().Entries.pop_front();
}

void TXmlDocCache::Clear() { Cache().Entries.clear(); }
int TXmlDocCache::Count() { return int(Cache().Entries.size()); }
int TXmlDocCache::LoadCount() { return Cache().Loads; }
