#pragma once
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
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
    // Rows handed over by the stream: each value as the UTF-8 text that
    // GetValueUnicode decodes, row after row in one buffer.
    struct TRowBatch {
        // Utf8: the bytes go to a writer as they are; NotUtf8: they are decoded first.
        enum TState : uint8_t { Absent, Utf8, NotUtf8 };
        std::string Text;
        std::vector<size_t> Ends;  // the end of each value in Text
        std::vector<uint8_t> States;
        size_t Columns = 0;
        size_t Count = 0;  // rows

        void Clear() {
            Text.clear();
            Ends.clear();
            States.clear();
            Count = 0;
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
                             std::vector<char>* present, bool cached);
    QString ValueOf(const TXmlNode* node);
    void IndexColumns();
    // The rows of one record, as the whole-document path reads them one by one.
    void AppendRecordRows(TXmlNode* record, TRowBatch& rows, TRowMaker& maker);
    // FetchDataListOnNode for the stream: the same values as UTF-8, the columns
    // found by the maker's paths; present marks those found.
    void FetchRowByPaths(TRowMaker& maker, int path, TXmlNode* node, int levels, int depth,
                         std::vector<std::string>& values, std::vector<char>& present);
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
    static std::vector<TXmlNode*> SampleChildGroups(const std::vector<TXmlNode*>& children);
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
