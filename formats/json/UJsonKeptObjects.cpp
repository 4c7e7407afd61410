#include "formats/json/UJsonKeptObjects.h"

#include <QStringDecoder>
#include <cstring>

#include "common/src/base/UException.h"

namespace {
// How an object is kept: the bytes it was read as, its text as UTF-8, or its text as UTF-16.
enum TForm : qint64 { Utf16Text = 0, Utf8Bytes = 1, Utf8Text = 2 };

// Before each object: its line, its form, and its size in bytes.
struct THead {
    qint64 Line = 0;
    qint64 Form = Utf16Text;
    quint64 Size = 0;
};
}  // namespace

TJsonKeptObjects::TJsonKeptObjects(const TJsonObjectReader& source)
    : TJsonObjectReader(source.FileName()), FSpill(kMemoryBytes, kWriteChunk) {}

TJsonKeptObjects::~TJsonKeptObjects() = default;

bool TJsonKeptObjects::Keep(const TJsonObjectReader& source) {
    THead head;
    head.Line = source.GetLineNumber();
    const void* data = nullptr;
    QByteArray utf8;
    if (const QByteArray* bytes = source.CurrentUtf8()) {
        head.Form = Utf8Bytes;
        head.Size = quint64(bytes->size());
        data = bytes->constData();
    } else if (const QString& text = source.CurrentText(); text.isValidUtf16()) {
        // Half the size of most texts, and given back whole.
        utf8 = text.toUtf8();
        head.Form = Utf8Text;
        head.Size = quint64(utf8.size());
        data = utf8.constData();
    } else {
        head.Size = quint64(text.size()) * sizeof(QChar);
        data = text.constData();
    }
    if (FSpill.Append({{&head, sizeof head}, {data, size_t(head.Size)}}) < 0)
        return false;
    ++FObjectCount;
    return true;
}

bool TJsonKeptObjects::Ended(const TJsonObjectReader& source) {
    FFirstInvalidUtf8 = source.FirstInvalidUtf8Offset();
    Restart();
    return FSpill.Flush();
}

void TJsonKeptObjects::Restart() {
    TJsonObjectReader::Restart();
    FLine = 0;
    FSpill.Seek(0);
}

void TJsonKeptObjects::ReadNextObject() {
    THead head;
    const char* at = FSpill.ReadView(sizeof head);
    const char* data = nullptr;
    if (at) {
        std::memcpy(&head, at, sizeof head);
        data = FSpill.ReadView(size_t(head.Size));
    }
    // Emptied with their room kept: the next object is much like this one.
    FCurrentText.resize(0);
    FCurrentBytes.resize(0);
    FCurrentIsBytes = data && head.Form == Utf8Bytes;
    if (data && head.Form == Utf16Text) {
        FCurrentText.resize(qsizetype(head.Size / sizeof(QChar)));
        std::memcpy(FCurrentText.data(), data, size_t(head.Size));
    } else if (data && head.Form == Utf8Text) {
        // A leading byte-order mark is part of the text.
        QStringDecoder decode(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom);
        FCurrentText = decode(QByteArrayView(data, qsizetype(head.Size)));
    } else if (data) {
        FCurrentBytes.resize(qsizetype(head.Size));
        std::memcpy(FCurrentBytes.data(), data, size_t(head.Size));
    }
    if (!data)
        throw Exception(QStringLiteral("File \"") + FFileName +
                        QStringLiteral("\": the objects put aside in a temporary file could not be read back: ") +
                        FSpill.ErrorString());
    FLine = head.Line;
    ++FReadCount;
}
