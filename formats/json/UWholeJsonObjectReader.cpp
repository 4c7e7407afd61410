#include "formats/json/UWholeJsonObjectReader.h"

#include "common/src/json/qlJSON.h"
#include "formats/json/UJsonUtil.h"
#include "framework/core/ULog.h"

void TWholeJsonObjectReader::Load() {
    try {
        FFirstValue = TqlJSONValue::ParseFile(FFileName);
    } catch (const EqlJSONException& first) {
        TLog::Global()->Debug(QStringLiteral("ParseFile Exception: ") + first.Message());
        try {
            FFirstValue = TqlJSONValue::ParseString(NormalizeJsonText(FFileName), TqlJSONDuplicates::KeepLast);
        } catch (const EqlJSONException& second) {
            throw Exception(second.Message() + QStringLiteral(", in file ") + FFileName);
        }
    }
    Open();
}

void TWholeJsonObjectReader::Open() {
    FObjectCount = 1;
    FCountEstimated = false;
}
