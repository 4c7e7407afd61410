#pragma once
#include <QString>
#include <memory>

#include "common/src/base/UObject.h"

class TBlockTextReader;

// Decides the layout of a JSON file from its first lines (of a long line only
// both ends are read): one object per line
// (JSON Lines), objects spread over lines each opening with a line "{", or
// else one whole document.
class TJsonFormatDetector : public TObject {
    QUORLANE_CLASS(TJsonFormatDetector)
public:
    static constexpr int kOneLineSample = 5;
    static constexpr int kMultiLineSample = 100;

    TJsonFormatDetector();
    ~TJsonFormatDetector() override;

    // Up to 5 lines, comment and blank lines skipped: at least two hold one
    // object each ("{" ... "}" or "},"), or there are none at all. Any other
    // line is a broken record, reported when it is read, wherever it stands;
    // but a line that opens or closes a structure spread over lines ("[" or
    // "]" or "}" first, "{" alone, "[" or "{" last) makes the file a document.
    bool IsOneLinePerObject(const QString& fileName);
    // The first line is "{" and, within the first 100 lines, a line "}" or "},"
    // is followed (past blank and comment lines) by a line "{".
    bool IsMultiLineObjects(const QString& fileName);
    // The first line, trimmed, starts with "[".
    bool StartsWithArray(const QString& fileName);

private:
    class TLines;
    std::unique_ptr<TBlockTextReader> FReader;
    std::unique_ptr<TLines> FLines;
};
