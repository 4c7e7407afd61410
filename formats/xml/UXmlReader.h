#pragma once
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "formats/xml/UXmlDocShape.h"
#include "framework/engine/UFileReader.h"
#include "platform/UFileStamp.h"

class TXmlDocument;
class TXmlNode;

// The record reader of the XML source. DataItem, a path of element names
// ("<root>|<list>|<item>"), picks the elements that hold the records (every
// element the path names: each <list> of the root) and the name of the record
// elements (elements only: attributes, comments and text never stand for an
// element); the records are in file order, and a path that matches no record
// element gives no record. Each record's values, down to Sublevel levels, are columns named by
// their paths ("child/sub", "@" not added): its attributes, its own text (when
// it holds any, or when it has neither attributes nor child elements), and the
// same of each child element, its attributes below its path ("price/currency").
// A path met again in one record gets a numbered column ("c", "c_2", ...), as
// many as the record that holds most: the k-th element of the path has the
// k-th column, and its attributes stand beside it ("c_2/lang"). RecordOn, a
// path inside each record ("a/b"), gives one row per element found there (in
// every group along the path), the record's other values repeated on each.
//
// The columns come from every record of the file: one walk over the records
// names them before the first row. A file of QUORLANE_XML_STREAM_MIN_BYTES or
// more (4 MiB by default; "off" never) is read as a stream when it is not
// already loaded: one pass on a second thread parses it once, freeing each
// record and what stands beside the path, names the columns and makes the
// rows, which wait in a temporary file until every column is named; they
// serve each open of the same paths while the file is the one read
// (TFileStamp) and each step back. Where no temporary file can be written,
// the names pass makes no rows and a second pass hands each record's rows over
// as it is parsed. A file with fewer records than the sample and nothing else,
// or a path the stream cannot follow, is loaded whole. One walk of a record
// serves both readings and both passes.
class TXmlReader : public TFileReader {
    QUORLANE_CLASS(TXmlReader)
public:
    TXmlReader();
    ~TXmlReader() override;

    // Lines are not counted for the log: that would read the file once more.
    bool CountsLinesOnDemand() override { return true; }

    int GetRowIndex() override { return RowIndex; }
    QString GetPositionText() override;
    void Open() override;
    void OpenForPreview(int rowCount) override;
    void Close() override;
    void GotoIndex(int index) override;
    bool HasMore() override;
    void Next() override;
    int GetTotalRows() override;
    bool IsTotalEstimated() override;
    int GetProgressTotal(bool& estimated) override;
    QString ColumnValueNoFileName(int index) override;
    bool Utf8ValueRef(int index, QByteArrayView& value) override;
    QStringList TakeSourceFaults() override;
    // The values of the current record that found no place, in walk order.
    QStringList GetExtraValues() override;

    QString DataItem;
    int Sublevel = 1;
    QString RecordOn;

    // The root name from the file's text.
    void ReadRootName();
    // Opens with the path; whether it gives at least one column.
    bool TryDataItem(const QString& path);
    // The child element names of the node that DataItem names.
    void FillRecordTagCandidates();
    // What the file's elements are like: from its document when that is
    // loaded or the file is small, else read as a stream (a big file is never
    // held whole). The bytes a stream reads go into the stamp, when given.
    TXmlDocShape FileShape(TFileStamp* stamp = nullptr);
    // The records the source page proposes for the file (its shape's
    // ProposedPath); empty with the reason in why when it offers no single
    // choice. Raises for a file that is not XML.
    QString ProposeDataItem(QString& why);

    const QString& RecordTag() const { return FRecordTag; }
    const QString& RootName() const { return FRootName; }
    const QStringList& RecordTagCandidates() const { return FCandidates; }
    const QStringList& RepeatedNames() const { return FRepeatedNames; }

private:
    class TStream;
    class TRowMaker;
    struct TRowValues;
    struct TNameVisit;
    template <bool Name>
    struct TRowVisit;
    // Markup: the content of an element below the last level, as XML.
    enum class TValueKind { Attribute, Value, Mixed, Markup };
    // A refused row of a batch: its problems and its values without a place.
    struct TRowFault {
        size_t Row = 0;
        QString Problem;
        QStringList Extras;
    };
    // Rows of records: each value as the UTF-8 text that GetValueUnicode
    // decodes, row after row in one buffer. A row holds the columns known
    // when it was made: the columns after them are absent from it.
    struct TRowBatch {
        // Utf8: the bytes go to a writer as they are; NotUtf8: they are decoded first.
        enum TState : uint8_t { Absent, Utf8, NotUtf8 };
        std::string Text;
        std::vector<size_t> Ends;  // the end of each value in Text
        std::vector<uint8_t> States;
        std::vector<size_t> Starts;     // the index of each row's first value in Ends
        size_t Count = 0;               // rows
        std::vector<TRowFault> Faults;  // by row, in order

