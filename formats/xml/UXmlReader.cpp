// The XML source's reading of a whole document: the data item's records,
// their columns and values, row by row.
#include "formats/xml/UXmlReader.h"

#include <algorithm>

#include "common/src/base/UException.h"
#include "common/src/xml/UXmlDocument.h"
#include "formats/xml/UXmlDocCache.h"
#include "formats/xml/UXmlReaderNodes.h"
#include "framework/core/UFileUtil.h"
#include "framework/core/ULog.h"

using namespace xmlreader;

// The row as a grid shows the records under their column names: one above the count.
QString TXmlReader::GetPositionText() { return QStringLiteral(" Row ") + QString::number(RowIndex + 1); }

void TXmlReader::ReadRootName() { FRootName = ReadXmlRootName(FFileName); }

bool TXmlReader::TryDataItem(const QString& path) {
    DataItem = path;
    FNoStream = true;
    struct TRestore {
        bool& Flag;
        ~TRestore() { Flag = false; }
    } restore{FNoStream};
    Open();
    const bool any = !FColumnNames.isEmpty();
    Close();
    return any;
}

void TXmlReader::Open() {
    LogFileInfo();
    StopStream();
    RowIndex = 0;
    FRepeatedNames.clear();
    FCandidates.clear();
    FBrowse = false;
    FPreview = false;
    FFaults.clear();
    if (CanStream() && OpenStream())
        return;
    if (!FDocument)
        FDocument = TXmlDocCache::GetDocument(FFileName);
    if (FPreviewDocument != FDocument.get()) {
        FPreviewValues.clear();
        FPreviewDocument = FDocument.get();
    }
    if (!FDocument->Root()) {
        QString text = QStringLiteral("File \"") + FFileName + QStringLiteral("\" maybe not a valid XML file.");
        if (!FDocument->Faults().empty())
            text += QStringLiteral(" ") + QString::fromStdString(FDocument->Faults().front());
        throw Exception(text);
    }
    AddDocumentFaults();

    LocateDataItemContainer();
    FRecordCount = std::max<int>(1, int(FRecords.size()));
    if (RecordOn.isEmpty()) {
        FTotalRows = FRecordCount;
    } else {
        // Exact: every record counts its own record-on items.
        int64_t total = 0;
        if (FRecords.empty())
            total = std::max<int64_t>(1, int64_t(LocateRecordOnContainer(FContainer).size()));
        for (TXmlNode* r : FRecords)
            total += std::max<int64_t>(1, int64_t(LocateRecordOnContainer(r).size()));
        FTotalRows = int(std::min<int64_t>(total, INT32_MAX));
    }
    FetchColumnNames();
    IndexColumns();
    GotoIndex(0);
}

void TXmlReader::AddDocumentFaults() {
    const auto& faults = FDocument->Faults();
    for (size_t i = 0; i < faults.size() && i < size_t(FaultsListed); ++i)
        FFaults << QStringLiteral("File \"") + FFileName + QStringLiteral("\": ") + QString::fromStdString(faults[i]);
    if (FDocument->FaultCount() > FaultsListed)
        FFaults << QStringLiteral("File \"") + FFileName + QStringLiteral("\": ") +
                       QString::number(FDocument->FaultCount() - FaultsListed) + QStringLiteral(" more faults");
}

void TXmlReader::Close() { StopStream(); }

void TXmlReader::IndexColumns() {
    FColumnIndex.clear();
    for (qsizetype i = 0; i < FColumnNames.size(); ++i)
        FColumnIndex.insert(FColumnNames[i].toLower(), int(i));
}

