#include "formats/json/UWholeJsonObjectReader.h"

#include "common/src/json/qlJSON.h"
#include "common/src/json/qlUtils.h"
#include "formats/json/UJsonUtil.h"
#include "framework/core/ULog.h"
#include "framework/core/UTxtFileLineCounter.h"
#include "framework/engine/UFileLineCountCache.h"

void TWholeJsonObjectReader::Load() {
    try {
        FBytes.clear();
        FRootCount = -1;
        QByteArray bytes = LoadBytesFromFile(FFileName);
        // The log's line count comes from these bytes rather than another read of the file.
        if (const auto lines = TTxtFileLineCounter::CountBytes(bytes))
            TFileLineCountCache::Remember(FFileName, *lines);
        FFirstInvalidUtf8 = FirstInvalidUtf8OfFile(bytes);
        qsizetype count = -1, first = 0;
        // A few records (a long value among them) are held as a tree, as before.
        // No second scan for bytes that are not UTF-8 (a UTF-16 file is told apart by its mark).
        const bool checked = TqlJSONValue::CheckWholeBytes(bytes, count, first, FFirstInvalidUtf8 < 0);
        if (checked && count > kStreamAbove) {
            FBytes = std::move(bytes);
            FRootCount = count;
            FRootFirst = first;
        } else if (checked) {
            // The bytes go while the tree is built: a long value is not held twice.
            FFirstValue = TqlJSONValue::ParseCheckedBytes(std::move(bytes));
        } else {
            // The bytes go as soon as the tree is built.
            FFirstValue = TqlJSONValue::ParseWholeBytes(bytes);
        }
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

void TWholeJsonObjectReader::BuildFirstValue() const {
    if (FRootCount >= 0)
        FFirstValue = TqlJSONValue::ParseWholeBytes(FBytes);
}

std::unique_ptr<TqlJSONElementReader> TWholeJsonObjectReader::NewRootElementReader() const {
    if (FRootCount < 0)
        return nullptr;
    return std::make_unique<TqlJSONElementReader>(FBytes, FRootFirst, FRootCount);
}

void TWholeJsonObjectReader::Open() {
    FObjectCount = 1;
    FCountEstimated = false;
}
