#include "formats/json/UJsonFormatDetector.h"

#include "framework/core/UBlockTextReader.h"
#include "formats/json/UJsonUtil.h"

namespace {
bool IsObjectEnd(const QString& line) { return line == QLatin1String("}") || line == QLatin1String("},"); }

// A line of a document whose values spread over lines: one that opens or
// closes an array, closes an object, or opens one without closing it there.
bool IsStructureLine(const QString& line) {
    const QChar first = line.front();
    const QChar last = line.back();
    return first == QLatin1Char('[') || first == QLatin1Char(']') || first == QLatin1Char('}') ||
           line == QLatin1String("{") || last == QLatin1Char('[') || last == QLatin1Char('{');
}
}  // namespace

TJsonFormatDetector::TJsonFormatDetector() : FReader(std::make_unique<TBlockTextReader>()) {}
TJsonFormatDetector::~TJsonFormatDetector() = default;

bool TJsonFormatDetector::IsOneLinePerObject(const QString& fileName) {
    OpenJsonTextReader(*FReader, fileName);
    int matched = 0;
    int examined = 0;
    bool broken = false;
    bool failed = false;
    while (FReader->HasNext() && examined < kOneLineSample) {
        FReader->ReadLine();
        const QString line = TrimJson(FReader->Line());
        if (line.isEmpty() || IsJsonCommentLine(line))
            continue;
        ++examined;
        if (line.startsWith(QLatin1Char('{')) &&
            (line.endsWith(QLatin1Char('}')) || line.endsWith(QLatin1String("},")))) {
            ++matched;
        } else if (IsStructureLine(line)) {
            failed = true;
            break;
        } else {
            broken = true;  // reported as a bad record when it is read
        }
    }
    FReader->CloseFile();
    return !failed && (broken ? matched >= 2 : matched != 1);
}

bool TJsonFormatDetector::IsMultiLineObjects(const QString& fileName) {
    OpenJsonTextReader(*FReader, fileName);
    int examined = 0;
    bool result = false;
    while (FReader->HasNext() && examined < kMultiLineSample && !result) {
        FReader->ReadLine();
        QString line = TrimJsonRight(FReader->Line());
        if (IsJsonCommentLine(line))
            continue;
        ++examined;
        if (examined == 1 && line != QLatin1String("{"))
            break;
        // A closing line followed by "{" ends an object; a closing line followed
        // by another closing line (a nested object closed at the margin) goes on.
        while (IsObjectEnd(line) && examined < kMultiLineSample) {
            line.clear();
            while (FReader->HasNext()) {
                FReader->ReadLine();
                const QString t = TrimJson(FReader->Line());
                if (t.isEmpty() || IsJsonCommentLine(t))
                    continue;
                line = TrimJsonRight(FReader->Line());
                ++examined;
                break;
            }
            if (line == QLatin1String("{"))
                result = true;
        }
    }
    FReader->CloseFile();
    return result;
}
