/*
 * Holds the settings of an Excel export and hands them to the writer that produces the workbook.
 * One key table ties the fields to their session keys. CreateWriter has to run before
 * ApplyToWriter, which pushes the current field values into that writer; later field changes need
 * another ApplyToWriter.
 */
#include "formats/excel/UExcelExportOptions.h"

#include "common/src/base/UException.h"
#include "formats/excel/UDirectExcelWriter.h"
#include "framework/core/URttiUtil.h"
#include "framework/model/UOptionKeys.h"

const TOptionKeys<TExcelExportOptions>& TExcelExportOptions::KeyTable() {
    using T = TExcelExportOptions;
    // Built once, on the first call. The 65536 and false here repeat the member initialisers in
    // the class, so change both together.
    static const TOptionKeys<T> keys = {
        TextKey(S("SheetName"), &T::SheetName),
        TextKey(S("SaveType"), &T::SaveType),
        IntegerKey(S("RecordLimit"), &T::RecordLimit, 65536),
        BoolKey(S("ReplaceExistFile"), &T::ReplaceExistFile, false, TKeyForm::BoolText),
    };
    return keys;
}

void TExcelExportOptions::Assign(const TFileExportOptions& other) {
    const auto& o = ModelCast<TExcelExportOptions>(other, S("TFileExportOptions"));
    SheetName = o.SheetName;
    SaveType = o.SaveType;
    RecordLimit = o.RecordLimit;
    ReplaceExistFile = o.ReplaceExistFile;
}

void TExcelExportOptions::CreateWriter() { FDataWriter = std::make_unique<TDirectExcelWriter>(); }

TExcelWriter* TExcelExportOptions::ExcelWriter() const {
    return CheckedCast<TExcelWriter>(FDataWriter.get(), S("TDataWriter"));
}

void TExcelExportOptions::ApplyToWriter() {
    TExcelWriter* writer = ExcelWriter();
    if (!writer)
        throw Exception(S("TExcelExportOptions.ApplyToWriter: no writer"));
    // The fallback reaches only the writer: SheetName itself stays empty, and GetSettingsText then
    // shows no name.
    writer->SetSheetName(SheetName.isEmpty() ? S("Sheet1") : SheetName);
    writer->SetRecordLimit(RecordLimit);
    writer->SetSaveType(SaveType);
    writer->SetReplaceExistFile(ReplaceExistFile);
    writer->SetDestTableStruct(TableStruct());
}
