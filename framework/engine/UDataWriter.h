#pragma once
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>

#include "common/src/base/UObject.h"

class TTableStruct;

// The record writer contract. The conversion drives every destination through it:
// BeforeWork; per record BeginRow, SetValue(i, text) for each column from 0 up,
// Write; FlushBatch when in batch mode; AfterWork.
class TDataWriter : public TObject {
    QUORLANE_CLASS(TDataWriter)
public:
    TDataWriter() = default;

    virtual QStringList GetColumnNames() const = 0;
    virtual void BeforeWork() {}
    virtual void AfterWork() {}
    virtual void BeginRow() {}
    virtual void SetValue(int columnIndex, const QString& value) {
        Q_UNUSED(columnIndex);
        Q_UNUSED(value);
    }
    // SetValue for a value of valid UTF-8 that the writer can take without
    // decoding it; false (nothing set, nothing raised) when it cannot, and
    // SetValue with the decoded text follows. The writer may keep the bytes
    // in place until Write: they must not change before it.
    virtual bool SetValueUtf8(int columnIndex, QByteArrayView value) {
        Q_UNUSED(columnIndex);
        Q_UNUSED(value);
        return false;
    }
    virtual void Write() {}
    // Whether the writer keeps numbers as values (a workbook, a database)
    // and so wants them with every digit (TDataReader::SetExactNumbers), and
    // whether the source's numbers are doubles written with every digit.
    virtual bool WantsExactNumbers() const { return false; }
    virtual void SetExactNumbers(bool exact) { Q_UNUSED(exact); }
    // Drops the output of a failed run and leaves the target as it was.
    virtual void CancelWork() {}

    // Batch hooks: a writer that collects rows and writes them in groups.
    virtual bool IsBatchMode() const { return false; }
    virtual QString GetBatchBadText() const { return {}; }
    virtual QString GetBatchErrorText() const { return {}; }
    virtual int GetBatchRowCount() const { return 0; }
    virtual void FlushBatch() {}

    virtual QString GetDescriptionText() const { return {}; }
    virtual bool WantsSourceTableStruct() const { return true; }
    virtual void InitBySourceTableStruct(TTableStruct* tableStruct) { Q_UNUSED(tableStruct); }
    virtual bool WantsSourceSample() const { return false; }
    virtual void ReadSourceSample(const QList<QStringList>& sampleRows) { Q_UNUSED(sampleRows); }

    // "DataWriter class " + class name + CR LF + " Desc: " + GetDescriptionText.
    QString GetDescription() const;
    int GetColumnCount() const { return int(GetColumnNames().size()); }
};
