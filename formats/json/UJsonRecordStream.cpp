/*
 * Hands out the elements of one array inside a JSON document without building a tree of the whole.
 * Open follows the way to the array and parses the first records into FSample; Prepare serves
 * later ones from the stream, or from the temporary file once ReadRest has filled it. FNext tells
 * where the stream stands and FReady which record is ready, so stepping back past the sample means
 * reading from the start again. A JSON error met by Prepare or Finish becomes text in FLateError,
 * which bars the records past the sample until the next Open.
 */
#include "formats/json/UJsonRecordStream.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "common/src/json/qlJSON.h"
#include "common/src/json/qlJSONStream.h"
#include "common/src/json/qlUtils.h"
#include "formats/json/UJsonKeptObjects.h"
#include "formats/json/UWholeJsonObjectReader.h"
#include "formats/json/UJsonObjectReader.h"
#include "platform/USpillFile.h"

// The document is held by reference and asked for a new stream at each restart, so it must outlive
// this object.
TJsonRecordStream::TJsonRecordStream(const TWholeJsonObjectReader& document, QList<TStep> way)
    : FDocument(document), FWay(std::move(way)) {}

// Defined here because the header only declares the types that the unique_ptr members delete.
TJsonRecordStream::~TJsonRecordStream() = default;

bool TJsonRecordStream::FollowWay() {
    // The outgoing stream takes its offset with it, so the offset is saved before the stream is
    // replaced.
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
    FKept.reset();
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
            // Scales the sample's count by bytes: 50 records in 10000 bytes, with 1000000 bytes
            // from the array's start to the file's end, give 5000. The lower bound of 1 avoids a
            // division by zero when nothing was read. An array of exactly sampleCount records
            // comes here too, as its end has not been seen yet.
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

namespace {
// The text of one object or array, from its opening to its closing bracket.
bool IsContainerText(const QByteArray& text) {
    return text.size() >= 2 &&
           ((text.front() == '{' && text.back() == '}') || (text.front() == '[' && text.back() == ']'));
}
}  // namespace

void TJsonRecordStream::ReadRest(const TVisit& visit) {
    // Runs only while the stream stands right after the sample; a completed read moves FNext away,
    // so a second call does nothing.
    if (FEnded || !FStream || FNext != qsizetype(FSample.size()))
        return;
    TqlJSONFlatObject flat;
    qsizetype count = FNext;
    // As much in memory, and written a chunk at a time, as the objects of a line-based file.
    FKept = std::make_unique<TSpillFile>(TJsonKeptObjects::kMemoryBytes, TJsonKeptObjects::kWriteChunk);
    try {
        while (FStream->HasElement()) {
            QByteArrayView flatText;
            if (FStream->NextFlatElement(flat, FKept ? &flatText : nullptr)) {
                visit(nullptr, &flat);
                if (FKept && !Keep(flatText))
                    FKept.reset();
            } else {
                QByteArray text;
                const std::unique_ptr<TqlJSONValue> record = FStream->NextElement(FKept ? &text : nullptr);
                visit(record.get(), nullptr);
                // An object or array is kept as its bytes; a record of another kind is read again.
                if (FKept && !(IsContainerText(text) && Keep(text)))
                    FKept.reset();
            }
            ++count;
        }
        if (FKept && !FKept->Flush())
            FKept.reset();
        FCount = count;
        FCounted = true;
        // The stream is used up. With nothing kept, every index is now below FNext, which makes
        // Prepare start the document over.
        FNext = std::numeric_limits<qsizetype>::max();
        FKeptNext = FKept ? qsizetype(FSample.size()) : 0;
        if (FKept)
            FKept->Seek(0);
        return;
    } catch (const EqlJSONException&) {
        FKept.reset();
    }
    // From the start again, so that reading (or Finish) meets the error where the whole parse does.
    try {
        FNext = FollowWay() ? 0 : std::numeric_limits<qsizetype>::max();
    } catch (const EqlJSONException&) {
        FNext = std::numeric_limits<qsizetype>::max();
    }
}

// Each record is its 8-byte size followed by its bytes, so 300 bytes of text take 308. PrepareKept
// reads the same layout.
bool TJsonRecordStream::Keep(QByteArrayView text) {
    const quint64 size = quint64(text.size());
    return FKept->Append({{&size, sizeof size}, {text.data(), size_t(size)}}) >= 0;
}

void TJsonRecordStream::Rewind() {
    FReady = -1;
    FRecord = nullptr;
    FCurrent.reset();
    if (FKept) {
        FKept->Seek(0);
        FKeptNext = qsizetype(FSample.size());
    }
}

// Back before the record read last: from the first kept again.
bool TJsonRecordStream::PrepareKept(qsizetype index, TqlJSONFlatObject* flat) {
    if (index < FKeptNext) {
        FKept->Seek(0);
        FKeptNext = qsizetype(FSample.size());
    }
    // Reads forward until FKeptRecord holds the record at index. With a sample of 50 and FKeptNext
    // at 60, asking for 55 seeks to the start, reads 50 to 55 and leaves FKeptNext at 56.
    for (; FKeptNext <= index && FKeptNext < FCount; ++FKeptNext) {
        quint64 size = 0;
        const char* at = FKept->ReadView(sizeof size);
        const char* data = nullptr;
        if (at) {
            std::memcpy(&size, at, sizeof size);
            data = FKept->ReadView(size_t(size));
        }
        if (data) {
            FKeptRecord.resize(qsizetype(size));
            std::memcpy(FKeptRecord.data(), data, size_t(size));
        } else {
            KeepError(QStringLiteral("The records put aside in a temporary file could not be read back: ") +
                      FKept->ErrorString());
            return false;
        }
    }
    if (index >= FCount) {
        Finish();
        FEnded = true;
        return false;
    }
    // Text that does not scan as a flat object is parsed into a tree. For a flat one FRecord stays
    // null, as Prepare cleared it.
    if (!flat || !flat->Scan(FKeptRecord)) {
        FCurrent = TqlJSONValue::ParseWholeUtf8(FKeptRecord);
        FRecord = FCurrent.get();
    } else {
        FCurrent.reset();
    }
    FReady = index;
    return true;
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
    // Nothing is read again here, so a caller that got the record in flat must still have it
    // there. Preparing a sample record in between changes FReady, and the later record is then
    // read anew.
    if (index == FReady)
        return true;
    FRecord = nullptr;
    FReady = -1;
    if (!FLateError.isEmpty() || index < 0)
        return false;
    try {
        if (FKept)
            return PrepareKept(index, flat);
        // With FNext at 61, asking for 55 restarts, skips elements 0 to 54, reads 55 and leaves
        // FNext at 56.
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
            // Reads what follows the array, so that an error there is still reported through
            // LateError.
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
    // Joins what earlier streams found with what the current one has, so a restart does not lose
    // an offset.
    return LowerOffset(FInvalidUtf8, FStream ? FStream->FirstInvalidUtf8Offset() : -1);
}
