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
        for (const TPart& part : parts)
            FMemory.append(static_cast<const char*>(part.Data), qsizetype(part.Size));
        FEnd += size;
        return offset;
    }
    if (!FFile) {
        FFile = std::make_unique<QTemporaryFile>();
        if (!FFile->open()) {
            FFailed = true;
            return -1;
        }
    }
    for (const TPart& part : parts)
        FPending.append(static_cast<const char*>(part.Data), qsizetype(part.Size));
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
    FFileAtPos = false;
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
    FFileAtPos = false;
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
    if (!FFile || !Flush() || (!FFileAtPos && !FFile->seek(FPos - FMemory.size())))
        return false;
    FFileAtPos = true;
    if (FFile->read(out, qint64(size)) != qint64(size)) {
        FFileAtPos = false;
        return false;
    }
    FPos += qint64(size);
    return true;
}

QString TSpillFile::ErrorString() const { return FFile ? FFile->errorString() : QString(); }
