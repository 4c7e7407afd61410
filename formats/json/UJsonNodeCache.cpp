#include "formats/json/UJsonNodeCache.h"

#include <QFile>
#include <QFileInfo>
#include <filesystem>
#include <vector>

#include "formats/json/UJsonObjectReader.h"

namespace {

struct TStamp {
    qint64 Size = -1;
    qint64 ModifiedNs = 0;
    bool operator==(const TStamp&) const = default;
};

struct TEntry {
    QString Key;
    TStamp Stamp;
    std::shared_ptr<TJsonObjectReader> Reader;
};

std::vector<TEntry>& Entries() {
    static std::vector<TEntry> entries;
    return entries;
}

QString KeyOf(const QString& fileName) { return QFileInfo(fileName).absoluteFilePath(); }

TStamp StampOf(const QString& fileName) {
    std::error_code ec;
    const std::filesystem::path path(QFile::encodeName(fileName).toStdString());
    TStamp stamp;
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
    const TStamp stamp = StampOf(fileName);
    auto it = Find(key);
    if (it != Entries().end() && it->Stamp == stamp && stamp.Size >= 0)
        return it->Reader;
    std::shared_ptr<TJsonObjectReader> reader;
    try {
        reader = TJsonObjectReader::CreateForFile(fileName);
    } catch (...) {
        it = Find(key);
        if (it != Entries().end())
            Entries().erase(it);
        throw;
    }
    it = Find(key);
    if (it != Entries().end()) {
        it->Stamp = stamp;
        it->Reader = reader;
        return reader;
    }
    if (int(Entries().size()) >= kCapacity)
        Entries().erase(Entries().begin());
    Entries().push_back(TEntry{key, stamp, reader});
    return reader;
}

bool TJsonNodeCache::IsFresh(const QString& fileName) {
    const auto it = Find(KeyOf(fileName));
    return it != Entries().end() && it->Stamp == StampOf(fileName) && it->Stamp.Size >= 0;
}

int TJsonNodeCache::Count() { return int(Entries().size()); }

void TJsonNodeCache::Clear() { Entries().clear(); }
