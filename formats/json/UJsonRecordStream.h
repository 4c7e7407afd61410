#pragma once
#include <QList>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

class TqlJSONDocumentStream;
class TqlJSONFlatObject;
class TqlJSONValue;
class TSpillFile;
class TWholeJsonObjectReader;

// The records of a JSON document read a piece at a time: the elements of the
// array at the end of a way of member names and element indexes, as the
// tree's walk of a data item finds them. The first records are parsed when it
// opens (the sample), the others one at a time and in order. An error met
// past the sample ends the records and is kept (LateError): records were
// handed out by then, so the run that read them fails.
class TJsonRecordStream {
public:
    // One step of the way: a member name (on an array, the name read as an
    // index), or an element index (ignored on an object, as the walk does).
    struct TStep {
        QString Name;
        qsizetype Index = -1;
    };

    TJsonRecordStream(const TWholeJsonObjectReader& document, QList<TStep> way);
    ~TJsonRecordStream();

    // Follows the way and reads up to sampleCount records. False when the
    // document is to be read whole instead: the way leads to no array, or an
    // error comes before the records (the whole parse reports it, or reads
    // the document another way).
    bool Open(int sampleCount);
    const std::vector<std::unique_ptr<TqlJSONValue>>& Sample() const { return FSample; }
    // The records in all: counted when the array ended within the sample
    // (then Estimated is false), else estimated by the bytes of the sample.
    qint64 RecordCount() const { return FCount; }
    bool Estimated() const { return !FEndedInSample && !FCounted; }

    // Reads the records past the sample once, in order, each as a flat object
    // (record none) or else as a tree (flat none), and counts them all. When
    // a temporary file can be written, they are kept (each as its bytes),
    // and the records past the sample come from them: from the read that
    // visited them. Else, and after an error (reading the records
    // meets it again and reports it), the next Prepare past the sample starts
    // the document over.
    using TVisit = std::function<void(const TqlJSONValue* record, const TqlJSONFlatObject* flat)>;
    void ReadRest(const TVisit& visit);

    // Every record past the sample was kept by ReadRest, and no error met.
    bool Kept() const { return FKept != nullptr && FLateError.isEmpty(); }
    // For another reader of the kept records: none made ready, the next from the first.
    void Rewind();

    // Makes the record at index ready; records past the sample come in order
    // (an earlier one starts the document over). False past the last record
    // and after an error (LateError). A record past the sample that is a flat
    // object is read into flat when one is given (valid until the next call).
    bool Prepare(qsizetype index, TqlJSONFlatObject* flat);
    // The record made ready as a tree; none when it was read into flat.
    TqlJSONValue* Record() const { return FRecord; }
    // The error that ended the records: its message, naming the file; empty when none.
    const QString& LateError() const { return FLateError; }
    // Reads the rest of the document for its errors (records not read yet are passed over).
    void Finish();
    // The file offset of the first byte that is not UTF-8 read so far; -1 when none.
    qint64 FirstInvalidUtf8Offset() const;

private:
    // A new stream at the array (its first element next); false when the way leads to none.
    bool FollowWay();
    void KeepError(const QString& message);
    // Appends a record's text to FKept.
    bool Keep(QByteArrayView text);
    // Prepare's reading of the kept records.
    bool PrepareKept(qsizetype index, TqlJSONFlatObject* flat);

    const TWholeJsonObjectReader& FDocument;
    QList<TStep> FWay;
    std::unique_ptr<TqlJSONDocumentStream> FStream;
    std::vector<std::unique_ptr<TqlJSONValue>> FSample;
    std::unique_ptr<TqlJSONValue> FCurrent;
    TqlJSONValue* FRecord = nullptr;
    qsizetype FNext = 0;    // index of the element the stream reads next
    qsizetype FReady = -1;  // index of the record made ready
    bool FEnded = false;
    bool FEndedInSample = false;
    bool FCounted = false;  // ReadRest counted every record
    qint64 FCount = 0;
    qint64 FInvalidUtf8 = -1;
    QString FLateError;
    // The records past the sample kept by ReadRest; none when they were not.
    std::unique_ptr<TSpillFile> FKept;
    QByteArray FKeptRecord;   // the one read last
    qsizetype FKeptNext = 0;  // the index of the next one in FKept
};
