/*
 * Keeps loaded RDF structures in one static list, in the order they were stored. A request is
 * matched by absolute path and by a version text made of write time and size; a miss loads the
 * file and appends it. A hit does not move its entry, so eviction from the front goes by load
 * order and not by last use.
 */
#include "formats/rdf/URdfFileStructCache.h"

#include <QFileInfo>
#include <QList>

#include "formats/rdf/URdfFileStruct.h"

namespace {

struct TEntry {
    QString Key;
    QString Version;
    std::shared_ptr<TRdfFileStruct> Struct;
};

QList<TEntry>& Entries() {
    static QList<TEntry> entries;
    return entries;
}

QString VersionOf(const QFileInfo& info) {
    return QString::number(info.lastModified().toMSecsSinceEpoch()) + QLatin1Char('/') + QString::number(info.size());
}

std::shared_ptr<TRdfFileStruct> LoadStruct(const QString& fileName) {
    auto fileStruct = std::make_shared<TRdfFileStruct>();
    fileStruct->Load(fileName);
    return fileStruct;
}

}  // namespace

std::shared_ptr<TRdfFileStruct> TRdfFileStructCache::GetFileStruct(const QString& fileName) {
    const QFileInfo info(fileName);
    const QString key = info.absoluteFilePath();
    const QString version = VersionOf(info);
    QList<TEntry>& entries = Entries();
    for (int i = 0; i < entries.size(); ++i) {
        if (entries[i].Key != key)
            continue;
        if (entries[i].Version == version)
            return entries[i].Struct;
        // The path has at most one entry, so the search can end after this removal.
        entries.removeAt(i);
        break;
    }
    // Loading comes before eviction, so a load that throws costs no other file its place.
    auto fileStruct = LoadStruct(fileName);
    while (entries.size() >= MaxFiles)
        EvictOldest();
    entries.append({key, version, fileStruct});
    return fileStruct;
}

void TRdfFileStructCache::EvictOldest() {
    if (!Entries().isEmpty())
        Entries().removeFirst();
}

void TRdfFileStructCache::Clear() { Entries().clear(); }

int TRdfFileStructCache::Count() { return int(Entries().size()); }
