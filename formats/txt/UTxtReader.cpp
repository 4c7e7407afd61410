#include "formats/txt/UTxtReader.h"

#include <QByteArray>
#include <QList>
#include <algorithm>
#include <climits>
#include <system_error>
#include <thread>
#if defined(__linux__)
#include <sched.h>
#endif

#include "framework/core/UBlockTextReader.h"
#include "framework/core/UDataStructUtil.h"
#include "common/src/base/UException.h"
#include "framework/core/ULog.h"
#include "framework/core/UStringUtil.h"
#include "framework/core/UTextEncoding.h"
#include "framework/dates/UDateFormatDetector.h"
#include "framework/engine/UColumnText.h"
#include "framework/engine/UFileLineCountCache.h"
#include "formats/txt/ULineTextParser.h"
#include "formats/txt/UTxtBlockSplitter.h"
#include "formats/txt/UTxtRecordBuilder.h"

namespace {

// The lines of a block reader, as the record builder takes them.
class TBlockLineSource : public TTxtLineSource {
public:
    explicit TBlockLineSource(TBlockTextReader& reader) : FReader(reader) {}
    bool HasNextLine() override { return FReader.HasNext(); }
    QString NextLine() override {
        FReader.ReadLine();
        if (FUndecodable.isEmpty() && FReader.LineUndecodableOffset() >= 0)
            FUndecodable = FReader.LineUndecodableText();
        return FReader.Line();
    }
    QString LineBreak() override { return FReader.LineBreak().toString(); }
    // The first byte of the lines given that their declared character set
    // cannot decode, as the line reader tells it; empty when none.
    const QString& Undecodable() const { return FUndecodable; }

private:
    TBlockTextReader& FReader;
    QString FUndecodable;
};

// QUORLANE_TEXT_READ_AHEAD="min bytes:block bytes:threads"; 0 or missing: the default.
qint64 ReadAheadSetting(int index) {
    static const QList<QByteArray> parts = qgetenv("QUORLANE_TEXT_READ_AHEAD").split(':');
    return index < parts.size() ? std::max<qint64>(parts.at(index).toLongLong(), 0) : 0;
}

// The cores this process may run on (a run pinned to some cores gets no more
// threads than they can carry).
int UsableCores() {
#if defined(__linux__)
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0)
        return CPU_COUNT(&set);
#endif
    return int(std::thread::hardware_concurrency());
}

// Encodes the records of a split block that need nothing but their values:
// none beyond the columns holds text (such a record is rejected whole).
void EncodeBlock(TTxtBlock& block, const TUtf8RecordEncoder& encoder, qsizetype columns) {
    thread_local std::vector<QByteArrayView> values;
    values.resize(size_t(columns));
    const qsizetype records = block.RecordCount();
    block.EncodedEnds.resize(size_t(records));
    block.Encoded.reserve(block.Data.size() + size_t(records) * 2);
    const char* const data = block.Data.data();
    const char* const unquoted = block.Unquoted.data();
    for (qsizetype r = 0; r < records; ++r) {
        const TUtf8Span* spans = block.Spans.data() + block.Records[size_t(r)];
        const qsizetype count = qsizetype(block.Records[size_t(r) + 1]) - qsizetype(block.Records[size_t(r)]);
        bool encoded = true;
        for (qsizetype i = columns; i < count && encoded; ++i)
            encoded = spans[i].Size == 0;
        if (encoded) {
            for (qsizetype i = 0; i < columns; ++i) {
                if (i >= count) {
                    values[size_t(i)] = QByteArrayView();
                    continue;
                }
                const TUtf8Span& s = spans[i];
                values[size_t(i)] = QByteArrayView(s.Begin >= 0 ? data + s.Begin : unquoted + (-1 - s.Begin), s.Size);
            }
            encoded = encoder.Encode(values.data(), columns, block.Encoded);
        }
        block.EncodedEnds[size_t(r)] = std::uint64_t(block.Encoded.size()) | (encoded ? 0 : TTxtBlock::kNotEncoded);
    }
}

}  // namespace

TTxtReader::TTxtReader()
    : FParser(std::make_unique<TLineTextParser>()), FBuilder(std::make_unique<TTxtRecordBuilder>()),
      FDateDetector(std::make_unique<TDateFormatDetector>()) {
    FBuilder->SetDateDetector(FDateDetector.get());
}

TTxtReader::~TTxtReader() = default;

