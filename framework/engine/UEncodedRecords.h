#pragma once
#include <QByteArrayView>
#include <memory>
#include <vector>

// Turns whole records of UTF-8 values into a writer's output bytes, on any
// thread: it holds its own copy of the settings it needs and no state.
class TUtf8RecordEncoder {
public:
    virtual ~TUtf8RecordEncoder() = default;
    // Appends the line of the record (count values, one per column) to out;
    // false, with out as it was, for a record that needs the writer's own way
    // (BeginRow, SetValue, Write).
    virtual bool Encode(const QByteArrayView* values, qsizetype count, std::vector<char>& out) const = 0;
};

// A writer that takes records encoded ahead, as they would come from
// SetValueUtf8 for each column and Write.
class TEncodedRecordSink {
public:
    virtual ~TEncodedRecordSink() = default;
    // The encoder of records of columnCount values; nullptr when the writer
    // has none for its settings (asked after BeforeWork).
    virtual std::shared_ptr<const TUtf8RecordEncoder> Utf8RecordEncoder(int columnCount) const = 0;
    // Writes records that the encoder made, in order.
    virtual void WriteEncodedRecords(const char* data, qsizetype size) = 0;
};

// A reader that can encode the records it reads ahead on its threads.
class TEncodedRecordSource {
public:
    virtual ~TEncodedRecordSource() = default;
    // With read ahead: records of columnCount columns that need no more of the
    // conversion than their values (no text beyond the columns, no filter)
    // are encoded as they are split. False when the reader cannot; nullptr
    // stops it. Set before GotoIndex.
    virtual bool SetUtf8RecordEncoder(std::shared_ptr<const TUtf8RecordEncoder> encoder, int columnCount) = 0;
    // Takes up to maxCount next records that the encoder made into bytes:
    // returns their count with data and size set (valid until the reader
    // moves on); 0 when the next record was not encoded (Next reads it).
    virtual int TakeEncodedRecords(int maxCount, const char*& data, qsizetype& size) = 0;
};
