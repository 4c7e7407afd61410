#pragma once
#include <QChar>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

#include "framework/engine/UEncodedRecords.h"
#include "framework/engine/UFileReader.h"
#include "formats/txt/UUtf8Fields.h"

class TBlockTextReader;
class TDateFormatDetector;
class TTxtBlockSplitter;
struct TTxtBlock;
class TLineTextParser;
class TTxtRecordBuilder;

// Reads a delimited text file (TXT, CSV, TSV, web-server logs) as records.
//
// Lines come from a TBlockTextReader; TTxtRecordBuilder joins them into records
// and splits them into values. The first record read (from line StartRow) holds
// the column names, whether or not Header is set; with Header set it is not
// delivered as data.
//
// Totals: the lines from StartRow on (less the header line), as counted when
// the file was given to InitFile; an estimate when the count was extrapolated;
// -1 when no file was counted. A record over several lines counts once, so an
// exact total is an upper bound of the records in a multi-line file.
class TTxtReader : public TFileReader, public TEncodedRecordSource {
    QUORLANE_CLASS(TTxtReader)
public:
    TTxtReader();
    ~TTxtReader() override;

    // Settings, given before Open.
    // "Auto Detect" (or empty), "Ansi", "UTF-8", "Unicode", "Unicode Big Endian".
    void SetEncodingName(const QString& name) { FEncodingName = name; }
    // The 1-based line of the file at which reading starts; 0 and 1 both mean the first.
    void SetStartRow(int row) { FStartRow = row; }
    void SetDelimiter(QChar delimiter) { FDelimiter = delimiter; }
    // Character 0: no quoting.
    void SetQuoteChar(QChar quoteChar) { FQuoteChar = quoteChar; }
    void SetMultiLine(bool multiLine) { FMultiLine = multiLine; }
    // Records are padded with empty values up to this count; Open sets it to the
    // number of values of the first record.
    void SetColumnCount(int count) { FColumnCount = count; }
    // Block size and in-memory limit of the line reader, for tests (by
    // default the file is streamed in the line reader's blocks).
    void SetBufferSizes(qint64 blockSize, qint64 memoryCopyLimit);
    // Records of a big file may be split on other threads (see ReadRecord).
    void SetReadAhead(bool allow) override { FReadAhead = allow; }
    // Records of read-ahead blocks are also encoded on the splitting threads.
    bool SetUtf8RecordEncoder(std::shared_ptr<const TUtf8RecordEncoder> encoder, int columnCount) override;
    int TakeEncodedRecords(int maxCount, const char*& data, qsizetype& size) override;
    // From how many bytes on a file is split on other threads, the size of
    // its blocks and the number of splitting threads (0: the defaults), for
    // tests and benchmarks. The environment variable
    // QUORLANE_TEXT_READ_AHEAD="min bytes:block bytes:threads" sets them too.
    void SetReadAheadSizes(qint64 minBytes, qint64 blockSize, int threads);
    // Whether the records of the current pass came from other threads.
    bool ReadingAhead() const { return FReadAheadUsed; }

    const QString& EncodingName() const { return FEncodingName; }
    int StartRow() const { return FStartRow; }
    QChar Delimiter() const { return FDelimiter; }
    QChar QuoteChar() const { return FQuoteChar; }
    bool MultiLine() const { return FMultiLine; }
    int ColumnCount() const { return FColumnCount; }
    // Records read since the last rewind, the header record included.
    int RecordCount() const;
    // "[]" while the brackets of a web-server log act as quote characters.
    QString BracketChars() const;
    // Byte offset of line StartRow, where every pass over the file begins.
    qint64 StartPosition() const;
    // The encoding the lines are decoded with (the detected one for "Auto Detect").
    QString ReaderEncodingName() const;

    // Every value of the current record, also those beyond the column count.
    const QStringList& Fields() const;
    int CurrentValueCount() const;
    // The values of the current record beyond the file's own columns.
    QStringList GetExtraValues() override;

    // The values as read, beyond the columns too (no file name column).
    QStringList GetSourceRecord() override { return Fields(); }
    QStringList GetSourceColumnNames() override { return FColumnNames; }
    // A UTF-16 file whose last byte is half a code unit.
    QStringList TakeSourceFaults() override;