void TTxtReader::SetBufferSizes(qint64 blockSize, qint64 memoryCopyLimit) {
    FBlockSize = blockSize;
    FMemoryCopyLimit = memoryCopyLimit;
}

void TTxtReader::SetReadAheadSizes(qint64 minBytes, qint64 blockSize, int threads) {
    FReadAheadMinBytes = minBytes;
    FReadAheadBlockSize = blockSize;
    FReadAheadThreads = threads;
}

int TTxtReader::RecordCount() const { return FBuilder->RecordCount(); }

QString TTxtReader::BracketChars() const { return FBuilder->BracketChars(); }

qint64 TTxtReader::StartPosition() const { return FLineReader ? FLineReader->StartPosition() : 0; }

QString TTxtReader::ReaderEncodingName() const { return FLineReader ? FLineReader->ReaderEncodingName() : QString(); }

void TTxtReader::ConfigureBuilder() {
    FBuilder->SetDelimiter(FDelimiter);
    FBuilder->SetQuoteChar(FQuoteChar);
    FBuilder->SetMultiLine(FMultiLine);
    FBuilder->SetColumnCount(FColumnCount);
    FParser->SetDelimiter(FDelimiter);
    FParser->SetQuoteChar(FQuoteChar);
    // Each record is split by the reader's parser.
    FBuilder->SetParser(&Parser());
}

void TTxtReader::OpenForPreview(int rowCount) {
    Q_UNUSED(rowCount);
    Open();
    FPreview = true;
}

void TTxtReader::Open() {
    FPreview = false;
    LogFileInfo();
    StopReadAhead();
    FLineReader.reset();
    FFaultsTaken = false;
    auto lineReader = std::make_unique<TBlockTextReader>();
    // Streamed whatever the size: a whole file in memory costs a copy and
    // pages that a pass in blocks does without.
    if (FBlockSize > 0)
        lineReader->SetBufferSizes(FBlockSize, FMemoryCopyLimit);
    else
        lineReader->SetBufferSizes(TBlockTextReader::kBlockSize, 0);
    lineReader->Open(FFileName);
    lineReader->SetEncoding(FEncodingName);
    FLineReader = std::move(lineReader);
    FLineReader->SetStartPosition(FindStartPosition());
    ConfigureBuilder();
    // A delimiter that is also the quote character is left to the builder,
    // whose quote scan reads it as a quote where the split reads a delimiter.
    FUtf8Route = FLineReader->ReaderEncodingName() == QLatin1String("UTF-8") && FDelimiter.unicode() < 0x80 &&
                 FQuoteChar.unicode() < 0x80 && FDelimiter != FQuoteChar;
    FInUtf8 = false;
    FBuilder->Rewind();
    ReadColumnNames();
    GotoIndex(0);
}

qint64 TTxtReader::FindStartPosition() {
    FLineReader->SetStartPosition(0);
    for (int line = 1; line < FStartRow && FLineReader->HasNext(); ++line)
        FLineReader->ReadLine();
    return FLineReader->Position();
}

void TTxtReader::ReadColumnNames() {
    FColumnNames.clear();
    ReadRecord();
    // Names are no record the bad-row file could take.
    if (Header && !FUndecodable.isEmpty())
        throw Exception(QStringLiteral("The header line holds ") + FUndecodable + u'.');
    FColumnNames = FFields;
    Rewind();
    FColumnCount = int(FFields.size());
    FFields.clear();
    RemoveTrailingBlankItems(FColumnNames);
    if (FColumnCount <= 1)
        FColumnCount = int(FColumnNames.size());
    FBuilder->SetColumnCount(FColumnCount);
}

QStringList TTxtReader::TakeSourceFaults() {
    if (FFaultsTaken || !FLineReader || FLineReader->HalfUnitOffset() < 0)
        return {};
    FFaultsTaken = true;
    const QString declared = FLineReader->DecodingCharset();
    return {QStringLiteral("The last byte of \"") + FFileName + QStringLiteral("\", at offset ") +
            QString::number(FLineReader->HalfUnitOffset()) + QStringLiteral(", is half a UTF-16 code unit") +
            (declared.isEmpty() ? QString()
                                : QStringLiteral(" of the character set \"") + LogSafeText(declared) +
                                      QStringLiteral("\" that the server declared")) +
            QStringLiteral(": the file ends inside a character, which was not read.")};
}

