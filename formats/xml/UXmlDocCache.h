#pragma once
#include <QString>
#include <memory>

#include "platform/UFileStamp.h"

class TXmlDocument;

// The parsed documents of XML files, shared by the page, the source sample and
// the conversion, so a file is parsed once while it is unchanged. Keyed by the
// absolute path; an entry is fresh while the file is the one read (TFileStamp:
// device and inode, size, modification and change times, and for a file
// changed just before its read the bytes read). Holds at most 21 documents and
// evicts the one loaded first; readers share ownership, so an eviction never
// frees a document that is still read. A reload that fails drops the entry.
class TXmlDocCache {
public:
    static constexpr int MaxDocuments = 21;

    // Raises "File "<name>": <reason>" when the file cannot be read or parsed.
    static std::shared_ptr<TXmlDocument> GetDocument(const QString& fileName);
    // The fresh document of the file, or null, without parsing.
    static std::shared_ptr<TXmlDocument> Find(const QString& fileName);
    // Keeps a document parsed elsewhere (counted as a load), with the stamp
    // taken before its read.
    static void Put(const QString& fileName, std::shared_ptr<TXmlDocument> document, TFileStamp stamp);
    // Drops the document loaded first (a reader still holding it keeps it).
    static void EvictOldest();
    static void Clear();
    static int Count();
    // How many times a file was parsed (tests).
    static int LoadCount();
    // A new document as the XML source reads files: defaults of the internal
    // subset supplied.
    static std::shared_ptr<TXmlDocument> NewDocument();
};
