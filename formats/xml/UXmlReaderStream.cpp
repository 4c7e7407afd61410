// The streamed reading of the XML source: a second thread parses the file,
// turns each record into rows as it is parsed and frees it.
#include "formats/xml/UXmlReader.h"

#include <QFileInfo>
#include <QThreadPool>
#include <algorithm>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <future>
#include <unordered_map>

#include "common/src/base/UException.h"
#include "common/src/xml/UXmlDocument.h"
#include "formats/xml/UXmlDocCache.h"
#include "formats/xml/UXmlReaderNodes.h"
#include "framework/core/UTextEncoding.h"
#include "framework/core/ULog.h"

using namespace xmlreader;

namespace {

constexpr size_t StreamBatchRows = 512;
constexpr size_t StreamQueuedBatches = 8;

// QUORLANE_XML_STREAM_MIN_BYTES: files from this size on are read as a stream;
// "off" never.
qint64 StreamMinBytes() {
    const QByteArray v = qgetenv("QUORLANE_XML_STREAM_MIN_BYTES").trimmed();
    if (v == "off")
        return std::numeric_limits<qint64>::max();
    bool ok = false;
    const qint64 n = v.toLongLong(&ok);
    return ok && n >= 0 ? n : qint64(4) << 20;
}

// The threads the streams parse on, kept for the next stream: starting a
// thread costs more than parsing a small file. No limit that matters: a
// stream never waits for another's thread.
QThreadPool& ParseThreads() {
    static QThreadPool* pool = [] {
        auto* p = new QThreadPool();
        p->setMaxThreadCount(1 << 16);
        return p;
    }();
    return *pool;
}

// Names that nodes other than elements answer to: such a record or path name
// could pick text, comments or attributes, which only the whole document tells.
bool IsNodeKindName(const std::string& name) {
    for (int k = nkElement; k <= nkError; ++k)
        if (SameTextUtf8(NodeKindName(TxdNodeKind(k)), name))
            return true;
    for (const char* other : {"PI", "xml-stylesheet", "xml"})
        if (SameTextUtf8(other, name))
            return true;
    return false;
}

}  // namespace

// The values of one record or record-on item as the stream walks it: by
// column, with the exact path (times two, plus one for an attribute) that set
// each, and what found no place.
struct TXmlReader::TRowValues {
    std::vector<std::string> Values;
    std::vector<char> Present;
    std::vector<int> By;
    QStringList Problems;
    QStringList Extras;

    void Reset(size_t columns) {
        Values.resize(columns);
        Present.assign(columns, 0);
        By.assign(columns, -1);
        Problems.clear();
        Extras.clear();
    }
};

// Turns the stream's records into rows. The column of a path (the lower-case
// text FetchDataListOnNode looks up) is found once from its parent path and the
// child's name as written, so a record's values are placed without building
// texts. Everything learnt is dropped between records once it grows large.
class TXmlReader::TRowMaker {
public:
    explicit TRowMaker(const QHash<QString, int>& columns) : FColumns(columns) {}

    // The values of the record and of one record-on item, reused.
    TRowValues Record;
    TRowValues Item;
    std::string Scratch;

    void Trim() {
        if (FPaths.size() < kLimit && FKeyByName.size() < kLimit && FExactPaths.size() < kLimit &&
            FExactKeyByName.size() < kLimit)
            return;
        FExactPaths.clear();
        FExactChildren.clear();
        FExactRoots.clear();
        FExactKeyText.clear();
        FExactKeyByName.clear();
        FPaths.clear();
        FChildren.clear();
        FRoots.clear();
        FKeys.clear();
        FKeyText.clear();
        FKeyByName.clear();
        FSeen.clear();
    }

    int Root(const QString& prefix) {
        if (const auto it = FRoots.constFind(prefix); it != FRoots.constEnd())
            return it.value();
        const int path = AddPath(prefix.toLower());
        FRoots.insert(prefix, path);
        return path;
    }

    int Child(int path, const TXmlNode* node) { return ChildByKey(path, NameKey(node)); }

