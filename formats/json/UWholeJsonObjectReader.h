#pragma once
#include "formats/json/UJsonObjectReader.h"

// The reader of a file that is one JSON document: the document is parsed once
// and is the single object. A document the parser refuses is read again from
// NormalizeJsonText (a "data(...)" wrapper, leading "#" lines, text before the
// first brace, an object wrapped directly around an array).
class TWholeJsonObjectReader : public TJsonObjectReader {
    QUORLANE_CLASS(TWholeJsonObjectReader)
public:
    explicit TWholeJsonObjectReader(QString fileName) : TJsonObjectReader(std::move(fileName)) {}

    void Load() override;
    void Open() override;
    qint64 GetLineNumber() const override { return 1; }
    void ReadNextObject() override { ++FReadCount; }
};
