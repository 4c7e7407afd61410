#include "formats/json/UWholeJsonObjectReader.h"

#include "common/src/json/qlJSON.h"
#include "common/src/json/qlUtils.h"
#include "formats/json/UJsonUtil.h"
#include "framework/core/ULog.h"

void TWholeJsonObjectReader::Load() {
    try {
        FFirstValue = TqlJSONValue::ParseWholeText(LoadTextFromFile(FFileName, &FFirstInvalidUtf8));
    } catch (const EqlJSONException& first) {
        TLog::Global()->Debug(QStringLiteral("ParseFile Exception: ") + first.Message());
        try {
            FFirstValue = TqlJSONValue::ParseWholeText(NormalizeJsonText(FFileName));
        } catch (const EqlJSONException&) {
            // The first error's place is in the file as written.
            throw Exception(first.Message() + QStringLiteral(", in file ") + FFileName);
        }
    }
    Open();
}

void TWholeJsonObjectReader::Open() {
    FObjectCount = 1;
    FCountEstimated = false;
}