    int ChildByKey(int path, int key) {
        const uint64_t k = uint64_t(uint32_t(path)) << 32 | uint32_t(key);
        if (const auto it = FChildren.find(k); it != FChildren.end())
            return it->second;
        const QString& parent = FPaths[size_t(path)].Text;
        const int child = AddPath(Prefixed(parent) + FKeyText[size_t(key)]);
        FChildren.emplace(k, child);
        return child;
    }

    // The same paths as written, without folding case: what tells two names
    // on one column apart.
    int ExactRoot(const QString& prefix) {
        if (const auto it = FExactRoots.constFind(prefix); it != FExactRoots.constEnd())
            return it.value();
        FExactPaths.push_back({-1, -1, prefix});
        const int path = int(FExactPaths.size()) - 1;
        FExactRoots.insert(prefix, path);
        return path;
    }

    int ExactChild(int path, const TXmlNode* node) {
        const int key = ExactKey(node);
        const uint64_t k = uint64_t(uint32_t(path)) << 32 | uint32_t(key);
        if (const auto it = FExactChildren.find(k); it != FExactChildren.end())
            return it->second;
        FExactPaths.push_back({path, key, QString()});
        const int child = int(FExactPaths.size()) - 1;
        FExactChildren.emplace(k, child);
        return child;
    }

    QString ExactText(int path) const {
        QStringList names;
        for (; FExactPaths[size_t(path)].Parent >= 0; path = FExactPaths[size_t(path)].Parent)
            names.prepend(FExactKeyText[size_t(FExactPaths[size_t(path)].Key)]);
        const QString& root = FExactPaths[size_t(path)].Root;
        if (!root.isEmpty())
            names.prepend(root);
        return names.join(QLatin1Char('/'));
    }

    // The name of the node as written, as a number.
    int ExactKey(const TXmlNode* node) {
        if (node->GetKind() == nkElement)
            return ExactKeyOfName(static_cast<const TxdElement*>(node)->NameRef());
        return ExactKeyOfName(node->GetName());
    }

private:
    int ExactKeyOfName(const std::string& name) {
        if (const auto it = FExactKeyByName.find(name); it != FExactKeyByName.end())
            return it->second;
        const int key = int(FExactKeyText.size());
        FExactKeyText.push_back(Utf8ToWideString(name));
        FExactKeyByName.emplace(name, key);
        return key;
    }

public:
    int Column(int path) const { return FPaths[size_t(path)].Column; }
    bool IsEmpty(int path) const { return FPaths[size_t(path)].Text.isEmpty(); }

    // The lower-case name of the node, as a number.
    int NameKey(const TXmlNode* node) {
        if (node->GetKind() == nkElement)
            return KeyOfName(static_cast<const TxdElement*>(node)->NameRef());
        return KeyOfName(node->GetName());
    }

    // A new walk over the children of one node for FirstOfName.
    uint32_t NewPass() {
        if (++FPass == 0) {
            std::fill(FSeen.begin(), FSeen.end(), 0);
            FPass = 1;
        }
        return FPass;
    }
    // True the first time the key comes in the pass.
    bool FirstOfName(int key, uint32_t pass) {
        if (FSeen.size() <= size_t(key))
            FSeen.resize(size_t(key) + 1, 0);
        if (FSeen[size_t(key)] == pass)
            return false;
        FSeen[size_t(key)] = pass;
        return true;
    }

    // The containers a walk visits, kept per depth (a deque: a deeper level
    // added never moves the lists of the levels above).
    std::vector<TXmlNode*>& Visit(int depth) {
        if (FVisit.size() <= size_t(depth))
            FVisit.resize(size_t(depth) + 1);
        FVisit[size_t(depth)].clear();
        return FVisit[size_t(depth)];
    }

private:
    static constexpr size_t kLimit = 20000;

    struct TPath {
        QString Text;
        int Column;
    };
    struct TExactPath {
        int Parent;
        int Key;
        QString Root;  // the prefix of a root path
    };

    int AddPath(QString text) {
        const int column = FColumns.value(text, -1);
        FPaths.push_back({std::move(text), column});
        return int(FPaths.size()) - 1;
    }

    int KeyOfName(const std::string& name) {
        if (const auto it = FKeyByName.find(name); it != FKeyByName.end())
            return it->second;
        const int key = KeyOf(Utf8ToWideString(name).toLower());
        FKeyByName.emplace(name, key);
        return key;
    }