void TXmlReader::LocateDataItemContainer() {
    TLogger* log = TLog::Global();
    log->Debug(QStringLiteral("XmlReader.LocateDataItemContainer: ") + DataItem);
    try {
        FContainer = FDocument->Root();
        FRecordName.clear();
        FRecords.clear();
        if (DataItem.isEmpty()) {
            FRecordTag = QStringLiteral("<>");
        } else if (DataItem.contains(QLatin1Char('|'))) {
            const QStringList segments = DataItemSegments(DataItem);
            const qsizetype last = FBrowse ? segments.size() : segments.size() - 1;
            for (qsizetype i = 1; i < last; ++i) {
                const QString name = StripBrackets(segments[i]);
                TXmlNode* next = FirstChildNamed(FContainer, name.toStdString());
                if (!next)
                    throw Exception(QStringLiteral("Node \"") + name + QStringLiteral("\" does not exist in \"") +
                                    Name(FContainer) + QStringLiteral("\" (data item ") + DataItem +
                                    QStringLiteral(")"));
                FContainer = next;
            }
            if (!FBrowse) {
                FRecordTag = segments.last();
                FRecordName = StripBrackets(FRecordTag);
            }
        } else {
            FRecordTag = DataItem;
        }
        if (!FRecordName.isEmpty()) {
            FRecords = ChildrenNamed(FContainer, FRecordName.toStdString());
        }
    } catch (const Exception& e) {
        log->Debug(QStringLiteral("XmlReader.LocateDataItemContainer: ") + e.Message());
        throw Exception(e.Message());
    }
}

std::vector<TXmlNode*> TXmlReader::LocateRecordOnContainer(TXmlNode* record) const {
    std::vector<TXmlNode*> items;
    if (RecordOn.isEmpty() || !record)
        return items;
    const bool slash = RecordOn.contains(QLatin1Char('/')) || !RecordOn.contains(QLatin1Char('.'));
    const QStringList segments = RecordOn.split(slash ? QLatin1Char('/') : QLatin1Char('.'));
    TXmlNode* node = record;
    for (qsizetype i = 0; i + 1 < segments.size(); ++i) {
        node = FirstChildNamed(node, segments[i].toStdString());
        if (!node)
            return items;  // a record without the path has no items
    }
    return ChildrenNamed(node, segments.last().toStdString());
}

void TXmlReader::AddColumn(const QString& name) {
    const QString key = name.toLower();
    if (FColumnKeys.contains(key))
        return;
    FColumnKeys.insert(key);
    FColumnNames << name;
}

void TXmlReader::AddRepeated(const QString& name) {
    const QString key = name.toLower();
    if (FRepeatedKeys.contains(key))
        return;
    FRepeatedKeys.insert(key);
    FRepeatedNames << name;
}

void TXmlReader::FetchColumnNames() {
    FColumnNames.clear();
    FColumnKeys.clear();
    FRepeatedNames = QStringList{QString()};
    FRepeatedKeys = {QString()};
    if (FRecords.empty()) {
        FetchColumnNamesOnNode(QString(), FContainer, Sublevel);
    } else {
        for (size_t i = 0; i < FRecords.size() && i < size_t(SampleRecords); ++i)
            FetchColumnNamesOnNode(QString(), FRecords[i], Sublevel);
    }
    if (!RecordOn.isEmpty()) {
        // Up to 10 items, from the first records that have any.
        int taken = 0;
        const std::vector<TXmlNode*> sources = FRecords.empty() ? std::vector<TXmlNode*>{FContainer} : FRecords;
        for (size_t r = 0; r < sources.size() && taken < SampleRecords; ++r)
            for (TXmlNode* item : LocateRecordOnContainer(sources[r])) {
                if (taken++ >= SampleRecords)
                    break;
                FetchColumnNamesOnNode(RecordOn, item, Sublevel - 1);
            }
    }
}

// The first child of each name: long runs of one name are not walked one by
// one, and no other name is ever skipped. Elements named alike share one
// stored name, so each name as written is folded once.
std::vector<TXmlNode*> TXmlReader::SampleChildGroups(const std::vector<TXmlNode*>& children, bool foldCase) {
    std::vector<TXmlNode*> picked;
    QSet<const std::string*> written;
    QSet<QString> seen;
    for (TXmlNode* c : children) {
        const std::string* name = c->GetKind() == nkElement ? &static_cast<TxdElement*>(c)->NameRef() : nullptr;
        if (name && written.contains(name))
            continue;
        if (name)
            written.insert(name);
        const QString key = foldCase ? Name(c).toLower() : Name(c);
        if (seen.contains(key))
            continue;
        seen.insert(key);
        picked.push_back(c);
    }
    return picked;
}

