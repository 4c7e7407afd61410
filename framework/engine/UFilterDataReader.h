#pragma once
#include "framework/engine/UDataReader.h"

// Forwarding wrapper: every call goes unchanged to the inner reader, which the
// wrapper does not own (the format reader belongs to its source options).
class TFilterDataReader : public TDataReader {
    QUORLANE_CLASS(TFilterDataReader)
public:
    explicit TFilterDataReader(TDataReader* inner) : Inner(inner) {}

    TDataReader* GetInner() const { return Inner; }

    int GetRowIndex() override;
    QString GetPositionText() override;
    bool GetHeader() override;
    // "FilterDataReader class " + class name + CR LF + " " + the inner description.
    QString GetDescription() override;
    void Open() override;
    void Close() override;
    void GotoIndex(int index) override;
    bool HasMore() override;
    void Next() override;
    QString GetColumnName(int index) override;
    QString GetColumnValue(int index) override;
    QString FilteredValue(int index) override;
    const QString& FilteredValueRef(int index, QString& scratch) override {
        return Inner->FilteredValueRef(index, scratch);
    }
    bool Utf8ValueRef(int index, QByteArrayView& value) override { return Inner->Utf8ValueRef(index, value); }
    bool SetExactNumbers(bool exact) override { return Inner->SetExactNumbers(exact); }
    int GetTotalRows() override;
    int GetColumnCount() override;
    // Passed on from the inner reader: a wrapper never turns an estimate into an exact count.
    bool IsTotalEstimated() override;
    int GetProgressTotal(bool& estimated) override { return Inner->GetProgressTotal(estimated); }
    QString GetDescriptionText() override;
    QString GetBadFileName() override;
    QStringList GetExtraValues() override { return Inner->GetExtraValues(); }
    QStringList GetSourceRecord() override { return Inner->GetSourceRecord(); }
    QStringList GetSourceColumnNames() override { return Inner->GetSourceColumnNames(); }
    QStringList TakeSourceFaults() override { return Inner->TakeSourceFaults(); }

protected:
    TDataReader* Inner;
};
