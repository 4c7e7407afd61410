#pragma once
#include <QString>
#include <memory>

class TRdfFileStruct;

// The loaded RDF files of this run, so the preview, the source sample and the
// conversion share one load. A file is held while its last-write time (to the
// millisecond) and size are unchanged; up to 21 files, the one stored first
// goes first. Holders keep what they were given even after an eviction.
class TRdfFileStructCache {
public:
    static constexpr int MaxFiles = 21;

    // The loaded structure of the file's current version; a failed load stores
    // nothing (and drops the stale entry of the file).
    static std::shared_ptr<TRdfFileStruct> GetFileStruct(const QString& fileName);
    static void EvictOldest();
    static void Clear();
    static int Count();
};