    int KeyOf(const QString& lower) {
        if (const auto it = FKeys.constFind(lower); it != FKeys.constEnd())
            return it.value();
        const int key = int(FKeyText.size());
        FKeyText.push_back(lower);
        FKeys.insert(lower, key);
        return key;
    }

    const QHash<QString, int>& FColumns;
    std::vector<TPath> FPaths;
    std::unordered_map<uint64_t, int> FChildren;
    QHash<QString, int> FRoots;
    QHash<QString, int> FKeys;
    std::vector<QString> FKeyText;
    std::unordered_map<std::string, int> FKeyByName;
    std::vector<TExactPath> FExactPaths;
    std::unordered_map<uint64_t, int> FExactChildren;
    QHash<QString, int> FExactRoots;
    std::vector<QString> FExactKeyText;
    std::unordered_map<std::string, int> FExactKeyByName;
    std::vector<uint32_t> FSeen;
    uint32_t FPass = 0;
    std::deque<std::vector<TXmlNode*>> FVisit;
};

// The parse of a file on its own thread: follows the data item's path as
// elements start, keeps the first records until the columns are known, then
// turns each record into rows, frees it and drops the texts it added to the
// string table. Nothing is freed before the columns are known, so up to then
// the document can still be used whole.
class TXmlReader::TStream {
public:
    TStream(TXmlReader& reader, const QString& fileName)
        : FReader(reader), FFileName(fileName), FMaker(reader.FColumnIndex) {
        const QStringList segments = DataItemSegments(reader.DataItem);
        for (qsizetype i = 1; i + 1 < segments.size(); ++i)
            FPath.push_back(StripBrackets(segments[i]).toStdString());
        FRecordName = reader.FRecordName.toStdString();
        FDocument = std::make_shared<TXmlDocument>(nullptr, false, false);
        FDocument->OnNodeNew = [this](TXmlNode* n) { NodeNew(n); };
        FDocument->OnNodeLoaded = [this](TXmlNode* n) { NodeLoaded(n); };
        FDocument->OnProgress = [this](int64_t pos) { FPosition = pos; };
        // The promise lives with the task, not with the stream: the stream
        // may go as soon as Join has seen it kept.
        auto done = std::make_shared<std::promise<void>>();
        FFinished = done->get_future();
        ParseThreads().start([this, done] {
            Run();
            done->set_value();
        });
    }
    ~TStream() { Stop(); }

    void Stop() {
        {
            std::lock_guard lock(FMutex);
            FCancel = true;
        }
        FCond.notify_all();
        Join();
    }

    // Waits until the columns are known (true) or the parse has ended with
    // nothing freed (false).
    bool WaitForColumns() {
        std::unique_lock lock(FMutex);
        FCond.wait(lock, [this] { return FColumnsReady || FDone; });
        return FColumnsReady;
    }

    // The next batch of rows; false at the end. Raises the parse's error.
    bool TakeBatch(TRowBatch& out) {
        std::unique_lock lock(FMutex);
        FCond.wait(lock, [this] { return !FBatches.empty() || FDone; });
        if (FBatches.empty()) {
            RaiseError();
            return false;
        }
        std::swap(out, FBatches.front());
        FBatches.pop_front();
        lock.unlock();
        FCond.notify_all();
        return true;
    }

    // The rows of the whole file; lets the parse run ahead without bound.
    int64_t WaitForTotal() { return WaitForEnd(false); }

    // Lets the parse run to the end, keeping its rows or dropping those not
    // yet taken; the number of rows.
    int64_t WaitForEnd(bool discard) {
        std::unique_lock lock(FMutex);
        FUnbounded = true;
        if (discard) {
            FDiscard = true;
            FBatches.clear();
        }
        FCond.notify_all();
        FCond.wait(lock, [this] { return FDone; });
        return FRows;
    }

    int64_t EstimatedTotal() const {
        const double size = double(QFileInfo(FFileName).size());
        const int64_t rows = FFirstPosition > 0 ? int64_t(size * double(FFirstRows) / double(FFirstPosition)) : 0;
        return std::max(rows, FFirstRows + 1);
    }

