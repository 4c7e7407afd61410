#include "formats/json/UJsonKeptObjects.h"

#include <QStringDecoder>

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
    if (const QByteArray* bytes = source.CurrentUtf8()) {
        head.Form = Utf8Bytes;
        head.Size = quint64(bytes->size());
        data = bytes->constData();
    } else if (const QString& text = source.CurrentText(); text.isValidUtf16()) {
        // Half the size of most texts, and given back whole.
        FUtf8 = text.toUtf8();
        head.Form = Utf8Text;
        head.Size = quint64(FUtf8.size());
        data = FUtf8.constData();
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
    bool ok = FSpill.Read(&head, sizeof head);
    FCurrentText.clear();
    FCurrentBytes.clear();
    FCurrentIsBytes = ok && head.Form == Utf8Bytes;
    if (ok && head.Form == Utf16Text) {
        FCurrentText.resize(qsizetype(head.Size / sizeof(QChar)));
        ok = FSpill.Read(FCurrentText.data(), size_t(head.Size));
    } else if (ok) {
        FCurrentBytes.resize(qsizetype(head.Size));
        ok = FSpill.Read(FCurrentBytes.data(), size_t(head.Size));
        if (ok && head.Form == Utf8Text) {
            // A leading byte-order mark is part of the text.
            QStringDecoder decode(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom);
            FCurrentText = decode(FCurrentBytes);
            FCurrentBytes.clear();
        }
    }
    if (!ok)
        throw Exception(QStringLiteral("File \"") + FFileName +
                        QStringLiteral("\": the objects put aside in a temporary file could not be read back: ") +
                        FSpill.ErrorString());
    FLine = head.Line;
    ++FReadCount;
}
