// The XML source's reading of a whole document: the data item's records,
// their columns and values, row by row.
#include "formats/xml/UXmlReader.h"

#include <algorithm>

#include "common/src/base/UException.h"
#include "common/src/xml/UXmlDocument.h"
#include "formats/xml/UXmlDocCache.h"
#include "formats/xml/UXmlReaderWalk.h"
#include "framework/core/UFileUtil.h"
#include "framework/core/ULog.h"

using namespace xmlreader;

// The row as a grid shows the records under their column names: one above the count.
QString TXmlReader::GetPositionText() { return QStringLiteral(" Row ") + QString::number(RowIndex + 1); }

void TXmlReader::ReadRootName() { FRootName = ReadXmlRootName(FFileName); }

// A big file streams: the rows of the read serve the conversion's open after it.
bool TXmlReader::TryDataItem(const QString& path) {
    // The tried path stays in DataItem whatever the answer is, so a caller that rejects it has to
    // set another.
    DataItem = path;
    Open();
    const bool any = !FColumnNames.isEmpty();
    Close();
    return any;
}

// The sample and the conversion each ask: the file is read once while it is the one read.
QString TXmlReader::ProposeDataItem(QString& why) {
    // The kept proposal holds for this file name and an unchanged stamp only. An empty path is
    // kept too, with its reason, so a file without a clear choice is not read again either.
    if (FProposal.File != FFileName || !FProposal.Stamp.Unchanged(FFileName)) {
        TFileStamp stamp = TFileStamp::Of(FFileName);
        const TXmlDocShape shape = FileShape(&stamp);
        // Raised before FProposal is touched, so a failed read leaves the earlier proposal whole.
        if (shape.IsEmpty())
            throw Exception(QStringLiteral("File \"") + FFileName + QStringLiteral("\" maybe not a valid XML file."));
        FProposal.Path = shape.ProposedPath(FProposal.Why);
        FProposal.File = FFileName;
        FProposal.Stamp = std::move(stamp);
    }
    why = FProposal.Why;
    return FProposal.Path;
}

// Clears what an earlier open left, then tries to stream the file. Failing that, it takes the
// parsed document from the cache, finds the records, collects the columns and stands before the
// first row. RowIndex 0 means that no row is current yet; the first Next makes it 1.
void TXmlReader::Open() {
    LogFileInfo();
    StopStream();
    RowIndex = 0;
    FRepeatedNames.clear();
    FCandidates.clear();
    FBrowse = false;
    FPreview = false;
    FFaults.clear();
    // The document of an earlier open may be of a file replaced since: the cache knows.
    FDocument.reset();
    if (CanStream() && OpenStream())
        return;
    DropKeptRows();
    FStreamNamesKey.clear();
    // Reset above, so it is set here only if the stream attempt supplied a document, which then
    // saves the lookup.
    if (!FDocument)
        FDocument = TXmlDocCache::GetDocument(FFileName);
    if (!FDocument->Root()) {
        QString text = QStringLiteral("File \"") + FFileName + QStringLiteral("\" maybe not a valid XML file.");
        if (!FDocument->Faults().empty())
            text += QStringLiteral(" ") + QString::fromStdString(FDocument->Faults().front());
        throw Exception(text);
    }
    AddDocumentFaults();

    LocateDataItemContainer();
    // Row and record positions are ints, so a larger count is cut to INT32_MAX.
    FRecordCount = int(std::min<size_t>(FRecords.size(), INT32_MAX));
    if (FRecords.empty())
        LogNoRecords();
    FetchColumnNames();
    GotoIndex(0);
}

void TXmlReader::LogNoRecords() const {
    TLog::GetLogger(QStringLiteral("cmdline"))
        ->Info(QStringLiteral("File \"") + FFileName + QStringLiteral("\": no element matches the data item ") +
               DataItem + QStringLiteral(": no records."));
}

void TXmlReader::AddDocumentFaults() {
    const auto& faults = FDocument->Faults();
    for (size_t i = 0; i < faults.size() && i < size_t(FaultsListed); ++i)
        FFaults << QStringLiteral("File \"") + FFileName + QStringLiteral("\": ") + QString::fromStdString(faults[i]);
    // The rest is given as one number: 3 faults beyond FaultsListed add a single line ending in "3
    // more faults".
    if (FDocument->FaultCount() > FaultsListed)
        FFaults << QStringLiteral("File \"") + FFileName + QStringLiteral("\": ") +
                       QString::number(FDocument->FaultCount() - FaultsListed) + QStringLiteral(" more faults");
}