    void Join() {
        if (FFinished.valid())
            FFinished.wait();
    }

    void RaiseError() {
        if (!FError)
            return;
        const std::exception_ptr error = FError;
        try {
            std::rethrow_exception(error);
        } catch (const Exception& e) {
            throw Exception(QStringLiteral("File \"") + FFileName + QStringLiteral("\": ") + e.Message());
        } catch (const std::bad_alloc&) {
            throw Exception(QStringLiteral("File \"") + FFileName + QStringLiteral("\": out of memory"));
        }
    }

    std::shared_ptr<TXmlDocument> Document() const { return FDocument; }
    bool FaultsTaken = false;

private:
    void Run() {
        try {
            FDocument->LoadFromFile(FFileName);
            if (FColumnsReady && !FAbort) {
                // Records whose end the parse did not find are still in the
                // container, after every record handed over.
                TxdNodeList& nodes = static_cast<TxdContainerNode*>(FContainer)->Nodes();
                for (int i = 0; i < nodes.Count(); ++i)
                    if (nodes[i]->NameMatches(FRecordName))
                        Emit(nodes[i]);
                Flush(true);
            }
        } catch (...) {
            std::lock_guard lock(FMutex);
            FError = std::current_exception();
        }
        {
            std::lock_guard lock(FMutex);
            if (FBatch.Count > 0 && !FAbort) {
                FRows += int64_t(FBatch.Count);
                if (!FDiscard)
                    FBatches.push_back(std::move(FBatch));
            }
            FDone = true;
        }
        FCond.notify_all();
    }

    void NodeNew(TXmlNode* n) {
        if (FFallback || FContainer || n->GetKind() != nkElement)
            return;
        if (FMatched.empty()) {
            if (n->Parent() || FDocument->Root() != n)
                return;
            FDocument->CollectEntities();
            FMatched.push_back(n);
        } else if (n->Parent() == FMatched.back() && n->NameMatches(FPath[FMatched.size() - 1])) {
            FMatched.push_back(n);
        } else {
            return;
        }
        if (FMatched.size() == FPath.size() + 1)
            FContainer = n;
    }

    void NodeLoaded(TXmlNode* n) {
        TXmlNode* parent = n->Parent();
        if (!parent || FFallback)
            return;
        if (parent != FContainer) {
            // A node before the path's element that answers to its name: the
            // whole document decides what it means.
            if (!FContainer && !FMatched.empty() && parent == FMatched.back() && n->GetKind() != nkElement &&
                n->NameMatches(FPath[FMatched.size() - 1]))
                FFallback = true;
            return;
        }
        if (CheckCancel())
            return;
        if (n->GetKind() != nkElement || !n->NameMatches(FRecordName)) {
            if (n->GetKind() == nkAttribute && n->NameMatches(FRecordName))
                FFallback = true;
            else if (FColumnsReady)
                ClearContainer();
            return;
        }
        if (!FColumnsReady) {
            FPending.push_back(n);
            if (FPending.size() < size_t(SampleRecords))
                return;
            FReader.FContainer = FContainer;
            FReader.FRecords = FPending;
            FReader.FetchColumnNames();
            FReader.IndexColumns();
            FReader.FRecords.clear();
            for (TXmlNode* r : FPending)
                Emit(r);
            FPending.clear();
            ClearContainer();
            FMark = FDocument->StringTable().Count();
            {
                std::lock_guard lock(FMutex);
                FFirstRows = FRows + int64_t(FBatch.Count);
                FFirstPosition = FPosition;
                FColumnsReady = true;
            }
            FCond.notify_all();
            Flush(false);
            return;
        }
        Emit(n);
        ClearContainer();
        Flush(false);
    }

    bool CheckCancel() {
        if (FAbort)
            return true;
        std::lock_guard lock(FMutex);
        if (FCancel) {
            FAbort = true;
            FDocument->AbortParsing = true;
        }
        return FAbort;
    }

    // Frees the container's content and the texts it added.
    void ClearContainer() {
        TxdNodeList& nodes = static_cast<TxdContainerNode*>(FContainer)->Nodes();
        const int tags = FContainer->GetTagNodeCount();
        for (int i = nodes.Count() - 1; i >= tags; --i)
            nodes.Delete(i);
        if (FMark > 0)
            FDocument->StringTable().Truncate(FMark);
    }

