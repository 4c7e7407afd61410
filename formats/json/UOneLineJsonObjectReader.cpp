#include "formats/json/UOneLineJsonObjectReader.h"

#include <cstring>

#include "common/src/json/qlJSON.h"
#include "common/src/json/qlUtils.h"
#include "formats/json/UJsonUtil.h"
#include "framework/core/UBlockTextReader.h"
#include "framework/engine/UFileLineCountCache.h"

TOneLineJsonObjectReader::TOneLineJsonObjectReader(QString fileName) : TJsonObjectReader(std::move(fileName)) {}
TOneLineJsonObjectReader::~TOneLineJsonObjectReader() = default;

void TOneLineJsonObjectReader::EnsureOpen() {
    if (FTextReader)
        return;
    FTextReader = std::make_unique<TBlockTextReader>();
    // Lines are read once each: the file streams through a block that stays in
    // the cache instead of being held whole.
    FTextReader->SetBufferSizes(kBlockSize, 0);
    OpenJsonTextReader(*FTextReader, FFileName);
}

qint64 TOneLineJsonObjectReader::FirstInvalidUtf8Offset() const {
    return FTextReader ? LowerOffset(FFirstInvalidUtf8, FTextReader->FirstInvalidUtf8Offset()) : FFirstInvalidUtf8;
}

void TOneLineJsonObjectReader::CloseText() {
    FFirstInvalidUtf8 = FirstInvalidUtf8Offset();
    FTextReader.reset();
    FHasPending = false;
}

// The first object that parses; a malformed line is reported when it is read
// as a record. When none of the first objects parses, the first error stands.
void TOneLineJsonObjectReader::Load() {
    Open();
    std::unique_ptr<EqlJSONException> firstError;
    for (int i = 0; i < kFirstValueSample && HasMore(); ++i) {
        ReadNextObject();
        try {
            FFirstValue = ParseCurrent();
            if (FFirstValue)
                break;
        } catch (const EqlJSONException& e) {
            if (!firstError)
                firstError = std::make_unique<EqlJSONException>(e.Message() + QStringLiteral(", on line ") +
                                                                QString::number(FCurrentLine) + QStringLiteral(" of ") +
                                                                FFileName);
        }
    }
    if (!FFirstValue && firstError)
        throw EqlJSONException(firstError->Message());
    Restart();
}

void TOneLineJsonObjectReader::Open() {
    Restart();
    // Counted over the first block, which is read already: the file is not
    // read a second time for its count (an estimate beyond that block).
    auto count = FTextReader->HeadLineCount();
    if (!count)
        count = TFileLineCountCache::GetLineCount(FFileName);
    FSkippedLines = FHasPending ? FPendingLine - 1 : count->Count;
    FObjectCount = std::max<qint64>(0, count->Count - FSkippedLines);
    FCountEstimated = count->Estimated;
}

void TOneLineJsonObjectReader::Restart() {
    TJsonObjectReader::Restart();
    EnsureOpen();
    FTextReader->Reset();
    FCurrentLine = 0;
    Prefetch();
}

bool TOneLineJsonObjectReader::PeekObjectBytes(const char*& data, qint64& length, bool& skipped) {
    skipped = false;
    const char* line = nullptr;
    qint64 size = 0;
    if (!FTextReader->PeekLineBytes(line, size))
        return false;
    const auto* b = reinterpret_cast<const unsigned char*>(line);
    const auto* e = b + size;
    while (b < e && *b <= 0x20)
        ++b;
    while (e > b && e[-1] <= 0x20)
        --e;
    const qint64 n = e - b;
    const bool comment = n > 0 && (b[0] == '#' || (n >= 2 && b[0] == '/' && b[1] == '/') ||
                                   (n >= 4 && b[0] == '/' && b[1] == '*' && e[-2] == '*' && e[-1] == '/'));
    if (n == 0 || comment) {
        skipped = true;
        return true;
    }
    // A byte-order mark inside the file is a character of the text: the text parser reports it.
    if (n >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF)
        return false;
    if (FirstInvalidUtf8(QByteArrayView(b, n)) >= 0)
        return false;
    data = reinterpret_cast<const char*>(b);
    length = n;
    return true;
}

void TOneLineJsonObjectReader::Prefetch() {
    FHasPending = false;
    FPendingIsBytes = false;
    const bool utf8 = FTextReader->ReaderEncodingName() == QLatin1String("UTF-8");
    while (FTextReader->HasNext()) {
        const char* data = nullptr;
        qint64 length = 0;
        bool skipped = false;
        if (utf8 && PeekObjectBytes(data, length, skipped)) {
            if (!skipped) {
                // Reuses the buffer of the object read before.
                FPendingBytes.resize(qsizetype(length));
                std::memcpy(FPendingBytes.data(), data, size_t(length));
            }
            FTextReader->SkipPeekedLine();
            if (skipped)
                continue;
            FPendingLine = FTextReader->LineNumber();
            FPendingIsBytes = true;
            FHasPending = true;
            return;
        }
        FTextReader->ReadLine();
        QString line = TrimJson(FTextReader->Line());
        if (line.isEmpty() || IsJsonCommentLine(line))
            continue;
        FPending = std::move(line);
        FPendingLine = FTextReader->LineNumber();
        FHasPending = true;
        return;
    }
}

void TOneLineJsonObjectReader::ReadNextObject() {
    if (!FHasPending) {
        FCurrentText.clear();
        FCurrentBytes.clear();
        FCurrentIsBytes = false;
        return;
    }
    FCurrentIsBytes = FPendingIsBytes;
    FCurrentText.clear();
    if (FPendingIsBytes)
        FCurrentBytes.swap(FPendingBytes);
    else
        FCurrentText = std::move(FPending);
    FPending.clear();
    FCurrentLine = FPendingLine;
    ++FReadCount;
    Prefetch();
}
