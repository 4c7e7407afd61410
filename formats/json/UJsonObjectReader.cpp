/*
 * Chooses the reader that fits a JSON file's layout and holds what the readers share: the
 * position, the current object and its parsing. CreateForFile checks the encoding, lets the
 * detector examine the first lines, builds one of three readers and loads it. After that a caller
 * alternates HasMore and ReadNextObject, or jumps with MoveTo, which starts over from the first
 * object.
 */
#include "formats/json/UJsonObjectReader.h"

#include "common/src/json/qlJSON.h"
#include "formats/json/UJsonFormatDetector.h"
#include "formats/json/UJsonUtil.h"
#include "formats/json/UMultipleLineJsonObjectReader.h"
#include "formats/json/UOneLineJsonObjectReader.h"
#include "formats/json/UWholeJsonObjectReader.h"

TJsonObjectReader::TJsonObjectReader(QString fileName) : FFileName(std::move(fileName)) {}
TJsonObjectReader::~TJsonObjectReader() = default;

std::shared_ptr<TJsonObjectReader> TJsonObjectReader::CreateForFile(const QString& fileName) {
    // Never read as an empty text: a NUL first in no pattern of UTF-16 or UTF-32.
    const TqlJSONEncoding encoding = JsonFileEncoding(fileName).Encoding;
    if (encoding == TqlJSONEncoding::Unknown)
        throw Exception(QStringLiteral("Can not read \"") + fileName +
                        QStringLiteral("\": it begins with a NUL byte, so it is no JSON text in UTF-8, UTF-16 or "
                                       "UTF-32."));
    std::shared_ptr<TJsonObjectReader> reader;
    {
        // The detector's buffers (a whole line of a one-line document) go before the load.
        TJsonFormatDetector detector;
        // The multi-line test runs only when this one fails. A file whose single line is {"a":1}
        // gives one match, which is not enough here, and ends up with the whole-document reader;
        // an empty file gets the one-line reader.
        const bool oneLine = detector.IsOneLinePerObject(fileName);
        const bool overLines = !oneLine && detector.IsMultiLineObjects(fileName);
        // The line readers read UTF-8 and UTF-16 only.
        if ((oneLine || overLines) && IsUtf32(encoding))
            throw Exception(QStringLiteral("Can not read \"") + fileName +
                            QStringLiteral("\": its JSON objects stand ") +
                            (oneLine ? QStringLiteral("one on each line") : QStringLiteral("over lines")) +
                            QStringLiteral(" in ") + JSONEncodingName(encoding) +
                            QStringLiteral(", which is read only as one document. Save it as UTF-8 or UTF-16."));
        if (oneLine)
            reader = std::make_shared<TOneLineJsonObjectReader>(fileName);
        else if (overLines)
            reader = std::make_shared<TMultipleLineJsonObjectReader>(fileName);
        else
            reader = std::make_shared<TWholeJsonObjectReader>(fileName);
    }
    // Load is virtual, so it is called on the finished object: from the base constructor the
    // override would not run.
    reader->Load();
    return reader;
}

void TJsonObjectReader::Restart() {
    // Only the position and the current object are reset. The object count, the first value and
    // the offset of the first invalid byte stay as they were.
    FReadCount = 0;
    FCurrentText.clear();
    FCurrentBytes.clear();
    FCurrentIsBytes = false;
}

std::unique_ptr<TqlJSONValue> TJsonObjectReader::ParseCurrent() const {
    // The bytes are parsed directly, since FCurrentText may still be empty until CurrentText
    // decodes it.
    if (FCurrentIsBytes)
        return TqlJSONValue::ParseWholeUtf8(FCurrentBytes);
    return TqlJSONValue::ParseString(FCurrentText, TqlJSONDuplicates::KeepLast, TqlJSONRest::Checked);
}

bool TJsonObjectReader::HasMore() { return FReadCount < FObjectCount; }

// There is no seeking: reaching object n reads all objects before it. When n is beyond the end,
// the loop stops early and the last object read stays current.
void TJsonObjectReader::MoveTo(qint64 n) {
    Restart();
    for (qint64 i = 0; i < n && HasMore(); ++i)
        ReadNextObject();
    // Restart is virtual, so the empty object promised for n = 0 is ensured here, whatever an
    // override leaves behind.
    if (n == 0) {
        FCurrentText.clear();
        FCurrentBytes.clear();
        FCurrentIsBytes = false;
    }
}
