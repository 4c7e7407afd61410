#pragma once
#include "framework/model/UFileSourceOptions.h"

class TExcelReader;

// The source options of a workbook: the sheet (empty: the first; "ALL", any
// case: every sheet), whether the first row holds the field names and the
// password of an encrypted workbook. Session keys "Sheet", "Header" and
// "SourcePassword" (stored encrypted, with "SourcePasswordEncrypted").
class TExcelSourceOptions : public TKeyedOptions<TExcelSourceOptions, TFileSourceOptions, TKeyChain::BaseFirst> {
    QUORLANE_CLASS(TExcelSourceOptions)
public:
    static const TOptionKeys<TExcelSourceOptions>& KeyTable();
    const QString& Sheet() const { return FSheet; }
    // Unless the name is "ALL", the item name becomes the name without "$".
    void SetSheet(const QString& name);
    bool Header = false;
    QString Password;

    TExcelReader* ExcelReader() const;
    void CreateDataReader() override;
    TDataReader* ApplyToReader() override;
    // The URL when set; else the file, then " sheet: " and the sheet when set.
    QString GetSourceName() const;
    // Logs and descriptions name the source with its sheet.
    QString GetSourceText() const override { return GetSourceName(); }

private:
    QString FSheet;
};
