#include "formats/json/UJsonObjectReader.h"

#include "common/src/json/qlJSON.h"
#include "formats/json/UJsonFormatDetector.h"
#include "formats/json/UMultipleLineJsonObjectReader.h"
#include "formats/json/UOneLineJsonObjectReader.h"
#include "formats/json/UWholeJsonObjectReader.h"

TJsonObjectReader::TJsonObjectReader(QString fileName) : FFileName(std::move(fileName)) {}
TJsonObjectReader::~TJsonObjectReader() = default;

std::shared_ptr<TJsonObjectReader> TJsonObjectReader::CreateForFile(const QString& fileName) {
    std::shared_ptr<TJsonObjectReader> reader;
    {
        // The detector's buffers (a whole line of a one-line document) go before the load.
        TJsonFormatDetector detector;
        if (detector.IsOneLinePerObject(fileName))
            reader = std::make_shared<TOneLineJsonObjectReader>(fileName);
        else if (detector.IsMultiLineObjects(fileName))
            reader = std::make_shared<TMultipleLineJsonObjectReader>(fileName);
        else
            reader = std::make_shared<TWholeJsonObjectReader>(fileName);
    }
    reader->Load();
    return reader;
}

void TJsonObjectReader::Restart() {
    FReadCount = 0;
    FCurrentText.clear();
    FCurrentBytes.clear();
    FCurrentIsBytes = false;
}

std::unique_ptr<TqlJSONValue> TJsonObjectReader::ParseCurrent() const {
    if (FCurrentIsBytes)
        return TqlJSONValue::ParseWholeUtf8(FCurrentBytes);
    return TqlJSONValue::ParseWholeText(FCurrentText);
}

bool TJsonObjectReader::HasMore() { return FReadCount < FObjectCount; }

void TJsonObjectReader::MoveTo(qint64 n) {
    Restart();
    for (qint64 i = 0; i < n && HasMore(); ++i)
        ReadNextObject();
    if (n == 0) {
        FCurrentText.clear();
        FCurrentBytes.clear();
        FCurrentIsBytes = false;
    }
}