void TXmlReader::Close() { StopStream(); }

// Turns DataItem into the containers and the records in them. For <a>|<b>|<c> it starts at the
// root, takes all b elements under it as containers, and all c elements under those as records.
// The first segment stands for the root and is not compared with its name. When browsing, c is
// entered as well and the containers themselves are the records.
void TXmlReader::LocateDataItemContainer() {
    TLogger* log = TLog::Global();
    log->Debug(QStringLiteral("XmlReader.LocateDataItemContainer: ") + DataItem);
    try {
        FContainers = {FDocument->Root()};
        FRecordName.clear();
        FRecords.clear();
        if (DataItem.isEmpty()) {
            // With no data item, the root is the only container and so the one record.
            FRecordTag = QStringLiteral("<>");
        } else if (DataItem.contains(QLatin1Char('|'))) {
            const QStringList segments = DataItemSegments(DataItem);
            const qsizetype last = FBrowse ? segments.size() : segments.size() - 1;
            for (qsizetype i = 1; i < last; ++i) {
                const QString name = StripBrackets(segments[i]);
                std::vector<TXmlNode*> next = ElementsNamed(FContainers, name.toStdString());
                // A missing container raises, while a missing record element only leaves FRecords
                // empty, which Open logs.
                if (next.empty())
                    throw Exception(QStringLiteral("Node \"") + name + QStringLiteral("\" does not exist in \"") +
                                    Name(FContainers.front()) + QStringLiteral("\" (data item ") + DataItem +
                                    QStringLiteral(")"));
                FContainers = std::move(next);
            }
            if (!FBrowse) {
                FRecordTag = segments.last();
                FRecordName = StripBrackets(FRecordTag);
            }
        } else {
            // A single segment leaves FRecordName empty, so the root is the record here too.
            FRecordTag = DataItem;
        }
        FRecords = FRecordName.isEmpty() ? FContainers : ElementsNamed(FContainers, FRecordName.toStdString());
    } catch (const Exception& e) {
        log->Debug(QStringLiteral("XmlReader.LocateDataItemContainer: ") + e.Message());
        throw Exception(e.Message());
    }
}

// Goes through all records, not just the first, since a later one may bring names the earlier ones
// lack. The row maker works on FPlan and is kept, because SelectRecord later builds rows with it.
void TXmlReader::FetchColumnNames() {
    FColumnNames.clear();
    FPlan.Clear();
    FRepeatedNames = QStringList{QString()};
    FRepeatedKeys = {QString()};
    FMaker = std::make_unique<TRowMaker>(FPlan);
    int64_t total = 0;
    for (TXmlNode* record : FRecords)
        total += CollectRecordNames(record, *FMaker);
    FinishColumnNames();
    // Summed in 64 bits, as one record can give several rows, and cut to the int range only here.
    FTotalRows = int(std::min<int64_t>(total, INT32_MAX));
}

// The first child element of each name, in order.
std::vector<TXmlNode*> TXmlReader::SampleChildGroups(const std::vector<TXmlNode*>& children) {
    std::vector<TXmlNode*> picked;
    QSet<const std::string*> written;
    QSet<QString> seen;
    for (TXmlNode* c : children) {
        if (c->GetKind() != nkElement)
            continue;
        const std::string* name = &static_cast<TxdElement*>(c)->NameRef();
        // A shortcut by address: elements that share one name string skip the lower-casing below.
        // The set of lower-cased names decides, so Item and item give one group.
        if (written.contains(name))
            continue;
        written.insert(name);
        const QString key = Name(c).toLower();
        if (seen.contains(key))
            continue;
        seen.insert(key);
        picked.push_back(c);
    }
    return picked;
}

void TXmlReader::OpenForPreview(int rowCount) {
    TFileReader::OpenForPreview(rowCount);
    // Set after the base call, because Open clears the flag.
    FPreview = true;
}

