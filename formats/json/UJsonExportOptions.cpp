#include "formats/json/UJsonExportOptions.h"

#include "formats/json/UJsonWriter.h"
#include "framework/model/USessionValues.h"

namespace {
QString S(const char* text) { return QString::fromLatin1(text); }
}  // namespace

void TJsonExportOptions::SaveToFile(const QString& fileName, const QString& section) {
    TSessionWriter w(fileName);
    w.WriteString(section, S("JsonFormat"), JsonFormat);
    w.WriteString(section, S("ArrayName"), ArrayName);
}

void TJsonExportOptions::LoadFromFile(const QString& fileName, const QString& section) {
    TSessionReader r(fileName);
    JsonFormat = r.ReadString(section, S("JsonFormat"), S("Array With Name"));
    ArrayName = r.ReadString(section, S("ArrayName"));
}

bool TJsonExportOptions::Equals(const TDataConvertModel& other) const {
    return JsonFormat == ModelCast<TJsonExportOptions>(other).JsonFormat;
}

void TJsonExportOptions::Assign(const TFileExportOptions& other) {
    const auto& o = ModelCast<TJsonExportOptions>(other, S("TFileExportOptions"));
    JsonFormat = o.JsonFormat;
    ArrayName = o.ArrayName;
}

void TJsonExportOptions::CreateWriter() { FDataWriter = std::make_unique<TJsonWriter>(); }

TJsonWriter* TJsonExportOptions::JsonWriter() const {
    return CheckedCast<TJsonWriter>(FDataWriter.get(), S("TDataWriter"));
}

void TJsonExportOptions::ApplyToWriter() {
    TJsonWriter* writer = JsonWriter();
    if (!writer)
        throw Exception(S("TJsonExportOptions.ApplyToWriter: no writer"));
    writer->SetJsonFormat(JsonFormat);
    writer->SetArrayName(ArrayName);
    writer->SetDestTableStruct(TableStruct());
}
