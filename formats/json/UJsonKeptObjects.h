#pragma once
#include <memory>

#include "formats/json/UJsonObjectReader.h"
#include "platform/USpillFile.h"

// The objects of a line-based file as the pass that named the columns read
// them, kept in a temporary file: the rows are read from them, not from the
// file again, so that every row comes from the read that named its columns.
// Each keeps its line number and its bytes (or, when they were not
// well-formed UTF-8, its decoded text, as UTF-8 where that gives it back whole).
class TJsonKeptObjects : public TJsonObjectReader {
    QUORLANE_CLASS(TJsonKeptObjects)
public:
    // What stays in memory before the rest goes to the temporary file, written a chunk at a time.
    static constexpr qint64 kMemoryBytes = qint64(16) << 20;
    static constexpr qsizetype kWriteChunk = qsizetype(1) << 20;

    explicit TJsonKeptObjects(const TJsonObjectReader& source);
    ~TJsonKeptObjects() override;

    // Keeps the source's current object; false when the temporary file cannot be written.
    bool Keep(const TJsonObjectReader& source);
    // The objects are all kept: the source's fault offset stands for them.
    // False when the last of them cannot be written.
    bool Ended(const TJsonObjectReader& source);

    void Load() override {}
    void Open() override {}
    qint64 GetLineNumber() const override { return FLine; }
    bool IsLineBased() const override { return true; }
    void Restart() override;
    void ReadNextObject() override;

private:
    TSpillFile FSpill;
    qint64 FLine = 0;
};
