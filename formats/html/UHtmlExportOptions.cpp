/*
 * Connects the HTML destination options to THtmlWriter, which they create and configure.
 */
#include "formats/html/UHtmlExportOptions.h"

#include "formats/html/UHtmlWriter.h"

// There are no settings to compare, so once the cast succeeds the two are equal.
bool THtmlExportOptions::Equals(const TDataConvertModel& other) const {
    ModelCast<THtmlExportOptions>(other);
    return true;
}

void THtmlExportOptions::Assign(const TFileExportOptions& other) {
    ModelCast<THtmlExportOptions>(other, QStringLiteral("TFileExportOptions"));
}

void THtmlExportOptions::CreateWriter() { FDataWriter = std::make_unique<THtmlWriter>(); }

// CreateWriter must have run before; without a writer this throws.
void THtmlExportOptions::ApplyToWriter() {
    auto* writer = CheckedCast<THtmlWriter>(FDataWriter.get(), QStringLiteral("TDataWriter"));
    if (!writer)
        throw Exception(QStringLiteral("THtmlExportOptions.ApplyToWriter: no writer"));
    writer->SetDestTableStruct(TableStruct());
}
