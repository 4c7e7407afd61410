#pragma once
#include <memory>

#include "formats/json/UJsonObjectReader.h"

class TBlockTextReader;

// The reader of a file of JSON objects spread over lines: each object opens
// with a line "{" and ends with a line "}" or "}," that is followed (past
// blank and comment lines) by the next "{" line or the end of the file.
class TMultipleLineJsonObjectReader : public TJsonObjectReader {
    QUORLANE_CLASS(TMultipleLineJsonObjectReader)
public:
    static constexpr qint64 kBlockSize = 1048576;

    explicit TMultipleLineJsonObjectReader(QString fileName);
    ~TMultipleLineJsonObjectReader() override;

    void Load() override;
    // The count is estimated from the lines of the first object.
    void Open() override;
    qint64 GetLineNumber() const override { return FObjectLine; }
    bool IsLineBased() const override { return true; }
    void Restart() override;
    bool HasMore() override;
    void ReadNextObject() override;
    void CloseText() override;
    qint64 FirstInvalidUtf8Offset() const override;

    int LinesInObject() const { return FLinesInObject; }

private:
    void EnsureOpen();
    void Append(const QString& line);

    std::unique_ptr<TBlockTextReader> FTextReader;
    int FLinesInObject = 0;
    qint64 FObjectLine = 0;
    QString FPendingLine;
    qint64 FPendingLineNumber = 0;
};
