#include "formats/json/UOneLineJsonObjectReader.h"

#include "common/src/json/qlJSON.h"
#include "formats/json/UJsonUtil.h"
#include "framework/core/UBlockTextReader.h"
#include "framework/engine/UFileLineCountCache.h"

TOneLineJsonObjectReader::TOneLineJsonObjectReader(QString fileName) : TJsonObjectReader(std::move(fileName)) {}
TOneLineJsonObjectReader::~TOneLineJsonObjectReader() = default;

void TOneLineJsonObjectReader::EnsureOpen() {
    if (FTextReader)
        return;
    FTextReader = std::make_unique<TBlockTextReader>();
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
            FFirstValue = TqlJSONValue::ParseWholeText(FCurrentText);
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
    const auto count = TFileLineCountCache::GetLineCount(FFileName);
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

void TOneLineJsonObjectReader::Prefetch() {
    FHasPending = false;
    while (FTextReader->HasNext()) {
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
        return;
    }
    FCurrentText = std::move(FPending);
    FPending.clear();
    FCurrentLine = FPendingLine;
    ++FReadCount;
    Prefetch();
}
