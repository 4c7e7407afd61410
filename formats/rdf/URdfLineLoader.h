#pragma once
#include <memory>

#include "formats/rdf/URdfLoader.h"

class TBlockTextReader;

// Base of the loaders that read a file line by line (Turtle, N-Triples,
// N-Quads). Text is UTF-8 (a byte that is not is read as U+FFFD and its
// offset kept); a UTF-16 byte-order mark is followed.
class TRdfLineLoader : public TRdfLoader {
    QUORLANE_CLASS(TRdfLineLoader)
public:
    explicit TRdfLineLoader(QString fileName);
    ~TRdfLineLoader() override;

    bool HasMore() override;
    void Restart() override;

protected:
    void OpenReader();
    // The next line, trimmed, and false when it is empty or a comment line.
    bool ReadLine(QString& line);
    int LineNumber() const;
    // Takes the text reader's first offset of a byte that is not UTF-8.
    void NoteInvalidUtf8();
    // The file's line count: exact when the first block holds the whole file,
    // else estimated from that block (the file is not read again to count it).
    qint64 FileLineCount() const;

    std::unique_ptr<TBlockTextReader> FReader;
};
