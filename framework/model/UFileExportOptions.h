#pragma once
#include <QStringList>
#include <memory>

#include "framework/engine/UDataWriter.h"
#include "framework/model/UDataConvertModel.h"
#include "framework/model/UFieldValueMap.h"

class TDateFormatMatcher;
class TTableStruct;

// The destination fields as the destination options last handed them over
// (the same as TableStruct() holds, in the destination options' own form).
struct TDestFields {
    QStringList ColumnNames;
    TFieldValueMap DateFormats;
    TFieldValueMap NullIfs;
    QStringList NumberColumns;
    QStringList TextColumns;
};

// The export settings of one output file format; every file destination
// format derives from it.
class TFileExportOptions : public TDataConvertModel {
    QUORLANE_CLASS(TFileExportOptions)
public:
    TFileExportOptions();
    ~TFileExportOptions() override;

    QString FileName;  // the destination file, copied in before the writer is made

    TDataWriter* DataWriter() const { return FDataWriter.get(); }
    // The destination structure handed to the writer: column names, date
    // formats, null texts and number columns from the column map; formats may
    // add their own settings (table name, schema, ...). Owned.
    TTableStruct* TableStruct() const { return FTableStruct.get(); }
    const TDestFields& DestFields() const { return FDestFields; }

    // Copies every export setting of another object of the same class.
    virtual void Assign(const TFileExportOptions& other) = 0;
    // Creates the format's writer into FDataWriter.
    virtual void CreateWriter() = 0;
    // Hands the settings and, last, TableStruct() to the writer.
    virtual void ApplyToWriter() = 0;
    virtual void SetItemName(const QString& name) { Q_UNUSED(name); }
    // Raises for a setting that fails every run into destFile, whatever the
    // source holds: a run checks it before it fetches or writes anything.
    virtual void CheckOutputValues(const QString& destFile) const { Q_UNUSED(destFile); }
    virtual QString GetSettingsText() const { return QString(); }
    virtual QString GetFileType() const { return QString(); }
    virtual QString GetDefaultExt() const { return QString(); }
    virtual bool NeedRefreshAfterNTo1First() const { return false; }

    // The table structure's column names, date formats, null texts, number
    // columns and columns written as text each become a copy of the list given.
    void SetDestFields(const QStringList& names, const TFieldValueMap& dateFormats, const TFieldValueMap& nullIfs,
                       const QStringList& numericNames, const QStringList& textNames = {});
    void SetColumnNames(const QStringList& names);
    // A new file destination matcher over TableStruct(); the caller owns it and
    // frees it before these options.
    std::unique_ptr<TDateFormatMatcher> NewDateFormatMatcher() const;
    void FreeWriter() { FDataWriter.reset(); }

protected:
    std::unique_ptr<TDataWriter> FDataWriter;
    TDestFields FDestFields;

private:
    std::unique_ptr<TTableStruct> FTableStruct;
};
