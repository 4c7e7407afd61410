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

#include "framework/engine/UFileReader.h"

class TXmlDocument;
class TXmlNode;

// The record reader of the XML source. DataItem, a path of element names
// ("<root>|<list>|<item>"), picks the element that holds the records and the
// name of the record elements; the attributes and value-like descendants of
// each record, down to Sublevel levels, are the columns, named by their paths
// ("child/sub", "@" not added). RecordOn, a path inside each record ("a/b"),
// repeats the record once for every element found there.
//
// A file of QUORLANE_XML_STREAM_MIN_BYTES or more (4 MiB by default; "off"
// never) whose records are the repeated children of one element is read as a
// stream when it is not already loaded: a second thread parses it, takes the
// columns from the first records, hands each record's rows over as it is
// parsed and frees it. Everything else (a preview, the record tag candidates,
// a file with fewer records than the sample, a path the stream cannot follow)
// loads the whole document.
//
// A value that finds no place refuses its record (Next raises, the values go
// to GetExtraValues): an element or attribute whose path is no column (first
// met after the records that name the columns), a second name on one column
// (an attribute and an element of one name, names differing only in case), or
// an element that stands twice in a record without RecordOn.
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

    const QString& RecordTag() const { return FRecordTag; }
    const QString& RootName() const { return FRootName; }
    const QStringList& RecordTagCandidates() const { return FCandidates; }
    const QStringList& RepeatedNames() const { return FRepeatedNames; }

private:
    class TStream;
    class TRowMaker;
    using TRow = std::vector<QString>;
    // What a walk over a record (or a record-on item) could not place.
    struct TPlacing {
        std::vector<QString> By;  // per column: the path that set it, "@" before an attribute's
        QStringList Problems;
        QStringList Extras;
        void Reset(size_t columns) {
            By.assign(columns, QString());
            Problems.clear();
            Extras.clear();
        }
    };
    // A refused row of a batch: its problems and its values without a place.
    struct TRowFault {
        size_t Row = 0;
        QString Problem;
        QStringList Extras;
    };
    // Rows handed over by the stream: each value as the UTF-8 text that
    // GetValueUnicode decodes, row after row in one buffer.
    struct TRowBatch {
        // Utf8: the bytes go to a writer as they are; NotUtf8: they are decoded first.
        enum TState : uint8_t { Absent, Utf8, NotUtf8 };
        std::string Text;
        std::vector<size_t> Ends;  // the end of each value in Text
        std::vector<uint8_t> States;
        size_t Columns = 0;
        size_t Count = 0;               // rows
        std::vector<TRowFault> Faults;  // by row, in order

        void Clear() {
            Text.clear();
            Ends.clear();
            States.clear();
            Count = 0;
            Faults.clear();
        }
        const TRowFault* Fault(size_t row) const {
            const auto it = std::lower_bound(Faults.begin(), Faults.end(), row,
                                             [](const TRowFault& f, size_t r) { return f.Row < r; });
            return it != Faults.end() && it->Row == row ? &*it : nullptr;
        }
        std::string_view Value(size_t row, size_t column, TState& state) const {
            const size_t i = row * Columns + column;
            const size_t start = i == 0 ? 0 : Ends[i - 1];
            state = TState(States[i]);
            return std::string_view(Text).substr(start, Ends[i] - start);
        }
    };

    void LocateDataItemContainer();
    std::vector<TXmlNode*> LocateRecordOnContainer(TXmlNode* record) const;
    void FetchColumnNames();
    void FetchColumnNamesOnNode(const QString& prefix, TXmlNode* node, int levels);
    // The values of a node's columns, by column; present marks those found.
    void FetchDataListOnNode(const QString& prefix, TXmlNode* node, int levels, TRow& values,
                             std::vector<char>* present, TPlacing& placing, bool cached);
    // "has no column" and "fall on one column" of a refused record; a path
    // marked by "@" is an attribute's.
    static QString NoColumnText(const QString& by);
    QString SharedColumnText(const QString& earlier, const QString& later, int column) const;
    // An element or attribute met again in one record (without RecordOn).
    QString RepeatedText(const QString& by, int column) const;
    // Moves to the next row without refusing it: Next then refuses, GotoIndex does not.
    void Advance();
    // Raises with the problems of the current row, unless previewing.
    void RefuseUnplaced() const;
    QString ValueOf(const TXmlNode* node);
    void IndexColumns();
    // The rows of one record, as the whole-document path reads them one by one.
    void AppendRecordRows(TXmlNode* record, TRowBatch& rows, TRowMaker& maker);
    struct TRowValues;
    // FetchDataListOnNode for the stream: the same values as UTF-8, the columns
    // found by the maker's paths (exact: the path as written).
    void FetchRowByPaths(TRowMaker& maker, int path, int exact, TXmlNode* node, int levels, int depth,
                         TRowValues& into);
    bool CanStream() const;
    // Starts the stream; false when the whole document was loaded instead.
    bool OpenStream();
    void StopStream();
    // HasMore, Next and ColumnValueNoFileName while the rows come from the stream.
    bool StreamHasMore();
    void StreamNext();
    QString StreamValue(int index) const;
    void AddDocumentFaults();
    // The children a walk visits of many child containers, or of a record: the
    // first of each name, in order.
    // Names differing only in case are one name when foldCase is set.
    static std::vector<TXmlNode*> SampleChildGroups(const std::vector<TXmlNode*>& children, bool foldCase);
    // The child containers of a node that a walk visits.
    std::vector<TXmlNode*> ChildrenToVisit(TXmlNode* node, bool atRecordLevel, const QString& prefix, bool names);
    void AddColumn(const QString& name);
    void AddRepeated(const QString& name);
    void SelectRecord(int index);
    void FetchRecordOnValues();

    std::shared_ptr<TXmlDocument> FDocument;
    QString FRootName;
    QString FRecordTag;
    QString FRecordName;
    TXmlNode* FContainer = nullptr;
    std::vector<TXmlNode*> FRecords;
    TXmlNode* FRecord = nullptr;
    std::vector<TXmlNode*> FItems;
    QHash<QString, int> FColumnIndex;  // lower-case path = column
    TRow FRecordValues;
    TRow FRecordOnValues;
    std::vector<char> FRecordOnPresent;
    TPlacing FRecordPlacing;
    TPlacing FRecordOnPlacing;
    std::unique_ptr<TStream> FStream;
    TRowBatch FBatch;  // rows handed over by the stream
    TRowBatch FNextBatch;
    qsizetype FBatchPos = -1;  // the current row in FBatch
    bool FNextReady = false;
    bool FNoStream = false;
    // Long values of the preview's records, given once more to the reading
    // that follows, so that the sample and the conversion share one text.
    QHash<const TXmlNode*, QString> FPreviewValues;
    const TXmlDocument* FPreviewDocument = nullptr;
    bool FPreview = false;
    QSet<QString> FColumnKeys;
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
