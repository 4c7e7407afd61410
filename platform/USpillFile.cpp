/*
 * Keeps one run of bytes whose front lies in FMemory, whose middle lies in a temporary file and
 * whose tail waits in FPending, so a file position is the offset less FMemory.size(). Append
 * extends the tail, WriteOut moves it to the file, and both reading methods share FPos, ReadView
 * filling its chunk through Read. A failed write sets FFailed for good: Append then refuses
 * records and Read gives only what lies in memory.
 */
#include "platform/USpillFile.h"

#include <QTemporaryFile>
#include <algorithm>
#include <cstring>

TSpillFile::TSpillFile(qint64 memoryBytes, qsizetype writeChunk) : FMemoryLimit(memoryBytes), FWriteChunk(writeChunk) {}
TSpillFile::~TSpillFile() = default;

qint64 TSpillFile::Append(std::initializer_list<TPart> parts) {
    if (FFailed)
        return -1;
    const qint64 offset = FEnd;
    qint64 size = 0;
    for (const TPart& part : parts)
        size += qint64(part.Size);
    // Once a record has gone to the file, every later one follows it there.
    if (!FFile && FEnd + size <= FMemoryLimit) {
        // Room grows by doubling (untouched room costs no memory).
        if (FMemory.capacity() < FEnd + size)
            FMemory.reserve(qsizetype(std::min(FMemoryLimit, std::max(FEnd + size, qint64(FMemory.capacity()) * 2))));
        for (const TPart& part : parts)
            FMemory.append(static_cast<const char*>(part.Data), qsizetype(part.Size));
        FEnd += size;
        return offset;
    }
    // A record is not split: with a limit of 100 and FEnd at 90, 20 more bytes go whole to the
    // file, at its position 0.
    if (!FFile) {
        FFile = std::make_unique<QTemporaryFile>();
        if (!FFile->open()) {
            FFailed = true;
            return -1;
        }
    }
    if (FPending.capacity() < FPending.size() + size)
        FPending.reserve(qsizetype(std::max(FPending.size() + size, qint64(FWriteChunk) + size)));
    for (const TPart& part : parts)
        FPending.append(static_cast<const char*>(part.Data), qsizetype(part.Size));
    // FEnd must count the record before WriteOut runs, which works its position back from it.
    FEnd += size;
    if (FPending.size() >= FWriteChunk && !WriteOut()) {
        FFailed = true;
        return -1;
    }
    return offset;
}

bool TSpillFile::WriteOut() {
    if (FPending.isEmpty())
        return true;
    // With FEnd 180, 100 bytes in memory and 30 pending, the chunk goes to 50. The seek is needed
    // because Read moves the same file's position.
    const qint64 at = FEnd - FMemory.size() - FPending.size();
    const bool ok = FFile->seek(at) && FFile->write(FPending) == FPending.size() && FFile->flush();
    FPending.resize(0);  // its room kept for the next chunk
    return ok;
}

bool TSpillFile::Flush() {
    if (!FFailed && !WriteOut())
        FFailed = true;
    return !FFailed;
}

bool TSpillFile::Seek(qint64 offset) {
    if (offset < 0 || offset > FEnd)
        return false;
    FPos = offset;
    return true;
}

bool TSpillFile::Read(void* data, size_t size) {
    if (FPos + qint64(size) > FEnd)
        return false;
    char* out = static_cast<char*>(data);
    if (FPos < FMemory.size()) {
        const size_t n = std::min(size, size_t(FMemory.size() - FPos));
        std::memcpy(out, FMemory.constData() + FPos, n);
        FPos += qint64(n);
        out += n;
        size -= n;
    }
    if (size == 0)
        return true;
    // Read on from where the last read ended; seek only elsewhere.
    const qint64 in = FPos - FMemory.size();
    // Flush comes first: the wanted bytes may still be pending, and writing them moves the
    // position compared next.
    if (!FFile || !Flush() || (FFile->pos() != in && !FFile->seek(in)) ||
        FFile->read(out, qint64(size)) != qint64(size))
        return false;
    FPos += qint64(size);
    return true;
}

const char* TSpillFile::ReadView(size_t size) {
    const qint64 at = FPos;
    const qint64 end = at + qint64(size);
    if (end > FEnd)
        return nullptr;
    if (end <= FMemory.size()) {
        FPos = end;
        return FMemory.constData() + at;
    }
    if (FChunkStart < 0 || at < FChunkStart || end > FChunkStart + FReadChunk.size()) {
        // The next chunk from here, from the file (and memory, where it starts there).
        constexpr qint64 kChunk = qint64(1) << 20;
        // Marked empty first, so a failed Read leaves no half-filled chunk for later calls.
        FChunkStart = -1;
        FReadChunk.resize(qsizetype(std::min(std::max(qint64(size), kChunk), FEnd - at)));
        if (!Read(FReadChunk.data(), size_t(FReadChunk.size())))
            return nullptr;
        FChunkStart = at;
    }
    // Filling a chunk leaves FPos at the chunk's end, but the caller takes only size bytes.
    FPos = end;
    return FReadChunk.constData() + (at - FChunkStart);
}

QString TSpillFile::ErrorString() const { return FFile ? FFile->errorString() : QString(); }