        void Clear() {
            Text.clear();
            Ends.clear();
            States.clear();
            Starts.clear();
            Count = 0;
            Faults.clear();
        }
        size_t RowColumns(size_t row) const { return (row + 1 < Count ? Starts[row + 1] : Ends.size()) - Starts[row]; }
        size_t Bytes() const { return Text.size() + (Ends.size() + Starts.size()) * sizeof(size_t) + States.size(); }
        const TRowFault* Fault(size_t row) const {
            const auto it = std::lower_bound(Faults.begin(), Faults.end(), row,
                                             [](const TRowFault& f, size_t r) { return f.Row < r; });
            return it != Faults.end() && it->Row == row ? &*it : nullptr;
        }
        std::string_view Value(size_t row, size_t column, TState& state) const {
            if (column >= RowColumns(row)) {
                state = Absent;
                return {};
            }
            const size_t i = Starts[row] + column;
            const size_t start = i == 0 ? 0 : Ends[i - 1];
            state = TState(States[i]);
            return std::string_view(Text).substr(start, Ends[i] - start);
        }
    };
    // The paths met so far: a slot per path (folded case; an attribute's
    // apart from an element's of the same text), with its text as first
    // written and its columns by occurrence in one record. An element's
    // occurrence is its count among the elements of its path in the record;
    // the attributes of an element below the record take its occurrence, so
    // the columns of the k-th element and of its attributes go together.
    struct TColumnPlan {
        QHash<QString, int> SlotByKey;
        std::vector<QString> Written;
        std::vector<int> Owner;                  // per slot: an attribute's element slot; -1 none
        std::vector<QString> Leaf;               // per slot: the last name of the path, as written
        std::vector<std::vector<int>> Columns;   // per slot, by occurrence; -1 none
        std::vector<std::pair<int, int>> Order;  // (slot, occurrence) per column
        void Clear() {
            SlotByKey.clear();
            Written.clear();
            Owner.clear();
            Leaf.clear();
            Columns.clear();
            Order.clear();
        }
        int Column(int slot, int occurrence) const {
            const std::vector<int>& c = Columns[size_t(slot)];
            return size_t(occurrence) < c.size() ? c[size_t(occurrence)] : -1;
        }
    };

    // Visits the values of a node in file order (see the .cpp).
    template <class TVisit>
    static void WalkNode(TRowMaker& m, TXmlNode* node, int own, int prefix, int levels,
                         const std::vector<TXmlNode*>& skip, TVisit& visit);
    void LocateDataItemContainer();
    // The record-on items of a record: the elements at the path, in every group along it.
    std::vector<TXmlNode*> LocateRecordOnContainer(TXmlNode* record) const;
    // Names the columns from every record (the whole document).
    void FetchColumnNames();
    // The names pass over one record and its record-on items; the rows it gives.
    int64_t CollectRecordNames(TXmlNode* record, TRowMaker& maker);
    // The column names from the plan: a repeated path numbered, an
    // attribute named after its element's occurrence ("c_2/lang"), no name
    // taken twice.
    void FinishColumnNames();
    static QString NoColumnText(const QString& by);
    // Moves to the next row without refusing it: Next then refuses, GotoIndex does not.
    void Advance();
    // Raises with the problems of the current row, unless previewing.
    void RefuseUnplaced() const;
    void IndexColumns();
    // The rows of one record, for the whole document and the stream alike;
    // with name, the names pass over it in the same walk. The rows it gives.
    int64_t AppendRecordRows(TXmlNode* record, TRowBatch& rows, TRowMaker& maker, bool name = false);
    // The values of one record or record-on item, placed by the plan (with
    // name, the plan first gains the columns they need).
    void FetchDataListOnNode(TRowMaker& maker, TXmlNode* node, int root, bool record,
                             const std::vector<TXmlNode*>& skip, TRowValues& into, bool name = false);
    // The values of one record-on item, below the RecordOn path.
    void FetchRecordOnValues(TRowMaker& maker, TXmlNode* item, TRowValues& into, bool name = false);
    // The names of one record (own: its own path) or record-on item, the elements in skip left out.
    void FetchColumnNamesOnNode(TRowMaker& maker, TXmlNode* node, int own, int prefix,
                                const std::vector<TXmlNode*>& skip);
    bool CanStream() const;
    // Starts the stream; false when the whole document was loaded instead.
    bool OpenStream();
    void StopStream();
    void DropKeptRows();
    // The rows from the first again; the columns stay.
    void RestartStream();
    // HasMore, Next and ColumnValueNoFileName while the rows come from the stream.
    bool StreamHasMore();
    void StreamNext();
    QString BatchValue(const TRowBatch& batch, qsizetype row, int index) const;
    void AddDocumentFaults();
    // Logs that the data item matches no record element.
    void LogNoRecords() const;
    // The first child element of each name (without case), in order.
    static std::vector<TXmlNode*> SampleChildGroups(const std::vector<TXmlNode*>& children);
    void AddRepeated(const QString& name);
    void SelectRecord(int index);

    std::shared_ptr<TXmlDocument> FDocument;
    QString FRootName;
    QString FRecordTag;
    QString FRecordName;
    std::vector<TXmlNode*> FContainers;  // every element the path names above the records, in file order
    std::vector<TXmlNode*> FRecords;
    QHash<QString, int> FColumnIndex;  // lower-case name = column
    TColumnPlan FPlan;
    std::unique_ptr<TRowMaker> FMaker;  // the whole document's
    TRowBatch FRecordRows;              // the rows of the current record (whole document)
    std::unique_ptr<TStream> FStream;
    std::unique_ptr<TStream> FKeptRows;  // a closed first pass whose rows can be taken again
    TRowBatch FBatch;                    // rows handed over by the stream
    TRowBatch FNextBatch;
    qsizetype FBatchPos = -1;  // the current row in FBatch
    bool FNextReady = false;
    // The records proposed for a file, while it is the one read.
    struct {
        QString File;
        TFileStamp Stamp;
        QString Path;
        QString Why;
    } FProposal;
    QString FStreamNamesKey;  // the file and paths the stream's names were read for
    TFileStamp FStreamStamp;  // the file as that read found it
    bool FPreview = false;
    QStringList FRepeatedNames;
    QSet<QString> FRepeatedKeys;
    QStringList FCandidates;
    QStringList FFaults;
    int FRecordIndex = -1;
    int FRecordCount = 0;
    int FItemIndex = 0;
    int FItemCount = 0;
    int FTotalRows = 0;
    bool FBrowse = false;
};

// The name of the file's first element from its first 100 lines, without
// parsing; empty when there is none.
QString ReadXmlRootName(const QString& fileName);
