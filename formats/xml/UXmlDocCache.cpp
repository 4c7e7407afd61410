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

std::shared_ptr<TXmlDocument> TXmlDocCache::GetDocument(const QString& fileName) {
    const QString path = QFileInfo(fileName).absoluteFilePath();
    std::error_code ec;
    const std::filesystem::path fsPath(path.toStdString());
    const std::uintmax_t size = std::filesystem::file_size(fsPath, ec);
    const auto time = ec ? std::filesystem::file_time_type() : std::filesystem::last_write_time(fsPath, ec);
    auto& entries = Cache().Entries;
    for (auto it = entries.begin(); it != entries.end(); ++it) {
        if (it->Path != path)
            continue;
        if (!ec && it->Size == size && it->Time == time)
            return it->Document;
        try {
            it->Document = Load(fileName);
        } catch (...) {
            entries.erase(it);
            throw;
        }
        it->Size = size;
        it->Time = time;
        return it->Document;
    }
    auto doc = Load(fileName);
    while (int(entries.size()) >= MaxDocuments)
        entries.pop_front();
    entries.push_back({path, size, time, doc});
    return doc;
}

void TXmlDocCache::Clear() { Cache().Entries.clear(); }
int TXmlDocCache::Count() { return int(Cache().Entries.size()); }
int TXmlDocCache::LoadCount() { return Cache().Loads; }
