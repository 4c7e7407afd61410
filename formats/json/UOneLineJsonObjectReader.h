#pragma once
#include <memory>

#include "formats/json/UJsonObjectReader.h"

class TBlockTextReader;

// The reader of a file with one JSON object per line (JSON Lines). Blank lines
// and comment lines are skipped; the text reader looks one object ahead so
// that HasMore is exact.
class TOneLineJsonObjectReader : public TJsonObjectReader {
    QUORLANE_CLASS(TOneLineJsonObjectReader)
public:
    // How many objects may fail to parse before FirstValue gives up.
    static constexpr int kFirstValueSample = 50;
    static constexpr qint64 kBlockSize = 1048576;

    explicit TOneLineJsonObjectReader(QString fileName);
    ~TOneLineJsonObjectReader() override;

    void Load() override;
    void Open() override;
    qint64 GetLineNumber() const override { return FCurrentLine; }
    bool IsLineBased() const override { return true; }
    void Restart() override;
    bool HasMore() override { return FHasPending; }
    void ReadNextObject() override;
    void CloseText() override;
    qint64 FirstInvalidUtf8Offset() const override;

    qint64 SkippedLines() const { return FSkippedLines; }

private:
    void EnsureOpen();
    // Reads on to the next object line, if any. A UTF-8 line is kept as its
    // bytes, parsed without a text; other lines are decoded by the text reader.
    void Prefetch();
    // The next line's trimmed bytes when it can be kept as bytes; false when
    // ReadLine must read it. Blank and comment lines are passed over.
    bool PeekObjectBytes(const char*& data, qint64& length, bool& skipped);

    std::unique_ptr<TBlockTextReader> FTextReader;
    qint64 FSkippedLines = 0;
    qint64 FCurrentLine = 0;
    QString FPending;
    // The pending line as well-formed UTF-8, in place of FPending.
    QByteArray FPendingBytes;
    bool FPendingIsBytes = false;
    qint64 FPendingLine = 0;
    bool FHasPending = false;
};