std::vector<TXmlNode*> TXmlReader::ChildrenToVisit(TXmlNode* node, bool atRecordLevel, const QString& prefix,
                                                   bool names) {
    const std::vector<TXmlNode*> children = ChildContainers(node);
    std::vector<TXmlNode*> visit;
    if (children.empty())
        return visit;
    // The values walk visits every child: a repeated one refuses its record.
    if (!names && RecordOn.isEmpty())
        return children;
    const bool many = children.size() >= size_t(ManyChildren);
    const TXmlNode* first = node->GetContainers(0);
    if (names && children.size() >= 2 &&
        SameTextUtf8(first->GetName(), (many ? children[1] : children.back())->GetName()))
        AddRepeated(Prefixed(prefix) + Name(first));
    if (many || atRecordLevel)
        return SampleChildGroups(children, false);
    return children;
}

void TXmlReader::FetchColumnNamesOnNode(const QString& prefix, TXmlNode* node, int levels) {
    const QString p = Prefixed(prefix);
    const bool containers = !IsValueNode(node);
    const int attributes = node->GetAttributeCount();
    if (attributes == 0 && !containers)
        AddColumn(p + Name(node));
    for (int i = 0; i < node->GetNodeCount(); ++i)
        if (TXmlNode* a = node->GetNodes(i); a->GetKind() == nkAttribute)
            AddColumn(p + Name(a));
    if (!containers)
        return;
    for (TXmlNode* child : ChildrenToVisit(node, prefix.isEmpty(), prefix, true)) {
        const QString path = p + Name(child);
        if (IsValueNode(child))
            AddColumn(path);
        else if (levels > 1)
            FetchColumnNamesOnNode(path, child, levels - 1);
    }
}

void TXmlReader::OpenForPreview(int rowCount) {
    TFileReader::OpenForPreview(rowCount);
    FPreview = true;
}

QString TXmlReader::ValueOf(const TXmlNode* node) {
    constexpr qsizetype kLongValue = 65536;
    if (!FPreviewValues.isEmpty()) {
        if (const auto it = FPreviewValues.constFind(node); it != FPreviewValues.constEnd()) {
            QString value = it.value();
            if (!FPreview)
                FPreviewValues.erase(it);
            return value;
        }
    }
    QString value = node->GetValueUnicode();
    if (FPreview && value.size() >= kLongValue)
        FPreviewValues.insert(node, value);
    return value;
}

void TXmlReader::FetchDataListOnNode(const QString& prefix, TXmlNode* node, int levels, TRow& values,
                                     std::vector<char>* present, TPlacing& placing, bool cached) {
    const QString p = Prefixed(prefix);
    // refuse: a name without a column loses a value the column walk would have named.
    auto put = [&](const QString& path, const TXmlNode* n, bool refuse) {
        const auto it = FColumnIndex.constFind(path.toLower());
        if (it == FColumnIndex.constEnd()) {
            const QString value = cached ? ValueOf(n) : n->GetValueUnicode();
            if (refuse) {
                placing.Problems << NoColumnText(n->GetKind() == nkAttribute ? QLatin1Char('@') + path : path);
                placing.Extras << value;
            }
            return;
        }
        const int column = it.value();
        QString value = cached ? ValueOf(n) : n->GetValueUnicode();
        const QString by = n->GetKind() == nkAttribute ? QLatin1Char('@') + path : path;
        QString& earlier = placing.By[size_t(column)];
        if (earlier == by && RecordOn.isEmpty()) {
            if (const QString text = RepeatedText(by, column); !placing.Problems.contains(text))
                placing.Problems << text;
            placing.Extras << std::move(value);
            return;
        }
        // With RecordOn the same path again (a record-on item) takes the column over.
        if (!earlier.isEmpty() && earlier != by) {
            placing.Problems << SharedColumnText(earlier, by, column);
            placing.Extras << std::exchange(values[size_t(column)], std::move(value));
        } else {
            values[size_t(column)] = std::move(value);
        }
        earlier = by;
        if (present)
            (*present)[size_t(column)] = 1;
    };
    const bool containers = !IsValueNode(node);
    if (!containers)
        put(p + Name(node), node, node->GetAttributeCount() == 0);
    for (int i = 0; i < node->GetNodeCount(); ++i)
        if (TXmlNode* a = node->GetNodes(i); a->GetKind() == nkAttribute)
            put(p + Name(a), a, true);
    if (!containers)
        return;
    for (TXmlNode* child : ChildrenToVisit(node, prefix.isEmpty(), prefix, false)) {
        const QString path = p + Name(child);
        if (IsValueNode(child))
            put(path, child, true);
        else if (levels > 1)
            FetchDataListOnNode(path, child, levels - 1, values, present, placing, cached);
    }
}

