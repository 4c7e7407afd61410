#include "formats/json/UWholeJsonObjectReader.h"

#include <QFile>
#include <limits>

#include "common/src/json/qlJSON.h"
#include "common/src/json/qlJSONStream.h"
#include "common/src/json/qlUtils.h"
#include "formats/json/UJsonUtil.h"
#include "framework/core/ULog.h"
#include "framework/core/UTxtFileLineCounter.h"
#include "framework/engine/UFileLineCountCache.h"

namespace {
// QUORLANE_JSON_STREAM="<above bytes>:<piece bytes>": documents larger than
// the first are read in pieces of the second; "off": never. Missing parts
// take the defaults.
qint64 StreamSetting(int index, qint64 fallback) {
    const QByteArray v = qgetenv("QUORLANE_JSON_STREAM").trimmed();
    if (v == "off")
        return index == 0 ? std::numeric_limits<qint64>::max() : fallback;
    const QList<QByteArray> parts = v.split(':');
    bool ok = false;
    const qint64 n = index < parts.size() ? parts[index].toLongLong(&ok) : 0;
    return ok && n >= 0 ? n : fallback;
}
}  // namespace

void TWholeJsonObjectReader::Load() {
    FStreams = false;
    FHead.clear();
    FFirstValue.reset();
    FWholeInvalidUtf8 = -1;
    QFile file(FFileName);
    FFileSize = file.exists() ? file.size() : 0;
    FPieceSize = qsizetype(std::max<qint64>(1, StreamSetting(1, kDefaultPieceSize)));
    if (FFileSize > StreamSetting(0, kDefaultStreamAbove) && file.open(QIODevice::ReadOnly)) {
        // At least the bytes that tell the encoding; text that is not UTF-8 is parsed whole.
        FHead = file.read(std::max<qsizetype>(FPieceSize, 4));
        FStreams = !FHead.isEmpty() && DetectJSONEncoding(FHead).Encoding == TqlJSONEncoding::Utf8;
        if (!FStreams)
            FHead.clear();
    }
    if (!FStreams)
        LoadWhole();
    Open();
}

void TWholeJsonObjectReader::LoadWhole() const {
    try {
        FFirstValue = TqlJSONValue::ParseFile(FFileName, [this](const QByteArray& bytes) {
            // The log's line count comes from these bytes rather than another read of the file.
            if (const auto lines = TTxtFileLineCounter::CountBytes(bytes))
                TFileLineCountCache::Remember(FFileName, *lines);
            FWholeInvalidUtf8 = FirstInvalidUtf8OfFile(bytes);
            return FWholeInvalidUtf8 < 0;
        });
    } catch (const EqlJSONException& first) {
        TLog::Global()->Debug(QStringLiteral("ParseFile Exception: ") + first.Message());
        try {
            FFirstValue = TqlJSONValue::ParseString(NormalizeJsonText(FFileName), TqlJSONDuplicates::KeepLast,
                                                    TqlJSONRest::Checked);
        } catch (const EqlJSONException&) {
            // The first error's place is in the file as written.
            throw Exception(first.Message() + QStringLiteral(", in file ") + FFileName);
        }
    }
}

void TWholeJsonObjectReader::BuildFirstValue() const {
    if (FStreams)
        LoadWhole();
}

std::unique_ptr<TqlJSONDocumentStream> TWholeJsonObjectReader::NewStream() const {
    if (!FStreams)
        return nullptr;
    return std::make_unique<TqlJSONDocumentStream>(FFileName, FHead, FPieceSize);
}

void TWholeJsonObjectReader::Open() {
    FObjectCount = 1;
    FCountEstimated = false;
}
