#pragma once
#include <QString>
#include <QStringList>

#include "framework/app/UIterativeConverter.h"

class TConvertItem;
class TDataReader;
class TDataWriter;
class TBadFileCreator;
class TEncodedRecordSource;
class TEncodedRecordSink;

// Fills the loop's steps for records of text values: takes reader, writer and
// bad-row file from the convert item, copies each record value by value, and
// turns every failure of a field, a record or a write into a counted, reported
// bad record kept whole in the bad-row file.
//
// Nothing is lost: every record taken from the source is either converted or
// in the bad-row file. When the error limit ends the loop, the records not yet
// taken are copied unconverted to the bad-row file.
class TGridDataConverter : public TIterativeConverter {
    QUORLANE_CLASS(TGridDataConverter)
public:
    TGridDataConverter() = default;

    void SetConvertItem(TConvertItem* item) { FConvertItem = item; }
    TConvertItem* ConvertItem() const { return FConvertItem; }

    // Records of this item written to the bad-row file, and among them those
    // copied after the error limit ended the loop.
    int BadRowCount() const { return FBadRowCount; }
    int RowsAfterLimit() const { return FRowsAfterLimit; }
    // The bad-row file of this item could not be written: it holds none of
    // its records (BadRowCount counts those that were handed to it).
    bool BadFileFailed() const { return FBadFileFailed; }
    // Records of this item that stay in the destination (the whole count, or
    // those written before a failure into a destination that is kept).
    int KeptCount() const { return FKeptCount; }
    // After a failed item: what became of its records.
    const QString& FailureAccount() const { return FFailureAccount; }
    // After a failed item: its destination could not be written (a full
    // disk, an I/O error), so nothing of the item stays in it.
    bool WriterFailed() const { return FWriterFailed; }
    // After an item that a Stop ended between records: what its destination kept.
    const QString& StopAccount() const { return FStopAccount; }
    // What a stopped run left in a destination ("" when it has no file name):
    // the records converted dropped, the destination as it was; or kept.
    static QString StoppedDroppedText(const QString& dest, int converted);
    static QString StoppedKeptText(const QString& dest, int converted);

protected:
    void Init() override;
    void StartConvert() override;
    void AfterLoop() override;
    void EndConvert() override;
    void Finish() override;
    void Abort(const std::exception_ptr& failure) override;
    bool IsSkipped() override;
    bool HasNext() override;
    void Next() override;
    void ConvertOneRecord() override;
    // Records that the reader's threads encoded for the writer go out whole.
    int ConvertRun(int maxCount) override;
    bool IsTotalUnknown() override;
    void CalcTotalRows() override;

private:
    QString PositionText() const;
    void WriteBadRecord();
    void ReadError(const QString& message);
    void RecordTooWideError(const QStringList& extraValues);
    void SetValueError(int column, const QString& value, const QString& message);
    void LoneSurrogateError(int column, const QString& value, qsizetype at);
    void CheckColumnNames();
    void WriteError(const QString& message);
    void CopyRestToBadFile();

    TConvertItem* FConvertItem = nullptr;
    int FColumnCount = 0;
    TDataReader* FDataReader = nullptr;
    TDataWriter* FDataWriter = nullptr;
    TBadFileCreator* FBadFileCreator = nullptr;
    bool FReadFailed = false;
    // The reader encodes records for the writer.
    bool FEncodedRuns = false;
    TEncodedRecordSource* FEncodedSource = nullptr;
    TEncodedRecordSink* FEncodedSink = nullptr;
    int FBadRowCount = 0;
    bool FBadFileFailed = false;
    int FRowsAfterLimit = 0;
    int FKeptCount = 0;
    bool FOutputDropped = false;  // a stopped item's part was dropped
    bool FWriterFailed = false;
    QString FFailureAccount;
    QString FStopAccount;
    QString FValue;  // a value the reader does not hold itself
};