void TTxtReader::Close() {
    StopReadAhead();
    FEncoder.reset();
    FBlock.reset();
    FPrevBlock.reset();
    FLineReader.reset();
    FInUtf8 = false;
    FFieldsStale = false;
    FColumnCount = 0;
}

void TTxtReader::Rewind() {
    StopReadAhead();
    FReadAheadTried = false;
    FReadAheadUsed = false;
    FBlock.reset();
    FPrevBlock.reset();
    FLineReader->Reset();
    FBuilder->Rewind();
    FInUtf8 = false;
    FFieldsStale = false;
}

void TTxtReader::GotoIndex(int index) {
    if (!FLineReader)
        throw Exception(QStringLiteral("The text reader is not open: ") + FFileName);
    Rewind();
    FFields.clear();
    while (GetRowIndex() < index && HasMore())
        ReadRecord();
}

bool TTxtReader::HasMore() {
    if (FSplitter && ReadAheadHasMore())
        return true;
    return FLineReader && FLineReader->HasNext();
}

bool TTxtReader::ReadRecord() {
    FUndecodable.clear();
    if (FReadAhead && !FReadAheadTried && !FPreview)
        StartReadAhead();
    if (FSplitter && NextReadAheadRecord())
        return true;
    FRecordFirstLine = FLineReader->LineNumber() + 1;
    if (ReadUtf8Record())
        return true;
    FInUtf8 = false;
    FFieldsStale = false;
    TBlockLineSource source(*FLineReader);
    const bool read = FBuilder->Next(source, FFields);
    FUndecodable = source.Undecodable();
    return read;
}

QString TTxtReader::UndecodableError() const {
    // The value the byte went into holds its U+FFFD.
    qsizetype column = 0;
    while (column < FFields.size() && !FFields.at(column).contains(QChar(0xFFFD)))
        ++column;
    if (column == FFields.size())
        column = -1;
    const QString value = column < 0
                              ? QStringLiteral("A value of the record")
                              : QStringLiteral("The value of ") + ColumnText(int(column), FColumnNames.value(column));
    return value + QStringLiteral(" holds ") + FUndecodable + u'.';
}

bool TTxtReader::ReadUtf8Record() {
    // The first record goes through the builder: it decides on web-log brackets.
    if (!FUtf8Route || FBuilder->RecordCount() == 0 || !FBuilder->BracketChars().isEmpty())
        return false;
    const char* data = nullptr;
    qint64 length = 0;
    if (!FLineReader->PeekLineBytes(data, length) || !TextEncoding::IsValidUtf8(data, length))
        return false;
    // The values stay in the line reader's buffer, which holds still until
    // the next line is looked at.
    FLineSpans.clear();
    FLineUnquoted.clear();
    if (!TUtf8Fields::SplitLine(data, length, 0, char(FDelimiter.unicode()), char(FQuoteChar.unicode()), FLineSpans,
                                FLineUnquoted))
        return false;  // a quoted value runs on over the line break
    FUtf8Fields.View(data, FLineUnquoted.data(), FLineSpans.data(), qsizetype(FLineSpans.size()));
    // A multi-line record short of its columns takes the next line.
    if (FMultiLine && FUtf8Fields.Count() < FColumnCount)
        return false;
    FLineReader->SkipPeekedLine();
    FBuilder->CountRecord();
    FInUtf8 = true;
    FFieldsStale = true;
    return true;
}

void TTxtReader::StartReadAhead() {
    // The first record goes through the builder: it decides on web-log brackets.
    if (FBuilder->RecordCount() == 0)
        return;
    FReadAheadTried = true;
    // One record per line, as the byte route splits it.
    if (!FUtf8Route || FMultiLine || !FBuilder->BracketChars().isEmpty())
        return;
    const qint64 minBytes = FReadAheadMinBytes > 0    ? FReadAheadMinBytes
                            : ReadAheadSetting(0) > 0 ? ReadAheadSetting(0)
                                                      : kReadAheadMinBytes;
    const qint64 begin = FLineReader->Position();
    const qint64 end = FLineReader->DataEnd();
    if (end - begin < minBytes)
        return;  // not worth starting threads
    int threads = FReadAheadThreads > 0 ? FReadAheadThreads : int(ReadAheadSetting(2));
    if (threads <= 0 && UsableCores() > 1)
        threads = std::min(UsableCores(), 8);
    if (threads < 1)
        return;
    const qint64 blockSize = FReadAheadBlockSize > 0 ? FReadAheadBlockSize : ReadAheadSetting(1);
    TTxtBlockSplitter::TFinisher finisher;
    if (FEncoder)
        finisher = [encoder = FEncoder, columns = qsizetype(FColumnNames.size())](TTxtBlock& block) {
            EncodeBlock(block, *encoder, columns);
        };
    try {
        FSplitter =
            std::make_unique<TTxtBlockSplitter>(FFileName, begin, end, char(FDelimiter.unicode()),
                                                char(FQuoteChar.unicode()), threads, blockSize, std::move(finisher));
    } catch (const std::system_error&) {
        return;  // no threads to be had: one line at a time
    }
    FBlockLines = FLineReader->LineNumber();
    FBlock.reset();
    FPrevBlock.reset();
    FBlockRecord = 0;
    FReadAheadUsed = true;
}

