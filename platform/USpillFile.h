#pragma once
#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <cstddef>
#include <initializer_list>
#include <memory>

class QTemporaryFile;

// Records put aside and read back, for a reader that makes its rows before it
// knows every column: each record is appended whole and found again at the
// offset Append gave. The first records stay in memory up to memoryBytes; the
// rest go to a temporary file, which goes with the object, written writeChunk
// bytes at a time (each record as it comes when 0).
class TSpillFile {
public:
    struct TPart {
        const void* Data;
        size_t Size;
    };

    explicit TSpillFile(qint64 memoryBytes = 0, qsizetype writeChunk = 0);
    ~TSpillFile();
    TSpillFile(const TSpillFile&) = delete;
    TSpillFile& operator=(const TSpillFile&) = delete;

    // Appends the parts as one record: its offset, or -1 when the temporary
    // file cannot be made or written (what it holds is then undefined).
    qint64 Append(std::initializer_list<TPart> parts);
    // Writes out what Append holds back; false when the file cannot be written.
    bool Flush();
    // Reading from the record at offset: the bytes that follow, in order.
    bool Seek(qint64 offset);
    bool Read(void* data, size_t size);
    // The next size bytes in place, valid until the next read; none past the
    // end or when the file cannot be read. Reads the file a chunk at a time.
    const char* ReadView(size_t size);
    qint64 End() const { return FEnd; }
    // Whether any record went to the temporary file.
    bool InFile() const { return FFile != nullptr; }
    QString ErrorString() const;

private:
    bool WriteOut();

    qint64 FMemoryLimit;
    qsizetype FWriteChunk;
    QByteArray FPending;  // appended, not yet written to the file
    QByteArray FMemory;   // the records from offset 0 that stayed in memory
    std::unique_ptr<QTemporaryFile> FFile;
    qint64 FEnd = 0;
    qint64 FPos = 0;        // where Read reads next
    QByteArray FReadChunk;  // bytes for ReadView, from offset FChunkStart
    qint64 FChunkStart = -1;
    bool FFailed = false;
};
