#pragma once
#include <memory>

#include "framework/model/UDestFolderOptions.h"
#include "framework/model/UDestSetContainOptions.h"
#include "framework/model/UFileExportOptions.h"

// The folder destination of a many-to-many run for every format but Excel:
// the output folder, the encoding and one set of export settings that every
// item's output takes. Its keys are those of the folder options, then those
// of the export options.
//
// Two-phase: AfterConstruction() asks the session object factory for the
// export options of the type.
class TFolderContainOptions : public TDestSetContainOptions {
    QUORLANE_CLASS(TFolderContainOptions)
public:
    explicit TFolderContainOptions(QString typeName) : FTypeName(std::move(typeName)) {}
    ~TFolderContainOptions() override;
    void AfterConstruction() override;

    const QString& TypeName() const { return FTypeName; }
    TDestFolderOptions* FolderOptions() const { return FFolderOptions.get(); }
    TFileExportOptions* ExportOptions() const { return FExportOptions.get(); }

    void SaveToFile(const QString& fileName, const QString& section) override;
    void LoadFromFile(const QString& fileName, const QString& section) override;
    bool Equals(const TDataConvertModel& other) const override;
    QList<TSessionKey> SessionKeys() const override;
    // The item's output: the folder, the item's file name and the format's
    // default extension; the folder's encoding; the container's export
    // settings, then the source item's name. Raises when the folder is empty
    // or missing.
    void ConfigItem(TDestOptions& destOptions, const TReferableItems& items) override;
    QString GetFolder() const override { return FFolderOptions->DestFolder; }
    bool FolderFromSourceFolder() const override { return FFolderOptions->FolderFromDataFolder; }

private:
    QString FTypeName;
    std::unique_ptr<TDestFolderOptions> FFolderOptions = std::make_unique<TDestFolderOptions>();
    std::unique_ptr<TFileExportOptions> FExportOptions;
};
