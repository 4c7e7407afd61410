#include "formats/json/UJsonRecordStream.h"

#include <algorithm>
#include <limits>

#include "common/src/json/qlJSON.h"
#include "common/src/json/qlJSONStream.h"
#include "common/src/json/qlUtils.h"
#include "formats/json/UWholeJsonObjectReader.h"
#include "formats/json/UJsonObjectReader.h"

TJsonRecordStream::TJsonRecordStream(const TWholeJsonObjectReader& document, QList<TStep> way)
    : FDocument(document), FWay(std::move(way)) {}

TJsonRecordStream::~TJsonRecordStream() = default;

bool TJsonRecordStream::FollowWay() {
    if (FStream)
        FInvalidUtf8 = FirstInvalidUtf8Offset();
    FStream = FDocument.NewStream();
    if (!FStream || !FStream->IsUtf8())
        return false;
    TqlJSONKind kind = FStream->EnterRoot();
    for (const TStep& step : FWay) {
        if (step.Index >= 0 && kind == TqlJSONKind::Object)
            continue;  // an index on an object is no step
        if (kind != TqlJSONKind::Array && kind != TqlJSONKind::Object)
            return false;
        if (step.Index >= 0)
            kind = FStream->EnterElement(step.Index);
        else if (kind == TqlJSONKind::Object)
            kind = FStream->EnterMember(step.Name);
        else if (const int index = TextToIndex(step.Name); index >= 0)
            kind = FStream->EnterElement(index);
        else
            return false;
    }
    return kind == TqlJSONKind::Array;
}

bool TJsonRecordStream::Open(int sampleCount) {
    FSample.clear();
    FCurrent.reset();
    FRecord = nullptr;
    FReady = -1;
    FEnded = false;
    FEndedInSample = false;
    FCounted = false;
    FLateError.clear();
    FInvalidUtf8 = -1;
    try {
        if (!FollowWay()) {
            FStream.reset();
            return false;
        }
        const qint64 start = FStream->Position();
        while (int(FSample.size()) < sampleCount && FStream->HasElement())
            FSample.push_back(FStream->NextElement());
        FNext = qsizetype(FSample.size());
        if (int(FSample.size()) < sampleCount) {
            // The rest is read now, so that an error there is found before any record is handed out.
            FStream->Finish();
            FEnded = true;
            FEndedInSample = true;
            FCount = qint64(FSample.size());
        } else {
            const double used = double(std::max<qint64>(1, FStream->Position() - start));
            const double rest = double(std::max<qint64>(0, FDocument.FileSize() - start));
            FCount = std::max<qint64>(qint64(FSample.size()), qint64(double(FSample.size()) * rest / used));
        }
    } catch (const EqlJSONException&) {
        FStream.reset();
        FSample.clear();
        return false;
    }
    return true;
}

void TJsonRecordStream::ReadRest(const TVisit& visit) {
    if (FEnded || !FStream || FNext != qsizetype(FSample.size()))
        return;
    TqlJSONFlatObject flat;
    qsizetype count = FNext;
    try {
        while (FStream->HasElement()) {
            if (FStream->NextFlatElement(flat)) {
                visit(nullptr, &flat);
            } else {
                const std::unique_ptr<TqlJSONValue> record = FStream->NextElement();
                visit(record.get(), nullptr);
            }
            ++count;
        }
        FCount = count;
        FCounted = true;
        FNext = std::numeric_limits<qsizetype>::max();
        return;
    } catch (const EqlJSONException&) {
    }
    // From the start again, so that reading (or Finish) meets the error where the whole parse does.
    try {
        FNext = FollowWay() ? 0 : std::numeric_limits<qsizetype>::max();
    } catch (const EqlJSONException&) {
        FNext = std::numeric_limits<qsizetype>::max();
    }
}

void TJsonRecordStream::KeepError(const QString& message) {
    FLateError = message + QStringLiteral(", in file ") + FDocument.FileName();
    FEnded = true;
}

bool TJsonRecordStream::Prepare(qsizetype index, TqlJSONFlatObject* flat) {
    if (index >= 0 && index < qsizetype(FSample.size())) {
        FReady = index;
        FRecord = FSample[size_t(index)].get();
        return true;
    }
    if (index == FReady)
        return true;
    FRecord = nullptr;
    FReady = -1;
    if (!FLateError.isEmpty() || index < 0)
        return false;
    try {
        if (index < FNext) {
            // Back before the records read: from the start of the document again.
            if (!FollowWay()) {
                KeepError(QStringLiteral("The document changed while it was read"));
                return false;
            }
            FNext = 0;
            FEnded = false;
        }
        for (; FNext < index && !FEnded; ++FNext)
            FEnded = !FStream->SkipElement();
        if (FEnded)
            return false;
        if (!FStream->HasElement()) {
            FEnded = true;
            FStream->Finish();
            return false;
        }
        if (flat && FStream->NextFlatElement(*flat)) {
            FCurrent.reset();
        } else {
            FCurrent = FStream->NextElement();
            FRecord = FCurrent.get();
        }
        ++FNext;
        FReady = index;
        return true;
    } catch (const EqlJSONException& e) {
        KeepError(e.Message());
        return false;
    }
}

void TJsonRecordStream::Finish() {
    if (FEnded || !FStream)
        return;
    try {
        FStream->Finish();
        FEnded = true;
    } catch (const EqlJSONException& e) {
        KeepError(e.Message());
    }
}

qint64 TJsonRecordStream::FirstInvalidUtf8Offset() const {
    return LowerOffset(FInvalidUtf8, FStream ? FStream->FirstInvalidUtf8Offset() : -1);
}
