/*
 * Settles each output of a many-to-many run from two parts, the folder options and one shared set
 * of export options, which are saved, loaded and compared together under one section.
 * AfterConstruction must run first, because it creates the export options that the other methods
 * dereference. ConfigItem then copies both parts into the destination of one item.
 */
#include "framework/model/UFolderContainOptions.h"

#include <QFileInfo>

#include "framework/model/UConvertSessionObjectFactory.h"
#include "framework/model/UFileDestOptions.h"
#include "framework/model/UFileExportOptions.h"

TFolderContainOptions::~TFolderContainOptions() = default;

void TFolderContainOptions::AfterConstruction() {
    TDestSetContainOptions::AfterConstruction();
    FExportOptions = ConvertFactory().NewFileExportOptions(TypeName());
}

void TFolderContainOptions::SaveToFile(const QString& fileName, const QString& section) {
    FFolderOptions->SaveToFile(fileName, section);
    FExportOptions->SaveToFile(fileName, section);
}

void TFolderContainOptions::LoadFromFile(const QString& fileName, const QString& section) {
    FFolderOptions->LoadFromFile(fileName, section);
    FExportOptions->LoadFromFile(fileName, section);
}

bool TFolderContainOptions::Equals(const TDataConvertModel& other) const {
    const auto& o = ModelCast<TFolderContainOptions>(other);
    return FFolderOptions->Equals(*o.FFolderOptions) && FExportOptions->Equals(*o.FExportOptions);
}

QList<TSessionKey> TFolderContainOptions::SessionKeys() const {
    return FFolderOptions->SessionKeys() + FExportOptions->SessionKeys();
}

void TFolderContainOptions::ConfigItem(TDestOptions& destOptions, const TReferableItems& items) {
    auto* dest = CheckedCast<TFileDestOptions>(&destOptions, QStringLiteral("TDestOptions"));
    // The file is named after the destination item, while the export options further down receive
    // the source item's name.
    const QString name = ItemFileName(items.DestItemName);
    const QString file = ItemOutputFile(FFolderOptions->DestFolder, name, FExportOptions->GetDefaultExt());
    // Outputs in the source folder must never replace the files being read.
    if (FFolderOptions->FolderFromDataFolder && QFileInfo::exists(file))
        throw Exception(QStringLiteral("The output file \"") + file +
                        QStringLiteral("\" would replace a file of the source folder; choose an output folder."));
    dest->DestFileOptions()->DestFile = file;
    dest->DestFileOptions()->Encoding = FFolderOptions->Encoding;
    // Assign brings the settings shared by all items; the item's own name is set after it so that
    // the shared settings can not overwrite it.
    dest->ExportOptions()->Assign(*FExportOptions);
    dest->ExportOptions()->SetItemName(items.SourceItemName);
}