    TLineTextParser& Parser() { return *FParser; }
    const TDateFormatDetector& DateDetector() const { return *FDateDetector; }
    // The line reader while the reader is open, else nullptr.
    TBlockTextReader* LineReader() const { return FLineReader.get(); }

    bool WantsPreviewLog() override { return false; }
    QString ColumnValueNoFileName(int index) override;
    const QString& FilteredValueRef(int index, QString& scratch) override;
    bool Utf8ValueRef(int index, QByteArrayView& value) override;

    void Open() override;
    // A preview takes records with quote errors as they are, without raising.
    void OpenForPreview(int rowCount) override;
    void Close() override;
    void GotoIndex(int index) override;
    bool HasMore() override;
    void Next() override;
    int GetRowIndex() override;
    // " Line " + the lines read since the start position + 1.
    QString GetPositionText() override;
    // Both count the file's lines when they are not counted yet.
    int GetTotalRows() override;
    bool IsTotalEstimated() override;
    // Without a pass over the whole file: exact for a file up to
    // kQuickCountLimit bytes, beyond that extrapolated from its first part.
    int GetProgressTotal(bool& estimated) override;
    bool CountsLinesOnDemand() override { return true; }

    static constexpr qint64 kQuickCountLimit = 4194304;
    static constexpr qint64 kReadAheadMinBytes = 8388608;

private:
    void ConfigureBuilder();
    void Rewind();
    // Byte offset of line FStartRow, counted in the line reader's encoding.
    qint64 FindStartPosition();
    void ReadColumnNames();
    bool ReadRecord();
    // Why the record read last goes to the bad-row file: a byte the declared
    // character set cannot decode, and the column it is in.
    QString UndecodableError() const;
    // A record of one line of valid UTF-8 that needs none of the builder's
    // work, kept as bytes; false (nothing read) for any other.
    bool ReadUtf8Record();
    // Starts the splitting threads when the rest of the file may take them.
    void StartReadAhead();
    void StopReadAhead();
    // Makes a record of the threads' blocks current; false when none is left
    // (the line reader then goes on where the blocks ended).
    bool NextReadAheadRecord();
    // True while a record from the threads is current or waits.
    bool ReadAheadHasMore();

    std::unique_ptr<TBlockTextReader> FLineReader;
    bool FFaultsTaken = false;
    int FRecordFirstLine = 0;  // the line the last record read starts on, 1-based; 0: none
    QString FUndecodable;      // a byte of the record read last that its set cannot decode; empty: none
    std::unique_ptr<TLineTextParser> FParser;
    std::unique_ptr<TTxtRecordBuilder> FBuilder;
    std::unique_ptr<TDateFormatDetector> FDateDetector;
    QString FEncodingName;
    int FStartRow = 1;
    // The current record: FFields, or FUtf8Fields while FInUtf8 (FFields is
    // then decoded from them when asked for).
    mutable QStringList FFields;
    mutable bool FFieldsStale = false;
    TUtf8Fields FUtf8Fields;
    // The values of a line that FUtf8Fields shows in the line reader's buffer.
    std::vector<TUtf8Span> FLineSpans;
    std::vector<char> FLineUnquoted;
    bool FInUtf8 = false;
    // Lines may be kept as bytes: UTF-8 text, ASCII delimiter and quote.
    bool FUtf8Route = false;
    QChar FDelimiter = u',';
    QChar FQuoteChar = u'"';
    bool FMultiLine = false;
    int FColumnCount = 0;
    qint64 FBlockSize = 0;  // 0: the line reader's defaults
    qint64 FMemoryCopyLimit = 0;
    bool FPreview = false;
    // Reading ahead: allowed by the caller, tried once per pass, its blocks.
    bool FReadAhead = false;
    bool FReadAheadTried = false;
    bool FReadAheadUsed = false;
    qint64 FReadAheadMinBytes = 0;
    qint64 FReadAheadBlockSize = 0;
    int FReadAheadThreads = 0;
    std::shared_ptr<const TUtf8RecordEncoder> FEncoder;
    std::unique_ptr<TTxtBlockSplitter> FSplitter;
    std::unique_ptr<TTxtBlock> FBlock;
    std::unique_ptr<TTxtBlock> FPrevBlock;
    qsizetype FBlockRecord = 0;  // the next record of FBlock
    int FBlockLines = 0;         // lines of the file before FBlock's next record
};
