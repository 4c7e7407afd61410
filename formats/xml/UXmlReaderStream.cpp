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
#include "formats/xml/UXmlReaderWalk.h"
#include "framework/core/UTextEncoding.h"
#include "framework/core/ULog.h"
#include "platform/USpillFile.h"

using namespace xmlreader;

namespace {

constexpr size_t StreamBatchRows = 512;
// The rows queued in memory at most (a batch alone may be larger).
constexpr size_t StreamHeldBytes = size_t(4) << 20;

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

}  // namespace

// The parse of a file on its own thread: follows the data item's path as
// elements start, and turns each record element, once parsed, into rows,
// then frees it and drops the texts it added to the string table.
// The first pass over a file also names the columns from each record before
// its rows are made: the plan only adds columns, so a row holds the columns
// known then and lacks only later ones. Its rows go to a temporary file, for
// the reader to take once the pass has named every column, from the first
// again after a sample or a step back (Rewind). Where the file cannot be
// written, the first pass names the columns alone and the rows come from a
// pass of their own. The first pass keeps the first records until there are
// as many as the sample: a file with fewer, and no element beside the path's
// elements and the records (those are freed as they end), is then whole, for
// the reader to use. The path's elements are followed wherever they stand:
// every element it names holds records.
class TXmlReader::TStream {
    // A queued batch; the first pass's holds its values in the temporary file at Offset.
    struct TQueued {
        TRowBatch Batch;
        qint64 Offset = 0;
    };

public:
    TStream(TXmlReader& reader, const QString& fileName, bool names)
        : FReader(reader), FFileName(fileName), FNames(names), FMaker(reader.FPlan) {
        const QStringList segments = DataItemSegments(reader.DataItem);
        for (qsizetype i = 1; i + 1 < segments.size(); ++i)
            FPath.push_back(StripBrackets(segments[i]).toStdString());
        FRecordName = reader.FRecordName.toStdString();
        FFreed = !names;
        FDocument = TXmlDocCache::NewDocument();
        FDocument->InternTexts = false;
        FDocument->ReadAhead = true;
        FDocument->OnNodeNew = [this](TXmlNode* n) { NodeNew(n); };
        FDocument->OnNodeLoaded = [this](TXmlNode* n) { NodeLoaded(n); };
        // What the names pass read stands for the file while it is unchanged.
        if (names) {
            FStamp = TFileStamp::Of(fileName);
            FDocument->OnRead = [this](const char* data, int64_t size) { FStamp.AddRead(data, size); };
        }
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

    // The names pass: waits for its end; whether records were freed (else
    // the document is whole). The rows it counted.
    bool WaitForNames(int64_t& rows) {
        Join();
        rows = FRows;
        return FFreed;
    }

    // A first pass that has ended and kept every row it made: its rows can be
    // taken from the first again.
    bool Rewindable() {
        std::lock_guard lock(FMutex);
        return FNames && FKeepRows && FDone && !FDiscard;
    }
    void Rewind() {
        std::lock_guard lock(FMutex);
        FNext = 0;
    }

    // The next batch of rows; false at the end. Raises the parse's error.
    bool TakeBatch(TRowBatch& out) {
        std::unique_lock lock(FMutex);
        FCond.wait(lock, [this] { return FNext < FBatches.size() || FDone; });
        if (FNext >= FBatches.size()) {
            RaiseError();
            return false;
        }
        if (FNames) {
            // Put aside: read back, and kept for a rewind.
            const TQueued& queued = FBatches[FNext++];
            out.Count = queued.Batch.Count;
            out.Faults = queued.Batch.Faults;
            ReadSpilled(queued, out);
            return true;
        }
        std::swap(out, FBatches.front().Batch);
        FHeldBytes -= out.Bytes();
        FBatches.pop_front();
        lock.unlock();
        FCond.notify_all();
        return true;
    }

    // Lets the parse run to the end, dropping the rows not yet taken.
    void WaitForEnd() {
        std::unique_lock lock(FMutex);
        FUnbounded = true;
        FDiscard = true;
        FBatches.clear();
        FHeldBytes = 0;
        FCond.notify_all();
        FCond.wait(lock, [this] { return FDone; });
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
    // The stamp of the file taken before the pass read it (once it has ended).
    TFileStamp TakeStamp() { return std::move(FStamp); }
    bool FaultsTaken = false;

private:
    void Run() {
        try {
            const TXmlNode::TBlockCache blocks;
            FDocument->LoadFromFile(FFileName);
            // Fewer records than the sample in a document that is not whole any more.
            std::vector<TXmlNode*> taken;
            if (!FFreed && FPruned && !FAbort) {
                taken.swap(FPending);
                for (TXmlNode* r : taken)
                    Take(r);
                FFreed = true;
            }
            if (FFreed && !FAbort) {
                // Records whose end the parse did not find are still in the
                // container (the root, which a parse cut short ends too),
                // after every record handed over.
                if (TXmlNode* open = FContainer ? FContainer : FEndedContainer) {
                    TxdNodeList& nodes = static_cast<TxdContainerNode*>(open)->Nodes();
                    for (int i = 0; i < nodes.Count(); ++i)
                        if (nodes[i]->GetKind() == nkElement && nodes[i]->NameMatches(FRecordName) &&
                            std::find(taken.begin(), taken.end(), nodes[i]) == taken.end())
                            Take(nodes[i]);
                }
                Flush(true);
            }
        } catch (...) {
            std::lock_guard lock(FMutex);
            FError = std::current_exception();
        }
        {
            std::lock_guard lock(FMutex);
            if (FBatch.Count > 0 && !FAbort)
                Push();
            FDone = true;
        }
        FCond.notify_all();
    }

    // FMatched holds the open elements the path names, from the root down;
    // the container is its last once it reaches the records' level.
    void NodeNew(TXmlNode* n) {
        if (n->GetKind() != nkElement)
            return;
        if (FMatched.empty()) {
            if (n->Parent() || FDocument->Root() != n)
                return;
            FMatched.push_back(n);
        } else if (FMatched.size() <= FPath.size() && n->Parent() == FMatched.back() &&
                   n->NameMatches(FPath[FMatched.size() - 1])) {
            FMatched.push_back(n);
            // Its name stays while it is open: the texts of the records go.
            if (FMark > 0)
                FMark = FDocument->StringTable().Count();
        } else {
            return;
        }
        if (FMatched.size() == FPath.size() + 1)
            FContainer = n;
    }

    void NodeLoaded(TXmlNode* n) {
        if (!FMatched.empty() && n == FMatched.back()) {
            Closed(n);
            return;
        }
        // What stands beside the path's elements is never read: the
        // document is no longer whole.
        if (!FContainer && !FMatched.empty() && n->Parent() == FMatched.back() && n->GetKind() == nkElement) {
            DeleteChild(n);
            FPruned = true;
            return;
        }
        if (!FContainer || n->Parent() != FContainer || CheckCancel())
            return;
        if (n->GetKind() != nkElement || !n->NameMatches(FRecordName)) {
            if (FFreed) {
                ClearContainer();
            } else if (n->GetKind() == nkElement) {
                DeleteChild(n);
                FPruned = true;
            }
            return;
        }
        if (!FFreed) {
            FPending.push_back(n);
            if (FPending.size() < size_t(SampleRecords))
                return;
            for (TXmlNode* r : FPending)
                Take(r);
            FPending.clear();
            FFreed = true;
        } else {
            Take(n);
        }
        ClearContainer();
        if (++FTaken == size_t(SampleRecords))
            FMark = FDocument->StringTable().Count();
        Flush(false);
    }

    // An element of the path has ended: the next one of its name may follow.
    void Closed(TXmlNode* n) {
        FMatched.pop_back();
        if (n == FContainer) {
            FContainer = nullptr;
            if (!n->Parent())
                FEndedContainer = n;
        }
        if (FFreed && n->Parent())
            DeleteChild(n);
    }

    // Frees a child that has just ended, its parent's last node.
    void DeleteChild(TXmlNode* n) {
        TxdNodeList& nodes = static_cast<TxdContainerNode*>(n->Parent())->Nodes();
        if (nodes.Count() > 0 && nodes[nodes.Count() - 1] == n)
            nodes.DeleteFrom(nodes.Count() - 1, FFreeing);
    }

    void Take(TXmlNode* record) {
        if (FNames && FKeepRows)
            FRows += FReader.AppendRecordRows(record, FBatch, FMaker, true);
        else if (FNames)
            FRows += FReader.CollectRecordNames(record, FMaker);
        else
            FReader.AppendRecordRows(record, FBatch, FMaker);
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
        static_cast<TxdContainerNode*>(FContainer)->Nodes().DeleteFrom(FContainer->GetTagNodeCount(), FFreeing);
        if (FMark > 0)
            FDocument->StringTable().Truncate(FMark);
    }

    void Flush(bool all) {
        if (FBatch.Count < StreamBatchRows && !all)
            return;
        if (FBatch.Count == 0)
            return;
        std::unique_lock lock(FMutex);
        Push();
        FCond.notify_all();
        FCond.wait(lock, [this] { return FHeldBytes < StreamHeldBytes || FUnbounded || FCancel; });
        if (FCancel) {
            FAbort = true;
            FDocument->AbortParsing = true;
        }
    }

    // Queues the batch: the first pass's in the temporary file, the others'
    // in memory. Under FMutex.
    void Push() {
        if (!FNames)
            FRows += int64_t(FBatch.Count);
        if (!FDiscard && FKeepRows) {
            TQueued queued;
            if (!FNames) {
                FHeldBytes += FBatch.Bytes();
            } else if (!Spill(queued)) {
                // No room for the rows: the reader makes them in a pass of their own.
                FKeepRows = false;
                FBatches.clear();
                FBatch = TRowBatch();
                return;
            }
            queued.Batch = std::move(FBatch);
            FBatches.push_back(std::move(queued));
        }
        FBatch = TRowBatch();
    }

    // Writes the batch's values at the end of the temporary file and frees
    // them; false (nothing written) when the file cannot be written.
    bool Spill(TQueued& queued) {
        const uint64_t sizes[4] = {FBatch.Text.size(), FBatch.Ends.size(), FBatch.States.size(), FBatch.Starts.size()};
        queued.Offset = FSpill.Append({{sizes, sizeof sizes},
                                       {FBatch.Text.data(), sizes[0]},
                                       {FBatch.Ends.data(), sizes[1] * sizeof(size_t)},
                                       {FBatch.States.data(), sizes[2]},
                                       {FBatch.Starts.data(), sizes[3] * sizeof(size_t)}});
        if (queued.Offset < 0)
            return false;
        std::string().swap(FBatch.Text);
        std::vector<size_t>().swap(FBatch.Ends);
        std::vector<uint8_t>().swap(FBatch.States);
        std::vector<size_t>().swap(FBatch.Starts);
        return true;
    }

    // The values of a batch put aside, read back. Under FMutex.
    void ReadSpilled(const TQueued& queued, TRowBatch& out) {
        uint64_t sizes[4] = {};
        auto get = [this](void* data, size_t size) { return FSpill.Read(data, size); };
        bool ok = FSpill.Seek(queued.Offset) && get(sizes, sizeof sizes);
        if (ok) {
            out.Text.resize(sizes[0]);
            out.Ends.resize(sizes[1]);
            out.States.resize(sizes[2]);
            out.Starts.resize(sizes[3]);
            ok = get(out.Text.data(), sizes[0]) && get(out.Ends.data(), sizes[1] * sizeof(size_t)) &&
                 get(out.States.data(), sizes[2]) && get(out.Starts.data(), sizes[3] * sizeof(size_t));
        }
        if (!ok)
            throw Exception(QStringLiteral("File \"") + FFileName +
                            QStringLiteral("\": the rows put aside in a temporary file could not be read back: ") +
                            FSpill.ErrorString());
    }

    TXmlReader& FReader;
    QString FFileName;
    TFileStamp FStamp;
    const bool FNames;  // the names pass: no rows
    std::shared_ptr<TXmlDocument> FDocument;
    std::vector<std::string> FPath;
    std::string FRecordName;
    std::vector<TXmlNode*> FMatched;
    TXmlNode* FContainer = nullptr;
    TXmlNode* FEndedContainer = nullptr;  // the root as the container, once ended
    std::vector<TXmlNode*> FPending;
    std::vector<TXmlNode*> FFreeing;  // ClearContainer's
    TRowBatch FBatch;
    TRowMaker FMaker;
    bool FKeepRows = true;  // the first pass makes rows while they can be put aside
    int32_t FMark = 0;
    size_t FTaken = 0;
    bool FFreed = false;   // records were freed: the document is not whole
    bool FPruned = false;  // elements beside the records were freed
    bool FAbort = false;   // parse thread's copy of FCancel

    std::shared_future<void> FFinished;  // kept when the parse has ended
    std::mutex FMutex;
    std::condition_variable FCond;
    std::deque<TQueued> FBatches;
    size_t FHeldBytes = 0;  // of the batches queued in memory
    TSpillFile FSpill;
    size_t FNext = 0;  // the first pass's next batch to take
    int64_t FRows = 0;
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
    if (FPreview || FBrowse || !DataItem.contains(QLatin1Char('|')))
        return false;
    const QStringList segments = DataItemSegments(DataItem);
    for (qsizetype i = 1; i < segments.size(); ++i) {
        const QString name = StripBrackets(segments[i]);
        if (name.startsWith(QLatin1Char('/')) || (i + 1 == segments.size() && name.isEmpty()))
            return false;
    }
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
    FContainers.clear();
    FRecords.clear();
    // The names of the same file and paths as the last open (a sample, then
    // the conversion) are not read again while the file is the one read.
    const QString key = QFileInfo(FFileName).absoluteFilePath() + QChar(0) + DataItem + QChar(0) +
                        QString::number(Sublevel) + QChar(0) + RecordOn;
    // The rows from the first record: those the first pass made, or a pass of their own.
    auto startRows = [this](std::unique_ptr<TStream> stream) {
        FBatch.Clear();
        FNextBatch.Clear();
        FNextReady = false;
        FBatchPos = -1;
        if (stream)
            stream->Rewind();
        FStream = stream ? std::move(stream) : std::make_unique<TStream>(*this, FFileName, false);
        return true;
    };
    // The rows of the first pass serve each open of the same file and paths.
    std::unique_ptr<TStream> kept = std::move(FKeptRows);
    if (key == FStreamNamesKey && FColumnNames.size() == qsizetype(FPlan.Order.size()) &&
        FStreamStamp.Unchanged(FFileName))
        return startRows(std::move(kept));
    kept.reset();
    FStreamNamesKey.clear();
    FColumnNames.clear();
    FPlan.Clear();
    FRepeatedNames = QStringList{QString()};
    FRepeatedKeys = {QString()};
    // The first pass names the columns and makes the rows.
    int64_t rows = 0;
    std::unique_ptr<TStream> names = std::make_unique<TStream>(*this, FFileName, true);
    if (names->WaitForNames(rows)) {
        names->RaiseError();
        FinishColumnNames();
        FStreamNamesKey = key;
        FStreamStamp = names->TakeStamp();
        FTotalRows = int(std::min<int64_t>(rows, INT32_MAX));
        TLog::Global()->Debug(QStringLiteral("XmlReader: records read as a stream: ") + DataItem);
        if (rows == 0)
            LogNoRecords();
        if (!names->Rewindable())
            names.reset();
        return startRows(std::move(names));
    }
    // Nothing was freed: the document is whole.
    names->RaiseError();
    FDocument = names->Document();
    FDocument->OnNodeNew = nullptr;
    FDocument->OnNodeLoaded = nullptr;
    FDocument->OnRead = nullptr;
    TXmlDocCache::Put(FFileName, FDocument, names->TakeStamp());
    return false;
}

void TXmlReader::RestartStream() {
    StopStream();
    RowIndex = 0;
    if (FKeptRows)
        FKeptRows->Rewind();
    FStream = FKeptRows ? std::move(FKeptRows) : std::make_unique<TStream>(*this, FFileName, false);
}

void TXmlReader::DropKeptRows() { FKeptRows.reset(); }

void TXmlReader::StopStream() {
    if (!FStream)
        return;
    if (FStream->Rewindable()) {
        // Kept for the next open of the same file and paths, and for a step back.
        FKeptRows = std::move(FStream);
    } else {
        FStream->Stop();
        FStream.reset();
    }
    FBatch.Clear();
    FNextBatch.Clear();
    FNextReady = false;
    FBatchPos = -1;
}

TXmlDocShape TXmlReader::FileShape(TFileStamp* stamp) {
    TXmlDocShape shape;
    // A small file is loaded whole (or found in the cache); a big one only found there.
    const QFileInfo info(FFileName);
    const std::shared_ptr<TXmlDocument> document = !info.isFile() || info.size() < StreamMinBytes()
                                                       ? TXmlDocCache::GetDocument(FFileName)
                                                       : TXmlDocCache::Find(FFileName);
    if (document) {
        shape.AddDocument(*document);
        return shape;
    }
    try {
        shape.ReadFile(FFileName, stamp);
    } catch (const Exception& e) {
        throw Exception(QStringLiteral("File \"") + FFileName + QStringLiteral("\": ") + e.Message());
    } catch (const std::bad_alloc&) {
        throw Exception(QStringLiteral("File \"") + FFileName + QStringLiteral("\": out of memory"));
    }
    return shape;
}

// The names pass counted the rows.
int TXmlReader::GetTotalRows() { return FTotalRows; }

bool TXmlReader::IsTotalEstimated() { return FStream != nullptr; }

int TXmlReader::GetProgressTotal(bool& estimated) {
    estimated = FStream != nullptr;
    return FTotalRows;
}

QStringList TXmlReader::TakeSourceFaults() {
    if (FStream && !FStream->FaultsTaken) {
        FStream->WaitForEnd();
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
    const TRowBatch& batch = FStream ? FBatch : FRecordRows;
    const qsizetype row = FStream ? FBatchPos : (FRecordIndex >= 0 ? FItemIndex : -1);
    if (index < 0 || index >= FColumnNames.size() || row < 0 || row >= qsizetype(batch.Count))
        return false;
    TRowBatch::TState state;
    const std::string_view text = batch.Value(size_t(row), size_t(index), state);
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

QString TXmlReader::BatchValue(const TRowBatch& batch, qsizetype row, int index) const {
    if (row < 0 || row >= qsizetype(batch.Count))
        return QString();
    TRowBatch::TState state;
    const std::string_view value = batch.Value(size_t(row), size_t(index), state);
    return state == TRowBatch::Absent ? QString() : Utf8ToWideString(value);
}
