#include "formats/json/UJsonFormatDetector.h"

#include "framework/core/UBlockTextReader.h"
#include "formats/json/UJsonUtil.h"

namespace {
bool IsObjectEnd(const QString& line) { return line == QLatin1String("}") || line == QLatin1String("},"); }
}  // namespace

TJsonFormatDetector::TJsonFormatDetector() : FReader(std::make_unique<TBlockTextReader>()) {}
TJsonFormatDetector::~TJsonFormatDetector() = default;

bool TJsonFormatDetector::IsOneLinePerObject(const QString& fileName) {
    OpenJsonTextReader(*FReader, fileName);
    int matched = 0;
    bool failed = false;
    bool brokenLine = false;
    while (FReader->HasNext() && matched < kOneLineSample) {
        FReader->ReadLine();
        const QString line = TrimJson(FReader->Line());
        if (line.isEmpty() || IsJsonCommentLine(line))
            continue;
        if (line.startsWith(QLatin1Char('{')) && (line.endsWith(QLatin1Char('}')) || line.endsWith(QLatin1String("},")))) {
            ++matched;
        } else if (line.startsWith(QLatin1Char('{')) && line.size() > 1 && !brokenLine) {
            brokenLine = true;  // one malformed object line is reported when read
        } else {
            failed = true;
            break;
        }
    }
    FReader->CloseFile();
    return !failed && (brokenLine ? matched >= 2 : matched != 1);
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
