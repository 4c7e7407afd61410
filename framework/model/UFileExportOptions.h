#pragma once
#include <QStringList>
#include <memory>

#include "framework/engine/UDataWriter.h"
#include "framework/model/UDataConvertModel.h"
#include "framework/model/UFieldValueMap.h"

// The destination fields handed to an export format's writer.
struct TDestFields {
    QStringList ColumnNames;
    TFieldValueMap DateFormats;
    TFieldValueMap NullIfs;
    QStringList NumberColumns;
};

// The export settings of one output file format; every file destination
// format derives from it.
class TFileExportOptions : public TDataConvertModel {
    QUORLANE_CLASS(TFileExportOptions)
public:
    QString FileName;  // the destination file, copied in before the writer is made

    TDataWriter* DataWriter() const { return FDataWriter.get(); }
    const TDestFields& DestFields() const { return FDestFields; }

    // Copies every export setting of another object of the same class.
    virtual void Assign(const TFileExportOptions& other) = 0;
    // Creates the format's writer into FDataWriter.
    virtual void CreateWriter() = 0;
    // Hands the settings and, last, the destination fields to the writer.
    virtual void ApplyToWriter() = 0;
    virtual void SetItemName(const QString& name) { Q_UNUSED(name); }
    virtual QString GetSettingsText() const { return QString(); }
    virtual QString GetFileType() const { return QString(); }
    virtual QString GetDefaultExt() const { return QString(); }
    virtual bool NeedRefreshAfterNTo1First() const { return false; }

    void SetDestFields(const QStringList& names, const TFieldValueMap& dateFormats, const TFieldValueMap& nullIfs,
                       const QStringList& numericNames);
    void SetColumnNames(const QStringList& names) { FDestFields.ColumnNames = names; }
    void FreeWriter() { FDataWriter.reset(); }

protected:
    std::unique_ptr<TDataWriter> FDataWriter;
    TDestFields FDestFields;
};
