#pragma once
#include <QStringList>

#include "framework/model/UDataConvertModel.h"
#include "framework/model/UDestItemInfo.h"
#include "framework/model/UFieldValueMap.h"

class TDataWriter;

// The format-neutral destination options: the destination fields with their
// per-field settings, and the record writer of a run.
class TDestOptions : public TDataConvertModel {
    QUORLANE_CLASS(TDestOptions)
public:
    QStringList FieldNames;
    TFieldValueMap FieldDateFormats;
    TFieldValueMap FieldNullIfs;
    QStringList NumericFields;
    TDataWriter* DataWriter = nullptr;  // set by PrepareDataWriter
    bool InNTo1Run = false;
    bool IsFirstItem = false;
    bool IsLastItem = false;

    void AfterConstruction() override { CreateDataWriter(); }

    bool Equals(const TDataConvertModel& other) const override;
    virtual void CreateDataWriter() = 0;
    virtual void FreeDataWriter() = 0;
    virtual void PrepareDataWriter() = 0;
    virtual bool NeedRefreshAfterNTo1First() const { return false; }
    virtual void RefreshAfterNTo1First(const QStringList& columnNames) = 0;
    virtual bool NeedConvert() const { return true; }
    virtual QString GetDestText() const = 0;
    virtual QString GetItemName() const = 0;
    // Whether the date-format matcher keeps a field's date format.
    virtual bool AcceptsDateFormat(const QString& name) const {
        Q_UNUSED(name);
        return false;
    }

    void PrepareConvert();
    void ClearFields();
    void AddFieldInfo(const TDestItemInfo& info);
    void AddDestItemInfo(const TDestItemInfo& info);
    QString GetFieldName(int n) const { return FieldNames.value(n); }
    QString GetFieldDateFormat(int n) const { return FieldDateFormats.Value(GetFieldName(n)); }
    QString GetFieldNullIf(int n) const { return FieldNullIfs.Value(GetFieldName(n)); }
    bool IsFieldNumeric(int n) const;
    int GetFieldCount() const { return static_cast<int>(FieldNames.size()); }

private:
    void AddField(const TDestItemInfo& info, bool askMatcher);
};
