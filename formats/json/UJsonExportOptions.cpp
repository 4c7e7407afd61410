/*
 * Holds the layout and array name of a JSON export and passes them to the writer. KeyTable ties
 * both values to their session keys. CreateWriter must run before ApplyToWriter, which copies the
 * current values, so a later change needs another call to reach the writer.
 */
#include "formats/json/UJsonExportOptions.h"

#include "formats/json/UJsonWriter.h"
#include "framework/model/USessionValues.h"

namespace {
// The array name is not compared.
}  // namespace

const TOptionKeys<TJsonExportOptions>& TJsonExportOptions::KeyTable() {
    using T = TJsonExportOptions;
    // "Array With Name" is the default given for JsonFormat; two option sets that differ only in
    // ArrayName do not count as different by this table.
    static const TOptionKeys<T> keys = {
        TextKey(S("JsonFormat"), &T::JsonFormat, S("Array With Name")),
        TextKey(S("ArrayName"), &T::ArrayName).NotCompared(),
    };
    return keys;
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
    // Raises instead of going on, since the settings would otherwise have nowhere to go.
    if (!writer)
        throw Exception(S("TJsonExportOptions.ApplyToWriter: no writer"));
    writer->SetJsonFormat(JsonFormat);
    writer->SetArrayName(ArrayName);
    writer->SetDestTableStruct(TableStruct());
}
