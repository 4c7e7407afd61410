#pragma once
#include "framework/model/UFileSourceOptions.h"

class TExcelReader;

// The source options of a workbook: the sheet (empty: the first; "ALL", any
// case: every sheet) and whether the first row holds the field names, session
// keys "Sheet" and "Header". The password of an encrypted workbook is never
// written to the session: the window gives it, or the run takes it from the
// environment or the settings store (WorkbookPasswords). A "SourcePassword"
// that an older session holds is read, with a warning, and removed on saving.
class TExcelSourceOptions : public TKeyedOptions<TExcelSourceOptions, TFileSourceOptions, TKeyChain::BaseFirst> {
    QUORLANE_CLASS(TExcelSourceOptions)
public:
    static const TOptionKeys<TExcelSourceOptions>& KeyTable();
    void SaveToFile(const QString& fileName, const QString& section) override;
    void LoadFromFile(const QString& fileName, const QString& section) override;
    const QString& Sheet() const { return FSheet; }
    // Unless the name is "ALL", the item name becomes the name without "$".
    void SetSheet(const QString& name);
    bool Header = false;
    // Typed in the window or read from an older session; tried first.
    QString Password;

    TExcelReader* ExcelReader() const;
    void CreateDataReader() override;
    TDataReader* ApplyToReader() override;
    QString DownloadedData() const override { return QStringLiteral("workbook"); }
    // The URL when set; else the file, then " sheet: " and the sheet when set.
    QString GetSourceName() const;
    // Logs and descriptions name the source with its sheet.
    QString GetSourceText() const override { return GetSourceName(); }

private:
    QString FSheet;
};