    void Emit(TXmlNode* record) { FReader.AppendRecordRows(record, FBatch, FMaker); }

    void Flush(bool all) {
        if (FBatch.Count < StreamBatchRows && !all)
            return;
        if (FBatch.Count == 0)
            return;
        std::unique_lock lock(FMutex);
        FRows += int64_t(FBatch.Count);
        if (!FDiscard)
            FBatches.push_back(std::move(FBatch));
        FBatch = TRowBatch();
        FCond.notify_all();
        FCond.wait(lock, [this] { return FBatches.size() < StreamQueuedBatches || FUnbounded || FCancel; });
        if (FCancel) {
            FAbort = true;
            FDocument->AbortParsing = true;
        }
    }

    TXmlReader& FReader;
    QString FFileName;
    std::shared_ptr<TXmlDocument> FDocument;
    std::vector<std::string> FPath;
    std::string FRecordName;
    std::vector<TXmlNode*> FMatched;
    TXmlNode* FContainer = nullptr;
    std::vector<TXmlNode*> FPending;
    TRowBatch FBatch;
    TRowMaker FMaker;
    int32_t FMark = 0;
    int64_t FPosition = 0;
    bool FFallback = false;
    bool FAbort = false;  // parse thread's copy of FCancel

    std::shared_future<void> FFinished;  // kept when the parse has ended
    std::mutex FMutex;
    std::condition_variable FCond;
    std::deque<TRowBatch> FBatches;
    int64_t FRows = 0;
    int64_t FFirstRows = 0;
    int64_t FFirstPosition = 0;
    bool FColumnsReady = false;
    bool FDone = false;
    bool FCancel = false;
    bool FUnbounded = false;
    bool FDiscard = false;
    std::exception_ptr FError;
};

// Here, where the stream is a complete type.
TXmlReader::TXmlReader() { Header = true; }
TXmlReader::~TXmlReader() = default;

bool TXmlReader::CanStream() const {
    if (FNoStream || FPreview || FBrowse || !DataItem.contains(QLatin1Char('|')))
        return false;
    const QStringList segments = DataItemSegments(DataItem);
    for (qsizetype i = 1; i < segments.size(); ++i) {
        const QString name = StripBrackets(segments[i]);
        if (name.startsWith(QLatin1Char('/')) || (i + 1 == segments.size() && name.isEmpty()))
            return false;
    }
    const QString record = StripBrackets(segments.last());
    if (IsNodeKindName(record.toStdString()))
        return false;
    const QFileInfo info(FFileName);
    if (!info.isFile() || info.size() < StreamMinBytes())
        return false;
    return !TXmlDocCache::Find(FFileName);
}

bool TXmlReader::OpenStream() {
    const QStringList segments = DataItemSegments(DataItem);
    FRecordTag = segments.last();
    FRecordName = StripBrackets(FRecordTag);
    FDocument.reset();
    FContainer = nullptr;
    FRecords.clear();
    FColumnNames.clear();
    FColumnKeys.clear();
    FRepeatedNames = QStringList{QString()};
    FRepeatedKeys = {QString()};
    FStream = std::make_unique<TStream>(*this, FFileName);
    if (FStream->WaitForColumns()) {
        TLog::Global()->Debug(QStringLiteral("XmlReader: records read as a stream: ") + DataItem);
        FBatch.Clear();
        FNextBatch.Clear();
        FNextReady = false;
        FBatchPos = -1;
        return true;
    }
    // The parse ended before the columns were known: nothing was freed, so
    // the document is whole.
    FStream->Join();
    std::unique_ptr<TStream> stream = std::move(FStream);
    stream->RaiseError();
    FDocument = stream->Document();
    FDocument->OnNodeNew = nullptr;
    FDocument->OnNodeLoaded = nullptr;
    FDocument->OnProgress = nullptr;
    TXmlDocCache::Put(FFileName, FDocument);
    FContainer = nullptr;
    return false;
}

