#pragma once
#include <QString>

#include "framework/model/UExcelFolderContainOptions.h"
#include "framework/model/UFileExportOptions.h"

class TExcelWriter;

// The export settings of an Excel destination: the sheet, the rows per sheet
// (header included), the save type ("Replace" replaces the sheet, anything
// else continues it) and whether an existing file is replaced. Session keys
// "SheetName", "SaveType", "RecordLimit", "ReplaceExistFile".
class TExcelExportOptions : public TKeyedOptions<TExcelExportOptions, TFileExportOptions>, public TExcelItemSettings {
    QUORLANE_CLASS(TExcelExportOptions)
public:
    static const TOptionKeys<TExcelExportOptions>& KeyTable();
    QString SheetName;
    QString SaveType;
    int RecordLimit = 65536;
    bool ReplaceExistFile = false;

    void Assign(const TFileExportOptions& other) override;
    void CreateWriter() override;
    void ApplyToWriter() override;
    QString GetSettingsText() const override { return QStringLiteral("Sheet: ") + SheetName; }
    QString GetDefaultExt() const override { return QStringLiteral("xls"); }

    void SetSheetName(const QString& name) override { SheetName = name; }
    void SetSaveType(const QString& saveType) override { SaveType = saveType; }
    void SetRecordLimit(int limit) override { RecordLimit = limit; }
    void SetReplaceExistFile(bool replace) override { ReplaceExistFile = replace; }

    TExcelWriter* ExcelWriter() const;
};
