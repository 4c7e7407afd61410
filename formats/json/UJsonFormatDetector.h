#pragma once
#include <QString>
#include <memory>

#include "common/src/base/UObject.h"

class TBlockTextReader;

// Decides the layout of a JSON file from its first lines: one object per line
// (JSON Lines), objects spread over lines each opening with a line "{", or
// else one whole document.
class TJsonFormatDetector : public TObject {
    QUORLANE_CLASS(TJsonFormatDetector)
public:
    static constexpr int kOneLineSample = 5;
    static constexpr int kMultiLineSample = 100;

    TJsonFormatDetector();
    ~TJsonFormatDetector() override;

    // Up to 5 lines that each hold one object ("{" ... "}" or "},"); comment and
    // blank lines are skipped, and one line that opens an object but is cut off
    // is allowed beside at least two good ones. A file with exactly one object
    // line is a document.
    bool IsOneLinePerObject(const QString& fileName);
    // The first line is "{" and, within the first 100 lines, a line "}" or "},"
    // is followed (past blank and comment lines) by a line "{".
    bool IsMultiLineObjects(const QString& fileName);

private:
    std::unique_ptr<TBlockTextReader> FReader;
};
