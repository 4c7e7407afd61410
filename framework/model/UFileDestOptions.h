#pragma once
#include <QDateTime>
#include <memory>

#include "framework/model/UDestFileOptions.h"
#include "framework/model/UDestOptions.h"
#include "framework/model/UFileExportOptions.h"

// The destination options of every destination type: one output file, the
// format's export settings and the field settings (key Fields).
//
// Two-phase: AfterConstruction() asks the session object factory for the
// export options of the type.
class TFileDestOptions : public TDestOptions {
    QUORLANE_CLASS(TFileDestOptions)
public:
    static const TOptionKeys<TFileDestOptions>& KeyTable();
    explicit TFileDestOptions(QString destType) : FDestType(std::move(destType)) {}
    ~TFileDestOptions() override;
    void AfterConstruction() override;

    const QString& DestType() const { return FDestType; }
    TDestFileOptions* DestFileOptions() const { return FDestFileOptions.get(); }
    TFileExportOptions* ExportOptions() const { return FExportOptions.get(); }
    QString GetDestFile() const { return FDestFileOptions->DestFile; }
    // The moment whose date the writer puts for the date macros of the file
    // name (the run's start); the current time while none is set.
    void SetDateMacroMoment(const QDateTime& moment) { FDateMacroMoment = moment; }

    void SaveToFile(const QString& fileName, const QString& section) override;
    void LoadFromFile(const QString& fileName, const QString& section) override;
    bool Equals(const TDataConvertModel& other) const override;
    QList<TSessionKey> SessionKeys() const override;
    void CreateDataWriter() override {}
    void FreeDataWriter() override;
    // Makes a new writer for a run, freeing the previous run's.
    void PrepareDataWriter() override;
    bool NeedRefreshAfterNTo1First() const override;
    void RefreshAfterNTo1First(const QStringList& columnNames) override;
    QString GetDestText() const override;
    QString GetItemName() const override;

    // The Fields value: name**dateformat*nullif per field, joined by "|".
    QString FieldsText() const;
    // The message that refuses a field name Fields cannot hold ("|" or "*");
    // empty for a good name.
    static QString CheckFieldName(const QString& name);
    // The first refusal among the fields; empty when all can be stored.
    QString ValidateFields() const;
    // Raises for a value of one output that fails every run (no file name, an
    // encoding no writer knows, a setting of the format that no writer takes):
    // a run checks them before it downloads its source.
    void CheckOutputValues(const QString& sessionFile) const;

private:
    QString FDestType;
    std::unique_ptr<TDestFileOptions> FDestFileOptions;
    std::unique_ptr<TFileExportOptions> FExportOptions;
    QDateTime FDateMacroMoment;
};

// The extension and the file-dialog filter of a destination file type, the
// name compared without case ("csv", "xlsx (excel 2007)", ...). Another name
// gives itself lower-cased as the extension and an empty filter.
QString FileTypeToExt(const QString& typeName);
QString FileTypeToFilter(const QString& typeName);