QString TXmlReader::NoColumnText(const QString& by) {
    const bool attribute = by.startsWith(QLatin1Char('@'));
    return (attribute ? QStringLiteral("The attribute \"") : QStringLiteral("The element \"")) +
           by.mid(attribute ? 1 : 0) + QStringLiteral("\" has no column: the columns are named from the first ") +
           QString::number(SampleRecords) + QStringLiteral(" records");
}

namespace {
// A path marked by "@" as an attribute's, else an element's, named so.
QString Named(const QString& by) {
    return by.startsWith(QLatin1Char('@')) ? QStringLiteral("attribute \"") + by.mid(1) + QLatin1Char('"')
                                           : QStringLiteral("element \"") + by + QLatin1Char('"');
}
}  // namespace

QString TXmlReader::RepeatedText(const QString& by, int column) const {
    return QStringLiteral("The ") + Named(by) + QStringLiteral(" stands more than once in the record: its column [") +
           FColumnNames.value(column) + QStringLiteral("] holds one value");
}

QString TXmlReader::SharedColumnText(const QString& earlier, const QString& later, int column) const {
    const bool sameKind = earlier.startsWith(QLatin1Char('@')) == later.startsWith(QLatin1Char('@'));
    return QStringLiteral("The ") + Named(earlier) + QStringLiteral(" and the ") + Named(later) +
           QStringLiteral(" fall on one column [") + FColumnNames.value(column) + QStringLiteral("]: ") +
           (sameKind ? QStringLiteral("names are matched without case")
                     : QStringLiteral("an attribute and an element of one name share it"));
}

void TXmlReader::FillRecordTagCandidates() {
    FBrowse = true;
    FDocument = TXmlDocCache::GetDocument(FFileName);
    if (!FDocument->Root())
        throw Exception(QStringLiteral("File \"") + FFileName + QStringLiteral("\" maybe not a valid XML file."));
    LocateDataItemContainer();
    FCandidates.clear();
    for (TXmlNode* c : SampleChildGroups(ChildContainers(FContainer), true))
        FCandidates << Name(c);
}

void TXmlReader::SelectRecord(int index) {
    FRecord = FRecords.empty() ? FContainer : FRecords[size_t(index)];
    FRecordValues.assign(size_t(FColumnNames.size()), QString());
    FRecordPlacing.Reset(size_t(FColumnNames.size()));
    FetchDataListOnNode(QString(), FRecord, Sublevel, FRecordValues, nullptr, FRecordPlacing, true);
    FItems = LocateRecordOnContainer(FRecord);
    FItemCount = RecordOn.isEmpty() ? 1 : std::max<int>(1, int(FItems.size()));
    FItemIndex = 0;
    FetchRecordOnValues();
}

void TXmlReader::FetchRecordOnValues() {
    FRecordOnValues.clear();
    FRecordOnPresent.clear();
    FRecordOnPlacing.Reset(0);
    if (!RecordOn.isEmpty() && FItemIndex < int(FItems.size())) {
        FRecordOnValues.assign(size_t(FColumnNames.size()), QString());
        FRecordOnPresent.assign(size_t(FColumnNames.size()), 0);
        FRecordOnPlacing.Reset(size_t(FColumnNames.size()));
        FetchDataListOnNode(RecordOn, FItems[size_t(FItemIndex)], Sublevel, FRecordOnValues, &FRecordOnPresent,
                            FRecordOnPlacing, true);
    }
}

void TXmlReader::GotoIndex(int index) {
    if (FStream) {
        if (index < RowIndex)
            Open();
        while (RowIndex < index && HasMore())
            Advance();
        return;
    }
    FRecordValues.clear();
    FRecordOnValues.clear();
    FRecordOnPresent.clear();
    FRecordPlacing.Reset(0);
    FRecordOnPlacing.Reset(0);
    FRecordIndex = -1;
    FItemIndex = 0;
    FItemCount = 0;
    RowIndex = 0;
    while (RowIndex < index && HasMore())
        Advance();
}

