#include "framework/model/UExcelFolderContainOptions.h"

#include "framework/model/UDestFolderOptions.h"
#include "framework/model/UFileDestOptions.h"
#include "framework/model/USessionValues.h"

void TExcelFolderContainOptions::SaveToFile(const QString& fileName, const QString& section) {
    TSessionWriter w(fileName);
    w.WriteString(section, QStringLiteral("DestFolder"), DestFolder);
    w.WriteString(section, QStringLiteral("FileType"), FileType);
    w.WriteInteger(section, QStringLiteral("RecordLimit"), RecordLimit);
}

void TExcelFolderContainOptions::LoadFromFile(const QString& fileName, const QString& section) {
    const TSessionReader r(fileName);
    DestFolder = r.ReadString(section, QStringLiteral("DestFolder"));
    if (DestFolder.isEmpty())
        DestFolder = r.ReadString(section, QStringLiteral("DataFolder"));
    FileType = r.ReadString(section, QStringLiteral("FileType"));
    RecordLimit = r.ReadInteger(section, QStringLiteral("RecordLimit"), DefaultRecordLimit);
}

bool TExcelFolderContainOptions::Equals(const TDataConvertModel& other) const {
    const auto& o = ModelCast<TExcelFolderContainOptions>(other);
    return FileType == o.FileType && RecordLimit == o.RecordLimit && DestFolder == o.DestFolder;
}

QString TExcelFolderContainOptions::GetFileExt() const {
    return FileType == QLatin1String("Xlsx (Excel 2007)") ? QStringLiteral("xlsx") : QStringLiteral("xls");
}

void TExcelFolderContainOptions::ConfigItem(TDestOptions& destOptions, const TReferableItems& items) {
    auto* dest = CheckedCast<TFileDestOptions>(&destOptions, QStringLiteral("TDestOptions"));
    const QString file = ItemOutputFile(DestFolder, ItemFileName(items.DestItemName), GetFileExt());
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
