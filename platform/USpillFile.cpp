#include "platform/USpillFile.h"

#include <QTemporaryFile>

TSpillFile::TSpillFile() = default;
TSpillFile::~TSpillFile() = default;

qint64 TSpillFile::Append(std::initializer_list<TPart> parts) {
    if (FFailed)
        return -1;
    if (!FFile) {
        FFile = std::make_unique<QTemporaryFile>();
        if (!FFile->open()) {
            FFailed = true;
            return -1;
        }
    }
    bool ok = FFile->seek(FEnd);
    for (const TPart& part : parts)
        ok = ok && FFile->write(static_cast<const char*>(part.Data), qint64(part.Size)) == qint64(part.Size);
    if (!ok || !FFile->flush()) {
        FFailed = true;
        return -1;
    }
    const qint64 offset = FEnd;
    FEnd = FFile->pos();
    return offset;
}

bool TSpillFile::Seek(qint64 offset) { return FFile && offset <= FEnd && FFile->seek(offset); }

bool TSpillFile::Read(void* data, size_t size) {
    return FFile && FFile->read(static_cast<char*>(data), qint64(size)) == qint64(size);
}

QString TSpillFile::ErrorString() const { return FFile ? FFile->errorString() : QString(); }
