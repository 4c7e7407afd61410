#pragma once
#include <QHash>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <memory>
#include <vector>

#include "common/src/json/qlJSON.h"
#include "framework/engine/UFileReader.h"
#include "platform/UFileStamp.h"

class TJsonKeptObjects;
class TJsonObjectReader;
class TJsonRecordStream;
class TqlJSONValue;

// Turns a JSON file into rows and columns. The file's object reader comes from
// TJsonNodeCache (layout detected, first object or whole document parsed).
//
// DataItem selects the value that holds the records: segments joined by "|",
// each "{}" (root object), "[]" (root array, or the objects of a line-based
// file) or a member name, optionally followed by "^" and element indexes
// ("{}|orders^0|lines", "[]^0"). Sublevel is how many levels of nested objects
// become columns of their own; RecordOn is the path ("a/b" or "a.b") of an
// array in each record whose items each become a row; ArrayDataMode says how
// other arrays become columns: "Use First Item" or "Flat Array Items" (the
// first 20 elements each as columns).
class TJsonReader : public TFileReader {
    QUORLANE_CLASS(TJsonReader)
public:
    static constexpr int kSampleObjects = 50;
    static constexpr int kFlatItems = 20;

    TJsonReader();
    ~TJsonReader() override;

    QString DataItem;
    int Sublevel = 1;
    QString RecordOn;
    QString ArrayDataMode = QStringLiteral("Use First Item");
    // Off: every record goes through the value tree (tests compare both ways).
    bool DirectRecords = true;

    // The line count is taken after the file's load, which counts a document's lines in memory.
    bool CountsLinesOnDemand() override { return true; }
    void Open() override;
    // The source sample: a line-based object that does not parse is skipped
    // (a conversion reports it as a record error).
    void OpenForPreview(int rowCount) override;
    void Close() override;
    void GotoIndex(int index) override;
    bool HasMore() override;
    void Next() override;
    int GetTotalRows() override { return FTotalRows; }
    bool IsTotalEstimated() override;
    // A value holding a lone surrogate (an escape "\ud800" alone) is refused, naming the column.
    QString ColumnValueNoFileName(int index) override;
    // The value of a record read straight from its bytes, as they stand.
    bool Utf8ValueRef(int index, QByteArrayView& value) override;
    // The record as the file holds it, for the bad-row file: a lone surrogate as its escape.
    QStringList GetSourceRecord() override;
    // The raw text of a line-based object that did not parse, or the values
    // of members that found no column, kept for the bad-row file.
    QStringList GetExtraValues() override;
    // Bytes that are not UTF-8, once per open.
    QStringList TakeSourceFaults() override;

    // Opens at the path; true when it has at least one column.
    bool HasColumnsAt(const QString& path);
    // The first data item below the root ("{}" opened); raises when there is none.
    QString FirstDataItemName();

    const QStringList& DataItemNames() const { return FDataItemNames; }
    const QStringList& ArrayColumnPaths() const { return FArrayColumnPaths; }
    const QString& LastSegment() const { return FLastSegment; }

private:
    // A member of a record that found no place: one first met after the
    // records that named the columns, or one whose column a later member of
    // another name (differing in case) takes. Its record is refused, and its
    // value goes to the bad-row file after the columns.
    struct TUnplaced {
        int Order = 0;  // the member's place in the record
        QString Problem;
        QString Value;
    };
    // The values of a record, or of a record-on item, by column.
    struct TValues {
        QList<QString> Values;   // empty when absent
        QList<QString> Names;    // the member each value came from
        std::vector<int> Order;  // and its place in the record; -1: none yet
        std::vector<TUnplaced> Unplaced;
        int Members = 0;  // members stored so far
        QString value(int index) const { return Values.value(index); }
    };

