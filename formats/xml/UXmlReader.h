#pragma once
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <memory>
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
class TXmlReader : public TFileReader {
    QUORLANE_CLASS(TXmlReader)
public:
    TXmlReader();
    ~TXmlReader() override;

    int GetRowIndex() override { return RowIndex; }
    QString GetPositionText() override;
    void Open() override;
    void OpenForPreview(int rowCount) override;
    void Close() override {}
    void GotoIndex(int index) override;
    bool HasMore() override;
    void Next() override;
    int GetTotalRows() override { return FTotalRows; }
    QString ColumnValueNoFileName(int index) override;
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
    void LocateDataItemContainer();
    std::vector<TXmlNode*> LocateRecordOn(TXmlNode* record) const;
    void FetchColumnNames();
    void FetchColumnNamesOnNode(const QString& prefix, TXmlNode* node, int levels);
    void FetchDataListOnNode(const QString& prefix, TXmlNode* node, int levels, QHash<QString, QString>& values);
    QString ValueOf(const TXmlNode* node);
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
    QHash<QString, QString> FRecordValues;    // lower-case path = value
    QHash<QString, QString> FRecordOnValues;  // lower-case path = value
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