void TXmlReader::FillRecordTagCandidates() {
    // Has to be set before LocateDataItemContainer, which then enters the last segment too, so
    // that the candidates are the children of the whole path. The call also replaces FDocument,
    // FContainers and FRecords, and FBrowse stays set until Open clears it.
    FBrowse = true;
    FDocument = TXmlDocCache::GetDocument(FFileName);
    if (!FDocument->Root())
        throw Exception(QStringLiteral("File \"") + FFileName + QStringLiteral("\" maybe not a valid XML file."));
    LocateDataItemContainer();
    FCandidates.clear();
    std::vector<TXmlNode*> children;
    for (const TXmlNode* container : FContainers)
        for (TXmlNode* c : ChildContainers(container))
            children.push_back(c);
    for (TXmlNode* c : SampleChildGroups(children))
        FCandidates << Name(c);
}

// Builds the rows of one record and stands on the first. The index must lie within FRecords, and
// FMaker must exist from FetchColumnNames.
void TXmlReader::SelectRecord(int index) {
    FRecordRows.Clear();
    AppendRecordRows(FRecords[size_t(index)], FRecordRows, *FMaker);
    FItemCount = int(FRecordRows.Count);
    FItemIndex = 0;
}

// Makes the given number of rows read, so 3 leaves the third row current and 0 stands before the
// first. Rows can only be walked forward: a stream restarts when the target lies behind it, a
// document always starts over. It uses Advance, not Next, so faulty rows on the way do not raise.
// Past the end it stops at the last row.
void TXmlReader::GotoIndex(int index) {
    if (FStream) {
        if (index < RowIndex)
            RestartStream();
        while (RowIndex < index && HasMore())
            Advance();
        return;
    }
    FRecordRows.Clear();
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
    // The same two cases as in Advance, another row in this record or another record; the two must
    // stay in step.
    return (FRecordIndex >= 0 && FItemIndex + 1 < FItemCount) || FRecordIndex + 1 < FRecordCount;
}

void TXmlReader::Next() {
    Advance();
    RefuseUnplaced();
}

void TXmlReader::RefuseUnplaced() const {
    // A preview shows faulty rows instead of raising; GetExtraValues gives what they could not
    // place.
    if (FPreview)
        return;
    // The position is -1 before the first row, when there is no row to ask for a fault.
    const TRowFault* fault = FStream ? (FBatchPos >= 0 ? FBatch.Fault(size_t(FBatchPos)) : nullptr)
                                     : (FRecordIndex >= 0 ? FRecordRows.Fault(size_t(FItemIndex)) : nullptr);
    if (fault)
        throw Exception(fault->Problem);
}

QStringList TXmlReader::GetExtraValues() {
    const TRowFault* fault = FStream ? (FBatchPos >= 0 ? FBatch.Fault(size_t(FBatchPos)) : nullptr)
                                     : (FRecordIndex >= 0 ? FRecordRows.Fault(size_t(FItemIndex)) : nullptr);
    return fault ? fault->Extras : QStringList();
}

void TXmlReader::Advance() {
    if (FStream) {
        StreamNext();
        return;
    }
    // Rows of the current record come first, then the next record. With records of 2 and 1 rows,
    // record and item go 0/0, 0/1, 1/0 while RowIndex goes 1, 2, 3. At the end nothing moves.
    if (FRecordIndex >= 0 && FItemIndex + 1 < FItemCount) {
        ++FItemIndex;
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
        return BatchValue(FBatch, FBatchPos, index);
    return FRecordIndex >= 0 ? BatchValue(FRecordRows, FItemIndex, index) : QString();
}

// Reads only the head of the file and skips what comes before the root element, without parsing.
// If a comment or declaration does not end within that head, the result is an empty name.
QString ReadXmlRootName(const QString& fileName) {
    QString text = ReadHeadText(fileName, 100).trimmed();
    if (text.isEmpty())
        return QString();
    auto after = [&text](const QString& marker) {
        const qsizetype i = text.indexOf(marker);
        // A missing marker empties the text, which makes the later steps fall through to an empty
        // result.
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
        // Declarations inside the brackets hold ">" themselves. In <!DOCTYPE r [<!ELEMENT r ANY>]>
        // a "[" comes before the first ">", so the text is cut after "]" first and then after the
        // closing ">".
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
    // The name ends at the nearer of a space and ">": <r a="1"> gives r. With neither in the head,
    // all the remaining text is returned.
    qsizetype end = text.size();
    for (QChar c : {QLatin1Char(' '), QLatin1Char('>')}) {
        const qsizetype i = text.indexOf(c);
        if (i >= 0 && i < end)
            end = i;
    }
    return text.left(end);
}