void TXmlReader::StopStream() {
    if (!FStream)
        return;
    FStream->Stop();
    FStream.reset();
    FBatch.Clear();
    FNextBatch.Clear();
    FNextReady = false;
    FBatchPos = -1;
}

int TXmlReader::GetTotalRows() {
    if (FStream)
        FTotalRows = int(std::min<int64_t>(FStream->WaitForTotal(), INT32_MAX));
    return FTotalRows;
}

bool TXmlReader::IsTotalEstimated() { return FStream != nullptr; }

int TXmlReader::GetProgressTotal(bool& estimated) {
    if (!FStream) {
        estimated = false;
        return FTotalRows;
    }
    // A sample takes as many records as the total promises: never fewer than
    // the rows of the records the columns were taken from.
    estimated = true;
    return int(std::min<int64_t>(FStream->EstimatedTotal(), INT32_MAX));
}

void TXmlReader::AppendRecordRows(TXmlNode* record, TRowBatch& rows, TRowMaker& maker) {
    maker.Trim();
    const size_t columns = size_t(FColumnNames.size());
    rows.Columns = columns;
    auto append = [&rows](const std::string& value, bool present) {
        if (present) {
            rows.Text += value;
            rows.States.push_back(TextEncoding::IsValidUtf8(value.data(), qsizetype(value.size()))
                                      ? TRowBatch::Utf8
                                      : TRowBatch::NotUtf8);
        } else {
            rows.States.push_back(TRowBatch::Absent);
        }
        rows.Ends.push_back(rows.Text.size());
    };
    // A row with values that found no place is refused.
    auto refuse = [&rows](const TRowValues& record, const TRowValues* item) {
        QStringList problems = record.Problems;
        QStringList extras = record.Extras;
        if (item)
            AddUnplaced(problems, extras, item->Problems, item->Extras);
        if (!problems.isEmpty())
            rows.Faults.push_back({rows.Count, problems.join(QStringLiteral(". ")) + QLatin1Char('.'), extras});
    };
    TRowValues& r = maker.Record;
    r.Reset(columns);
    FetchRowByPaths(maker, maker.Root(QString()), maker.ExactRoot(QString()), record, Sublevel, 0, r);
    const std::vector<TXmlNode*> items = LocateRecordOnContainer(record);
    if (RecordOn.isEmpty() || items.empty()) {
        for (size_t c = 0; c < columns; ++c)
            append(r.Values[c], r.Present[c]);
        refuse(r, nullptr);
        ++rows.Count;
        return;
    }
    const int root = maker.Root(RecordOn);
    const int exactRoot = maker.ExactRoot(RecordOn);
    for (TXmlNode* item : items) {
        TRowValues& it = maker.Item;
        it.Reset(columns);
        FetchRowByPaths(maker, root, exactRoot, item, Sublevel, 0, it);
        for (size_t c = 0; c < columns; ++c) {
            if (it.Present[c])
                append(it.Values[c], true);
            else
                append(r.Values[c], r.Present[c]);
        }
        refuse(r, &it);
        ++rows.Count;
    }
}

