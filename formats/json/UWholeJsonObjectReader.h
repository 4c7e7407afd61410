#pragma once
#include <QByteArray>
#include <memory>

#include "formats/json/UJsonObjectReader.h"

class TqlJSONDocumentStream;

// The reader of a file that is one JSON document: the document is the single
// object. A document the parser refuses is read again from NormalizeJsonText
// (a "data(...)" wrapper, leading "#" lines, text before the first brace, an
// object wrapped directly around an array).
//
// A document up to 4 MiB is parsed when loaded. A larger one in UTF-8 keeps
// only its first piece: its records are read a piece at a time (NewStream),
// and the tree is built only when asked for (FirstValue). Tests and
// benchmarks set QUORLANE_JSON_STREAM="<above bytes>:<piece bytes>", or "off".
class TWholeJsonObjectReader : public TJsonObjectReader {
    QUORLANE_CLASS(TWholeJsonObjectReader)
public:
    static constexpr qint64 kDefaultStreamAbove = 4194304;
    static constexpr qsizetype kDefaultPieceSize = 1048576;

    explicit TWholeJsonObjectReader(QString fileName) : TJsonObjectReader(std::move(fileName)) {}

    void Load() override;
    void Open() override;
    qint64 GetLineNumber() const override { return 1; }
    void ReadNextObject() override { ++FReadCount; }
    bool LinesCounted() const override { return !FStreams; }
    qint64 FirstInvalidUtf8Offset() const override { return FWholeInvalidUtf8; }

    // True when the document is read a piece at a time.
    bool Streams() const { return FStreams; }
    // A new reader of the document's pieces (Streams true); the first piece comes from memory.
    std::unique_ptr<TqlJSONDocumentStream> NewStream() const;
    qint64 FileSize() const { return FFileSize; }

protected:
    void BuildFirstValue() const override;

private:
    // The document parsed whole.
    void LoadWhole() const;

    bool FStreams = false;
    qint64 FFileSize = 0;
    qsizetype FPieceSize = kDefaultPieceSize;
    QByteArray FHead;
    mutable qint64 FWholeInvalidUtf8 = -1;
};
