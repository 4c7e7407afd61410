/*
 * Holds the destination fields in two forms, as plain lists and maps in FDestFields and as the
 * table structure meant for the writer. Both setters update the two together, so neither form
 * should be changed alone.
 */
#include "framework/model/UFileExportOptions.h"

#include "framework/dates/UFileDateFormatMatcher.h"
#include "framework/engine/UTableStruct.h"

TFileExportOptions::TFileExportOptions() : FTableStruct(std::make_unique<TTableStruct>()) {}

// Defined here because the header merely declares TTableStruct, and unique_ptr needs the complete
// type to delete it.
TFileExportOptions::~TFileExportOptions() = default;

void TFileExportOptions::SetDestFields(const QStringList& names, const TFieldValueMap& dateFormats,
                                       const TFieldValueMap& nullIfs, const QStringList& numericNames,
                                       const QStringList& textNames) {
    FDestFields.ColumnNames = names;
    FDestFields.DateFormats = dateFormats;
    FDestFields.NullIfs = nullIfs;
    FDestFields.NumberColumns = numericNames;
    FDestFields.TextColumns = textNames;

    // Entry by entry, so that names holding "=" or "|" stay whole.
    FTableStruct->SetColumnNames(names);
    // The structure is kept between runs, so formats of fields no longer listed would remain
    // without this.
    FTableStruct->ClearDateFormats();
    for (const auto& [name, format] : dateFormats.Entries())
        FTableStruct->SetDateFormat(name, format);
    FTableStruct->ClearNullIfs();
    for (const auto& [name, text] : nullIfs.Entries())
        FTableStruct->SetNullIf(name, text);
    FTableStruct->ClearNumberColumns();
    for (const QString& name : numericNames)
        FTableStruct->AddNumberColumn(name);
    FTableStruct->SetTextColumns(textNames);
}

void TFileExportOptions::SetColumnNames(const QStringList& names) {
    FDestFields.ColumnNames = names;
    FTableStruct->SetColumnNames(names);
}

std::unique_ptr<TDateFormatMatcher> TFileExportOptions::NewDateFormatMatcher() const {
    TTableStruct* table = FTableStruct.get();
    // The lambda asks for the parser at each call, so the matcher can be made before the fields
    // are set.
    return std::make_unique<TFileDateFormatMatcher>([table]() { return table ? table->GetDateParser() : nullptr; });
}
