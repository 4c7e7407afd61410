#pragma once
#include <QString>
#include <algorithm>
#include <memory>

#include "common/src/base/UObject.h"

class TqlJSONValue;

// Reads a JSON file object by object in one of three layouts. The line-based
// readers hand out the text of one object at a time (CurrentText) and never
// parse it; the whole-file reader parses the document once (FirstValue).
//
// Two-phase: CreateForFile builds the reader and calls Load(), which opens the
// file, counts the objects and parses the first one.
class TJsonObjectReader : public TObject {
    QUORLANE_CLASS(TJsonObjectReader)
public:
    ~TJsonObjectReader() override;

    // A one-line, multi-line or whole-file reader, as the file's layout says.
    static std::shared_ptr<TJsonObjectReader> CreateForFile(const QString& fileName);

    virtual void Load() = 0;
    virtual void Open() = 0;
    // Line number of the object read last, for messages.
    virtual qint64 GetLineNumber() const = 0;
    virtual bool IsLineBased() const { return false; }
    // True when the file's lines were counted while it was loaded (the line
    // count cache holds them); the readers that go through the file once count nothing.
    virtual bool LinesCounted() const { return false; }
    virtual void Restart();
    virtual bool HasMore();
    virtual void ReadNextObject() = 0;
    // Frees the open file and its buffer; Restart opens it again.
    virtual void CloseText() {}

    // Restart, then read n objects: CurrentText holds object n (from 1), or is
    // empty for n = 0.
    void MoveTo(qint64 n);

    const QString& FileName() const { return FFileName; }
    qint64 ObjectCount() const { return FObjectCount; }
    bool CountEstimated() const { return FCountEstimated; }
    qint64 ReadCount() const { return FReadCount; }
    // The text of the current object; a line read as bytes is decoded when asked for.
    const QString& CurrentText() const {
        if (FCurrentIsBytes && FCurrentText.isEmpty() && !FCurrentBytes.isEmpty())
            FCurrentText = QString::fromUtf8(FCurrentBytes);
        return FCurrentText;
    }
    // The current object's bytes when it was read as well-formed UTF-8
    // without a byte-order mark; none otherwise.
    const QByteArray* CurrentUtf8() const { return FCurrentIsBytes ? &FCurrentBytes : nullptr; }
    // The current object parsed whole, as ParseString of CurrentText with the rest checked;
    // none for an empty text.
    std::unique_ptr<TqlJSONValue> ParseCurrent() const;
    // The file offset of the first byte that is not UTF-8 among those read so
    // far (each such byte was read as U+FFFD); -1 when none.
    virtual qint64 FirstInvalidUtf8Offset() const { return FFirstInvalidUtf8; }
    // The first object (line-based readers) or the whole document; may be none.
    TqlJSONValue* FirstValue() const {
        if (!FFirstValue)
            BuildFirstValue();
        return FFirstValue.get();
    }
protected:
    explicit TJsonObjectReader(QString fileName);
    virtual void BuildFirstValue() const {}

    QString FFileName;
    qint64 FObjectCount = 0;
    bool FCountEstimated = false;
    qint64 FReadCount = 0;
    mutable QString FCurrentText;
    // The current object as well-formed UTF-8 without a byte-order mark, in
    // place of FCurrentText, when FCurrentIsBytes.
    QByteArray FCurrentBytes;
    bool FCurrentIsBytes = false;
    mutable std::unique_ptr<TqlJSONValue> FFirstValue;
    qint64 FFirstInvalidUtf8 = -1;
};

// The lower of two offsets of which -1 means none.
inline qint64 LowerOffset(qint64 a, qint64 b) { return a < 0 ? b : (b < 0 ? a : std::min(a, b)); }