void TTxtReader::StopReadAhead() {
    // The blocks stay: the current record may point into them.
    FSplitter.reset();
}

bool TTxtReader::ReadAheadHasMore() {
    while (!FBlock || FBlockRecord >= FBlock->RecordCount()) {
        if (FBlock && FBlock->StopAt >= 0) {
            // A line the threads left (not UTF-8, or a quoted value that goes
            // on past its line): the line reader reads on from it.
            const qint64 at = FBlock->Offset + FBlock->StopAt;
            StopReadAhead();
            FLineReader->ContinueAt(at, FBlockLines);
            return false;
        }
        // The last block is kept while its last record may be current.
        FSplitter->Recycle(std::move(FPrevBlock));
        FPrevBlock = std::move(FBlock);
        FBlock = FSplitter->Next();
        FBlockRecord = 0;
        if (!FBlock) {
            const qint64 end = FLineReader->DataEnd();
            StopReadAhead();
            FLineReader->ContinueAt(end, FBlockLines);
            return false;
        }
    }
    return true;
}

bool TTxtReader::SetUtf8RecordEncoder(std::shared_ptr<const TUtf8RecordEncoder> encoder, int columnCount) {
    if (encoder && (FileNameAsColumn || columnCount != FColumnNames.size()))
        encoder.reset();
    FEncoder = std::move(encoder);
    return FEncoder != nullptr;
}

int TTxtReader::TakeEncodedRecords(int maxCount, const char*& data, qsizetype& size) {
    if (!FEncoder || maxCount <= 0)
        return 0;
    if (FReadAhead && !FReadAheadTried && !FPreview)
        StartReadAhead();
    if (!FSplitter || !ReadAheadHasMore() || FBlock->EncodedEnds.empty())
        return 0;
    const std::vector<std::uint64_t>& ends = FBlock->EncodedEnds;
    const qsizetype first = FBlockRecord;
    const qsizetype last = std::min<qsizetype>(FBlock->RecordCount(), first + maxCount);
    qsizetype r = first;
    while (r < last && (ends[size_t(r)] & TTxtBlock::kNotEncoded) == 0)
        ++r;
    const int taken = int(r - first);
    if (taken == 0)
        return 0;
    const std::uint64_t begin = first == 0 ? 0 : ends[size_t(first) - 1] & ~TTxtBlock::kNotEncoded;
    data = FBlock->Encoded.data() + begin;
    size = qsizetype(ends[size_t(r) - 1] - begin);
    FBlockRecord = r;
    FBlockLines += taken;
    FRecordFirstLine = FBlockLines;
    for (int i = 0; i < taken; ++i)
        FBuilder->CountRecord();
    // No record of the run is kept as the current one.
    FInUtf8 = false;
    FFieldsStale = false;
    FFields.clear();
    return taken;
}

bool TTxtReader::NextReadAheadRecord() {
    if (!ReadAheadHasMore())
        return false;
    const std::uint32_t first = FBlock->Records[size_t(FBlockRecord)];
    const std::uint32_t last = FBlock->Records[size_t(FBlockRecord) + 1];
    FUtf8Fields.View(FBlock->Data.data(), FBlock->Unquoted.data(), FBlock->Spans.data() + first, last - first);
    ++FBlockRecord;
    FRecordFirstLine = ++FBlockLines;
    FBuilder->CountRecord();
    FInUtf8 = true;
    FFieldsStale = true;
    return true;
}