    bool RecordsAreFileObjects() const;
    bool ReadsFileObjects() const;
    bool FlatItems() const { return ArrayDataMode != QLatin1String("Use First Item"); }
    void LocateDataItemContainer();
    void SelectFileObject(int index);
    // The object reader's current object becomes the document.
    void ParseDocument();
    // The values of the current line-based object taken straight from its
    // bytes when it is a flat object; false when the tree must be built.
    bool ReadDirectRecord();
    // A document read a piece at a time: the records of the data item from
    // its stream, when the way to them is a plain one; false otherwise (the tree is walked).
    bool OpenRecordStream();
    // The record at FRecordIndex from the stream: its values, or its tree.
    void ReadStreamedRecord();
    void StoreFlatRecord();
    void CountRecords();
    TqlJSONValue* RecordAt(qint64 index);
    bool StreamsRecords() const { return FRecords != nullptr; }
    void LocateRecord();
    // An item of a record-on array, and the elements of the arrays on the
    // way to it ("orders/lines": an order), whose values go with it.
    struct TRecordOnItem {
        const TqlJSONValue* Item = nullptr;
        struct TVia {
            QString Path;
            const TqlJSONValue* Element = nullptr;
            int Depth = 0;
        };
        std::vector<TVia> Via;
        bool NotArray = false;  // the path ends at an object or a scalar
    };
    // The record-on items of a record: every item of every array the path
    // reaches; none when it reaches nothing.
    void RecordOnItemsOf(const TqlJSONValue* record, std::vector<TRecordOnItem>& items) const;
    void GatherRecordOnItems(const TqlJSONValue* value, int segment, const QString& path, int depth,
                             std::vector<TRecordOnItem::TVia>& via, std::vector<TRecordOnItem>& items) const;
    void LocateRecordOnContainer();
    // The rows a record gives: one a record-on item, at least one.
    static int RowsOfRecordOn(const std::vector<TRecordOnItem>& items) { return std::max<int>(1, int(items.size())); }
    void CountRecordOnItems();
    // The member at path is the record-on array.
    bool IsRecordOnArray(const QString& path, const TqlJSONValue* member) const;
    // The path leads to the record-on array through an array.
    bool OnRecordOnWay(const QString& path) const;
    void NameRecordOnItems(const QString& path, const TqlJSONValue* array);
    // The column belongs to the current item (under an element on its way).
    bool ItemHoldsColumn(int index) const;
    void CalcTotals();
    void FetchDataItemNames();
    // The file's object reader from the cache, shared with the other readers of the file.
    void AttachObjectReader();
    void FetchColumnNames();
    // Names the columns from every object of a line-based file (kept for the
    // next open of the unchanged file).
    void SampleColumnNames();
    // Keeps each object in kept as it names the columns; kept goes when it cannot.
    void ReadObjectNames(std::shared_ptr<TJsonKeptObjects>& kept);
    QString ObjectNamesKey() const;
    void AddFlatColumns(const TqlJSONFlatObject& flat);
    void AddColumn(const QString& name);
    void CollectColumns(const QString& path, const TqlJSONValue* value, int depth);
    void CollectObjectColumns(const QString& path, const TqlJSONValue* object, int depth);
    void FlattenArray(const QString& path, const TqlJSONValue* array, int depth);
    void CollectValues(const QString& path, const TqlJSONValue* value, int depth, TValues& into, bool record);
    void CollectObjectValues(const QString& path, const TqlJSONValue* object, int depth, TValues& into, bool record);
    void FlattenArrayValues(const QString& path, const TqlJSONValue* array, int depth, TValues& into, bool record);
    void Store(TValues& into, const QString& name, const QString& value) const;
    void ClearValues(TValues& values) const;
    // Texts of the two ways a member finds no place.
    static QString NoColumnText(const QString& member);
    static QString TooManyItemsText(const QString& array, int items);
    static QString ItemsPast(const TqlJSONValue* array);
    QString SharedColumnText(const QString& earlier, const QString& later, int column) const;
    void PlaceFlatMembersAsTheTree();
    // The values that found no place, in the record's order.
    std::vector<TUnplaced> UnplacedMembers() const;
    // Raises naming the members of the current row that found no place (not
    // in a preview, nor for rows passed over).
    void RefuseUnplaced() const;
    static QString ValueToText(const TqlJSONValue* value);
    QString RawColumnValue(int index) const;
    void FetchRecordValues();
    void FetchRecordOnValues();
    void NextRecordOnItem();
    bool HasPendingRecordOnItem() const;
    void NextDataItem();

    std::shared_ptr<TJsonObjectReader> FObjectReader;
    TqlJSONValue* FContainer = nullptr;
    std::unique_ptr<TqlJSONValue> FOwnedDocument;
    // The records of a document read a piece at a time; none when the tree is walked.
    std::shared_ptr<TJsonRecordStream> FRecords;
    bool FRecordNamesKept = false;  // FRecords and the columns are those of an earlier open
    TFileStamp FStreamStamp;        // of the file as FRecords began to read it
    TqlJSONValue* FCurrentRecord = nullptr;
    std::vector<TRecordOnItem> FRecordOnItems;  // of the current record
    QStringList FItemPrefixes;                  // lower-cased paths of the current item's way, with "/"
    QString FDataItemName;
    QString FLastSegment;
    QString FRecordOnPath;  // RecordOn with "/" between its segments
    int FRecordOnDepth = 0;
    QStringList FDataItemNames;
    QStringList FArrayColumnPaths;
    QHash<QString, int> FColumnIndex;    // lower-cased column name -> column
    std::vector<QByteArray> FNameShape;  // the member names of the flat record named last
    TValues FRecordValues;
    TValues FRecordOnValues;
    QString FFailedText;
    TqlJSONFlatObject FFlatRecord;
    // The columns of the members of the last flat record by position, with
    // their names as they stood in the bytes (-1: no column).
    struct TFlatColumn {
        QByteArray Name;
        int Column = -1;
    };
    std::vector<TFlatColumn> FFlatColumns;
    // The current record is FFlatRecord: the member of each column (-1: none).
    bool FFlatCurrent = false;
    std::vector<int> FFlatMemberOf;
    const TqlJSONFlatObject::TMember* FlatMember(int index) const;
    bool FPreview = false;
    bool FMatchesNothing = false;  // the data item's path leads to no value
    bool FSkipping = false;        // GotoIndex passes rows over
    bool FFaultsTaken = false;
    qint64 FRecordIndex = 0;
    qint64 FRecordCount = 0;
    int FRecordOnIndex = 0;
    int FRecordOnCount = 0;
    int FRowCounter = 0;
    int FTotalRows = 0;
};