void TXmlReader::FetchRowByPaths(TRowMaker& maker, int path, int exact, TXmlNode* node, int levels, int depth,
                                 TRowValues& into) {
    // As FetchDataListOnNode: refuse when the column walk would have named a column.
    auto put = [&](int at, int exactAt, const TXmlNode* n, bool refuse) {
        const int column = maker.Column(at);
        const bool attribute = n->GetKind() == nkAttribute;
        if (column < 0) {
            if (refuse) {
                const QString text = maker.ExactText(exactAt);
                into.Problems << NoColumnText(attribute ? QLatin1Char('@') + text : text);
                into.Extras << Utf8ToWideString(n->ValueUtf8(maker.Scratch));
            }
            return;
        }
        const int by = exactAt * 2 + (attribute ? 1 : 0);
        int& earlier = into.By[size_t(column)];
        std::string& value = into.Values[size_t(column)];
        if (earlier == by && RecordOn.isEmpty()) {
            const QString text = RepeatedText(
                attribute ? QLatin1Char('@') + maker.ExactText(exactAt) : maker.ExactText(exactAt), column);
            if (!into.Problems.contains(text))
                into.Problems << text;
            into.Extras << Utf8ToWideString(n->ValueUtf8(maker.Scratch));
            return;
        }
        if (earlier >= 0 && earlier != by) {
            const auto marked = [&maker](int b) {
                const QString text = maker.ExactText(b / 2);
                return b % 2 ? QLatin1Char('@') + text : text;
            };
            into.Problems << SharedColumnText(marked(earlier), marked(by), column);
            into.Extras << Utf8ToWideString(value);
        }
        earlier = by;
        value.assign(n->ValueUtf8(maker.Scratch));
        into.Present[size_t(column)] = 1;
    };
    const bool containers = !IsValueNode(node);
    if (!containers)
        put(maker.Child(path, node), maker.ExactChild(exact, node), node, node->GetAttributeCount() == 0);
    const int count = node->GetNodeCount();
    for (int i = 0; i < count; ++i)
        if (TXmlNode* a = node->GetNodes(i); a->GetKind() == nkAttribute)
            put(maker.Child(path, a), maker.ExactChild(exact, a), a, true);
    if (!containers)
        return;
    // ChildrenToVisit's choice: every child without RecordOn; with it the
    // first child of each name at the record's level or among many children.
    std::vector<TXmlNode*>& visit = maker.Visit(depth);
    for (int i = node->GetTagNodeCount(); i < count; ++i)
        if (TXmlNode* n = node->GetNodes(i); IsContainer(n))
            visit.push_back(n);
    if (!RecordOn.isEmpty() && (visit.size() >= size_t(ManyChildren) || maker.IsEmpty(path))) {
        const uint32_t pass = maker.NewPass();
        size_t kept = 0;
        for (TXmlNode* c : visit)
            if (maker.FirstOfName(maker.ExactKey(c), pass))
                visit[kept++] = c;
        visit.resize(kept);
    }
    for (TXmlNode* child : visit) {
        const int at = maker.Child(path, child);
        const int exactAt = maker.ExactChild(exact, child);
        if (IsValueNode(child))
            put(at, exactAt, child, true);
        else if (levels > 1)
            FetchRowByPaths(maker, at, exactAt, child, levels - 1, depth + 1, into);
    }
}

QStringList TXmlReader::TakeSourceFaults() {
    if (FStream && !FStream->FaultsTaken) {
        FTotalRows = int(std::min<int64_t>(FStream->WaitForEnd(true), INT32_MAX));
        FStream->Join();
        FStream->FaultsTaken = true;
        FStream->RaiseError();
        FDocument = FStream->Document();
        AddDocumentFaults();
        FDocument.reset();
    }
    QStringList out;
    out.swap(FFaults);
    return out;
}

bool TXmlReader::Utf8ValueRef(int index, QByteArrayView& value) {
    if (!FStream || index < 0 || index >= FColumnNames.size() || FBatchPos < 0 || FBatchPos >= qsizetype(FBatch.Count))
        return false;
    TRowBatch::TState state;
    const std::string_view text = FBatch.Value(size_t(FBatchPos), size_t(index), state);
    if (state != TRowBatch::Utf8)
        return false;
    value = QByteArrayView(text.data(), qsizetype(text.size()));
    return true;
}

bool TXmlReader::StreamHasMore() {
    if (FBatchPos + 1 < qsizetype(FBatch.Count) || FNextReady)
        return true;
    FNextBatch.Clear();
    FNextReady = FStream->TakeBatch(FNextBatch);
    return FNextReady;
}

void TXmlReader::StreamNext() {
    if (FBatchPos + 1 < qsizetype(FBatch.Count)) {
        ++FBatchPos;
    } else if (StreamHasMore()) {
        std::swap(FBatch, FNextBatch);
        FNextBatch.Clear();
        FNextReady = false;
        FBatchPos = 0;
    } else {
        return;
    }
    ++RowIndex;
}

QString TXmlReader::StreamValue(int index) const {
    if (FBatchPos < 0 || FBatchPos >= qsizetype(FBatch.Count))
        return QString();
    TRowBatch::TState state;
    const std::string_view value = FBatch.Value(size_t(FBatchPos), size_t(index), state);
    return state == TRowBatch::Absent ? QString() : Utf8ToWideString(value);
}