const QStringList& TTxtReader::Fields() const {
    if (FFieldsStale) {
        FUtf8Fields.Decode(FFields);
        while (FFields.size() < FColumnCount)
            FFields << QString();
        FFieldsStale = false;
    }
    return FFields;
}

int TTxtReader::CurrentValueCount() const {
    if (FInUtf8)
        return int(std::max<qsizetype>(FUtf8Fields.Count(), FColumnCount));
    return int(FFields.size());
}

QStringList TTxtReader::GetExtraValues() {
    if (CurrentValueCount() <= FColumnNames.size())
        return {};
    return Fields().mid(FColumnNames.size());
}

bool TTxtReader::Utf8ValueRef(int index, QByteArrayView& value) {
    if (!FInUtf8 || index < 0 || index >= CurrentValueCount() || (FileNameAsColumn && index >= FColumnNames.size()))
        return false;
    value = index < FUtf8Fields.Count() ? FUtf8Fields.Value(index) : QByteArrayView();
    return true;
}

void TTxtReader::Next() {
    if (!FLineReader)
        throw Exception(QStringLiteral("The text reader is not open: ") + FFileName);
    ReadRecord();
    // The record stays in Fields, whole, for the bad-row file.
    if (!FPreview && !FBuilder->RecordError().isEmpty())
        throw Exception(FBuilder->RecordError());
    if (!FPreview && !FUndecodable.isEmpty())
        throw Exception(UndecodableError());
}

int TTxtReader::GetRowIndex() { return Header ? RecordCount() - 1 : RecordCount(); }

QString TTxtReader::GetPositionText() {
    // A record that spans lines is pointed at by its first line.
    if (FLineReader && FRecordFirstLine > 0)
        return QStringLiteral(" Line ") + QString::number(FRecordFirstLine);
    const int lines = FLineReader ? FLineReader->LineNumber() : 0;
    return QStringLiteral(" Line ") + QString::number(lines + 1);
}

int TTxtReader::GetTotalRows() {
    if (FFileName.isEmpty())
        return -1;  // no file was counted
    EnsureLineCount();
    if (FLineCountEstimated)
        return int(std::min<qint64>(FLineCount, INT_MAX));
    qint64 total = FLineCount - std::max(FStartRow, 1) + 1;
    if (Header)
        --total;
    return int(std::clamp<qint64>(total, 0, INT_MAX));
}

bool TTxtReader::IsTotalEstimated() {
    EnsureLineCount();
    return FLineCountEstimated;
}

int TTxtReader::GetProgressTotal(bool& estimated) {
    if (!FLineCounted && !FFileName.isEmpty()) {
        // Counted over the first block, read already: the file is not read
        // once more for its count (an estimate when it is larger).
        std::unique_ptr<TCountLineResult> quick = FLineReader ? FLineReader->HeadLineCount() : nullptr;
        if (quick && !quick->Estimated)
            TFileLineCountCache::Remember(FFileName, *quick);
        if (!quick)
            quick = TFileLineCountCache::GetQuickLineCount(FFileName, kQuickCountLimit);
        if (quick->Estimated) {
            estimated = true;
            return int(std::clamp<qint64>(quick->Count, 0, INT_MAX));
        }
        FLineCount = quick->Count;
        FLineCountEstimated = false;
        FLineCounted = true;
    }
    const int total = GetTotalRows();
    estimated = IsTotalEstimated();
    return total;
}

const QString& TTxtReader::FilteredValueRef(int index, QString& scratch) {
    Fields();
    if (index >= 0 && index < FFields.size() && (!FileNameAsColumn || index < FColumnNames.size()))
        return FFields.at(index);
    return TFileReader::FilteredValueRef(index, scratch);
}

QString TTxtReader::ColumnValueNoFileName(int index) {
    Fields();
    if (index >= 0 && index < FFields.size())
        return FFields.at(index);
    if (index < 0 || index >= FColumnCount) {
        TLog::Global()->Error(QStringLiteral("Out of index, TTxtReader.ColumnValueNoFileName, ColumnCount: ") +
                              QString::number(FColumnCount) + QStringLiteral(", column: ") + QString::number(index));
        throw Exception(QStringLiteral("Read Data, Out of index: ") + QString::number(index));
    }
    TLog::Global()->Debug(QStringLiteral("DataList.Count: ") + QString::number(FFields.size()) +
                          QStringLiteral(", ColumnCount: ") + QString::number(FColumnCount) +
                          QStringLiteral(", column: ") + QString::number(index));
    return QString();
}
