/*
 * Sets up one Excel workbook per item of a many-to-many run. The key table loads folder, file type
 * and record limit; ConfigItem then builds the item's path and pushes it with the sheet settings
 * into that item's options. The same destination options can be configured again for the next
 * item.
 */
#include "framework/model/UExcelFolderContainOptions.h"

#include <QFileInfo>

#include "framework/model/UDestFolderOptions.h"
#include "framework/model/UFileDestOptions.h"
#include "framework/model/USessionValues.h"

const TOptionKeys<TExcelFolderContainOptions>& TExcelFolderContainOptions::KeyTable() {
    using T = TExcelFolderContainOptions;
    static const TOptionKeys<T> keys = {
        TextKey(QStringLiteral("DestFolder"), &T::DestFolder)
            .ReadBy([](T& o, const TSessionReader& r, const QString& s) {
                o.DestFolder = r.ReadString(s, QStringLiteral("DestFolder"));
                // Remembers that the folder is the source's own, which ConfigItem needs to protect
                // the files there.
                o.FolderFromDataFolder = o.DestFolder.isEmpty();
                if (o.DestFolder.isEmpty())
                    o.DestFolder = r.ReadString(s, QStringLiteral("DataFolder"));
            }),
        TextKey(QStringLiteral("FileType"), &T::FileType),
        IntegerKey(QStringLiteral("RecordLimit"), &T::RecordLimit, T::DefaultRecordLimit),
    };
    return keys;
}

QString TExcelFolderContainOptions::GetFileExt() const {
    // The match is exact; any other text, an empty one included, gives "xls".
    return FileType == QLatin1String("Xlsx (Excel 2007)") ? QStringLiteral("xlsx") : QStringLiteral("xls");
}

void TExcelFolderContainOptions::ConfigItem(TDestOptions& destOptions, const TReferableItems& items) {
    auto* dest = CheckedCast<TFileDestOptions>(&destOptions, QStringLiteral("TDestOptions"));
    // With folder "/out", item "Sales/2020" and the Xlsx type this is "/out/Sales_2020.xlsx". All
    // checks that raise come before the first setting is written, so a refused item leaves the
    // options unchanged.
    const QString file = ItemOutputFile(DestFolder, ItemFileName(items.DestItemName), GetFileExt());
    // Outputs in the source folder must never replace the files being read.
    if (FolderFromDataFolder && QFileInfo::exists(file))
        throw Exception(QStringLiteral("The output file \"") + file +
                        QStringLiteral("\" would replace a file of the source folder; choose an output folder."));
    // The cast also gives null when there are no export options, so both cases end in the same
    // error.
    auto* settings = dynamic_cast<TExcelItemSettings*>(dest->ExportOptions());
    if (!settings)
        throw Exception(QStringLiteral("Can not write Excel workbook \"") + file +
                        QStringLiteral("\": this build has no Excel writer."));
    settings->SetSheetName(items.SourceItemName);
    dest->DestFileOptions()->DestFile = file;
    settings->SetReplaceExistFile(true);
    settings->SetSaveType(QStringLiteral("Replace"));
    settings->SetRecordLimit(RecordLimit);
}
