#pragma once
#include <QByteArray>

#include "formats/json/UJsonObjectReader.h"

// The reader of a file that is one JSON document: the document is parsed once
// and is the single object. A document the parser refuses is read again from
// NormalizeJsonText (a "data(...)" wrapper, leading "#" lines, text before the
// first brace, an object wrapped directly around an array). A UTF-8 document
// whose root is an array is only checked at load: it keeps its bytes, and its
// elements are parsed one at a time or the tree is built when asked for.
class TWholeJsonObjectReader : public TJsonObjectReader {
    QUORLANE_CLASS(TWholeJsonObjectReader)
public:
    // Root arrays of more elements than this are read element by element.
    static constexpr qint64 kStreamAbove = 50;

    explicit TWholeJsonObjectReader(QString fileName) : TJsonObjectReader(std::move(fileName)) {}

    void Load() override;
    void Open() override;
    qint64 GetLineNumber() const override { return 1; }
    void ReadNextObject() override { ++FReadCount; }
    qint64 RootElementCount() const override { return FRootCount; }
    std::unique_ptr<TqlJSONElementReader> NewRootElementReader() const override;

protected:
    void BuildFirstValue() const override;

private:
    QByteArray FBytes;
    qint64 FRootCount = -1;
    qint64 FRootFirst = 0;
};