bool TXmlReader::HasMore() {
    if (FStream)
        return StreamHasMore();
    if (!FDocument)
        return false;
    return (FRecordIndex >= 0 && FItemIndex + 1 < FItemCount) || FRecordIndex + 1 < FRecordCount;
}

void TXmlReader::Next() {
    Advance();
    RefuseUnplaced();
}

void TXmlReader::RefuseUnplaced() const {
    if (FPreview)
        return;
    if (FStream) {
        if (const TRowFault* fault = FBatchPos >= 0 ? FBatch.Fault(size_t(FBatchPos)) : nullptr)
            throw Exception(fault->Problem);
        return;
    }
    QStringList problems = FRecordPlacing.Problems;
    QStringList extras = FRecordPlacing.Extras;
    AddUnplaced(problems, extras, FRecordOnPlacing.Problems, FRecordOnPlacing.Extras);
    if (!problems.isEmpty())
        throw Exception(problems.join(QStringLiteral(". ")) + QLatin1Char('.'));
}

QStringList TXmlReader::GetExtraValues() {
    if (FStream) {
        const TRowFault* fault = FBatchPos >= 0 ? FBatch.Fault(size_t(FBatchPos)) : nullptr;
        return fault ? fault->Extras : QStringList();
    }
    QStringList problems = FRecordPlacing.Problems;
    QStringList extras = FRecordPlacing.Extras;
    AddUnplaced(problems, extras, FRecordOnPlacing.Problems, FRecordOnPlacing.Extras);
    return extras;
}

void TXmlReader::Advance() {
    if (FStream) {
        StreamNext();
        return;
    }
    if (FRecordIndex >= 0 && FItemIndex + 1 < FItemCount) {
        ++FItemIndex;
        FetchRecordOnValues();
    } else if (FRecordIndex + 1 < FRecordCount) {
        ++FRecordIndex;
        SelectRecord(FRecordIndex);
    } else {
        return;
    }
    ++RowIndex;
}

QString TXmlReader::ColumnValueNoFileName(int index) {
    if (index < 0 || index >= FColumnNames.size())
        return QString();
    if (FStream)
        return StreamValue(index);
    if (size_t(index) < FRecordOnPresent.size() && FRecordOnPresent[size_t(index)])
        return FRecordOnValues[size_t(index)];
    return size_t(index) < FRecordValues.size() ? FRecordValues[size_t(index)] : QString();
}

QString ReadXmlRootName(const QString& fileName) {
    QString text = ReadHeadText(fileName, 100).trimmed();
    if (text.isEmpty())
        return QString();
    auto after = [&text](const QString& marker) {
        const qsizetype i = text.indexOf(marker);
        text = i < 0 ? QString() : text.mid(i + marker.size()).trimmed();
    };
    if (text.startsWith(QLatin1String("<?xml ")))
        after(QStringLiteral("?>"));
    if (text.startsWith(QLatin1String("<?xml-stylesheet ")))
        after(QStringLiteral("?>"));
    while (text.startsWith(QLatin1String("<!--")))
        after(QStringLiteral("-->"));
    if (text.startsWith(QLatin1String("<!DOCTYPE"))) {
        const qsizetype gt = text.indexOf(QLatin1Char('>'));
        if (text.left(gt < 0 ? text.size() : gt).contains(QLatin1Char('[')))
            after(QStringLiteral("]"));
        after(QStringLiteral(">"));
    }
    while (text.startsWith(QLatin1String("<!--")))
        after(QStringLiteral("-->"));
    const qsizetype lt = text.indexOf(QLatin1Char('<'));
    if (lt < 0)
        return QString();
    text = text.mid(lt + 1);
    qsizetype end = text.size();
    for (QChar c : {QLatin1Char(' '), QLatin1Char('>')}) {
        const qsizetype i = text.indexOf(c);
        if (i >= 0 && i < end)
            end = i;
    }
    return text.left(end);
}
