#pragma once
#include "framework/model/UDestSetContainOptions.h"

// What the Excel folder destination sets on the Excel export options of each
// item: the Excel export options implement it.
class TExcelItemSettings {
public:
    virtual ~TExcelItemSettings() = default;
    virtual void SetSheetName(const QString& name) = 0;
    virtual void SetSaveType(const QString& saveType) = 0;
    virtual void SetRecordLimit(int limit) = 0;
    virtual void SetReplaceExistFile(bool replace) = 0;
};

// The folder destination of a many-to-many run that writes Excel workbooks:
// one workbook per item, named after the item, with one sheet named after the
// source item. Keys: DestFolder (legacy DataFolder), FileType, RecordLimit.
class TExcelFolderContainOptions : public TKeyedOptions<TExcelFolderContainOptions, TDestSetContainOptions> {
    QUORLANE_CLASS(TExcelFolderContainOptions)
public:
    static const TOptionKeys<TExcelFolderContainOptions>& KeyTable();
    static constexpr int DefaultRecordLimit = 65536;

    QString DestFolder;
    QString FileType;  // "Xls (Excel)" or "Xlsx (Excel 2007)"
    int RecordLimit = 0;
    // DestFolder came from the legacy DataFolder, the source folder: a workbook
    // there may not replace a file that is already in it.
    bool FolderFromDataFolder = false;

    // The workbook of the item in the folder, then the sheet name, "Replace",
    // the record limit and replacing of an existing file on its Excel export
    // options. Raises when the folder is empty or missing, or when the item's
    // export options cannot write workbooks.
    void ConfigItem(TDestOptions& destOptions, const TReferableItems& items) override;
    QString GetFolder() const override { return DestFolder; }
    bool FolderFromSourceFolder() const override { return FolderFromDataFolder; }
    // "xlsx" for "Xlsx (Excel 2007)", else "xls".
    QString GetFileExt() const;
};
