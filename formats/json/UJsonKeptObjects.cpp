#include "formats/json/UJsonKeptObjects.h"

#include "common/src/base/UException.h"

namespace {
// Before each object: its line, whether it is UTF-8 bytes, and its size in bytes.
struct THead {
    qint64 Line = 0;
    qint64 Bytes = 0;
    quint64 Size = 0;
};
}  // namespace

TJsonKeptObjects::TJsonKeptObjects(const TJsonObjectReader& source) : TJsonObjectReader(source.FileName()) {}

TJsonKeptObjects::~TJsonKeptObjects() = default;

bool TJsonKeptObjects::Keep(const TJsonObjectReader& source) {
    THead head;
    head.Line = source.GetLineNumber();
    const QByteArray* bytes = source.CurrentUtf8();
    head.Bytes = bytes ? 1 : 0;
    const QString* text = bytes ? nullptr : &source.CurrentText();
    head.Size = bytes ? quint64(bytes->size()) : quint64(text->size()) * sizeof(QChar);
    const void* data =
        bytes ? static_cast<const void*>(bytes->constData()) : static_cast<const void*>(text->constData());
    if (FSpill.Append({{&head, sizeof head}, {data, size_t(head.Size)}}) < 0)
        return false;
    ++FObjectCount;
    return true;
}

void TJsonKeptObjects::Ended(const TJsonObjectReader& source) {
    FFirstInvalidUtf8 = source.FirstInvalidUtf8Offset();
    Restart();
}

void TJsonKeptObjects::Restart() {
    TJsonObjectReader::Restart();
    FLine = 0;
    FSpill.Seek(0);
}

void TJsonKeptObjects::ReadNextObject() {
    THead head;
    bool ok = FSpill.Read(&head, sizeof head);
    FCurrentText.clear();
    FCurrentBytes.clear();
    FCurrentIsBytes = ok && head.Bytes != 0;
    if (ok && FCurrentIsBytes) {
        FCurrentBytes.resize(qsizetype(head.Size));
        ok = FSpill.Read(FCurrentBytes.data(), size_t(head.Size));
    } else if (ok) {
        FCurrentText.resize(qsizetype(head.Size / sizeof(QChar)));
        ok = FSpill.Read(FCurrentText.data(), size_t(head.Size));
    }
    if (!ok)
        throw Exception(QStringLiteral("File \"") + FFileName +
                        QStringLiteral("\": the objects put aside in a temporary file could not be read back: ") +
                        FSpill.ErrorString());
    FLine = head.Line;
    ++FReadCount;
}
