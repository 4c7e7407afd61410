#pragma once
#include <QStringList>
#include <memory>

#include "framework/model/UDataConvertModel.h"
#include "framework/model/UDestItemInfo.h"
#include "framework/model/UFieldValueMap.h"

class TDataWriter;
class TDateFormatMatcher;

// The format-neutral destination options: the destination fields with their
// per-field settings, and the record writer of a run.
class TDestOptions : public TDataConvertModel {
    QUORLANE_CLASS(TDestOptions)
public:
    TDestOptions();
    ~TDestOptions() override;

    QStringList FieldNames;
    TFieldValueMap FieldDateFormats;
    TFieldValueMap FieldNullIfs;
    QStringList NumericFields;
    // The fields written as text whatever the source's type (session key
    // TextFields; empty: each field as the source types it).
    QStringList TextFields;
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
    // Decides whether a field's date format from the field map is kept; none
    // (nothing kept) until the subclass supplies one.
    TDateFormatMatcher* DateFormatMatcher() const { return FDateFormatMatcher.get(); }

    void PrepareConvert();
    void ClearFields();
    // From the field map: the date format is kept when the matcher accepts the field.
    void AddFieldInfo(const TDestItemInfo& info);
    // From the session file: a date format given is kept.
    void AddDestItemInfo(const TDestItemInfo& info);
    QString GetFieldName(int n) const { return FieldNames.value(n); }
    // What the field's name finds among the entries: the entry of its exact
    // name, else the one whose name differs from it only in case, and which no
    // other field has exactly.
    QString GetFieldDateFormat(int n) const { return FieldValue(FieldDateFormats, n); }
    QString GetFieldNullIf(int n) const { return FieldValue(FieldNullIfs, n); }
    bool IsFieldNumeric(int n) const;
    bool IsFieldText(int n) const;
    int GetFieldCount() const { return static_cast<int>(FieldNames.size()); }

protected:
    std::unique_ptr<TDateFormatMatcher> FDateFormatMatcher;

private:
    void AddField(const TDestItemInfo& info, bool askMatcher);
    QString FieldValue(const TFieldValueMap& map, int n) const;
};
