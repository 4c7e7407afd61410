#pragma once
#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include "common/src/base/UObject.h"

// The record reader contract: every source delivers its records through it.
// A record is a row of text values addressed by a 0-based column index.
//
// Order of use: configure, Open (the reader then stands before its first data
// record; a header record has been taken as the column names), GotoIndex,
// while HasMore: Next and read the values, Close. A closed reader can be
// opened again.
class TDataReader : public TObject {
    QUORLANE_CLASS(TDataReader)
public:
    TDataReader() = default;

    virtual int GetRowIndex();
    // " Row " followed by the row index; placed after "Read Data Error, at: ".
    virtual QString GetPositionText();
    virtual bool GetHeader();
    // "DataReader class " + class name + CR LF + " Desc: " + GetDescriptionText().
    virtual QString GetDescription();
    virtual void Open() = 0;
    virtual void Close() = 0;
    virtual void OpenForRead();
    // rowCount: how many records the caller means to read (the source sample passes 10).
    virtual void OpenForPreview(int rowCount);
    // Positions the reader so that the next Next reads data record index (0-based).
    virtual void GotoIndex(int index) = 0;
    virtual bool HasMore() = 0;
    virtual void Next() = 0;
    virtual QString GetColumnName(int index) = 0;
    virtual QString GetColumnValue(int index) = 0;
    virtual QString FilteredValue(int index);
    // FilteredValue without a copy where the reader holds the value: the
    // reference stays valid until the reader moves on or scratch changes.
    virtual const QString& FilteredValueRef(int index, QString& scratch) {
        scratch = FilteredValue(index);
        return scratch;
    }
    // The value as UTF-8 bytes, without decoding, where the reader holds the
    // current record that way (valid until the reader moves on); false when it
    // does not: FilteredValueRef gives the value then.
    virtual bool Utf8ValueRef(int index, QByteArrayView& value) {
        Q_UNUSED(index);
        Q_UNUSED(value);
        return false;
    }
    // Allows the reader to read and split records ahead on other threads
    // while its caller takes them in order; set before GotoIndex. Readers
    // that cannot, and wrappers that change which records are read, ignore it.
    virtual void SetReadAhead(bool allow) { Q_UNUSED(allow); }
    // Asks for numbers with every digit their double needs where the reader
    // would give fewer (a workbook's General format shows fifteen); set for a
    // writer that keeps numbers as values (WantsExactNumbers). True when the
    // reader's numbers are then doubles written with every digit.
    virtual bool SetExactNumbers(bool exact) {
        Q_UNUSED(exact);
        return false;
    }
    // Number of data records delivered, an estimate when IsTotalEstimated(), -1 when unknown.
    virtual int GetTotalRows() = 0;
    virtual int GetColumnCount() = 0;
    virtual bool IsTotalEstimated();
    // The total a conversion shows its progress against: GetTotalRows, or an
    // estimate (estimated set) where the exact count would take another pass
    // over the source.
    virtual int GetProgressTotal(bool& estimated);
    virtual QString GetDescriptionText() = 0;
    virtual QString GetBadFileName() = 0;
    // Values of the current record beyond GetColumnCount (a record longer than
    // the columns); empty for readers whose records always fit.
    virtual QStringList GetExtraValues() { return {}; }
    // The current record as the source holds it, every value in source order
    // (whatever columns a wrapper shows), and the names of those values: what
    // the bad-row file keeps of a rejected record.
    virtual QStringList GetSourceRecord();
    virtual QStringList GetSourceColumnNames();
    // Faults in the source that the reader tolerated (a file whose parse
    // stopped early, bytes it could not decode), each once; the converter
    // reports them and counts the item as partly converted.
    virtual QStringList TakeSourceFaults() { return {}; }

    void SetHeader(bool value) { Header = value; }

protected:
    bool Header = false;
    int RowIndex = 0;
};
